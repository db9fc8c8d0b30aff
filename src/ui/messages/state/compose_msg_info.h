#pragma once
// The content of one compose window: what a compose window is opened with,
// and what the messages state keeps of a message still being written when
// a session ends, so that the next session opens it again. Texts and the
// reference chain are zeroed before their memory goes back.
#include "ui/documents/model/wiped_text.h"
#include "ui/messages/model/wiped_ids.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ComposeMsgInfo
{
    // The window kinds; kUnset only in a record not filled yet.
    enum WindowKind : std::int32_t { kUnset = -1, kNew = 0, kReply = 1, kForward = 2, kView = 3 };

    ComposeMsgInfo() = default;
    ComposeMsgInfo(const ComposeMsgInfo& other) = default;
    ComposeMsgInfo& operator=(const ComposeMsgInfo& other);
    ~ComposeMsgInfo();

    // Fills every field at once.
    void Set(std::int32_t kind, const std::string& subject, std::int64_t source_message_id,
             bool receipt_requested, const std::vector<std::string>& recipients, const std::string& text,
             const ObjectIdList& reference_chain);

    static bool IsKnownKind(std::int32_t kind) { return kind >= kNew && kind <= kView; }

    // The line above the text of a message that was still being sent when
    // it was saved: the office may hold it already, so a second Send is the
    // user's choice, made knowingly.
    static constexpr std::string_view kPossiblySentLine =
        "[This message may have been sent already: it was being sent when your session ended. "
        "Look in Sent Messages before you send it again.]";
    // Puts that line above the text, unless the text starts with it already.
    void MarkPossiblySent();

    std::int32_t Kind = kUnset;
    // The message replied to or forwarded; 0 for a new message.
    std::int64_t SourceMessageId = 0;
    bool ReceiptRequested = false;
    WipedTextList Recipients;
    WipedText Subject;
    WipedText Text;
    ObjectIdList ReferenceChain;
};
