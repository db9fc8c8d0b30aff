#include "ui/chat/panes/log_pane.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/chat/panes/chat_pane_window.h"
#include "ui/chat/panes/chat_text_field.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/rich_edit/combining_marks.h"
#include "ui/components/rich_edit/long_words.h"
#include "ui/components/rtf/rtf_writer.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/model/wiped_text.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// Rich text indents are pixels at 96 per inch, 15 twips each.
constexpr int kTwipsPerPixel = 15;

QString LogUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Formatted(const char* format, std::string_view first, std::string_view second)
{
    return QString::fromUtf8(format).arg(LogUtf8(first), LogUtf8(second));
}

QTextCharFormat SystemFormat()
{
    QTextCharFormat format;
    format.setForeground(QColor(CLogPane::kSystemGrey, CLogPane::kSystemGrey, CLogPane::kSystemGrey));
    return format;
}

// The paragraphs and characters from `first` on whose removal leaves the
// document within `lines` and `characters`: where the kept part starts.
QTextBlock FirstKept(const QTextDocument& document, const QTextBlock& first, int lines, int characters)
{
    int blocks = document.blockCount();
    int length = document.characterCount();
    QTextBlock block = first;
    while (block.isValid() && block.next().isValid() && (blocks > lines || length > characters)) {
        --blocks;
        length -= block.length();
        block = block.next();
    }
    return block;
}

} // namespace

CLogPane::CLogPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    control_ = new ChatTextField(this);
    SetControlId(control_, kControlId);
    control_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    control_->setLineWrapMode(QTextEdit::WidgetWidth);
    // Nothing is undone in a transcript; an undo history would keep every
    // line, and every line removed, for as long as the window lives.
    control_->setUndoRedoEnabled(false);
    layout->addWidget(control_);
    setFocusPolicy(Qt::StrongFocus);
    transcript_.SetDefaultFont(control_->document()->defaultFont().family().toStdString());
}

CLogPane::~CLogPane() = default;

void CLogPane::Initialize(const ChatStateInfo& record, ChatPaneWindow* window)
{
    if (window == nullptr)
        VC_FATAL("CLogPane::Initialize");
    window_ = window;
    control_->document()->setDefaultFont(font());
    transcript_.SetDefaultFont(control_->document()->defaultFont().family().toStdString());
    control_->setReadOnly(true);
    AppendLine(QStringLiteral("Creator: %1").arg(LogUtf8(record.Creator.view())), true);
    AppendLine(QStringLiteral("Trust Level: %1")
                   .arg(QString::fromLatin1(vellumcrest_user::get_trust_level_name(record.TrustLevel))),
               true);
    QString participants = QStringLiteral("Participants: ");
    for (std::size_t i = 0; i < record.Participants.size(); ++i) {
        if (i != 0)
            participants += QStringLiteral(", ");
        participants += LogUtf8(record.Participants[i].view());
    }
    AppendLine(participants, true);
    AppendLine(QStringLiteral("Start time: %1").arg(LogUtf8(LongDateTimeFormat(record.StartTime))), true);
    head_blocks_ = control_->document()->blockCount();
}

void CLogPane::AppendLine(const QString& line, bool system)
{
    if (control_ == nullptr)
        return;
    // The saved log keeps the whole line, a letter's flood of marks cut as
    // in the control; the control shows the line by the rule for outside
    // text, with a note when it is cut.
    const QString text = CapCombiningMarks(line);
    const ShownText shown = BoundOutsideText(text);
    control_->setUpdatesEnabled(false);
    const QTextCursor selection = control_->textCursor();
    const bool user_selected = selection.hasSelection();
    const int user_scroll = control_->verticalScrollBar()->value();

    QTextCursor cursor(control_->document());
    cursor.movePosition(QTextCursor::End);
    QTextBlockFormat paragraph;
    if (!system)
        paragraph.setLeftMargin(static_cast<qreal>(kMessageIndentTwips) / kTwipsPerPixel);
    QTextCharFormat characters;
    if (system)
        characters = SystemFormat();
    WrapLongRunsAnywhere(*control_, shown.text);
    cursor.beginEditBlock();
    if (control_->document()->isEmpty())
        cursor.setBlockFormat(paragraph);
    else
        cursor.insertBlock(paragraph, QTextCharFormat());
    // Plain text: a line of someone else's never turns into markup.
    cursor.insertText(shown.text, characters);
    if (shown.Cut()) {
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        cursor.insertText(LeftOutNote(shown, QString::fromUtf8(kWholeLineIsSaved)), SystemFormat());
    }
    cursor.endEditBlock();
    KeepParagraphs(text, system);
    const qreal dropped_height = KeepWithinBound();

    if (user_selected) {
        control_->setTextCursor(selection);
        control_->verticalScrollBar()->setValue(user_scroll - static_cast<int>(dropped_height));
    } else {
        control_->setTextCursor(cursor);
        ScrollToBottom();
    }
    control_->setUpdatesEnabled(true);
    control_->viewport()->update();
}

