#pragma once
// Passes a checksum worker's messages on to the dialog, but its block
// progress at most once per interval (and the first block of every file at
// once): waking the user-interface thread for every 256 KiB block costs the
// worker more than reading the block on some machines, and a progress bar
// gains nothing from more than a few updates a second. Item messages and the
// end of a file's pass always go through. Used by the worker thread only.
#include "engine/foundation/threading/vellumcrest_message_posting.h"

#include <chrono>
#include <functional>

class ProgressThrottle : public MessageTarget
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::milliseconds kDefaultInterval{16};

    explicit ProgressThrottle(MessageTarget& to, std::chrono::milliseconds interval = kDefaultInterval,
                              std::function<TimePoint()> now = &std::chrono::steady_clock::now)
        : to_(to), interval_(interval), now_(std::move(now))
    {}

    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t second) override;

private:
    MessageTarget& to_;
    const std::chrono::milliseconds interval_;
    const std::function<TimePoint()> now_;
    bool block_passed_ = false;
    TimePoint last_block_{};
};
