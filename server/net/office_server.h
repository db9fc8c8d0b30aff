#pragma once
// office_server: the stand-in office on a listening socket. One thread runs a
// poll loop over the listener and every connection; each connection has its
// own office_session (and so its own crypto manager and session). Every
// connection is probed every third of its keep-alive interval, and one whose
// client has sent nothing for a whole interval is dropped.
//
// A flood of connections cannot starve the sessions already served: a pass
// accepts no more connections than the settings' pending-connection limit,
// and after serving the other connections greets a few of the waiting ones,
// the newest first (each greeting makes a transport key). Connections not
// logged in are limited in all and per peer address: one more closes the
// oldest silent one of the address with the most, with a log line. Silent is
// every connection not logged in but a client in the middle of its login (it
// sent its login request, awaits the answer and sent something in the last
// few seconds); with none silent, the new one is closed. A connection
// that has not logged in by the settings' login deadline (counted from its
// accept) or that sends more than the login input limit before it logs in
// is closed. When accept fails for want of descriptors the failure is logged
// once, the listener rests for the settings' back-off and the oldest silent
// connection is closed. When a user logs in
// on a second connection, the older one gets msg_sn_remote_disconnect and is
// closed; so is every connection of a user whom managing users disables.
// Chats live in the loop's memory only: a connection that ends leaves its
// chats, and a server that starts shows nobody online.
//
// The same object is the test API: start on a store folder or an office in
// memory, 127.0.0.1 and port 0 by default, read port(), fill the store, change
// the settings (a change reaches connections made after it) or set a fault
// switch. stop() and the destructor end and join everything.
//
// Nothing a client sends ends the server: a connection that fails is closed
// with a log line naming the peer and the reason.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "server/session/office_faults.h"
#include "server/session/office_login_throttle.h"
#include "server/session/office_session.h"
#include "server/session/office_session_settings.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vc::office {

class office_store;

struct office_server_options
{
    std::string listen_address = "127.0.0.1";
    std::uint16_t port = 0;
    // Keep, for every connection, the tag of every message the client sent
    // and whether its packet was encrypted (received_messages()).
    bool record_client_messages = false;
    // How failed pass-phrase proofs slow down the next ones; a test may make
    // every failure cost a long wait at once.
    login_throttle_limits login_throttle;
};

class office_server
{
public:
    // Serves the store (kept while the server lives). The session settings
    // start from the store's greeting settings and the default limits.
    static vc::Status start(std::unique_ptr<office_store> store, const office_server_options& options,
                            std::unique_ptr<office_server>& out);
    // The office in an existing store folder, which it alone serves until
    // it stops (refused, naming the process, while another office serves it).
    static vc::Status start_on_folder(const std::filesystem::path& folder,
                                      const office_server_options& options,
                                      std::unique_ptr<office_server>& out);
    // A new office in memory.
    static vc::Status start_in_memory(std::string_view office_name, const office_server_options& options,
                                      std::unique_ptr<office_server>& out);

    ~office_server();
    office_server(const office_server&) = delete;
    office_server& operator=(const office_server&) = delete;

    // Closes every connection and joins the loop; later calls do nothing.
    void stop();

    std::uint16_t port() const;
    // Safe to use while the server runs (the store locks every call).
    office_store& store();

    office_session_settings settings() const;
    // Refused (nothing changed) for a transport level outside 0 to 2, a
    // negative keep-alive interval, a batch, output, pending-connection
    // (in all or per address) or login input limit of 0, a login deadline
    // or accept back-off that is not positive, or a negative store busy
    // timeout. The busy timeout holds for the store at once.
    vc::Status set_settings(const office_session_settings& settings);
    void set_fault(office_fault fault);

    // Connections open now; connections accepted since the start.
    std::size_t live_connections() const;
    std::uint64_t accepted_connections() const;
    // Client bytes and output the connections hold, as of the loop's last
    // pass.
    std::size_t buffered_bytes() const;
    // With record_client_messages: per connection in accept order.
    std::vector<std::vector<received_message>> received_messages() const;

    class impl;

private:
    explicit office_server(std::unique_ptr<impl> state);
    std::unique_ptr<impl> impl_;
};

} // namespace vc::office
