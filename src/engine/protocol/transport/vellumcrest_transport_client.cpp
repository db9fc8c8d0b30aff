/*
 * Sets a connection up and tears it down, and holds the calls other threads make on a running one.
 * client_connect prepares the state under transport_lock_ and starts the event thread; send,
 * disconnect and the idle calls then only change state under that lock and set an event that wakes
 * the thread. Release goes through release_connection_locked, which sets closed_ again. A new
 * connect or new options need closed_ to be true, and no thread joins the event thread while
 * holding the lock, since the close path takes it.
 */
#include "engine/protocol/transport/vellumcrest_transport_client.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/transport/vellumcrest_proxy_request.h"

#include <cerrno>
#include <cstring>

// Members are built in the order the header declares them, so crypto_ has to stay declared ahead
// of codec_, which is given it here.
client::client() : resolver_(vc::platform::resolve_ipv4), codec_(crypto_, transport_codec::role::client) {}

client::~client()
{
    if (event_thread_.joinable()) {
        if (on_event_thread()) {
            event_thread_.detach();
        } else {
            // Inside this destructor virtual calls reach client's own versions. A derived class
            // that needs its on_client_disconnect has to end the connection before its own part is
            // destroyed.
            disconnect();
            event_thread_.join();
        }
    }
    CriticalSectionLock lock(&transport_lock_);
    release_connection_locked();
}

bool client::on_event_thread() const
{
    // Before the first connect the stored id is a default one, which equals no running thread, so
    // this gives false.
    return std::this_thread::get_id() == event_thread_id_;
}

void client::set_options(std::int32_t proxy_type, const char* proxy_host, std::int32_t proxy_port,
                         const char* proxy_user_name, const char* proxy_password, const char* server_host,
                         std::int32_t server_port, std::int32_t keep_alive_interval)
{
    CriticalSectionLock lock(&transport_lock_);
    if (!closed_)
        VC_FATAL("client::set_options");
    proxy_type_ = proxy_type;
    proxy_host_ = proxy_host != nullptr ? proxy_host : "";
    proxy_port_ = proxy_port;
    proxy_user_name_ = proxy_user_name != nullptr ? proxy_user_name : "";
    if (proxy_password != nullptr)
        proxy_password_.Set(static_cast<std::uint32_t>(std::strlen(proxy_password)), proxy_password);
    else
        proxy_password_.Empty();
    server_host_ = server_host != nullptr ? server_host : "";
    server_port_ = server_port;
    keep_alive_interval_ = keep_alive_interval;
}

void client::set_host_resolver(vc::transport::host_resolver resolver)
{
    CriticalSectionLock lock(&transport_lock_);
    if (!closed_)
        VC_FATAL("client::set_host_resolver");
    resolver_ = std::move(resolver);
}

void client::set_keep_alive(std::int32_t seconds)
{
    CriticalSectionLock lock(&transport_lock_);
    // Unlike set_options this is allowed on a running connection; the event thread reads the value
    // afresh under the lock each time it moves the due time.
    keep_alive_interval_ = seconds;
}

bool client::client_connect()
{
    {
        CriticalSectionLock lock(&transport_lock_);
        if (!closed_)
            VC_FATAL("client::client_connect");
    }
    // The thread of an earlier connection has run its close path (it closed
    // the client): collect it.
    if (event_thread_.joinable() && !on_event_thread())
        event_thread_.join();
    CriticalSectionLock lock(&transport_lock_);
    if (proxy_type_ != vc::transport::proxy_none && proxy_type_ != vc::transport::proxy_socks4 &&
        proxy_type_ != vc::transport::proxy_http_connect)
        VC_FATAL("client_event_thread");
    close_reason_.clear();

    events_ = std::make_unique<connection_events>();
    if (!events_->valid())
        VC_FATAL("client::client_connect");

    // Everything that can fail is done before the event thread starts, so a
    // failure leaves nothing running and calls no hook.
    const auto fail = [this](int error) {
        // Also runs before a crypto session is open; crypto_session_open_ is false then, so the
        // release does not close one.
        LogMessageFormat("%s: socket error: %d", "client::client_connect", error);
        release_connection_locked();
        return false;
    };
    int error = 0;
    socket_ = vc::platform::TcpSocket::create(error);
    if (!socket_.valid())
        return fail(error);

    // The names themselves are looked up by the event thread; an empty one
    // names no host at all.
    const bool proxied = proxy_type_ != vc::transport::proxy_none;
    // SOCKS4 needs both names, the proxy's to connect to and the server's for the address inside
    // the request.
    if ((proxied ? proxy_host_ : server_host_).empty() ||
        (proxy_type_ == vc::transport::proxy_socks4 && server_host_.empty()))
        return fail(EHOSTUNREACH);

    crypto_.initialize_session();
    crypto_session_open_ = true;
    transport_key_.reset();
    codec_.reset();

    total_bytes_sent_ = 0;
    total_bytes_received_ = 0;
    local_disconnect_ = false;
    stop_requested_ = false;
    // A direct connection starts with both flags true, so the first send and the first read go
    // straight to the codec. Through a proxy both start false, and an offset of -1 means the
    // request is not built yet.
    proxy_request_sent_ = !proxied;
    proxy_reply_complete_ = !proxied;
    proxy_request_.Empty();
    proxy_request_offset_ = -1;
    proxy_reply_.reset();
    if (proxied)
        proxy_reply_ = std::make_unique<vc::transport::proxy_reply_reader>(
            static_cast<vc::transport::proxy_type>(proxy_type_));

    closed_ = false;
    try {
        // Assigning over a std::thread that is still joinable would terminate the process, hence
        // the join of the earlier thread above.
        event_thread_ = std::thread([this] { event_thread_main(); });
    } catch (const std::system_error&) {
        VC_FATAL("client::client_connect");
    }
    // The lock is still held here, and the new thread takes it before it can reach a hook or the
    // close path, so on_event_thread never compares there with an old id.
    event_thread_id_ = event_thread_.get_id();
    return true;
}

