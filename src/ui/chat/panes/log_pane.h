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
// back out of the control; the two give the same RTF for as long as the
// control shows every line whole (see below). Both hold chat content: the
// pane's copy is zeroed when it grows and when the pane goes.
//
// Lines from other users are put in as plain text: nothing in them is read as
// markup, and links in the read-only control open only after the user agreed.
// A line keeps at most kMostCombiningMarks marks on a character, in the
// control and in the RTF alike, and a run without a break beyond
// kLongestWrappedRun makes the control wrap anywhere.
//
// The control shows each line by the rule for outside text
// (shown_outside_text.h): at most kMostShownLines lines and
// kMostShownCharacters characters of it, then a grey note of what is left
// out. It holds at most kMostLogLines paragraphs and kMostLogCharacters
// characters: beyond them the oldest lines after the four headings go (down
// to three quarters of the bound, so that removals are rare), and a grey line
// below the headings says so. The RTF, and so the saved chat log, keeps every
// line whole.
#include "ui/chat/model/chat_orphan.h"
#include "ui/chat/model/chat_state_info.h"
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/components/rtf/rtf_writer.h"
#include "ui/components/text/shown_outside_text.h"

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
    // What the control holds at most: four texts at their bound.
    static constexpr int kMostLogLines = 4 * static_cast<int>(kMostShownLines);
    static constexpr int kMostLogCharacters = 4 * static_cast<int>(kMostShownCharacters);
    static constexpr const char* kWholeLineIsSaved = "Exit and Save keeps the whole line in the chat's log.";
    static constexpr const char* kEarlierLinesNote =
        "[Earlier lines are not shown here. Exit and Save keeps them in the chat's log.]";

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
    // The control's own RTF, read back out of it (the same bytes while the
    // control shows every line whole).
    std::string GetControlRtfText() const;

    ChatTextField* Control() const { return control_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    ChatPaneWindow* window_ = nullptr;
    void KeepParagraphs(const QString& text, bool system);
    // Removes the oldest lines beyond the bound; answers the height they took.
    qreal KeepWithinBound();

    ChatTextField* control_ = nullptr;
    RtfWriter transcript_;
    // The headings (and, once lines went, the note that says so) stay.
    int head_blocks_ = 0;
    bool earlier_lines_noted_ = false;
};
