// The event thread of one connection: an ordered wait over the socket, the
// keep-alive timer, the send slot, the idle and the stop event, and the close
// path that ends it.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/transport/vellumcrest_proxy_request.h"
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "engine/protocol/transport/vellumcrest_transport_event_order.h"
#include "platform/vc_socket.h"

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>

namespace {

using vc::platform::IoResult;
using vc::transport::transport_event;

constexpr const char* kThread = "client_event_thread";
// Logged and kept as the close reason when build_http_connect_request turns the server host down.
constexpr const char* kRefusedServerHost =
    "client_event_thread: the server host cannot go into a proxy request (a space or control character)";

} // namespace

// The keep-alive timer, re-armed after every read that returned bytes. A read
// only moves the due time; the timer itself is set again when it fires
// before that time, which spares a system call per packet.
struct client::keep_alive_watch
{
    using clock = std::chrono::steady_clock;

    vc::platform::OneShotTimer timer;
    // The real deadline; the timer may fire before it, but a late read never has to touch the
    // timer. With a delay of 60 s armed at 0, a read at 50 moves this to 110; the timer fires at
    // 60, has_run_out finds 50 s left and arms it for those.
    clock::time_point due{};

    void arm(std::int32_t interval)
    {
        const auto delay = vc::transport::keep_alive_delay(interval);
        due = clock::now() + delay;
        timer.arm(delay);
    }
    void note_read(std::int32_t interval) { due = clock::now() + vc::transport::keep_alive_delay(interval); }
    // True when the interval has really passed without a read.
    bool has_run_out()
    {
        const auto now = clock::now();
        if (now >= due)
            return true;
        timer.arm(due - now);
        return false;
    }
};

struct client_event_fds
{
    int socket;
    int stop;
    int send;
    int idle;
};

void client::event_thread_main()
{
    // Set before any hook can run, so that a close() from a hook asks for a disconnect instead of
    // releasing what this thread is using.
    event_loop_running_ = true;
    keep_alive_watch keep_alive;
    if (!keep_alive.timer.valid()) {
        end_with_socket_error(errno);
        take_close_path();
        return;
    }
    if (start_connect_after_lookup() == pass_end::close) {
        take_close_path();
        return;
    }
    client_event_fds fds{};
    {
        CriticalSectionLock lock(&transport_lock_);
        read_ahead_.bytes = vc::platform::SecureBytes(kReadAheadBytes);
        read_ahead_.begin = read_ahead_.end = 0;
        // Copied once under the lock so that the poll can run without it. The descriptors stay
        // valid for the whole loop: while it runs, close() from a hook or another thread only sets
        // the stop event, and the release follows the loop.
        fds = {socket_.fd(), events_->stop.fd(), events_->send.fd(), events_->idle.fd()};
    }
    bool connected = false;
    // What is known about the socket, kept by this thread alone: true once the connect completes,
    // false after a send that would block, true again when poll reports POLLOUT.
    bool writable = false;
    for (;;) {
        std::array<pollfd, 5> wait{};
        // The socket is asked for writability only while it is not known to be
        // writable: before the connect completes and after a send would block.
        wait[0] = {fds.socket, static_cast<short>(POLLIN | (writable ? 0 : POLLOUT)), 0};
        wait[1] = {keep_alive.timer.fd(), POLLIN, 0};
        // poll skips a negative descriptor and reports nothing for it. Without this a set send
        // event would wake the loop again and again while the socket has no room.
        wait[2] = {writable ? fds.send : -1, POLLIN, 0};
        wait[3] = {fds.idle, POLLIN, 0};
        wait[4] = {fds.stop, POLLIN, 0};
        // Read-ahead bytes are a readable socket that poll cannot see.
        const bool buffered = !read_ahead_.is_empty();
        // With read-ahead bytes waiting the poll only takes a look and does not wait; no new
        // socket event may ever come for bytes already read.
        const int ready = ::poll(wait.data(), wait.size(), buffered ? 0 : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0) {
            end_with_socket_error(errno);
            break;
        }
        vc::transport::transport_signals signals;
        signals.socket = wait[0].revents != 0 || buffered;
        signals.keep_alive_timer = wait[1].revents != 0;
        signals.send = wait[2].revents != 0;
        signals.writable = writable;
        signals.idle = wait[3].revents != 0;
        signals.stop = wait[4].revents != 0;

        pass_end end = pass_end::keep_going;
        switch (vc::transport::first_signalled(signals)) {
        case transport_event::socket: {
            const short revents = wait[0].revents;
            // A hang-up or error is served as a read, so that the receive call tells whether the
            // peer closed or the socket failed.
            end = serve_socket(buffered || (revents & (POLLIN | POLLHUP | POLLERR)) != 0,
                               (revents & POLLOUT) != 0, connected, writable, keep_alive);
            break;
        }
        case transport_event::keep_alive_timer:
            // The timer firing is not yet a timeout: when a read has moved the due time,
            // has_run_out sets the timer again and the loop goes on.
            if (keep_alive.has_run_out())
                end = end_with("client_event_thread: keep alive timeout");
            break;
        case transport_event::send_slot:
            end = serve_send(writable);
            break;
        case transport_event::idle:
            on_client_idle();
            break;
        case transport_event::stop:
        // A wake-up with no signal is handled like a stop, so it cannot turn into a busy loop.
        case transport_event::none:
            end = pass_end::close;
            break;
        }
        if (end == pass_end::close)
            break;
    }
    // Both ways out of the loop, a failed poll and a pass that ends the connection, meet here, so
    // the close path runs once.
    take_close_path();
}

