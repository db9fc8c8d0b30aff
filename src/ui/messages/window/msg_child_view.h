#pragma once
// The body pane of a message window: one rich text control (control id
// 1001) filling the pane, holding at most 250,000 characters (a longer text
// given to it is cut to its first 250,000), in the system's fixed-pitch
// font, with spell checking when the user's option asks for it. A text set
// in it keeps at most kMostCombiningMarks marks on a character, and a run
// without a break beyond kLongestWrappedRun makes it wrap anywhere.
//
// A pane made to view a message is read-only from its creation and shows
// every text set in it by the rule for outside text (shown_outside_text.h),
// within kMostShownLines lines and kMostShownCharacters characters, whole
// for Copy, in whatever order its text and its read-only state are set.
#include <QString>
#include <QWidget>

class CSecureRichEditCtrl;
class SpellChecker;

class CMsgChildView : public QWidget
{
public:
    static constexpr int kBodyId = 1001;
    static constexpr int kTextLimit = 250000;

    // What the pane is for: writing a message, or viewing one.
    enum class Use { Compose, View };

    explicit CMsgChildView(QWidget* parent = nullptr);
    ~CMsgChildView() override;

    // The checker is not owned and outlives the pane; null for none.
    void Create(SpellChecker* checker, bool spell_check, Use use = Use::Compose);
    // The checker and the user's choice, again at any time after Create.
    void SetSpelling(SpellChecker* checker, bool spell_check);

    // The text as it stands; in a view, the whole text given while it
    // shows it cut.
    QString GetText() const;
    void SetText(const QString& text);
    // A view stays read-only.
    void SetReadOnly(bool read_only);
    CSecureRichEditCtrl* Body() const { return body_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    CSecureRichEditCtrl* body_ = nullptr;
    Use use_ = Use::Compose;
};
