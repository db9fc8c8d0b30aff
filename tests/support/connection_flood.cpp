#include "support/connection_flood.h"

#include <algorithm>
#include <poll.h>

namespace vc::test {

namespace {

// Begins like an HTTP request: as a packet size it is far beyond any packet.
constexpr char kGarbage[] = "GET / HTTP/1.1\r\nHost: office\r\n\r\n";

} // namespace

connection_flood::connection_flood(std::uint16_t port, std::size_t silent, std::size_t garbage)
{
    std::uint32_t address = 0;
    vc::platform::parse_dotted_ipv4("127.0.0.1", address);
    for (std::size_t i = 0; i < silent + garbage; ++i) {
        int error = 0;
        connection made;
        made.socket = vc::platform::TcpSocket::create(error);
        // The silent ones come first: with silent 2 and garbage 3, indexes 0 and 1 stay silent and
        // 2 to 4 are garbage.
        made.garbage = i >= silent;
        if (!made.socket.valid() || made.socket.start_connect({address, port}) != 0) {
            ++failed_to_start_;
            continue;
        }
        connections_.push_back(std::move(made));
    }
}

bool connection_flood::wait_connected(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<pollfd> entries;
    std::vector<connection*> waiting;
    for (;;) {
        entries.clear();
        waiting.clear();
        for (connection& c : connections_) {
            if (c.done)
                continue;
            entries.push_back({c.socket.fd(), POLLOUT, 0});
            // The pointers stay valid because connections_ does not grow here; waiting[i] must
            // match entries[i].
            waiting.push_back(&c);
        }
        if (waiting.empty())
            return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        const int ready =
            ::poll(entries.data(), entries.size(), static_cast<int>(std::min<long long>(left.count(), 100)));
        if (ready <= 0)
            continue;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].revents == 0)
                continue;
            connection& c = *waiting[i];
            // Set before the result is looked at, so a refused connection also counts as finished;
            // it gets no bytes.
            c.done = true;
            if (c.garbage && c.socket.connect_result() == 0)
                static_cast<void>(c.socket.send(kGarbage, sizeof kGarbage - 1));
        }
    }
}

} // namespace vc::test
