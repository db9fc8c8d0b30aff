#pragma once
// The description of one chat from which its log document is made: kept by
// the chat window while the chat is open and by the chat state while the log
// document is still to be created. The transcript and the names are chat
// content, zeroed before their memory is released.
#include "ui/documents/model/wiped_text.h"

#include <cstdint>

struct ChatStateInfo
{
    ChatStateInfo() = default;
    ChatStateInfo(const ChatStateInfo&) = default;
    ChatStateInfo& operator=(const ChatStateInfo&) = default;
    ~ChatStateInfo();

    // 1 Untrusted, 2 Indirectly trusted, 3 Fully trusted, as the engine
    // reported it when the chat opened.
    std::int32_t TrustLevel = 0;
    // Seconds since 1970 UTC: when the chat's panes were made, and when the
    // chat ended (equal to the start until then).
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    // Who opened the chat; not stored, so empty after a reload.
    WipedText Creator;
    // Everyone in the chat when it opened, sorted without regard to case;
    // those who leave stay listed.
    WipedTextList Participants;
    // The transcript as RTF, taken when the chat ends.
    WipedText Log;
};
