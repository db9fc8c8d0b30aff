#pragma once
// vellumcrest_client: the user interface's one door to the engine. It carries
// the connection to the office server (client), the session bookkeeping
// (vellumcrest_client_core) and the local database of the signed-in user and
// office, and moves through the session states:
//
//   1 closed --open--> 2 open --start_offline--> 3 offline --stop_offline--> 1
//                            \--start_online---> 4 online --disconnect------> 1
//
// Several clients may live in one process (end-to-end tests run two or
// three). The last one constructed shows the process's fatal errors; only the
// client that registered itself clears that registration.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"
#include "engine/protocol/client/vellumcrest_client_core.h"
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_database;
class vellumcrest_digital_signature;

// Shows a fatal error's text to the user (a modal box in the program,
// recorded in tests). Called on whatever thread failed, with no engine lock
// taken for it.
using vellumcrest_fatal_message_box = void (*)(const char* text, const char* caption);

class vellumcrest_client : public client, public vellumcrest_client_core, public FatalErrorPresenter
{
public:
    vellumcrest_client();
    // Only in states 1 and 2; closes an open database.
    ~vellumcrest_client() override;

    // Opens (or, when missing or asked to reset, creates) the local database
    // of the user and office below the data directory. False, staying
    // closed, when the database cannot be opened (another instance holds it).
    bool open(std::int32_t proxy_type, const std::string& proxy_host, std::int32_t proxy_port,
              const std::string& proxy_user_name, const std::string& proxy_password,
              const std::string& server_host, std::int32_t server_port, std::int32_t keep_alive_timeout,
              const std::string& data_directory, bool reset_local_database, const std::string& user_name,
              const std::string& office_name, const ObfuscatedString& passphrase);
    // True when the connection attempt was started; on failure the database
    // is closed again and the next session begins with open.
    bool start_online();
    // Asks the connection to end; the session ends on the transport thread.
    void stop_online();
    // True when the user exists, is enabled and the pass phrase opens its keys.
    bool start_offline();
    void stop_offline();

    // The data directory given to open, with a trailing separator unless empty.
    std::string get_base_directory() const;
    bool has_database() const;

    // Local data of a ready session (false, nothing handed out, otherwise).
    // Without stored office data: index -1, the default policy, an empty
    // signature.
    bool get_local_office_data(std::int32_t& security_level,
                               std::unique_ptr<vellumcrest_serialized_object>& policy,
                               vellumcrest_digital_signature& signature);
    // The user's options, or the default options when none are stored.
    bool get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>& options);

    // --- local persistent state ---
    // The user interface's own state objects, kept per state kind in the
    // local database, each optionally with one stream of any length. Progress
    // goes to the caller's callback as (0x21, data word, thousandths, 0), with
    // the client lock held. Stream operations take the lock per chunk, so
    // they run on a worker thread while the session goes on.
    //
    // Stores the object alone, removing a stream stored for the kind.
    bool store_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state);
    // In stream mode the source (required) is written beside the object as
    // a pending stream that replaces the stored one only once complete. A
    // stream that does not complete (cancel flag, session end, a failing
    // chunk) sets stream_dropped: with no stream stored before, the object is
    // stored alone and the result is that store's; with an unread stream
    // stored, record and stream stay as they were and the result is false.
    bool set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state, bool stream_mode,
                                    std::unique_ptr<ConstructorInputStream> source,
                                    const std::atomic<bool>* cancel, vellumcrest_notification_callback progress,
                                    std::uintptr_t data, bool& stream_dropped, std::string& error_text);
    // The stored object, or callback 13's default when nothing is stored. A
    // stored stream goes to the destination (taken and deleted in every case)
    // and is removed once the destination accepted all of it; a stream that
    // fails leaves it stored, with the reason in error_text and no object.
    bool get_local_persistent_state(std::int32_t kind, std::unique_ptr<vellumcrest_serialized_object>& state,
                                    std::unique_ptr<OutputStream> destination,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    std::string& error_text);

    void set_fatal_message_box(vellumcrest_fatal_message_box show);
    void show_fatal_error(const char* text) override;

    // The transport's end of a connection: the end of an online session.
    void on_client_disconnect(bool remote) override;

protected:
    void disconnect_for_session_end() override;
    bool read_local_office_data(std::int32_t& security_level,
                                std::unique_ptr<vellumcrest_serialized_object>& policy) override;
    std::unique_ptr<vellumcrest_serialized_object> read_current_user_private_data() override;

    vellumcrest_database& database();

private:
    void close_database();
    // The background request thread of an online session: started with the
    // session, stopped (without the client lock) when it ends.
    void start_background_requests();
    void stop_background_requests();
    bool refuse_offline(const char* log_line);
    // --- local persistent state ---
    // The same database still open in a ready session (checked per chunk).
    bool is_session_still_ready(const vellumcrest_database& database) const;
    // Drives a state stream to its end, the lock taken per chunk; true when
    // it completed (cancel flag, session end or a failing chunk stop it).
    bool run_state_stream(InputStream& stream, const vellumcrest_database& database,
                          const std::atomic<bool>* cancel, vellumcrest_notification_callback progress,
                          std::uintptr_t data);

    std::string base_directory_;
    std::string user_name_;
    std::string office_name_;
    ProtectedBuffer passphrase_;
    // Filled by the login chain.
    ClearBuffer server_key_data_;
    ClearBuffer client_challenge_;
    ClearBuffer login_key_;
    std::int32_t protocol_version_ = 0;
    std::int32_t minimum_client_version_ = 0;
    std::int32_t latest_client_version_ = 0;
    std::string latest_client_comment_;
    std::string client_update_link_;
    std::string server_text_;

    std::unique_ptr<vellumcrest_database> database_;
    std::atomic<vellumcrest_fatal_message_box> fatal_message_box_{nullptr};
};
