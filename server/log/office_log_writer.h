#pragma once
// office_log_writer: the office's log lines reach standard output and error
// (or the descriptors given) through a thread of their own, each followed by
// a newline. Whoever logs only queues the line (office_log_queue), so a log
// reader that stops reading costs lines, never service.
//
// The destructor lets the thread write what is queued, but gives up once the
// drain limit has passed, so that a reader that never reads again cannot keep
// the process from ending: the lines still queued are lost then. Should the
// thread be held in a write all the same, the destructor leaves it behind
// (it owns everything it uses) rather than wait for it.
//
// A line is written once poll() says the descriptor has room, in pieces a
// pipe takes whole, so the thread itself does not wait in a write either
// (a pipe counts as having room only while one of its pages is free).
//
// A descriptor whose write fails (its reader has gone) is written no more;
// the thread takes no signals, so a closed pipe fails the write instead of
// ending the process, and stop signals stay with the threads that wait for
// them.
#include "server/log/office_log_queue.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace vc::office {

struct office_log_writer_options
{
    int out_fd = 1;
    int err_fd = 2;
    office_log_limits limits;
    std::chrono::milliseconds drain_limit{2000};
};

class office_log_writer
{
public:
    explicit office_log_writer(const office_log_writer_options& options = {});
    ~office_log_writer();
    office_log_writer(const office_log_writer&) = delete;
    office_log_writer& operator=(const office_log_writer&) = delete;

    // Never waits; false when the line was dropped (counted and told later).
    bool write(office_log_stream stream, std::string text);

    struct state;

private:
    std::shared_ptr<state> state_;
    std::thread thread_;
};

} // namespace vc::office
