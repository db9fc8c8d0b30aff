#include "ui/messages/mail/tcp_smtp_channel.h"

#include "platform/vc_event_fd.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vc::mail {

namespace {

using Clock = std::chrono::steady_clock;

// Without a descriptor to wait on, a cancel is noticed within this slice.
constexpr long long kCancelCheckMilliseconds = 100;

// Waits until the socket is ready for `events` (true), or the deadline
// passes or the send is cancelled (false).
bool WaitForSocket(int fd, short events, Clock::time_point deadline, const SmtpSendStop* stop)
{
    const int wake_fd = stop != nullptr ? stop->wake_fd() : -1;
    for (;;) {
        if (stop != nullptr && stop->cancelled())
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0)
            return false;
        long long slice = std::min<long long>(left.count(), 1 << 30);
        if (stop != nullptr && wake_fd < 0)
            slice = std::min(slice, kCancelCheckMilliseconds);
        pollfd entries[2] = {{fd, events, 0}, {wake_fd, POLLIN, 0}};
        const int ready = ::poll(entries, wake_fd >= 0 ? 2 : 1, static_cast<int>(slice));
        if (ready > 0 && entries[0].revents != 0)
            return true;
        if (ready > 0)
            return false; // cancelled
        if (ready == 0 && Clock::now() >= deadline)
            return false;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// A lookup's answer, shared by the thread that looks up and the one that
// waits for it: whichever of them ends last frees it.
struct LookupAnswer
{
    vc::platform::ManualResetEvent done;
    std::mutex lock;
    int status = EHOSTUNREACH;
    std::vector<vc::platform::StreamEndpoint> endpoints;
};

// The host's addresses, or an error code once the deadline has passed or the
// send was cancelled. The lookup blocks and cannot be interrupted, so it runs
// on a thread of its own; one still running when the wait ends finishes
// alone and its answer is dropped.
int ResolveWithin(const TcpSmtpChannel::Resolver& resolve, const std::string& host, std::uint16_t port,
                  Clock::time_point deadline, const SmtpSendStop* stop,
                  std::vector<vc::platform::StreamEndpoint>& endpoints)
{
    auto answer = std::make_shared<LookupAnswer>();
    if (!answer->done.valid())
        return resolve(host, port, endpoints);
    try {
        std::thread([answer, resolve, host, port] {
            pthread_setname_np(pthread_self(), "smtp lookup");
            std::vector<vc::platform::StreamEndpoint> found;
            const int status = resolve(host, port, found);
            const std::lock_guard<std::mutex> hold(answer->lock);
            answer->status = status;
            answer->endpoints = std::move(found);
            answer->done.set();
        }).detach();
    } catch (const std::system_error&) {
        return resolve(host, port, endpoints);
    }
    if (!WaitForSocket(answer->done.fd(), POLLIN, deadline, stop))
        return ETIMEDOUT;
    const std::lock_guard<std::mutex> hold(answer->lock);
    endpoints = std::move(answer->endpoints);
    return answer->status;
}

bool IsValidHostNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

} // namespace

Clock::time_point TcpSmtpChannel::DeadlineAfter(std::chrono::milliseconds limit) const
{
    const Clock::time_point step = Clock::now() + limit;
    return stop_ != nullptr ? stop_->Bound(step) : step;
}

bool TcpSmtpChannel::WaitFor(short events, Clock::time_point deadline) const
{
    return WaitForSocket(socket_.fd(), events, deadline, stop_.get());
}

ChannelOpen TcpSmtpChannel::Open(const std::string& host, int port, std::chrono::milliseconds limit)
{
    socket_.close();
    const Clock::time_point deadline = DeadlineAfter(limit);
    std::vector<vc::platform::StreamEndpoint> endpoints;
    if (port <= 0 || port > 65535 ||
        ResolveWithin(resolve_, host, static_cast<std::uint16_t>(port), deadline, stop_.get(), endpoints) !=
            0)
        return ChannelOpen::connect_failed;
    // Each address in the resolver's order until one answers, all within the limit.
    bool created = false;
    for (const vc::platform::StreamEndpoint& endpoint : endpoints) {
        if (Stopped())
            return ChannelOpen::connect_failed;
        int error = 0;
        socket_ = vc::platform::TcpSocket::create(endpoint.family(), error);
        if (!socket_.valid())
            continue;
        created = true;
        if (socket_.start_connect(endpoint) == 0 && WaitFor(POLLOUT, deadline) &&
            socket_.connect_result() == 0)
            return ChannelOpen::opened;
        socket_.close();
    }
    return created ? ChannelOpen::connect_failed : ChannelOpen::socket_failed;
}

bool TcpSmtpChannel::Send(std::string_view bytes, std::chrono::milliseconds limit)
{
    if (!socket_.valid() || Stopped())
        return false;
    const Clock::time_point deadline = DeadlineAfter(limit);
    while (!bytes.empty()) {
        const vc::platform::IoResult result = socket_.send(bytes.data(), bytes.size());
        if (result.kind == vc::platform::IoResult::Kind::transferred)
            bytes.remove_prefix(result.count);
        else if (result.kind != vc::platform::IoResult::Kind::would_block || !WaitFor(POLLOUT, deadline))
            return false;
    }
    return true;
}

bool TcpSmtpChannel::Receive(std::string& bytes, std::chrono::milliseconds limit)
{
    if (!socket_.valid() || Stopped())
        return false;
    const Clock::time_point deadline = DeadlineAfter(limit);
    char buffer[4096];
    for (;;) {
        const vc::platform::IoResult result = socket_.receive(buffer, sizeof buffer);
        if (result.kind == vc::platform::IoResult::Kind::transferred && result.count > 0) {
            bytes.append(buffer, result.count);
            return true;
        }
        if (result.kind != vc::platform::IoResult::Kind::would_block || !WaitFor(POLLIN, deadline))
            return false;
    }
}

std::string TcpSmtpChannel::LocalHostName() const
{
    // HELO takes at most an 80-byte name, and only a name that cannot
    // change the command line.
    char name[81] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
        return "localhost";
    const std::string text(name);
    for (const char c : text)
        if (!IsValidHostNameCharacter(c))
            return "localhost";
    return text;
}

} // namespace vc::mail
