/*
 * Takes one client through its sessions: open attaches the local database, a start method turns it
 * into an online or offline session, and each way a session ends closes the database, so the next
 * one has to begin with open again. The state, the database pointer and the session's fields are
 * shared between threads under the client lock, which is let go while the session-end callback
 * runs. Ending follows a strict order: the callback runs while the database is still open, newly
 * verified signatures are stored next, and the database is closed before the state becomes closed.
 * The readers of office data and user options work only in a ready session and fall back to the
 * callbacks' defaults when nothing is stored.
 */
#include "engine/protocol/client/vellumcrest_client.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/files/vellumcrest_database_folders.h"
#include "engine/database/office/vellumcrest_office_data_history.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"

namespace {

// The database kind of a user's local replica.
constexpr std::uint32_t kLocalDatabaseType = 1;
// The datastore's refusal when another process holds the data file's lock.
constexpr const char* kHeldByAnotherProcessText = "held by another process";

} // namespace

vellumcrest_client::vellumcrest_client()
{
    SetCurrentEngineClient(this);
}

vellumcrest_client::~vellumcrest_client()
{
    // Done before anything is torn down, so that a fatal error from here on is not presented
    // through a half-destroyed client.
    ClearCurrentEngineClientIf(this);
    {
        CriticalSectionLock guard(&client_lock());
        const std::int32_t state = get_state();
        if (state != kClosed && state != kOpen)
            VC_FATAL("vellumcrest_client::~vellumcrest_client");
    }
    // The lock was released above because this wait and the next are for other threads.
    // on_client_disconnect, for one, takes the client lock, and waiting for it with the lock held
    // might never end.
    stop_background_requests();
    // An ended connection's thread may still be leaving its close path; it
    // must be gone before the members it reached through the hooks.
    wait_for_event_thread();
    CriticalSectionLock guard(&client_lock());
    reset_session(false);
    close_database();
}

// Expects a closed client with its required callbacks set. The directory and connection options
// are stored even when the database is refused, while the names, the pass phrase and the open
// state are set only after the database has opened.
bool vellumcrest_client::open(std::int32_t proxy_type, const std::string& proxy_host, std::int32_t proxy_port,
                              const std::string& proxy_user_name, const std::string& proxy_password,
                              const std::string& server_host, std::int32_t server_port,
                              std::int32_t keep_alive_timeout, const std::string& data_directory,
                              bool reset_local_database, const std::string& user_name,
                              const std::string& office_name, const ObfuscatedString& passphrase)
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kClosed)
        VC_FATAL("vellumcrest_client::open");
    if (get_callbacks().first_missing_required() != 0)
        VC_FATAL("vellumcrest_client::open");

    base_directory_ = data_directory;
    // "data" becomes "data/" and "data/" stays as it is. An empty directory stays empty, since
    // adding a separator would turn it into the file system's root.
    if (!base_directory_.empty() && base_directory_.back() != '/')
        base_directory_ += '/';
    // Made durably: the database created below finds these folders already
    // there and would not flush them itself.
    if (!base_directory_.empty())
        static_cast<void>(CreateAllDirectories(base_directory_));

    set_options(proxy_type, proxy_host.c_str(), proxy_port, proxy_user_name.c_str(), proxy_password.c_str(),
                server_host.c_str(), server_port, keep_alive_timeout);

    // Cleared before the attempt, so get_open_refusal speaks of this call and not of an earlier
    // one.
    open_refusal_.reset();
    open_refused_as_held_ = false;
    bool exists = false;
    vc::Status status =
        vellumcrest_database::database_file_exists(base_directory_, office_name, user_name, exists);
    if (status) {
        // A missing file is created whatever the reset flag says; an existing one is opened unless
        // a reset was asked for, in which case create runs in its place. A failed existence check
        // skips both and is reported as the refusal below.
        status = (!exists || reset_local_database)
                     ? vellumcrest_database::create(database_, base_directory_, kLocalDatabaseType,
                                                    office_name, user_name)
                     : vellumcrest_database::open(database_, base_directory_, kLocalDatabaseType, office_name,
                                                  user_name);
    }
    if (!status) {
        // The datastore says so when another process holds its lock.
        open_refused_as_held_ = status.reason().find(kHeldByAnotherProcessText) != std::string::npos;
        // The status is moved only after its reason has been searched; swapping these two steps
        // would search a moved-from status.
        open_refusal_ = std::move(status);
        database_.reset();
        return false;
    }

    user_name_ = user_name;
    office_name_ = office_name;
    if (passphrase.IsEmpty())
        VC_FATAL("vellumcrest_client::open");
    passphrase.SetToProtectedBuffer(passphrase_);
    set_state(kOpen);
    return true;
}

