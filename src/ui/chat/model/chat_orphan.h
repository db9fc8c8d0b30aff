#pragma once
// A chat event that arrived before the window of its chat existed: a line
// received, or a participant who left. Exactly one of the two is set and the
// arrival time is never 0; the chat state keeps orphans in arrival order
// until the chat's window takes them.
#include "ui/chat/model/vellumcrest_chat.h"
#include "ui/documents/model/wiped_text.h"

#include <cstdint>
#include <memory>
#include <vector>

struct ChatOrphan
{
    // A participant who left.
    static std::unique_ptr<ChatOrphan> Left(WipedText user_name, std::int64_t time_stamp);
    // A line received.
    static std::unique_ptr<ChatOrphan> Received(std::unique_ptr<VellumcrestChat> message,
                                                std::int64_t time_stamp);

    // Exactly one of a user name and a message, and a time.
    bool IsWellFormed() const;

    WipedText UserName;
    std::unique_ptr<VellumcrestChat> Message;
    std::int64_t TimeStamp = 0; // seconds since 1970 UTC
};

// One chat's orphans in arrival order.
using ChatOrphans = std::vector<std::unique_ptr<ChatOrphan>>;
