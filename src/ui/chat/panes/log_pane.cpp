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
#include "ui/documents/model/wiped_text.h"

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

} // namespace

CLogPane::CLogPane(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    control_ = new ChatTextField(this);
    SetControlId(control_, kControlId);
    control_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    control_->setLineWrapMode(QTextEdit::WidgetWidth);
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
}

void CLogPane::AppendLine(const QString& line, bool system)
{
    if (control_ == nullptr)
        return;
    // The log keeps what it shows: a letter's flood of marks is cut in both.
    const QString text = CapCombiningMarks(line);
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
        characters.setForeground(QColor(kSystemGrey, kSystemGrey, kSystemGrey));
    WrapLongRunsAnywhere(*control_, text);
    cursor.beginEditBlock();
    if (control_->document()->isEmpty())
        cursor.setBlockFormat(paragraph);
    else
        cursor.insertBlock(paragraph, QTextCharFormat());
    // Plain text: a line of someone else's never turns into markup.
    cursor.insertText(text, characters);
    cursor.endEditBlock();
    KeepParagraphs(text, system);

    if (user_selected) {
        control_->setTextCursor(selection);
        control_->verticalScrollBar()->setValue(user_scroll);
    } else {
        control_->setTextCursor(cursor);
        ScrollToBottom();
    }
    control_->setUpdatesEnabled(true);
    control_->viewport()->update();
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