// Both outputs are left untouched when the answer is false.
bool vellumcrest_client::get_open_refusal(bool& held_elsewhere, std::string& reason) const
{
    CriticalSectionLock guard(&client_lock());
    if (!open_refusal_)
        return false;
    held_elsewhere = open_refused_as_held_;
    reason = open_refusal_->reason();
    return true;
}

// Leftovers of the previous session are cleared first, then the request thread starts, then the
// connection is tried. A failed attempt undoes this and ends closed, not open, so a retry has to
// call open again.
bool vellumcrest_client::start_online()
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOpen)
        VC_FATAL("vellumcrest_client::start_online");
    zero_counters();
    reset_online_stop();
    clear_session_end_reason();
    reset_session(false);
    disconnect_requested_ = false;
    // A flag left over from an earlier session would make on_client_disconnect move this session's
    // database aside.
    move_database_aside_ = false;
    moved_database_folder_.clear();
    login_refusal_.clear();
    start_background_requests();
    if (client_connect()) {
        // The lock held since entry keeps on_client_disconnect from testing the state before it is
        // set here; it treats any state but online as fatal.
        set_state(kOnline);
        set_online_substate(kAwaitingInit);
        return true;
    }
    stop_background_requests();
    close_database();
    set_state(kClosed);
    return false;
}

void vellumcrest_client::stop_online()
{
    // Before the lock: work holding it on another thread sees the event and
    // finishes early.
    signal_online_stop();
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOnline)
        VC_FATAL("vellumcrest_client::stop_online");
    // Only asks for the end. The state stays online and the database open until
    // on_client_disconnect has run.
    disconnect();
}

// The common way out for a refused offline start: it undoes the crypto session and the open
// database, and returns false so that callers can return its result directly.
bool vellumcrest_client::refuse_offline(const char* log_line)
{
    LogMessage(log_line);
    get_crypto_manager().close_session();
    close_database();
    set_state(kClosed);
    return false;
}

// Checks in order that the user exists and is enabled, that the pass phrase fits, and that the
// office data reads. Each refusal closes the client, so even a mistyped pass phrase needs a new
// open before the next try.
bool vellumcrest_client::start_offline()
{
    CriticalSectionLock guard(&client_lock());
    if (get_state() != kOpen)
        VC_FATAL("vellumcrest_client::start_offline");
    zero_counters();
    reset_online_stop();
    clear_session_end_reason();
    reset_session(false);

    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    crypto.initialize_session();
    bool exists = false;
    bool enabled = false;
    database_->is_user_enabled(user_name_, exists, enabled);
    if (!exists || !enabled)
        return refuse_offline("vellumcrest_client::start_offline: invalid username");

    ObfuscatedString passphrase;
    passphrase.GetFromProtectedBuffer(passphrase_);
    if (passphrase.IsEmpty())
        VC_FATAL("vellumcrest_client::start_offline");
    if (!database_->check_user_passphrase(user_name_, crypto, passphrase))
        return refuse_offline("vellumcrest_client::start_offline: invalid passphrase");

    set_state(kOffline);
    const vc::Status current = database_->set_current_local_user(user_name_, crypto, passphrase);
    // The pass phrase was accepted just above, so a failure here is a broken assumption and not a
    // user's mistake; it is fatal where the earlier checks refuse.
    VC_CHECK(static_cast<bool>(current), "vellumcrest_client::start_offline");
    const vellumcrest_office_data_parameters parameters = get_office_data_parameters();
    if (!parameters.valid)
        return refuse_offline("vellumcrest_client::start_offline: the stored office data does not read");
    // Stored users whose links do not verify only count as untrusted; the
    // database logs why.
    static_cast<void>(database_->update_trust_paths(crypto, parameters.key_expiry_months));
    return true;
}

