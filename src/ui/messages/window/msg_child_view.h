#pragma once
// The body pane of a message window: one rich text control (control id
// 1001) filling the pane, holding at most 250,000 characters (a longer text
// given to it is cut to its first 250,000), in the system's fixed-pitch
// font, with spell checking when the user's option asks for it. A text set
// in it keeps at most kMostCombiningMarks marks on a character, and a run
// without a break beyond kLongestWrappedRun makes it wrap anywhere.
//
// A text set in a compose pane that the rule for outside text
// (shown_outside_text.h) would cut (a reply's or forward's quote of another
// user's long message) is held aside whole: a read-only control (id 1002)
// below the body shows it by that rule, with a note, whole for Copy, and the
// body above it starts empty (but for our line of a message reopened as
// possibly sent) for the person's own text. GetText is the body's text, a
// line break when the two would otherwise run into one line, then the text
// held aside; the body takes only what keeps the whole within 250,000
// characters, and nothing (read-only) when the text held aside fills them.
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
    static constexpr int kHeldTextId = 1002;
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
    // A view stays read-only, and so does a body without room left.
    void SetReadOnly(bool read_only);
    CSecureRichEditCtrl* Body() const { return body_; }
    // The control that shows a compose pane's text held aside; hidden while
    // none is; null in a view.
    CSecureRichEditCtrl* HeldText() const { return held_view_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ShowComposeText(const QString& text);
    void HoldAside(const QString& text);
    void ApplyReadOnly();
    void Layout();

    CSecureRichEditCtrl* body_ = nullptr;
    CSecureRichEditCtrl* held_view_ = nullptr;
    Use use_ = Use::Compose;
    bool read_only_ = false;
    // The text held aside whole, and whether there is one.
    QString held_;
    bool holding_ = false;
    bool no_room_ = false;
};
