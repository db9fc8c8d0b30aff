#pragma once
// An engine for shell tests: the session states and their changes, request
// ids from 1 in every session, parked request and notification data with
// ids from 0 in every session, and engine codes posted through the program's
// own poster (PostEngineNotification) to the window the callbacks name.
// Queries and questions answer from the script while a session is ready and
// false otherwise, as the engine does; request methods accept while online
// (unless the script refuses them) and are recorded with their ids. Every
// call is recorded by name, in order.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/shell/ports/engine_port.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace vc::test {

// The reason a recovery named in failing_calls is refused with.
inline constexpr const char* kScriptedRecoveryRefusal = "the recovery material does not rebuild the key";

struct FakeEngineScript
{
    bool open_succeeds = true;
    // Why a refused open failed: another process holds the database, or the reason.
    bool open_held_elsewhere = false;
    std::string open_refusal = "cannot read the data file";
    bool start_online_succeeds = true;
    bool offline_passphrase_matches = true;
    bool refuse_requests = false;
    std::unique_ptr<vellumcrest_user> current_user;
    std::vector<std::string> usernames;
    std::vector<std::string> online_usernames;
    std::map<std::uint32_t, std::vector<std::int64_t>> object_ids; // by object kind
    std::uint64_t last_object_timestamp = 0;
    std::uint64_t last_private_data_timestamp = 0;
    // The user questions by name ("user_has_null_key" ...): answer, default false.
    std::map<std::string, bool> user_answers;
    // Allowed (question name, object id) pairs; objects known to the
    // permission questions.
    std::set<std::pair<std::string, std::int64_t>> permissions;
    std::set<std::int64_t> known_objects;
    // What get_server_info answers (0 before any connection).
    std::int32_t protocol_version = 0;
    std::int32_t minimum_client_version = 0;
    std::int32_t latest_client_version = 0;
    std::string latest_client_comment;
    std::string client_update_link;
    std::string server_text;
    // Request methods refused by name ("request_delete_objects" ...).
    std::set<std::string> refused_requests;
    // What get_object_info reports of known objects: the stored timestamp,
    // and (with the version summary) whether the object synchronises or
    // uploads.
    std::map<std::int64_t, std::uint64_t> object_timestamps;
    std::set<std::int64_t> synchronizing_objects;
    std::set<std::int64_t> uploading_objects;
    // Objects whose newest versions are not stored here (version summary).
    std::set<std::int64_t> unsynchronized_objects;
    // The object kind get_object_info reports of known objects (0 unless set).
    std::map<std::int64_t, std::uint32_t> object_kinds;
    // Answers get_object_info in place of the maps above while a session is
    // ready (the test fills what the flags ask for; false: the object is gone).
    std::function<bool(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info)>
        object_info;
    // The header objects get_object_info hands out with the header flag;
    // a known object without one answers without its header.
    std::map<std::int64_t, std::function<std::unique_ptr<vellumcrest_serialized_object>()>> header_objects;
    // The same for the metadata objects, with the metadata flag.
    std::map<std::int64_t, std::function<std::unique_ptr<vellumcrest_serialized_object>()>> metadata_objects;
    // The security level get_local_office_data reports for stored office
    // data; unset leaves the caller's value (no office data stored).
    std::optional<std::int32_t> local_office_security_level;
    // Why the office data does not read while get_local_office_data fails
    // in a ready session.
    std::string office_data_refusal = "the stored security policy does not read";
    // The work of set_local_persistent_state (cancel: the flag the engine
    // polls) and get_local_persistent_state (cancel null), run on the
    // caller's thread while a session is ready; it may report progress
    // through the callback and answers the result. Without it both calls
    // answer true while a session is ready.
    std::function<bool(const std::atomic<bool>* cancel, vellumcrest_notification_callback progress,
                       std::uintptr_t data, std::string& error_text)>
        local_state_work;
    // The local persistent state as an engine keeps it, after that work:
    // store gets the state and, in stream mode, the stream to read (null
    // otherwise); load hands out the stored state and writes the stored
    // stream to the destination (which may be null). Unset: nothing kept.
    std::function<bool(vellumcrest_serialized_object& state, ConstructorInputStream* source,
                       bool& stream_dropped)>
        store_local_state;
    std::function<bool(std::unique_ptr<vellumcrest_serialized_object>& state, OutputStream* destination)>
        load_local_state;
    // Lock and versions get_object_info reports of known objects: locked by
    // this client, the last complete version, an incomplete version there.
    std::set<std::int64_t> locally_locked_objects;
    // Objects locked by another client, with the name of the user who holds the lock.
    std::map<std::int64_t, std::string> remote_lock_users;
    std::map<std::int64_t, std::uint32_t> last_complete_versions;
    // The newest version get_object_info reports with the version summary
    // (0 unless set; differing from the last complete one: still uploading).
    std::map<std::int64_t, std::uint32_t> current_versions;
    std::set<std::int64_t> incomplete_version_objects;
    // The work of reconstruct_version, run on the caller's thread while a
    // session is ready: it may write to the outputs and report progress, and
    // answers the result. The fake then ends the outputs as the engine does
    // (Abort for those not ended, whatever the result) and reports (0x20,
    // -1, -1). Without it the call answers false.
    std::function<bool(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                       OutputStreamArray& outputs, vellumcrest_notification_callback progress,
                       std::uintptr_t data, const std::atomic<bool>* cancel, bool& download_needed)>
        reconstruct;
    // Whether search_versions_content looks through its items itself, each
    // through the reconstruct work above into search outputs, checking the
    // cancel before each; otherwise every item answers that it needs a
    // rebuild of its own. before_content_search runs before each item.
    bool searches_content_in_batches = false;
    std::function<void(std::int64_t object_id)> before_content_search;
    // The work of test_delta, run on the caller's thread while a session is
    // ready, with the file's descriptor. Without it the call answers as for
    // a known object, worthwhile left false.
    std::function<bool(std::int64_t object_id, int fd, bool& worthwhile)> test_delta;
    // Queries, user questions and operations on user records that fail by
    // name although a session is ready ("user_has_expired_key" ...).
    std::set<std::string> failing_calls;
    // The agents an account recovery reports as not combining (the default:
    // none), on success and on refusal.
    vellumcrest_account_recovery_outcome recovery_outcome;
    // What redistribute_password_reset_data and
    // remove_disclosed_account_recovery_splits report as changed, by name.
    std::map<std::string, bool> changed_answers;
    // The users snapshot get_local_users_info hands out (unset: none).
    std::function<std::unique_ptr<vellumcrest_user_info>()> local_users_info;
    // Answers fetch_matching_object_unique_id (ready session) with the text
    // parts of the last make_object_unique_id: the object holding that id, 0
    // for none; false fails the call. Unset: known objects answer unchanged.
    std::function<bool(const std::vector<std::string>& parts, std::int64_t& object_id)> matching_object;
    // Makes the id make_object_unique_id answers from the text parts (unset:
    // every id is the same, not null and empty).
    std::function<void(const std::vector<std::string>& parts, vellumcrest_object_unique_id& id)> unique_id;
    // The pass phrase get_current_user_passphrase hands out (nothing while
    // empty) and check_current_user_passphrase compares with.
    std::string current_passphrase = "alice pass phrase";
    // The user get_local_user_info hands out by name (unset or null: none).
    std::function<std::unique_ptr<vellumcrest_user>(const std::string& user_name)> local_user;
    // The share groups get_local_share_groups hands out (unset: none).
    std::function<std::unique_ptr<vellumcrest_share_groups>()> local_share_groups;
    // The fingerprint texts of a key set (unset: the call answers false, as
    // before the office has a security level).
    std::function<bool(const vellumcrest_key_set& key_set, std::string& hex_text, std::string& word_text)>
        key_set_fingerprint;
    // Full names lookup_username answers by user name (others: empty).
    std::map<std::string, std::string> full_names;
    // The outcomes of the signature checks: the office data's, and by share
    // group name (others: not verified).
    bool office_data_signature_verifies = false;
    std::set<std::string> verified_share_groups;
    // Whether the signature covering the group at index of a shown set
    // verifies over what that set holds (unset: never).
    std::function<bool(const vellumcrest_share_groups& groups, std::int32_t index)>
        share_group_record_verifies;
    // Whether the signature shown for a part of an object verifies (unset:
    // never); each check is recorded in the order asked.
    std::function<bool(std::int64_t object_id, const vellumcrest_object_signed_part& part)>
        object_part_verifies;
    std::vector<std::pair<std::int64_t, vellumcrest_object_signed_part>> checked_object_parts;
    // The signature sign_user_key_set makes (unset: the call answers false,
    // as an engine that cannot sign); it adds the signature to the user's
    // newest key set as the engine does.
    std::function<std::unique_ptr<vellumcrest_user_key_signature>(vellumcrest_user& user, std::int32_t kind)>
        sign_key_set;
    // The share lists get_object_info reports of known objects with the
    // share-list flag; get_combined_share_list combines those of the ids
    // (an unknown id fails it, a known one without a list adds nothing).
    std::map<std::int64_t, vellumcrest_object_share_list> share_lists;
    // The trust calculation over a snapshot (unset: answers true, the
    // snapshot unchanged).
    std::function<void(vellumcrest_user_info& users, bool verify)> trust;
    // The work on user record copies, run while a session is ready (unset:
    // the record stays as it is and the call answers true): the stored
    // questions and answers of an enrolled record, a new key set, the split
    // for password reset and its redistribution (changed: the record changed).
    std::function<bool(const vellumcrest_user& user, std::vector<ObfuscatedString>& questions,
                       std::vector<ObfuscatedString>& answers)>
        password_reset_questions_and_answers;
    std::function<void(vellumcrest_user& user, std::int32_t security_level, std::int32_t key_expiry_months)>
        make_key_set;
    std::function<bool(vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
                       const std::vector<ObfuscatedString>& answers)>
        split_for_password_reset;
    // The questions and answers of the last split, as handed in.
    std::vector<std::string> split_questions;
    std::vector<std::string> split_answers;
    // The permutation make_pseudorandom_permutation hands out for a count
    // (unset: 0 .. count-1 in order); each count asked is recorded.
    std::function<std::vector<std::int32_t>(std::int32_t count)> permutation;
    std::vector<std::int32_t> permutation_counts;
    // The earlier pass phrases get_user_passphrase_history hands out, oldest
    // first, with their times (a ready session; none by default).
    std::vector<std::string> passphrase_history;
    std::vector<std::uint64_t> passphrase_history_times;
    // A coordinator's password reset: the questions get_password_reset_questions
    // hands out, the answers check_password_reset_questions_and_answers takes
    // as correct (compared as typed), the pass phrase make_temporary_passphrase
    // hands out, and the answers and pass phrase of the last recovery.
    std::vector<std::string> coordinator_reset_questions;
    std::vector<std::string> coordinator_reset_answers;
    std::string temporary_passphrase = "abcdefghjk";
    std::vector<std::string> recovered_with_answers;
    std::string recovered_with_passphrase;
    // What enroll_in_account_recovery and disclose_account_recovery_split
    // were last handed (the record itself is left as it came unless
    // enroll_account_recovery is set, which may enrol it).
    std::vector<std::string> enrolled_agents;
    std::int32_t enrolled_threshold = 0;
    std::int64_t enrolled_key_timestamp = 0;
    std::function<bool(vellumcrest_user& user, std::int32_t threshold,
                       const std::vector<std::string>& agents)>
        enroll_account_recovery;
    std::vector<std::vector<std::string>> disclosed_coordinators;
};