void vellumcrest_client::stop_offline()
{
    {
        CriticalSectionLock guard(&client_lock());
        if (get_state() != kOffline)
            VC_FATAL("vellumcrest_client::stop_offline");
    }
    // Without the lock: the user interface stores its state through the
    // engine and may wait for its own thread.
    get_callbacks().session_end(false);
    CriticalSectionLock guard(&client_lock());
    // Has to come before the next two calls, because it does nothing once the crypto session or
    // the database is closed.
    keep_verified_signatures_at_session_end();
    get_crypto_manager().close_session();
    close_database();
    set_state(kClosed);
}

// Request thread and transfers are stopped before the callback, so they no longer work while the
// user interface stores its state. The state stays online during the callback and the database
// stays open; both are given up only afterwards, under the lock.
void vellumcrest_client::on_client_disconnect(bool remote)
{
    stop_background_requests();
    {
        CriticalSectionLock guard(&client_lock());
        if (get_state() != kOnline)
            VC_FATAL("vellumcrest_client::on_client_disconnect");
        clear_transfers();
    }
    storing_at_session_end_.store(true);
    get_callbacks().session_end(remote);
    storing_at_session_end_.store(false);
    CriticalSectionLock guard(&client_lock());
    zero_counters();
    reset_session(false);
    login_key_.Empty();
    client_challenge_.Empty();
    // Writes through database_, so it must come before the database is moved aside or closed.
    keep_verified_signatures_at_session_end();
    if (move_database_aside_)
        move_database_aside();
    // Does nothing when the database is already gone, so it can follow whether or not it was moved
    // aside.
    close_database();
    move_database_aside_ = false;
    disconnect_requested_ = false;
    set_state(kClosed);
    // A notice held back with the session went with it; the notice itself
    // is still kept.
    repost_office_policy_notices();
    // Sent after the state is closed, so a receiver that answers with a new open does not run into
    // that method's fatal state check.
    notify(0x03, remote);
}

std::string vellumcrest_client::get_base_directory() const
{
    CriticalSectionLock guard(&client_lock());
    return base_directory_;
}

bool vellumcrest_client::has_database() const
{
    CriticalSectionLock guard(&client_lock());
    return database_ != nullptr;
}

// For use once the session is known to be ready; a missing database is fatal here, not an answer.
vellumcrest_database& vellumcrest_client::database()
{
    VC_CHECK(database_ != nullptr, "vellumcrest_client::database");
    return *database_;
}

void vellumcrest_client::keep_verified_signatures_at_session_end()
{
    if (database_ && get_crypto_manager().is_session_open())
        database_->keep_verified_signatures(get_crypto_manager());
}

// Builds the replacement in a local pointer and closes it again, leaving database_ alone. The next
// open for the same user and office finds the file and, unless asked to reset, continues from the
// history. A failure is only logged, since the session is ending anyway.
void vellumcrest_client::start_fresh_database(const vellumcrest_office_data_history& history)
{
    std::unique_ptr<vellumcrest_database> fresh;
    if (const vc::Status status = vellumcrest_database::create(fresh, base_directory_, kLocalDatabaseType,
                                                               office_name_, user_name_);
        !status) {
        LogMessage("vellumcrest_client::start_fresh_database: the office data history is not carried: " +
                   status.reason());
        return;
    }
    fresh->start_office_data_history(history);
    fresh->close();
    LogMessage("vellumcrest_client::start_fresh_database: " + fresh->folder() +
               " starts from the office data history of the database moved aside");
}

