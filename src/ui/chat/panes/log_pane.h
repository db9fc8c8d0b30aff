#pragma once
// The transcript of a chat window: a read-only rich text log that starts
// with four grey heading lines (creator, trust level, participants, start
// time) and then gets one line per event. System lines (headings, "... says
// (...):", departures, presence changes, the end time) are grey and not
// indented; the text of a message is in the default colour, indented by 150
// twips. Its RTF becomes the chat's log document.
//
// A line appended while nothing is selected leaves the transcript scrolled to
// its end; while the user has text selected, the selection and the view are
// given back after the append, so reading or copying is not disturbed.
//
// The pane writes the transcript's RTF beside the control as it appends its
// paragraphs, so that the RTF of a long log costs a copy, without reading it
// back out of the control; the two always give the same RTF. Both hold chat
// content: the pane's copy is zeroed when it grows and when the pane goes.
//
// Lines from other users are put in as plain text: nothing in them is read as
// markup, and links in the read-only control open only after the user agreed.
// A line keeps at most kMostCombiningMarks marks on a character, in the
// control and in the RTF alike, and a run without a break beyond
// kLongestWrappedRun makes the control wrap anywhere.
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/components/rtf/rtf_writer.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <string>
#include <string_view>

class ChatPaneWindow;
class ChatTextField;

class CLogPane : public QWidget
{
public:
    static constexpr int kSystemGrey = 128;
    static constexpr int kMessageIndentTwips = 150;
    static constexpr int kControlId = 1;

    explicit CLogPane(QWidget* parent = nullptr);
    ~CLogPane() override;

    void Initialize(const ChatStateInfo& record, ChatPaneWindow* window);

    void AppendLine(const QString& text, bool system);
    // Nothing for an empty text (typing notices).
    void ShowMessage(const VellumcrestChat& message, std::int64_t time);
    void ShowLeft(std::string_view user_name, std::int64_t time);
    void ShowStatus(std::string_view user_name, std::string_view status_text);
    void ScrollToBottom();
    // The orphans in arrival order, each at its own time. Orphans reach the
    // pane through the chat state, which keeps only well-formed ones: any
    // other is our own mistake and fatal.
    void SetOrphans(const ChatOrphans& orphans);
    std::string GetRtfText() const;
    // The control's own RTF, read back out of it (the same bytes).
    std::string GetControlRtfText() const;

    ChatTextField* Control() const { return control_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    ChatPaneWindow* window_ = nullptr;
    void KeepParagraphs(const QString& text, bool system);

    ChatTextField* control_ = nullptr;
    RtfWriter transcript_;
};