// What the last open was given.
struct FakeOpenArguments
{
    std::int32_t proxy_type = -1;
    std::int32_t proxy_port = -1;
    std::string server_host;
    std::int32_t server_port = -1;
    std::int32_t keep_alive_timeout = -1;
    std::string user_name;
    std::string office_name;
    bool passphrase_given = false;
};

struct FakeRequest
{
    std::string name;
    std::int32_t request_id;
    std::vector<std::int64_t> object_ids;
};

class FakeEngine : public vc::shell::EnginePort
{
public:
    FakeEngineScript script;
    // What get_login_refusal answers.
    std::string login_refusal;
    // The object ids of the last get_united_share_list.
    std::vector<std::int64_t> united_share_list_ids;
    // The objects desynchronize_object_versions was called for, in order.
    std::vector<std::int64_t> desynchronized_ids;

    const std::vector<std::string>& calls() const { return calls_; }
    // The text parts of the last make_object_unique_id; an id it answers
    // with is not null and has an empty value.
    const std::vector<std::string>& unique_id_parts() const { return unique_id_parts_; }
    const std::vector<FakeRequest>& requests() const { return requests_; }
    const FakeOpenArguments& opened_with() const { return opened_with_; }
    bool Called(const std::string& name) const;
    void ClearCalls() { calls_.clear(); }
    const vellumcrest_client_callbacks& callbacks() const { return callbacks_; }
    // Owned upload contents the fake accepted, by request id.
    std::map<std::int32_t, std::unique_ptr<ConstructorInputStream>>& uploads() { return uploads_; }

