#pragma once
// client: the engine's TCP transport. One connection to the office server,
// direct or through a SOCKS4 or HTTP CONNECT proxy, and one event thread per
// connection that does every socket read and write, answers the server's
// keep-alive probes, watches the keep-alive interval, drives the packet codec
// (transport_codec) and reports to the engine through the virtual hooks
// (on_client_*), always without holding the transport lock.
//
// The event thread serves, one per pass, the first signalled of: the socket,
// the keep-alive timer, the send slot (the send event while the socket is
// writable, else the socket's writability), the idle event, the stop event.
// So a stop request waits while the engine keeps the idle event set.
//
// Peer data never ends the process. Whatever the server or a proxy sends that
// does not fit (an oversized or malformed packet, a package that does not
// unwrap, a refused chunk, a refusing or garbled proxy answer) is logged,
// kept as the close reason (get_close_reason) and ends the connection by the
// close path: socket closed, on_client_disconnect(remote) exactly once per
// connection that reached the event thread, resources released.
//
// A connect that fails before the event thread runs (the socket, a host left
// empty) logs "client::client_connect: socket error: N", leaves the client
// closed and calls no hook. Host names are looked up by the event thread, on a
// look-up thread of its own (address_lookup), so client_connect never waits
// for a name server and a disconnect during the look-up ends the connection at
// once; a failed look-up or connect call is a failed connect
// (on_client_connect_failed, then the close path); a failed look-up's reason
// names the host and the look-up's own error text. SOCKS4 needs the server as
// an IPv4 address: its name is looked up with the proxy's.
//
// Fatal (our own bugs): options set or a connect started while not closed, a
// transport key made twice in one connection, a session key installed while
// messages are queued or twice, events or the thread that cannot be made.
//
// The proxy password and the proxy request live in secure buffers, zeroed when
// the request has gone out and at close.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/threading/vellumcrest_critical_section.h"
#include "engine/protocol/transport/vellumcrest_address_lookup.h"
#include "engine/protocol/transport/vellumcrest_proxy_reply.h"
#include "engine/protocol/transport/vellumcrest_transport_codec.h"
#include "platform/vc_event_fd.h"
#include "platform/vc_secure_bytes.h"
#include "platform/vc_socket.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class client
{
public:
    using asymmetric_reference =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::asymmetric_key_data>;
    using symmetric_reference =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

    client();
    client(const client&) = delete;
    client& operator=(const client&) = delete;
    // Ends a running connection first (as disconnect) and waits for its thread.
    virtual ~client();

    // Only while closed. Null texts are taken as empty.
    virtual void set_options(std::int32_t proxy_type, const char* proxy_host, std::int32_t proxy_port,
                             const char* proxy_user_name, const char* proxy_password, const char* server_host,
                             std::int32_t server_port, std::int32_t keep_alive_interval);
    // True when the attempt is under way: on_client_connect or
    // on_client_connect_failed follows on the event thread.
    virtual bool client_connect();
    // Asks the event thread to end the connection; returns at once.
    virtual void disconnect();
    // Releases the connection's resources. Called by the event thread at the
    // end of its close path; called from another thread while the event thread
    // runs, it ends the connection as disconnect does and waits for the thread.
    virtual void close();
    // Queues one message (length > 0) and wakes the sender.
    virtual void send(const std::uint8_t* bytes, std::uint32_t length);
    virtual void set_idle_event();
    virtual void reset_idle_event();

    // Hooks, called on the event thread without the transport lock.
    virtual void on_client_connect() {}
    virtual void on_client_connect_failed() {}
    virtual void on_client_disconnect(bool /*remote*/) {}
    virtual void on_client_message(const std::uint8_t* /*bytes*/, std::uint32_t /*length*/) {}
    virtual void on_client_total_bytes_sent(std::uint64_t /*total*/, std::int32_t /*progress*/) {}
    virtual void on_client_total_bytes_received(std::uint64_t /*total*/, std::int32_t /*progress*/) {}
    virtual void on_client_idle() {}

    // Only while closed. How host names are looked up (the system's resolver
    // unless replaced); tests delay or fail look-ups with it.
    void set_host_resolver(vc::transport::host_resolver resolver);

    // Seconds; takes effect at the next re-arming of the keep-alive timer.
    void set_keep_alive(std::int32_t seconds);

    // The handshake's keys. The transport key is made once per connection.
    void set_transport_security_level(std::int32_t level);
    std::int32_t get_transport_security_level();
    asymmetric_reference get_transport_key();
    ClearBuffer get_transport_key_data();
    // Every later packet in both directions is wrapped under the key. False
    // when the peer left a partial message in the incoming queue: the
    // connection then ends with that reason (on_client_disconnect(true)).
    bool set_session_key(const symmetric_reference& key);
    // Loads the next packet into the send buffer; the handshake calls it once
    // so that its key-exchange message leaves unencrypted.
    bool prepare_send_data();

    std::int32_t get_send_progress();
    // Why the last connection ended, when the peer, a proxy, the keep-alive
    // timer, a name look-up or a socket error ended it; empty while none did.
    std::string get_close_reason();
    bool is_closed();
    vellumcrest_crypto_manager& get_crypto_manager() { return crypto_; }

    // Waits until the event thread of the last connection has ended.
    void wait_for_event_thread();

private:
    // The events of one connection; released at close. The thread polls their fds.
    struct connection_events
    {
        vc::platform::ManualResetEvent stop;
        vc::platform::ManualResetEvent send;
        vc::platform::ManualResetEvent idle;

        bool valid() const { return stop.valid() && send.valid() && idle.valid(); }
    };
    struct keep_alive_watch;
    enum class pass_end {
        keep_going,
        close,
    };

    void event_thread_main();
    pass_end start_connect_after_lookup();
    pass_end serve_socket(bool readable, bool writable_now, bool& connected, bool& writable,
                          keep_alive_watch& keep_alive);
    pass_end serve_connect(bool& connected, bool& writable, keep_alive_watch& keep_alive);
    pass_end receive_proxy_reply();
    pass_end receive_packet(keep_alive_watch& keep_alive);
    pass_end serve_send(bool& writable);
    pass_end send_proxy_request(bool& writable);
    void take_close_path();
    void rearm_keep_alive(keep_alive_watch& keep_alive);
    pass_end end_with(const std::string& line);
    pass_end end_with_socket_error(int error);
    bool prepare_send_data_locked();
    void release_connection_locked();
    bool on_event_thread() const;

    std::int32_t transport_security_level_ = -1;
    vellumcrest_crypto_manager crypto_{0};
    asymmetric_reference transport_key_;
    ClearBuffer transport_key_data_;
    bool closed_ = true;
    bool crypto_session_open_ = false;

    std::int32_t proxy_type_ = 0;
    std::string proxy_host_;
    std::int32_t proxy_port_ = 0;
    std::string proxy_user_name_;
    ClearBuffer proxy_password_;
    std::string server_host_;
    std::int32_t server_port_ = 0;
    std::int32_t keep_alive_interval_ = -1;
    // The server's address for a SOCKS4 request, looked up at connect.
    std::uint32_t socks4_server_address_ = 0;
    vc::transport::host_resolver resolver_;

    CriticalSection transport_lock_;
    std::thread event_thread_;
    std::thread::id event_thread_id_;
    vc::platform::TcpSocket socket_;
    std::unique_ptr<connection_events> events_;
    transport_codec codec_;

    bool proxy_request_sent_ = true;
    ClearBuffer proxy_request_;
    std::int32_t proxy_request_offset_ = -1;
    bool proxy_reply_complete_ = true;
    std::unique_ptr<vc::transport::proxy_reply_reader> proxy_reply_;

    std::uint64_t total_bytes_sent_ = 0;
    std::uint64_t total_bytes_received_ = 0;
    bool local_disconnect_ = false;
    // Mirrors the stop event for the receive loop, which looks before every
    // read.
    std::atomic<bool> stop_requested_{false};
    // Event thread only: true from its start until its close path.
    bool event_loop_running_ = false;
    std::string close_reason_;

    // Bytes read from the socket that the codec has not taken yet (packets
    // after the one a pass handles). Event thread only; zeroed at close.
    static constexpr std::size_t kReadAheadBytes = 64 * 1024;
    struct read_ahead_buffer
    {
        vc::platform::SecureBytes bytes;
        std::size_t begin = 0;
        std::size_t end = 0;
        bool is_empty() const { return begin == end; }
    };
    read_ahead_buffer read_ahead_;
};
