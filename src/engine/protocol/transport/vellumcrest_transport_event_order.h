#pragma once
// The event thread's rules that need no socket: which signalled event it
// serves first, and when the keep-alive timer falls due.
//
// The thread waits for five things and serves one per pass, the first
// signalled in this order: the socket, the keep-alive timer, the send slot,
// the idle event, the stop event. So socket traffic always comes first and a
// stop request last: while the engine keeps the idle event set, a stop is not
// seen. The send slot is the send event while the socket is writable; while a
// send would block it is the writable event, so that a blocked socket is
// waited for rather than polled.
//
// Keep-alive: the timer is armed when the connection is made and re-armed
// after every read that returned bytes; sending never re-arms it. An interval
// of zero or less falls due at once.
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace vc::transport {

enum class transport_event {
    socket,
    keep_alive_timer,
    send_slot,
    idle,
    stop,
    none,
};

struct transport_signals
{
    bool socket = false;
    bool keep_alive_timer = false;
    bool send = false;
    bool writable = false;
    bool idle = false;
    bool stop = false;
};

// The event to serve, or none when nothing is signalled.
constexpr transport_event first_signalled(const transport_signals& s)
{
    if (s.socket)
        return transport_event::socket;
    if (s.keep_alive_timer)
        return transport_event::keep_alive_timer;
    // The send slot holds the send event only while writable; otherwise it
    // holds the (unsignalled) writable event itself.
    if (s.writable && s.send)
        return transport_event::send_slot;
    if (s.idle)
        return transport_event::idle;
    if (s.stop)
        return transport_event::stop;
    return transport_event::none;
}

// The due time of the keep-alive timer; zero means at once.
constexpr std::chrono::nanoseconds keep_alive_delay(std::int32_t interval_seconds)
{
    return interval_seconds <= 0 ? std::chrono::nanoseconds(0) : std::chrono::seconds(interval_seconds);
}

// Whether a read re-arms the keep-alive timer.
constexpr bool read_rearms_keep_alive(std::size_t bytes_read)
{
    return bytes_read > 0;
}

} // namespace vc::transport