    // --- what the engine's threads do ---
    // Posts the code with a and b to the window of the callbacks' user data.
    void Post(std::int32_t code, std::int32_t a = 0, std::int32_t b = 0) const;
    std::int32_t ParkRequestData(std::unique_ptr<vellumcrest_client_request_data> record);
    std::int32_t ParkNotificationData(std::unique_ptr<vellumcrest_client_notification_data> record);
    // 0x11 (succeeded) or 0x12 (failed) with the request id and the id of
    // the parked record (-1 without one).
    void AnswerRequest(std::int32_t request_id, bool success,
                       std::unique_ptr<vellumcrest_client_request_data> record = nullptr);
    // The code with the id of the parked record as b (login complete 15 and
    // the server notifications).
    void Notify(std::int32_t code, std::unique_ptr<vellumcrest_client_notification_data> record);
    // The end of an online session: back to closed, the session-end
    // callback, then code 3 (a: tell the user).
    void EndOnlineSession(bool remote, bool tell_user);
    // A security policy notice kept as the engine keeps it, across sessions;
    // its id (code 0x34's b).
    std::int32_t KeepOfficePolicyNotice(const std::string& signer, std::int32_t reasons);
    std::size_t parked_request_count() const { return parked_requests_.size(); }
    std::size_t parked_notification_count() const { return parked_notifications_.size(); }