qreal CLogPane::KeepWithinBound()
{
    QTextDocument& document = *control_->document();
    if (document.blockCount() <= kMostLogLines && document.characterCount() <= kMostLogCharacters)
        return 0;
    // The oldest lines after the headings go, down to three quarters of the
    // bound, so that the next lines append for a while without removing any.
    QTextBlock first = document.findBlockByNumber(head_blocks_);
    if (!first.isValid())
        return 0;
    const QTextBlock kept = FirstKept(document, first, kMostLogLines / 4 * 3, kMostLogCharacters / 4 * 3);
    if (kept == first)
        return 0;
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    const qreal dropped_height = layout.blockBoundingRect(kept).top() - layout.blockBoundingRect(first).top();
    // The block left where the removed ones were has the first one's format.
    const QTextBlockFormat kept_format = kept.blockFormat();
    QTextCursor cursor(first);
    cursor.setPosition(kept.position(), QTextCursor::KeepAnchor);
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    if (earlier_lines_noted_) {
        cursor.setBlockFormat(kept_format);
    } else {
        // The first time, the place of the lines that went says so.
        cursor.setBlockFormat(QTextBlockFormat());
        cursor.insertText(QString::fromUtf8(kEarlierLinesNote), SystemFormat());
        cursor.insertBlock(kept_format, QTextCharFormat());
        ++head_blocks_;
        earlier_lines_noted_ = true;
    }
    cursor.endEditBlock();
    return dropped_height;
}

void CLogPane::ShowMessage(const VellumcrestChat& message, std::int64_t time)
{
    if (message.Text.empty())
        return;
    AppendLine(Formatted("%1 says (%2):", message.Sender.view(), TimeFormat(time)), true);
    AppendLine(LogUtf8(message.Text.view()), false);
}

void CLogPane::ShowLeft(std::string_view user_name, std::int64_t time)
{
    AppendLine(Formatted("%1 has left the chat (%2).", user_name, TimeFormat(time)), true);
}

void CLogPane::ShowStatus(std::string_view user_name, std::string_view status_text)
{
    AppendLine(Formatted("%1 is %2.", user_name, status_text), true);
}

void CLogPane::ScrollToBottom()
{
    // Qt knows the end of its scroll range: no paging until it stops moving.
    QScrollBar* bar = control_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void CLogPane::SetOrphans(const ChatOrphans& orphans)
{
    for (const std::unique_ptr<ChatOrphan>& orphan : orphans) {
        if (!orphan || !orphan->IsWellFormed())
            VC_FATAL("CLogPane::SetOrphans");
        if (orphan->Message)
            ShowMessage(*orphan->Message, orphan->TimeStamp);
        else
            ShowLeft(orphan->UserName.view(), orphan->TimeStamp);
    }
}

// The paragraphs the control made of the text, as the control gives them
// back: the breaks that insertText turns into new blocks, and no run where a
// paragraph has no text.
void CLogPane::KeepParagraphs(const QString& text, bool system)
{
    RtfParagraph paragraph;
    if (!system)
        paragraph.format.left_indent = kMessageIndentTwips;
    RtfCharacterFormat format;
    if (system)
        format.color = RtfColor{kSystemGrey, kSystemGrey, kSystemGrey};
    const auto keep = [&](qsizetype from, qsizetype to) {
        RtfParagraph kept = paragraph;
        if (to > from)
            kept.runs.push_back({text.mid(from, to - from).toStdString(), format});
        transcript_.AddParagraph(kept);
        for (RtfRun& run : kept.runs)
            WipePlainText(run.text);
    };
    qsizetype start = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar character = text.at(at);
        if (character == u'\r' && at + 1 < text.size() && text.at(at + 1) == u'\n') {
            keep(start, at);
            start = ++at + 1;
            continue;
        }
        if (character == u'\n' || character == u'\r' || character == QChar::ParagraphSeparator ||
            character == QChar(0xFDD0) || character == QChar(0xFDD1)) {
            keep(start, at);
            start = at + 1;
        }
    }
    keep(start, text.size());
}

std::string CLogPane::GetRtfText() const
{
    return transcript_.Document();
}

std::string CLogPane::GetControlRtfText() const
{
    return control_->GetRtfText();
}

void CLogPane::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (window_ != nullptr)
        window_->RecordRowHeights();
}

void CLogPane::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    control_->setFocus();
}