// Looks the hosts up on a thread of their own while the stop event is still
// served, then starts the connect to the answer. A stop before the answer
// abandons it; a stop after it leaves the socket unconnected.
client::pass_end client::start_connect_after_lookup()
{
    std::string connect_host;
    std::string socks4_server_host;
    vc::transport::host_resolver resolver;
    int stop_fd = -1;
    std::uint16_t port = 0;
    {
        // The settings are copied under the lock because the look-up and the wait below run
        // without it.
        CriticalSectionLock lock(&transport_lock_);
        const bool proxied = proxy_type_ != vc::transport::proxy_none;
        connect_host = proxied ? proxy_host_ : server_host_;
        port = static_cast<std::uint16_t>(proxied ? proxy_port_ : server_port_);
        // Only SOCKS4 carries the server as an address. For HTTP CONNECT the name itself goes into
        // the request, so only the proxy's is looked up.
        if (proxy_type_ == vc::transport::proxy_socks4)
            socks4_server_host = server_host_;
        resolver = resolver_;
        stop_fd = events_->stop.fd();
    }
    vc::transport::address_lookup lookup;
    int error = lookup.start(std::move(resolver), std::move(connect_host), std::move(socks4_server_host));
    while (error == 0) {
        std::array<pollfd, 2> wait{};
        wait[0] = {stop_fd, POLLIN, 0};
        wait[1] = {lookup.ready_fd(), POLLIN, 0};
        const int ready = ::poll(wait.data(), wait.size(), -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The stop event is tested ahead of the answer, so a stop wins when both are ready. It
        // ends the attempt without on_client_connect_failed.
        if (ready < 0)
            error = errno;
        else if (wait[0].revents != 0)
            return pass_end::close;
        else if (wait[1].revents != 0)
            break;
    }
    vc::transport::address_lookup::answer answer;
    if (error == 0) {
        answer = lookup.take();
        if (answer.error != 0) {
            // The look-up's own code, which an errno would misname.
            on_client_connect_failed();
            return end_with(std::string(kThread) + ": name look-up of " + answer.failed_host +
                            " failed: " + vc::platform::lookup_error_text(answer.error));
        }
    }
    if (error == 0) {
        CriticalSectionLock lock(&transport_lock_);
        // A disconnect may have come after the poll saw the answer. The check and the start of the
        // connect share one lock, so no stop can slip in between them.
        if (stop_requested_)
            return pass_end::close;
        socks4_server_address_ = answer.socks4_server_address;
        // Zero means only that the connect is under way; its outcome is fetched by serve_connect
        // when the socket is signalled.
        error = socket_.start_connect(vc::platform::Ipv4Endpoint{answer.connect_address, port});
    }
    if (error != 0) {
        // The hook runs before the reason is stored, so get_close_reason is still empty inside it;
        // on_client_disconnect, called later, can read it.
        on_client_connect_failed();
        return end_with_socket_error(error);
    }
    return pass_end::keep_going;
}

client::pass_end client::serve_socket(bool readable, bool writable_now, bool& connected, bool& writable,
                                      keep_alive_watch& keep_alive)
{
    // Until the connect has completed, a signal on the socket is about its outcome and not about
    // data.
    if (!connected)
        return serve_connect(connected, writable, keep_alive);
    if (readable) {
        bool reply_complete = false;
        {
            CriticalSectionLock lock(&transport_lock_);
            reply_complete = proxy_reply_complete_;
        }
        // The proxy's answer is taken off the socket byte by byte and bypasses the read-ahead
        // buffer, so the first receive_packet starts exactly at the server's first byte.
        const pass_end end = reply_complete ? receive_packet(keep_alive) : receive_proxy_reply();
        if (end == pass_end::close)
            return end;
    }
    // Only noted here. The send event is polled again from the next pass, and if it is still set
    // serve_send carries on where it stopped.
    if (writable_now)
        writable = true;
    return pass_end::keep_going;
}

client::pass_end client::serve_connect(bool& connected, bool& writable, keep_alive_watch& keep_alive)
{
    int error = 0;
    bool send_proxy_request = false;
    {
        CriticalSectionLock lock(&transport_lock_);
        error = socket_.connect_result();
        send_proxy_request = !proxy_request_sent_;
        // Nothing else would wake the sender for the proxy request when the engine has queued no
        // message.
        if (error == 0 && send_proxy_request)
            events_->send.set();
    }
    if (error != 0) {
        on_client_connect_failed();
        return end_with_socket_error(error);
    }
    connected = true;
    // Taken for granted after a connect; if the socket has no room after all, the first send would
    // block and sets this back to false.
    writable = true;
    // With a proxy this means the proxy is reached, not yet the server. Whatever the hook queues
    // goes out after the proxy request, which serve_send puts first.
    on_client_connect();
    std::int32_t interval = 0;
    {
        CriticalSectionLock lock(&transport_lock_);
        interval = keep_alive_interval_;
    }
    // First arming of the timer, so the look-up and the connect are not bounded by it. The
    // interval is read after the hook, and a set_keep_alive made there already counts.
    keep_alive.arm(interval);
    return pass_end::keep_going;
}

// Reads until the answer is complete, refused or out of bytes for now. It does not move the
// keep-alive due time, so a proxy that answers slowly can run into the timeout.
client::pass_end client::receive_proxy_reply()
{
    for (;;) {
        std::uint8_t byte = 0;
        IoResult result;
        vc::transport::proxy_reply_reader::outcome outcome{};
        std::string refusal;
        {
            CriticalSectionLock lock(&transport_lock_);
            if (stop_requested_)
                return pass_end::close;
            // One byte per call: the server's first packet may follow at once.
            result = socket_.receive(&byte, 1);
            if (result.kind == IoResult::Kind::transferred) {
                outcome = proxy_reply_->take(byte);
                // Copied while the lock is held, as the reader belongs to the state that lock
                // guards, and used after it is released.
                refusal = proxy_reply_->refusal();
                if (outcome == vc::transport::proxy_reply_reader::outcome::accepted) {
                    proxy_reply_.reset();
                    proxy_reply_complete_ = true;
                }
            }
        }
        switch (result.kind) {
        case IoResult::Kind::would_block:
            return pass_end::keep_going;
        case IoResult::Kind::closed:
            return end_with("client_event_thread: connection closed by peer");
        case IoResult::Kind::failed:
            return end_with_socket_error(result.error);
        case IoResult::Kind::transferred:
            break;
        }
        // Back to the loop: bytes of the server that are already in the socket keep it readable,
        // and the next pass gives them to receive_packet.
        if (outcome == vc::transport::proxy_reply_reader::outcome::accepted)
            return pass_end::keep_going;
        if (outcome == vc::transport::proxy_reply_reader::outcome::refused)
            return end_with(refusal);
    }
}

client::pass_end client::receive_packet(keep_alive_watch& keep_alive)
{
    for (;;) {
        transport_codec::receive_result packet;
        std::uint64_t total = 0;
        std::int32_t progress = 0;
        // Starts as a transfer of 0 bytes, which stands for a turn served from the read-ahead
        // buffer. If one read brings 300 bytes holding packets of 100 and 200, the first pass
        // leaves begin at 100 and end at 300; the second decodes the rest without a read and with
        // a count of 0, so the bytes are not added to the total again.
        IoResult result{IoResult::Kind::transferred, 0, 0};
        vc::Status status;
        {
            CriticalSectionLock lock(&transport_lock_);
            if (stop_requested_)
                return pass_end::close;
            // Bytes beyond the packet wait in the read-ahead buffer for the
            // next pass; the socket is read only when it is empty.
            if (read_ahead_.is_empty()) {
                result = socket_.receive(read_ahead_.bytes.data(), read_ahead_.bytes.size());
                if (result.kind == IoResult::Kind::transferred) {
                    // Restarting at the front loses nothing, since the buffer is read into only
                    // when begin has caught up with end.
                    read_ahead_.begin = 0;
                    read_ahead_.end = result.count;
                    total_bytes_received_ += result.count;
                }
            }
            if (result.kind == IoResult::Kind::transferred) {
                std::size_t consumed = 0;
                // The buffer holds bytes as they came off the wire and the codec gets them one
                // packet at a time, so a session key installed by on_client_message applies to the
                // next packet even if it was read together with this one.
                status = codec_.receive(read_ahead_.bytes.data() + read_ahead_.begin,
                                        read_ahead_.end - read_ahead_.begin, consumed, packet);
                read_ahead_.begin += consumed;
                // Wakes the sender so that the answer to the probe goes out even when the engine
                // has nothing queued.
                if (packet.keep_alive)
                    events_->send.set();
                // Snapshots for the hook below, which runs after the lock is released.
                total = total_bytes_received_;
                progress = codec_.get_receive_progress();
            }
        }
        switch (result.kind) {
        case IoResult::Kind::would_block:
            return pass_end::keep_going;
        case IoResult::Kind::closed:
            return end_with("client_event_thread: connection closed by peer");
        case IoResult::Kind::failed:
            return end_with_socket_error(result.error);
        case IoResult::Kind::transferred:
            break;
        }
        // The codec has logged its reason; the connection ends with it.
        if (!status.is_ok()) {
            CriticalSectionLock lock(&transport_lock_);
            close_reason_ = status.reason();
            return pass_end::close;
        }
        // The message lives in a local of this turn, so the hook has to copy what it wants to
        // keep.
        if (packet.message_complete)
            on_client_message(packet.message.GetData(), packet.message.GetSize());
        if (vc::transport::read_rearms_keep_alive(result.count)) {
            rearm_keep_alive(keep_alive);
            on_client_total_bytes_received(total, progress);
        }
        // One packet per pass. An incomplete one makes the loop read on until the socket would
        // block.
        if (packet.packet_complete)
            return pass_end::keep_going;
    }
}

client::pass_end client::serve_send(bool& writable)
{
    bool request_sent = false;
    {
        CriticalSectionLock lock(&transport_lock_);
        request_sent = proxy_request_sent_;
    }
    // The proxy has to see its request first; queued messages wait until it has gone out in full.
    if (!request_sent)
        return send_proxy_request(writable);

    std::uint64_t total = 0;
    std::int32_t progress = 0;
    IoResult result;
    {
        CriticalSectionLock lock(&transport_lock_);
        // The failed load has already reset the send event, so the loop goes back to sleep.
        if (!prepare_send_data_locked())
            return pass_end::keep_going;
        result = socket_.send(codec_.unsent_data(), codec_.unsent_size());
        if (result.kind == IoResult::Kind::transferred && result.count > 0) {
            // The socket may take only part. Of 1000 unsent bytes with 600 accepted, 400 stay in
            // the codec; the event is still set, so the next pass sends on from there.
            codec_.mark_sent(static_cast<std::uint32_t>(result.count));
            total_bytes_sent_ += result.count;
            total = total_bytes_sent_;
            // Loads the next packet straight away. If there is none this resets the send event,
            // which spares a pass that would find nothing to do.
            if (codec_.unsent_size() == 0)
                prepare_send_data_locked();
            progress = codec_.get_send_progress();
        }
    }
    switch (result.kind) {
    case IoResult::Kind::would_block:
        // The send event stays set; the socket's writability takes its place.
        writable = false;
        return pass_end::keep_going;
    case IoResult::Kind::failed:
    case IoResult::Kind::closed:
        return end_with_socket_error(result.error);
    case IoResult::Kind::transferred:
        break;
    }
    // Called without the lock, with the total and the progress taken at the time of the send.
    if (result.count > 0)
        on_client_total_bytes_sent(total, progress);
    return pass_end::keep_going;
}

client::pass_end client::send_proxy_request(bool& writable)
{
    CriticalSectionLock lock(&transport_lock_);
    // A negative offset means not built. The request is built once, and later passes only continue
    // sending it.
    if (proxy_request_offset_ < 0) {
        if (proxy_type_ == vc::transport::proxy_socks4)
            vc::transport::build_socks4_request(socks4_server_address_,
                                                static_cast<std::uint16_t>(server_port_), proxy_request_);
        else if (!vc::transport::build_http_connect_request(server_host_, server_port_, proxy_user_name_,
                                                            proxy_password_, proxy_request_)) {
            return end_with(kRefusedServerHost);
        }
        proxy_request_offset_ = 0;
    }
    const auto offset = static_cast<std::uint32_t>(proxy_request_offset_);
    const IoResult result =
        socket_.send(proxy_request_.GetData() + offset, proxy_request_.GetSize() - offset);
    if (result.kind == IoResult::Kind::would_block) {
        writable = false;
        events_->send.set();
        return pass_end::keep_going;
    }
    if (result.kind != IoResult::Kind::transferred)
        return end_with_socket_error(result.error);
    // Counts what has gone out. If the socket takes 4 of the 9 bytes of a SOCKS4 request, the
    // offset becomes 4, the next pass sends the other 5, and at 9 the request is complete.
    proxy_request_offset_ += static_cast<std::int32_t>(result.count);
    if (static_cast<std::uint32_t>(proxy_request_offset_) == proxy_request_.GetSize()) {
        proxy_request_sent_ = true;
        // Emptied as soon as the last byte is out, because the request may hold the proxy password
        // in Base64.
        proxy_request_.Empty();
        proxy_request_offset_ = -1;
        // Settles the send event that serve_connect set: it stays up if a message is already
        // queued and goes down otherwise.
        prepare_send_data_locked();
    }
    return pass_end::keep_going;
}

void client::rearm_keep_alive(keep_alive_watch& keep_alive)
{
    std::int32_t interval = 0;
    {
        CriticalSectionLock lock(&transport_lock_);
        // Read anew for every call, so a changed interval counts from the next read on.
        interval = keep_alive_interval_;
    }
    keep_alive.note_read(interval);
}

client::pass_end client::end_with(const std::string& line)
{
    LogMessage(line);
    CriticalSectionLock lock(&transport_lock_);
    // Stored before the close path runs, so on_client_disconnect can already ask for it. The
    // returned value lets a caller log, store and end in one statement.
    close_reason_ = line;
    return pass_end::close;
}

client::pass_end client::end_with_socket_error(int error)
{
    // Room enough for the fixed text and the longest int, under 50 characters together; snprintf
    // would cut a longer line and still terminate it.
    char line[96];
    std::snprintf(line, sizeof line, "%s: socket error: %d", kThread, error);
    return end_with(line);
}

void client::take_close_path()
{
    bool remote = true;
    {
        CriticalSectionLock lock(&transport_lock_);
        socket_.close();
        // Has to be read before close(), whose release sets the flag back to false.
        remote = !local_disconnect_;
        read_ahead_.bytes.clear();
        read_ahead_.begin = read_ahead_.end = 0;
    }
    // closed_ is still false during this hook, so a new client_connect or set_options is fatal
    // here; it has to wait until is_closed gives true.
    on_client_disconnect(remote);
    // Must come before close(), which would otherwise take this for a call from a hook, ask for a
    // disconnect once more and release nothing.
    event_loop_running_ = false;
    close();
}