    void set_callbacks(const vellumcrest_client_callbacks& callbacks) override;
    bool open(std::int32_t proxy_type, const std::string& proxy_host, std::int32_t proxy_port,
              const std::string& proxy_user_name, const std::string& proxy_password,
              const std::string& server_host, std::int32_t server_port, std::int32_t keep_alive_timeout,
              const std::string& data_directory, bool reset_local_database, const std::string& user_name,
              const std::string& office_name, const ObfuscatedString& passphrase) override;
    bool get_open_refusal(bool& held_elsewhere, std::string& reason) const override;
    bool start_online() override;
    void stop_online() override;
    bool start_offline() override;
    void stop_offline() override;
    void end_session(const std::string& reason) override;
    std::string get_session_end_reason() const override;
    std::string get_login_refusal() const override { return login_refusal; }
    std::int32_t get_state() const override;
    bool is_session_ready() const override;
    bool is_online() const override;
    bool is_offline() const override;
    void unblock_notifications() override;
    bool get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                         std::int32_t& latest_client_version, std::string& latest_client_comment,
                         std::string& client_update_link, std::string& server_text) override;
    bool get_current_user(std::unique_ptr<vellumcrest_user>& user) override;
    bool get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>& options) override;
    bool get_local_office_data(std::int32_t& security_level,
                               std::unique_ptr<vellumcrest_serialized_object>& policy,
                               vellumcrest_digital_signature& signature) override;
    bool read_local_office_data(std::int32_t& security_level,
                                std::unique_ptr<vellumcrest_serialized_object>& policy,
                                vellumcrest_digital_signature& signature, std::string& refusal) override;
    bool get_last_known_timestamps(std::uint64_t& object_timestamp,
                                   std::uint64_t& private_data_timestamp) override;
    bool get_local_user_info(const std::string& user_name, std::unique_ptr<vellumcrest_user>& user) override;
    bool get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                 std::string& word_text) override;
    bool lookup_username(const std::string& user_name, std::string& full_name) override;
    bool verify_office_data_signature(bool& verified) override;
    bool verify_share_group_signature(const std::string& group_name, bool& verified) override;
    bool verify_share_group_record_signature(const vellumcrest_share_groups& groups, std::int32_t index,
                                             bool& verified) override;
    bool verify_object_part_signature(std::int64_t object_id, const vellumcrest_object_signed_part& part,
                                      const vellumcrest_digital_signature& shown, bool& verified) override;
    bool get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users) override;
    bool sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                           std::unique_ptr<vellumcrest_user_key_signature>& signature) override;
    bool calculate_trust(vellumcrest_user_info& users, bool verify) override;
    bool get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups) override;
    bool get_usernames(std::vector<std::string>& names) override;
    bool get_online_usernames(std::vector<std::string>& names) override;
    bool get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids) override;
    bool get_object_info(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info) override;
    // Each object as get_object_info (kLock | kVersionSummary) answers it;
    // one call in the log.
    bool get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                         std::vector<vellumcrest_object_summary>& out) override;
    // The fake's objects need no checks: true while a session is ready.
    bool check_object_signatures_ahead(const std::vector<std::int64_t>& object_ids) override;
    bool keep_verified_signatures() override;
    bool get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                 vellumcrest_object_share_list& out) override;
    bool get_united_share_list(const std::vector<std::int64_t>& object_ids,
                               vellumcrest_object_share_list& out) override;
    bool make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                               const std::vector<std::string>& text_parts) override;
    bool fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id,
                                         std::int64_t& object_id) override;
    bool generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out) override;
    bool test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile) override;
    bool can_lock_object(std::int64_t object_id, bool& allowed) override;
    bool can_override_object_lock(std::int64_t object_id, bool& allowed) override;
    bool can_modify_object_metadata(std::int64_t object_id, bool& allowed) override;
    bool can_modify_object_properties(std::int64_t object_id, bool& allowed) override;
    bool can_modify_object_share_list(std::int64_t object_id, bool& allowed) override;
    bool can_delete_object(std::int64_t object_id, bool& allowed) override;
    bool has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed) override;
    bool has_object_permission_0x200(std::int64_t object_id, bool& allowed) override;
    bool user_has_null_key(bool& answer) override;
    bool user_has_recovered_key(bool& answer) override;
    bool is_user_account_recovery_threshold_exceeded(bool& answer) override;
    bool user_has_expired_key(std::int32_t key_lifetime_months, bool& answer) override;
    bool user_has_obsolete_passphrase(const ClearBuffer& policy, bool& answer) override;
    bool user_has_expired_passphrase(std::int32_t maximum_age_days, bool& answer) override;
    bool user_requires_password_reset_enrollment(bool required, bool& answer) override;
    bool user_requires_account_recovery_enrollment(bool required, std::int32_t threshold,
                                                   std::int32_t agent_count, bool& answer) override;
    bool set_security_level() override;
    bool check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal) override;
    bool get_current_user_passphrase(ObfuscatedString& out) override;
    bool set_user_passphrase(vellumcrest_user& user, std::int32_t maximum_age_days, const ClearBuffer& policy,
                             const ObfuscatedString& new_passphrase) override;
    bool make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                           std::int32_t key_expiry_months) override;
    bool split_user_encryption_master_key_for_password_reset(
        vellumcrest_user& user, const std::vector<ObfuscatedString>& questions,
        const std::vector<ObfuscatedString>& answers) override;
    bool redistribute_password_reset_data(vellumcrest_user& user, bool& changed) override;
    bool clear_password_reset_data(vellumcrest_user& user) override;
    bool disclose_account_recovery_split(vellumcrest_user& target,
                                         const std::vector<std::string>& coordinator_names,
                                         std::int64_t coordinator_key_timestamp) override;
    bool remove_disclosed_account_recovery_splits(vellumcrest_user& user, bool& changed) override;
    vc::Status recover_user_encryption_master_key_by_account_recovery(
        vellumcrest_user& target, const ObfuscatedString& new_passphrase,
        vellumcrest_account_recovery_outcome& outcome) override;
    bool store_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state) override;
    bool set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state, bool stream_mode,
                                    std::unique_ptr<ConstructorInputStream> source,
                                    const std::atomic<bool>* cancel,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    bool& stream_dropped, std::string& error_text) override;
    bool get_local_persistent_state(std::int32_t kind, std::unique_ptr<vellumcrest_serialized_object>& state,
                                    std::unique_ptr<OutputStream> destination,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    std::string& error_text) override;
    bool request_modify_current_user(const vellumcrest_user& user, std::int32_t& request_id) override;
    bool request_change_user_status(const std::string& status_text, std::int32_t& request_id) override;
    bool request_modify_current_user_private_data(vellumcrest_serialized_object& options,
                                                  std::int32_t& request_id) override;
    bool request_set_office_data(std::int32_t security_level, vellumcrest_serialized_object& policy,
                                 std::int32_t& request_id) override;
    bool request_modify_current_user_and_office_data(const vellumcrest_user& user,
                                                     std::int32_t security_level,
                                                     vellumcrest_serialized_object& policy,
                                                     std::int32_t& request_id) override;
    bool request_set_user_key_signatures(const key_signatures& signatures, std::int32_t& request_id) override;
    bool enqueue_manage_users(const user_records& users, std::vector<ObfuscatedString>* passphrases,
                              std::int32_t& request_id) override;
    bool request_set_share_groups(const vellumcrest_share_groups& groups, std::int32_t& request_id) override;
    bool request_get_user_key_recovery_material(const std::string& user_name, std::int64_t user_timestamp,
                                                std::int32_t& request_id) override;
    bool request_recover_user_key(const vellumcrest_user& user, std::int32_t& request_id) override;
    bool request_disclose_user_key_recovery_material(const vellumcrest_user& user,
                                                     std::int32_t& request_id) override;
    bool enqueue_set_object_private_data(const private_data_parameters& parameters,
                                         std::int32_t& request_id) override;
    bool enqueue_create_objects(const create_parameters& parameters, std::int32_t& request_id) override;
    bool enqueue_modify_object_metadata(const metadata_parameters& parameters,
                                        std::int32_t& request_id) override;
    bool enqueue_modify_object_share_lists(const share_list_parameters& parameters,
                                           std::int32_t& request_id) override;
    bool request_lock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id) override;
    bool request_unlock_objects(const std::vector<std::int64_t>& object_ids,
                                std::int32_t& request_id) override;
    bool request_delete_objects(const std::vector<std::int64_t>& object_ids,
                                std::int32_t& request_id) override;
    bool request_unshare_objects(const std::vector<std::int64_t>& object_ids,
                                 std::int32_t& request_id) override;
    bool request_create_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t first_value,
                                       std::uint32_t second_value, vellumcrest_serialized_object* metadata,
                                       vellumcrest_serialized_object* private_data, std::uint32_t& version_id,
                                       std::int32_t& request_id) override;
    bool request_modify_object_version_metadata(std::int64_t object_id, bool keep_locked,
                                                const std::vector<std::uint32_t>& version_ids,
                                                const std::vector<vellumcrest_serialized_object*>& metadata,
                                                vellumcrest_serialized_object* private_data,
                                                std::int32_t& request_id) override;
    bool request_rollback_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t version_id,
                                         vellumcrest_serialized_object* private_data,
                                         std::int32_t& request_id) override;
    bool request_upload_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t version_id,
                                       bool no_delta, std::unique_ptr<ConstructorInputStream> content,
                                       std::int32_t& request_id) override;
    bool abort_request_upload_object_version(std::int64_t object_id) override;
    bool request_download_object_versions(std::int64_t object_id, std::int32_t& request_id) override;
    bool abort_request_download_object_versions(std::int64_t object_id) override;
    bool desynchronize_object_versions(std::int64_t object_id) override;
    bool reconstruct_version(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                             std::unique_ptr<OutputStreamArray> outputs,
                             vellumcrest_notification_callback callback, std::uintptr_t data,
                             const std::atomic<bool>* cancel, bool& download_needed) override;
    bool search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                 const std::vector<std::string>& terms, bool case_sensitive,
                                 const std::atomic<bool>* cancel) override;
    bool request_open_chat(const std::vector<std::string>& participants, std::int64_t key_timestamp,
                           std::int32_t& request_id) override;
    bool request_chat_message(std::int64_t chat_id, vellumcrest_serialized_object& line,
                              std::int32_t& request_id) override;
    bool request_leave_chat(std::int64_t chat_id, std::int32_t& request_id) override;
    bool pop_request_data(std::int32_t id, std::unique_ptr<vellumcrest_client_request_data>& out) override;
    bool pop_notification_data(std::int32_t id,
                               std::unique_ptr<vellumcrest_client_notification_data>& out) override;
    bool take_office_policy_notice(std::int32_t id, vellumcrest_office_policy_notice& out) override;
    bool change_user_passphrase_policy_snapshot(vellumcrest_user& user, const ClearBuffer& policy) override;
    bool get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                  std::vector<ObfuscatedString>& questions,
                                                  std::vector<ObfuscatedString>& answers) override;
    bool make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out) override;
    bool get_user_passphrase_history(const vellumcrest_user& user, std::vector<ObfuscatedString>& passphrases,
                                     std::vector<std::uint64_t>& times) override;
    bool get_password_reset_questions(const vellumcrest_user& target,
                                      std::vector<ObfuscatedString>& questions) override;
    bool check_password_reset_questions_and_answers(const vellumcrest_user& target,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers,
                                                    bool& correct) override;
    bool make_temporary_passphrase(ObfuscatedString& out) override;
    vc::Status recover_user_encryption_master_key_by_password_reset(
        vellumcrest_user& target, const std::vector<ObfuscatedString>& questions,
        const std::vector<ObfuscatedString>& answers, const ObfuscatedString& new_passphrase) override;
    bool enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold, std::int32_t agent_count,
                                    const std::vector<std::string>& agent_names,
                                    std::int64_t key_timestamp) override;

