#pragma once
// A flood of loopback connections for the office's flood tests and
// benchmarks: silent ones that never send a byte and garbage ones that send
// bytes no packet begins with, all held open (from this side) until the
// flood is destroyed. Needs no GoogleTest.
#include "platform/vc_socket.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vc::test {

class connection_flood
{
public:
    // Starts every connection at once, without waiting.
    connection_flood(std::uint16_t port, std::size_t silent, std::size_t garbage);
    connection_flood(const connection_flood&) = delete;
    connection_flood& operator=(const connection_flood&) = delete;

    // Waits until every connection is made (or refused) and the garbage
    // connections have sent their bytes; false when the time ran out first.
    bool wait_connected(std::chrono::milliseconds timeout);
    // Connections the socket layer could not even start.
    std::size_t failed_to_start() const { return failed_to_start_; }

private:
    struct connection
    {
        vc::platform::TcpSocket socket;
        bool garbage = false;
        bool done = false;
    };
    std::vector<connection> connections_;
    std::size_t failed_to_start_ = 0;
};

} // namespace vc::test
