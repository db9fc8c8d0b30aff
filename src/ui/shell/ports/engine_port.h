#pragma once
// The engine as the application shell uses it: session life, the session
// state word, local queries, permission and user questions, the local
// persistent state, the request methods, the pops of parked data and the
// callbacks. The program's implementation (ClientEngine) forwards each call
// to the engine facade; tests give the shell a FakeEngine.
//
// Contract, as the facade keeps it:
// - get_state answers 1 closed, 2 open, 3 offline, 4 online, read under the
//   engine's lock.
// - Queries answer false, leaving their outputs untouched, while the session
//   is not ready (neither offline nor online and authenticated).
// - A request method answers true when it accepted the request and has
//   written the new request id into its last argument; false (refused) leaves
//   the id untouched, and the caller reports "%s failed.". Ids start afresh
//   in every session (the engine's own login requests take the first). The
//   outcome arrives later as an engine notification (window message 3025 +
//   code) with the request id and a request-data id.
// - pop_request_data and pop_notification_data hand over, and forget, the
//   record parked under the id.
// - Objects handed out are the caller's copies; records handed in stay the
//   caller's unless a method says it takes them.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/protocol/client/vellumcrest_client_callbacks.h"
#include "engine/protocol/client/vellumcrest_client_object_parameters.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/client/vellumcrest_content_search.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_digital_signature;
class vellumcrest_key_set;
class vellumcrest_object_info;
class vellumcrest_object_share_list;
class vellumcrest_object_unique_id;
class vellumcrest_share_groups;
class vellumcrest_user;
class vellumcrest_user_info;
class vellumcrest_user_key_signature;
struct vellumcrest_object_signed_part;
struct vellumcrest_object_summary;
struct vellumcrest_account_recovery_outcome;

namespace vc::platform {
class File;
}

namespace vc::shell {

class EnginePort
{
public:
    // The session states get_state answers.
    enum : std::int32_t { kClosed = 1, kOpen = 2, kOffline = 3, kOnline = 4 };

    using user_records = std::vector<std::unique_ptr<vellumcrest_user>>;
    using key_signatures = std::vector<std::unique_ptr<vellumcrest_user_key_signature>>;
    using private_data_parameters = std::vector<vellumcrest_client_set_object_private_data_parameters>;
    using create_parameters = std::vector<vellumcrest_client_create_object_parameters>;
    using metadata_parameters = std::vector<vellumcrest_client_modify_object_metadata_parameters>;
    using share_list_parameters = std::vector<vellumcrest_client_modify_object_share_list_parameters>;

    virtual ~EnginePort() = default;

    // --- callbacks and session life ---
    // Must run before open; the notification callback's user data names the
    // window that receives the engine's codes.
    virtual void set_callbacks(const vellumcrest_client_callbacks& callbacks) = 0;
    // State 1 to 2; false when the database cannot be opened.
    virtual bool open(std::int32_t proxy_type, const std::string& proxy_host, std::int32_t proxy_port,
                      const std::string& proxy_user_name, const std::string& proxy_password,
                      const std::string& server_host, std::int32_t server_port,
                      std::int32_t keep_alive_timeout, const std::string& data_directory,
                      bool reset_local_database, const std::string& user_name, const std::string& office_name,
                      const ObfuscatedString& passphrase) = 0;
    // Why the last open failed: held_elsewhere when another process holds the
    // local database, else the reason the engine gave. False when it never failed.
    virtual bool get_open_refusal(bool& held_elsewhere, std::string& reason) const = 0;
    // State 2 to 4; the login's outcome arrives as notifications.
    virtual bool start_online() = 0;
    // The disconnect is reported later by a notification.
    virtual void stop_online() = 0;
    // State 2 to 3 when the user and pass phrase match the local database,
    // else back to 1.
    virtual bool start_offline() = 0;
    // State 3 to 1, running the session-end callback first.
    virtual void stop_offline() = 0;
    // Ends the online session for a reason of the user interface's (logged,
    // kept for get_session_end_reason); code 3 follows as for any disconnect.
    virtual void end_session(const std::string& reason) = 0;
    // Why the last online session ended when the engine or the connection
    // ended it (a refused message, a fault of the server, a lost peer).
    virtual std::string get_session_end_reason() const = 0;
    // The office's printable reason for refusing the last login's proof;
    // empty when it gave none.
    virtual std::string get_login_refusal() const = 0;
    virtual std::int32_t get_state() const = 0;
    // True while the engine hands the end of its online session to the
    // user interface (the session-end callback runs).
    virtual bool is_storing_at_session_end() const { return false; }
    virtual bool is_session_ready() const = 0;
    virtual bool is_online() const = 0;
    virtual bool is_offline() const = 0;
    // Delivers the notifications held back since the end of the
    // synchronisation, in order, and stops holding back.
    virtual void unblock_notifications() = 0;