private:
    bool Answer(const std::string& name);
    bool Answer(const std::string& name, std::int64_t object_id);
    bool Accept(const std::string& name, std::int32_t& request_id,
                const std::vector<std::int64_t>& object_ids = {});
    bool AskUser(const std::string& name, bool& answer);
    bool AskPermission(const std::string& name, std::int64_t object_id, bool& allowed);
    // get_object_info's answer, without its line in the call log.
    bool ObjectInfoOf(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info);
    void StartSessionCounters();

    vellumcrest_client_callbacks callbacks_;
    std::int32_t state_ = kClosed;
    bool open_refused_ = false;
    FakeOpenArguments opened_with_;
    std::string session_end_reason_;
    std::int32_t next_request_id_ = 1;
    std::int32_t next_request_data_id_ = 0;
    std::int32_t next_notification_data_id_ = 0;
    std::map<std::int32_t, std::unique_ptr<vellumcrest_client_request_data>> parked_requests_;
    std::map<std::int32_t, std::unique_ptr<vellumcrest_client_notification_data>> parked_notifications_;
    std::int32_t next_policy_notice_id_ = 0;
    std::map<std::int32_t, vellumcrest_office_policy_notice> policy_notices_;
    std::map<std::int32_t, std::unique_ptr<ConstructorInputStream>> uploads_;
    mutable std::vector<std::string> calls_;
    std::vector<FakeRequest> requests_;
    std::vector<std::string> unique_id_parts_;
};

} // namespace vc::test
