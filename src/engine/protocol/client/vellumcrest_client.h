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