void client::disconnect()
{
    CriticalSectionLock lock(&transport_lock_);
    // take_close_path reads this flag to report the end as local, that is
    // on_client_disconnect(false).
    local_disconnect_ = true;
    stop_requested_ = true;
    if (events_)
        events_->stop.set();
}

void client::close()
{
    if (event_thread_.joinable() && !on_event_thread()) {
        // The event thread's close path releases everything.
        disconnect();
        event_thread_.join();
        return;
    }
    // Only the event thread gets as far as reading event_loop_running_, so the flag needs no lock.
    // take_close_path clears it before calling close, which is how that call reaches the release
    // below.
    if (on_event_thread() && event_loop_running_) {
        // From a hook: the loop still uses the socket and the events, so it
        // ends the connection by its close path instead.
        disconnect();
        return;
    }
    CriticalSectionLock lock(&transport_lock_);
    if (closed_)
        return;
    release_connection_locked();
}

// The caller holds transport_lock_. May run twice for one connection, as when the destructor
// follows the close path. close_reason_ is left alone so that it can still be read afterwards; the
// next client_connect clears it.
void client::release_connection_locked()
{
    socket_.close();
    codec_.clear();
    total_bytes_sent_ = 0;
    total_bytes_received_ = 0;
    local_disconnect_ = false;
    events_.reset();
    proxy_request_.Empty();
    proxy_request_offset_ = -1;
    proxy_reply_.reset();
    transport_key_.reset();
    transport_key_data_.Empty();
    if (crypto_session_open_) {
        crypto_.close_session();
        crypto_session_open_ = false;
    }
    closed_ = true;
}

void client::send(const std::uint8_t* bytes, std::uint32_t length)
{
    CriticalSectionLock lock(&transport_lock_);
    codec_.send(bytes, length);
    // Set and reset both happen under the lock, so a message queued while the sender finds its
    // queue empty cannot lose its wake-up. Before the socket is writable the event simply stays
    // set.
    if (events_)
        events_->send.set();
}

void client::set_idle_event()
{
    CriticalSectionLock lock(&transport_lock_);
    if (events_)
        events_->idle.set();
}

void client::reset_idle_event()
{
    CriticalSectionLock lock(&transport_lock_);
    if (events_)
        events_->idle.reset();
}

void client::set_transport_security_level(std::int32_t level)
{
    CriticalSectionLock lock(&transport_lock_);
    transport_security_level_ = level;
    // The session id tells a key of this connection from one of an earlier session.
    if (transport_key_.is_set() && transport_key_.get_session() == crypto_.get_session_id())
        VC_FATAL("client::set_transport_security_level");
    crypto_.make_transport_key(level, transport_key_data_, transport_key_);
}

std::int32_t client::get_transport_security_level()
{
    CriticalSectionLock lock(&transport_lock_);
    return transport_security_level_;
}

client::asymmetric_reference client::get_transport_key()
{
    CriticalSectionLock lock(&transport_lock_);
    return transport_key_;
}

ClearBuffer client::get_transport_key_data()
{
    CriticalSectionLock lock(&transport_lock_);
    return transport_key_data_;
}

bool client::set_session_key(const symmetric_reference& key)
{
    CriticalSectionLock lock(&transport_lock_);
    // Our own messages queued at the switch are a sequencing bug of the
    // program; a partial message the peer sent before it is the peer's
    // fault and ends only this connection.
    if (codec_.has_outgoing_messages())
        VC_FATAL("client::set_session_key");
    const vc::Status status = codec_.set_session_key(key);
    if (status.is_ok())
        return true;
    close_reason_ = status.reason();
    // The stop event also serves local disconnects; clearing this flag makes the close path report
    // the end as the peer's.
    local_disconnect_ = false;
    stop_requested_ = true;
    if (events_)
        events_->stop.set();
    return false;
}

bool client::prepare_send_data()
{
    CriticalSectionLock lock(&transport_lock_);
    return prepare_send_data_locked();
}

bool client::prepare_send_data_locked()
{
    if (codec_.prepare_send_data())
        return true;
    // With nothing left to load the event must go down, or the poll would return at once on every
    // pass.
    if (events_)
        events_->send.reset();
    return false;
}

std::int32_t client::get_send_progress()
{
    CriticalSectionLock lock(&transport_lock_);
    return codec_.get_send_progress();
}

std::string client::get_close_reason()
{
    CriticalSectionLock lock(&transport_lock_);
    return close_reason_;
}

bool client::is_closed()
{
    CriticalSectionLock lock(&transport_lock_);
    return closed_;
}

void client::wait_for_event_thread()
{
    // Does not ask the connection to end, so it blocks until something else ends it. The event
    // thread is excluded because a thread cannot join itself.
    if (event_thread_.joinable() && !on_event_thread())
        event_thread_.join();
}
