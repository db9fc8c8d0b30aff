#pragma once
// The body of the shown message: read-only text in the system's fixed-pitch
// font, set as plain text (a message's text is never read as markup). The
// text starts 10 pixels from the left and wraps at most 600 pixels wide, or
// 10 pixels before the right edge of a narrower view. The view hands its
// focus to the text. The text is another user's and shown by the rule for
// outside text (shown_outside_text.h): at most kMostShownLines lines and
// kMostShownCharacters characters of it, with a note on what is left out
// (Copy of all that is shown takes the whole text; Archive and Print keep
// it), at most kMostCombiningMarks marks on a character, and wrapping
// anywhere for a run without a break beyond kLongestWrappedRun.
#include <QWidget>

class CSecureRichEditCtrl;

namespace vc::messages {

class CMsgEditView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kTextLeft = 10;
    static constexpr int kMaximumTextWidth = 600;

    explicit CMsgEditView(QWidget* parent = nullptr);

    void SetText(const QString& text);
    void Clear();
    QString Text() const;
    void SelectAllText();
    bool TextHasFocus() const;

    CSecureRichEditCtrl& Edit() const { return *edit_; }
    // The width the text wraps at (kept while the view is 20 pixels wide or less).
    int WrapWidth() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ApplyFormat();

    CSecureRichEditCtrl* edit_;
};

} // namespace vc::messages