    // --- local queries ---
    virtual bool get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                                 std::int32_t& latest_client_version, std::string& latest_client_comment,
                                 std::string& client_update_link, std::string& server_text) = 0;
    virtual bool get_current_user(std::unique_ptr<vellumcrest_user>& user) = 0;
    virtual bool get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>& options) = 0;
    virtual bool get_local_office_data(std::int32_t& security_level,
                                       std::unique_ptr<vellumcrest_serialized_object>& policy,
                                       vellumcrest_digital_signature& signature) = 0;
    // As get_local_office_data; refusal receives why stored office data
    // does not read (empty when no session is ready).
    virtual bool read_local_office_data(std::int32_t& security_level,
                                        std::unique_ptr<vellumcrest_serialized_object>& policy,
                                        vellumcrest_digital_signature& signature, std::string& refusal) = 0;
    virtual bool get_last_known_timestamps(std::uint64_t& object_timestamp,
                                           std::uint64_t& private_data_timestamp) = 0;
    virtual bool get_local_user_info(const std::string& user_name,
                                     std::unique_ptr<vellumcrest_user>& user) = 0;
    virtual bool get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users) = 0;
    virtual bool get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups) = 0;
    virtual bool get_usernames(std::vector<std::string>& names) = 0;
    virtual bool get_online_usernames(std::vector<std::string>& names) = 0;
    virtual bool get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids) = 0;
    virtual bool get_object_info(std::int64_t object_id, std::uint32_t flags,
                                 vellumcrest_object_info& info) = 0;
    // The lock and version summary of each object, one a requested id in
    // the order asked (stored false for an object not stored), with no
    // signature checked: only ever to narrow what is offered.
    virtual bool get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                                 std::vector<vellumcrest_object_summary>& out) = 0;
    // The objects' signatures checked on every core ahead of their
    // snapshots and rebuilds; what verifies is remembered across sessions.
    virtual bool check_object_signatures_ahead(const std::vector<std::int64_t>& object_ids) = 0;
    // Stores what the checks verified since the last store.
    virtual bool keep_verified_signatures() = 0;
    virtual bool get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                         vellumcrest_object_share_list& out) = 0;
    virtual bool get_united_share_list(const std::vector<std::int64_t>& object_ids,
                                       vellumcrest_object_share_list& out) = 0;
    virtual bool make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                                       const std::vector<std::string>& text_parts) = 0;
    virtual bool fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id,
                                                 std::int64_t& object_id) = 0;
    virtual bool generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out) = 0;
    // Judges whether the changed file is worth sending as a difference.
    virtual bool test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile) = 0;

    // --- permission questions (false: object unknown or session not ready) ---
    virtual bool can_lock_object(std::int64_t object_id, bool& allowed) = 0;
    virtual bool can_override_object_lock(std::int64_t object_id, bool& allowed) = 0;
    virtual bool can_modify_object_metadata(std::int64_t object_id, bool& allowed) = 0;
    virtual bool can_modify_object_properties(std::int64_t object_id, bool& allowed) = 0;
    virtual bool can_modify_object_share_list(std::int64_t object_id, bool& allowed) = 0;
    virtual bool can_delete_object(std::int64_t object_id, bool& allowed) = 0;
    virtual bool has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed) = 0;
    virtual bool has_object_permission_0x200(std::int64_t object_id, bool& allowed) = 0;

    // --- questions about the current user (false: the question failed) ---
    virtual bool user_has_null_key(bool& answer) = 0;
    virtual bool user_has_recovered_key(bool& answer) = 0;
    virtual bool is_user_account_recovery_threshold_exceeded(bool& answer) = 0;
    virtual bool user_has_expired_key(std::int32_t key_lifetime_months, bool& answer) = 0;
    virtual bool user_has_obsolete_passphrase(const ClearBuffer& policy, bool& answer) = 0;
    virtual bool user_has_expired_passphrase(std::int32_t maximum_age_days, bool& answer) = 0;
    virtual bool user_requires_password_reset_enrollment(bool required, bool& answer) = 0;
    virtual bool user_requires_account_recovery_enrollment(bool required, std::int32_t threshold,
                                                           std::int32_t agent_count, bool& answer) = 0;

    // --- pass phrases and keys of user record copies ---
    virtual bool set_security_level() = 0;
    virtual bool check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal) = 0;
    virtual bool get_current_user_passphrase(ObfuscatedString& out) = 0;
    virtual bool set_user_passphrase(vellumcrest_user& user, std::int32_t maximum_age_days,
                                     const ClearBuffer& policy, const ObfuscatedString& new_passphrase) = 0;
    virtual bool make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                                   std::int32_t key_expiry_months) = 0;
    virtual bool
    split_user_encryption_master_key_for_password_reset(vellumcrest_user& user,
                                                        const std::vector<ObfuscatedString>& questions,
                                                        const std::vector<ObfuscatedString>& answers) = 0;
    virtual bool redistribute_password_reset_data(vellumcrest_user& user, bool& changed) = 0;
    virtual bool clear_password_reset_data(vellumcrest_user& user) = 0;
    // The signed-in agent's disclosures for the target become exactly the
    // coordinators named; an empty list withdraws them all.
    virtual bool disclose_account_recovery_split(vellumcrest_user& target,
                                                 const std::vector<std::string>& coordinator_names,
                                                 std::int64_t coordinator_key_timestamp) = 0;
    virtual bool remove_disclosed_account_recovery_splits(vellumcrest_user& user, bool& changed) = 0;
    // As recover_user_encryption_master_key_by_password_reset, from the
    // splits held for the signed-in coordinator; the outcome names the agents
    // whose shares did not combine.
    virtual vc::Status
    recover_user_encryption_master_key_by_account_recovery(vellumcrest_user& target,
                                                           const ObfuscatedString& new_passphrase,
                                                           vellumcrest_account_recovery_outcome& outcome) = 0;

    // --- local persistent state ---
    virtual bool store_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state) = 0;
    virtual bool set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state,
                                            bool stream_mode, std::unique_ptr<ConstructorInputStream> source,
                                            const std::atomic<bool>* cancel,
                                            vellumcrest_notification_callback progress, std::uintptr_t data,
                                            bool& stream_dropped, std::string& error_text) = 0;
    virtual bool get_local_persistent_state(std::int32_t kind,
                                            std::unique_ptr<vellumcrest_serialized_object>& state,
                                            std::unique_ptr<OutputStream> destination,
                                            vellumcrest_notification_callback progress, std::uintptr_t data,
                                            std::string& error_text) = 0;

    // --- requests on users, office data and share groups ---
    virtual bool request_modify_current_user(const vellumcrest_user& user, std::int32_t& request_id) = 0;
    virtual bool request_change_user_status(const std::string& status_text, std::int32_t& request_id) = 0;
    virtual bool request_modify_current_user_private_data(vellumcrest_serialized_object& options,
                                                          std::int32_t& request_id) = 0;
    virtual bool request_set_office_data(std::int32_t security_level, vellumcrest_serialized_object& policy,
                                         std::int32_t& request_id) = 0;
    virtual bool request_modify_current_user_and_office_data(const vellumcrest_user& user,
                                                             std::int32_t security_level,
                                                             vellumcrest_serialized_object& policy,
                                                             std::int32_t& request_id) = 0;
    virtual bool request_set_user_key_signatures(const key_signatures& signatures,
                                                 std::int32_t& request_id) = 0;
    // The caller keeps users and passphrases alive until the answer.
    virtual bool enqueue_manage_users(const user_records& users, std::vector<ObfuscatedString>* passphrases,
                                      std::int32_t& request_id) = 0;
    virtual bool request_set_share_groups(const vellumcrest_share_groups& groups,
                                          std::int32_t& request_id) = 0;
    virtual bool request_get_user_key_recovery_material(const std::string& user_name,
                                                        std::int64_t user_timestamp,
                                                        std::int32_t& request_id) = 0;
    virtual bool request_recover_user_key(const vellumcrest_user& user, std::int32_t& request_id) = 0;
    virtual bool request_disclose_user_key_recovery_material(const vellumcrest_user& user,
                                                             std::int32_t& request_id) = 0;

    // --- requests on objects ---
    // The parameter records stay the caller's until the answer.
    virtual bool enqueue_set_object_private_data(const private_data_parameters& parameters,
                                                 std::int32_t& request_id) = 0;
    virtual bool enqueue_create_objects(const create_parameters& parameters, std::int32_t& request_id) = 0;
    virtual bool enqueue_modify_object_metadata(const metadata_parameters& parameters,
                                                std::int32_t& request_id) = 0;
    virtual bool enqueue_modify_object_share_lists(const share_list_parameters& parameters,
                                                   std::int32_t& request_id) = 0;
    virtual bool request_lock_objects(const std::vector<std::int64_t>& object_ids,
                                      std::int32_t& request_id) = 0;
    virtual bool request_unlock_objects(const std::vector<std::int64_t>& object_ids,
                                        std::int32_t& request_id) = 0;
    virtual bool request_delete_objects(const std::vector<std::int64_t>& object_ids,
                                        std::int32_t& request_id) = 0;
    virtual bool request_unshare_objects(const std::vector<std::int64_t>& object_ids,
                                         std::int32_t& request_id) = 0;
    // Also writes the new version's id.
    virtual bool request_create_object_version(std::int64_t object_id, bool keep_locked,
                                               std::uint32_t first_value, std::uint32_t second_value,
                                               vellumcrest_serialized_object* metadata,
                                               vellumcrest_serialized_object* private_data,
                                               std::uint32_t& version_id, std::int32_t& request_id) = 0;
    virtual bool request_modify_object_version_metadata(
        std::int64_t object_id, bool keep_locked, const std::vector<std::uint32_t>& version_ids,
        const std::vector<vellumcrest_serialized_object*>& metadata,
        vellumcrest_serialized_object* private_data, std::int32_t& request_id) = 0;
    virtual bool request_rollback_object_version(std::int64_t object_id, bool keep_locked,
                                                 std::uint32_t version_id,
                                                 vellumcrest_serialized_object* private_data,
                                                 std::int32_t& request_id) = 0;

    // --- version transfers ---
    // Takes the content (the engine owns it from now on, also when it refuses).
    virtual bool request_upload_object_version(std::int64_t object_id, bool keep_locked,
                                               std::uint32_t version_id, bool no_delta,
                                               std::unique_ptr<ConstructorInputStream> content,
                                               std::int32_t& request_id) = 0;
    // True when an upload of the object was found and dropped.
    virtual bool abort_request_upload_object_version(std::int64_t object_id) = 0;
    virtual bool request_download_object_versions(std::int64_t object_id, std::int32_t& request_id) = 0;
    // True when a download of the object was found and dropped.
    virtual bool abort_request_download_object_versions(std::int64_t object_id) = 0;
    // Forgets the locally stored bytes of the object's versions.
    virtual bool desynchronize_object_versions(std::int64_t object_id) = 0;
    // Writes the version's content to the outputs, taken over in every case;
    // download_needed when a version of the chain misses bytes locally.
    virtual bool reconstruct_version(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                                     std::unique_ptr<OutputStreamArray> outputs,
                                     vellumcrest_notification_callback callback, std::uintptr_t data,
                                     const std::atomic<bool>* cancel, bool& download_needed) = 0;
    // Looks for every term in the content of each item's version, several
    // versions at once; each item answers its outcome (a version that needs
    // a rebuild of its own answers so). False, items untouched, while no
    // session is ready.
    virtual bool search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                         const std::vector<std::string>& terms, bool case_sensitive,
                                         const std::atomic<bool>* cancel) = 0;

    // --- chat ---
    virtual bool request_open_chat(const std::vector<std::string>& participants, std::int64_t key_timestamp,
                                   std::int32_t& request_id) = 0;
    virtual bool request_chat_message(std::int64_t chat_id, vellumcrest_serialized_object& line,
                                      std::int32_t& request_id) = 0;
    virtual bool request_leave_chat(std::int64_t chat_id, std::int32_t& request_id) = 0;

    // --- parked data ---
    virtual bool pop_request_data(std::int32_t id, std::unique_ptr<vellumcrest_client_request_data>& out) = 0;
    virtual bool pop_notification_data(std::int32_t id,
                                       std::unique_ptr<vellumcrest_client_notification_data>& out) = 0;
    // The security policy notice kept under the id of its code 0x34, in any
    // state (the session may have ended since); false when it was taken
    // already.
    virtual bool take_office_policy_notice(std::int32_t id, vellumcrest_office_policy_notice& out) = 0;

    // --- pass phrases of user record copies (continued) ---
    // Stores the snapshot of the pass-phrase rules with the copy's pass
    // phrase, as if it had been set under them.
    virtual bool change_user_passphrase_policy_snapshot(vellumcrest_user& user,
                                                        const ClearBuffer& policy) = 0;

    // --- keys and signatures the security dialogs show ---
    // The key set's fingerprint as upper-case hexadecimal groups and as
    // words; false also while the office has no security level.
    virtual bool get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                         std::string& word_text) = 0;
    // The user's full name; empty for an unknown user.
    virtual bool lookup_username(const std::string& user_name, std::string& full_name) = 0;
    // Whether a stored signature verifies now under the signer's key set it
    // names: the office data's, and the one covering the named share group.
    virtual bool verify_office_data_signature(bool& verified) = 0;
    virtual bool verify_share_group_signature(const std::string& group_name, bool& verified) = 0;
    // The same for the group at index of a set a window shows, which may
    // differ from the stored one under that name.
    virtual bool verify_share_group_record_signature(const vellumcrest_share_groups& groups,
                                                     std::int32_t index, bool& verified) = 0;
    // The same for one signed part of a stored object, given the signature
    // a window shows from its snapshot: false verified also when the stored
    // part carries another signature.
    virtual bool verify_object_part_signature(std::int64_t object_id,
                                              const vellumcrest_object_signed_part& part,
                                              const vellumcrest_digital_signature& shown, bool& verified) = 0;

    // --- key signing ---
    // The signed-in user's signature of kind 1 (plain) or 2 (transitive) on
    // the user's newest key set (which must exist); also added to that key
    // set in the record, so that a trust calculation over the snapshot
    // holding it counts it.
    virtual bool sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                                   std::unique_ptr<vellumcrest_user_key_signature>& signature) = 0;
    // Trust levels and paths of every user of the snapshot, seen from the
    // signed-in user. Without verify the signatures count as they stand (a
    // preview over the dialogs' own snapshots).
    virtual bool calculate_trust(vellumcrest_user_info& users, bool verify) = 0;

    // --- password-reset enrolment ---
    // The questions and answers a user record enrolled in password reset
    // holds, as typed at the enrolment. The record must be enrolled (the
    // engine treats another as a broken invariant of the caller).
    virtual bool get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                          std::vector<ObfuscatedString>& questions,
                                                          std::vector<ObfuscatedString>& answers) = 0;

    // --- random orders ---
    // A uniformly random permutation of 0 .. count-1 from the engine's
    // generator; a negative count is fatal.
    virtual bool make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out) = 0;

    // --- pass-phrase history ---
    // The user's earlier pass phrases, oldest first, with the time each was
    // set (seconds since 1970); both empty when the history does not open.
    virtual bool get_user_passphrase_history(const vellumcrest_user& user,
                                             std::vector<ObfuscatedString>& passphrases,
                                             std::vector<std::uint64_t>& times) = 0;

    // --- password reset by a coordinator ---
    // The signed-in officer reads the target's five questions from the other
    // half it holds. The target must be enrolled and name the officer as a
    // coordinator (the engine treats another record as a broken invariant
    // of the caller).
    virtual bool get_password_reset_questions(const vellumcrest_user& target,
                                              std::vector<ObfuscatedString>& questions) = 0;
    // Whether the answers open the target's password-reset data; compared in
    // normalised form. The target must be enrolled.
    virtual bool check_password_reset_questions_and_answers(const vellumcrest_user& target,
                                                            const std::vector<ObfuscatedString>& questions,
                                                            const std::vector<ObfuscatedString>& answers,
                                                            bool& correct) = 0;
    // Ten characters from the engine's generator.
    virtual bool make_temporary_passphrase(ObfuscatedString& out) = 0;
    // Protects the target's recovered encryption master key under the new
    // pass phrase in the record (changed in place). The pass phrase must not
    // be empty; the record as for get_password_reset_questions. A refusal
    // (the session ended, material that does not rebuild the key) leaves the
    // record unchanged and carries its reason.
    virtual vc::Status recover_user_encryption_master_key_by_password_reset(
        vellumcrest_user& target, const std::vector<ObfuscatedString>& questions,
        const std::vector<ObfuscatedString>& answers, const ObfuscatedString& new_passphrase) = 0;

    // --- account-recovery enrolment ---
    // Splits the user's encryption master key (open in this session) among
    // the agents' key sets valid at the time, replacing an earlier
    // enrolment; false when the session is not ready.
    virtual bool enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold,
                                            std::int32_t agent_count,
                                            const std::vector<std::string>& agent_names,
                                            std::int64_t key_timestamp) = 0;
};

} // namespace vc::shell
