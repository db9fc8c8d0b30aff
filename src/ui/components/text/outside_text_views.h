#pragma once
// The rule of shown_outside_text.h applied to the widgets that show text
// from outside: text edits (rich and plain), one-line fields and labels.
//
// A text edit shows the bounded text; when the text was cut, a note line
// follows it that says how much is left out, the edit becomes read-only (a
// text one cannot see whole is not edited in part) and the view keeps the
// whole text: Copy of everything it shows takes the whole text, and the
// owner writes the whole text back (OutsideText) for as long as the edit
// still shows what it was given. A one-line field or a label shows the
// text's start with "…"; a field cut so becomes read-only and keeps the
// whole text the same way.
#include "ui/components/text/shown_outside_text.h"

#include <QPlainTextEdit>
#include <QString>

class QLabel;
class QLineEdit;
class QMimeData;
class QTextCursor;
class QTextDocument;
class QTextEdit;

// What a text edit's note says of the whole text: Copy takes it.
QString CopyTakesTheWholeText();

// The whole text a view was given while it shows less of it.
class KeptWholeText
{
public:
    // Remembers the whole text of a cut text, or nothing, for the document
    // as it is now.
    void Keep(const QString& whole, const QTextDocument& shown);
    void Keep(const QString& whole, const QString& shown);
    void Forget();

    // Whether the view still shows the cut text it was given.
    bool Holds(const QTextDocument& shown) const;
    bool Holds(const QString& shown) const;
    const QString& Whole() const { return whole_; }

    // The clipboard's data for a selection of the document: the whole text
    // when the selection spans all that is shown of it, else null (the
    // selection as Qt copies it).
    QMimeData* CopyOf(const QTextCursor& selection) const;

private:
    bool kept_ = false;
    QString whole_;
    int revision_ = -1;
    QString shown_line_;
};

// Shows the text (as plain text) in the edit by the rule, with the note
// after it when it was cut; `kept` then holds it. The edit wraps anywhere
// when the shown text has a run without a break.
ShownText ShowOutsideText(QTextEdit& edit, KeptWholeText& kept, const QString& text,
                          const QString& where = CopyTakesTheWholeText());
ShownText ShowOutsideText(QPlainTextEdit& edit, KeptWholeText& kept, const QString& text,
                          const QString& where = CopyTakesTheWholeText());
// The field's or the label's form.
void ShowOutsideText(QLineEdit& field, KeptWholeText& kept, const QString& text);
void ShowOutsideText(QLabel& label, const QString& text);

// The text to store back from an edit or a field: the whole text while it
// shows the cut text it was given, else what it holds.
QString OutsideText(const QPlainTextEdit& edit, const KeptWholeText& kept);
QString OutsideText(const QLineEdit& field, const KeptWholeText& kept);

// A plain text view of outside text: ShowOutsideText with the whole text
// kept for its Copy and for OutsideText.
class OutsideTextEdit : public QPlainTextEdit
{
public:
    explicit OutsideTextEdit(QWidget* parent = nullptr) : QPlainTextEdit(parent) {}

    ShownText SetOutsideText(const QString& text) { return ShowOutsideText(*this, kept_, text); }
    QString OutsideText() const { return ::OutsideText(*this, kept_); }
    const KeptWholeText& Kept() const { return kept_; }

protected:
    QMimeData* createMimeDataFromSelection() const override;

private:
    KeptWholeText kept_;
};