// Can be called repeatedly: the pointer is cleared after closing, so a second call, such as the
// destructor's after a finished session, has no effect.
void vellumcrest_client::close_database()
{
    if (database_) {
        database_->close();
        database_.reset();
    }
}

bool vellumcrest_client::get_local_office_data(std::int32_t& security_level,
                                               std::unique_ptr<vellumcrest_serialized_object>& policy,
                                               vellumcrest_digital_signature& signature)
{
    std::string refusal;
    return get_local_office_data(security_level, policy, signature, refusal);
}

bool vellumcrest_client::get_local_office_data(std::int32_t& security_level,
                                               std::unique_ptr<vellumcrest_serialized_object>& policy,
                                               vellumcrest_digital_signature& signature, std::string& refusal)
{
    refusal.clear();
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    const vc::Status status = read_office_data(security_level, policy, signature);
    if (!status)
        refusal = status.reason();
    return static_cast<bool>(status);
}

// Reads into local variables first, so a failed read leaves the caller's outputs as they were.
// Having nothing stored is a success, answered with level -1, the default policy and an empty
// signature.
vc::Status vellumcrest_client::read_office_data(std::int32_t& security_level,
                                                std::unique_ptr<vellumcrest_serialized_object>& policy,
                                                vellumcrest_digital_signature& signature)
{
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    std::int32_t index = -1;
    std::unique_ptr<vellumcrest_serialized_object> stored;
    vellumcrest_digital_signature stored_signature;
    if (vc::Status status = database().get_local_office_data(get_crypto_manager(), callbacks.object_builder,
                                                             callbacks.office_options_class(), index, stored,
                                                             stored_signature);
        !status)
        return status;
    if (!stored) {
        security_level = -1;
        policy = callbacks.default_office_options();
        signature = vellumcrest_digital_signature();
        return vc::Status::ok();
    }
    security_level = index;
    policy = std::move(stored);
    signature = stored_signature;
    return vc::Status::ok();
}

bool vellumcrest_client::get_current_user_private_data(
    std::unique_ptr<vellumcrest_serialized_object>& options)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    // The called method takes the client lock again on the same thread, so the lock has to be
    // reentrant. Because readiness was tested under the lock already held, a null here is not
    // taken for a session that is not ready.
    options = read_current_user_private_data();
    if (!options)
        options = get_callbacks().default_user_options();
    return true;
}

vc::Status vellumcrest_client::read_local_office_data(std::int32_t& security_level,
                                                      std::unique_ptr<vellumcrest_serialized_object>& policy)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return vc::Status::refused("the session is not ready");
    vellumcrest_digital_signature signature;
    return read_office_data(security_level, policy, signature);
}

// Null can mean that the session is not ready or that no options were obtained; callers who need
// to tell these apart must test readiness themselves under the lock.
std::unique_ptr<vellumcrest_serialized_object> vellumcrest_client::read_current_user_private_data()
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return nullptr;
    const vellumcrest_client_callbacks& callbacks = get_callbacks();
    return database().get_current_user_private_data(get_crypto_manager(), callbacks.object_builder,
                                                    callbacks.user_options_class());
}

void vellumcrest_client::disconnect_for_session_end()
{
    disconnect_session();
}

void vellumcrest_client::set_fatal_message_box(vellumcrest_fatal_message_box show)
{
    fatal_message_box_.store(show);
}

void vellumcrest_client::show_fatal_error(const char* text)
{
    // No lock: another thread may hold the client lock while this one fails.
    if (vellumcrest_fatal_message_box show = fatal_message_box_.load())
        show(text, "Fatal Error");
}
