/*
 * Puts bounded text into Qt widgets and pairs text edits and one-line fields with a KeptWholeText
 * that can give the full text back. The widget is filled first and Keep is called last, because
 * Keep records the state Holds later compares with: a revision for a document, the displayed
 * string for a field. Once that state differs, Copy and OutsideText fall back to what the widget
 * itself contains.
 */
#include "ui/components/text/outside_text_views.h"

#include "ui/components/rich_edit/long_words.h"

#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// The shown text with its note, and the whole text kept when it was cut.
template <class Edit>
ShownText ShowInEdit(Edit& edit, KeptWholeText& kept, const QString& text, const QString& where)
{
    ShownText shown = BoundOutsideText(text);
    WrapLongRunsAnywhere(edit, shown.text);
    if (!shown.Cut()) {
        kept.Forget();
        edit.setPlainText(shown.text);
        return shown;
    }
    QString with_note = shown.text;
    with_note += u'\n';
    with_note += LeftOutNote(shown, where);
    edit.setPlainText(with_note);
    edit.setReadOnly(true);
    // Read after setPlainText, so that the recorded revision belongs to the document as now
    // displayed, note line included.
    kept.Keep(text, *edit.document());
    return shown;
}

} // namespace

QString CopyTakesTheWholeText()
{
    return QStringLiteral("Select All and Copy takes the whole text.");
}

void KeptWholeText::Keep(const QString& whole, const QTextDocument& shown)
{
    kept_ = true;
    whole_ = whole;
    revision_ = shown.revision();
    shown_line_.clear();
}

void KeptWholeText::Keep(const QString& whole, const QString& shown)
{
    kept_ = true;
    whole_ = whole;
    // A negative revision marks the string form. The document overload of Holds wants 0 or more
    // and the string overload wants less than 0, so neither answers for the other.
    revision_ = -1;
    shown_line_ = shown;
}

void KeptWholeText::Forget()
{
    kept_ = false;
    whole_.clear();
    revision_ = -1;
    shown_line_.clear();
}

bool KeptWholeText::Holds(const QTextDocument& shown) const
{
    return kept_ && revision_ >= 0 && shown.revision() == revision_ && !shown.isModified();
}

bool KeptWholeText::Holds(const QString& shown) const
{
    return kept_ && revision_ < 0 && shown == shown_line_;
}

QMimeData* KeptWholeText::CopyOf(const QTextCursor& selection) const
{
    const QTextDocument* document = selection.document();
    if (document == nullptr || !Holds(*document))
        return nullptr;
    // characterCount() includes the final paragraph separator, so the last cursor position is one
    // less: "abc" counts 4 and Select All ends at 3. The note line is part of this span.
    if (selection.selectionStart() != 0 || selection.selectionEnd() < document->characterCount() - 1)
        return nullptr;
    auto* data = new QMimeData;
    data->setText(whole_);
    return data;
}

ShownText ShowOutsideText(QTextEdit& edit, KeptWholeText& kept, const QString& text, const QString& where)
{
    return ShowInEdit(edit, kept, text, where);
}

ShownText ShowOutsideText(QPlainTextEdit& edit, KeptWholeText& kept, const QString& text,
                          const QString& where)
{
    return ShowInEdit(edit, kept, text, where);
}

void ShowOutsideText(QLineEdit& field, KeptWholeText& kept, const QString& text)
{
    const QString shown = ShownOutsideText(text);
    field.setText(shown);
    // A text can also differ without ending in "…", through capped marks or added zero-width
    // spaces. The field is then read-only too, and its original is kept.
    if (shown.size() == text.size() && shown == text) {
        kept.Forget();
        return;
    }
    field.setReadOnly(true);
    // Keeps what the field returns rather than `shown`: a QLineEdit may shorten what it is given
    // to its maxLength, and Holds is asked about field.text().
    kept.Keep(text, field.text());
}

void ShowOutsideText(QLabel& label, const QString& text)
{
    // A label's default format detects markup by itself, which would render tags found in the
    // text.
    label.setTextFormat(Qt::PlainText);
    label.setText(ShownOutsideText(text));
}

QString OutsideText(const QPlainTextEdit& edit, const KeptWholeText& kept)
{
    return kept.Holds(*edit.document()) ? kept.Whole() : edit.toPlainText();
}

QString OutsideText(const QLineEdit& field, const KeptWholeText& kept)
{
    return kept.Holds(field.text()) ? kept.Whole() : field.text();
}

QMimeData* OutsideTextEdit::createMimeDataFromSelection() const
{
    if (QMimeData* whole = kept_.CopyOf(textCursor()))
        return whole;
    return QPlainTextEdit::createMimeDataFromSelection();
}
