#pragma once
// Posting notifications from engine threads to the user interface without
// losing them when the receiver's queue is momentarily full.
#include <cstdint>

// Implemented by the user interface: queue one message for a window. Returns
// false when the receiver cannot take it now.
class MessageTarget
{
public:
    virtual ~MessageTarget() = default;
    virtual bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) = 0;
};

struct PostRetryRule
{
    int attempts = 150;
    int pause_milliseconds = 100;
    void (*sleep)(int milliseconds) = nullptr; // null: really sleep
};

// Posts the message, retrying per the rule; a queue that stays full for all
// attempts is fatal ("message queue overflow"). The post never runs while the
// calling thread holds an engine lock: it is then deferred until the thread
// has left its outermost lock, so the user interface can never deadlock
// against the engine. Returns true once the post has been made or deferred.
bool ThrottledPostMessage(MessageTarget* window, std::uint32_t message, std::uintptr_t first,
                          std::intptr_t second, const PostRetryRule& rule = PostRetryRule{});
