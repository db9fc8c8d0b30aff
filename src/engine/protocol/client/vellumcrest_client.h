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
#include "engine/protocol/client/vellumcrest_client_object_parameters.h"
#include "engine/protocol/client/vellumcrest_client_uploads.h"
#include "engine/protocol/client/vellumcrest_content_search.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/protocol/transport/vellumcrest_transport_client.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "platform/vc_file.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class vellumcrest_chat_session;
class vellumcrest_database;
class vellumcrest_key_set;
struct vellumcrest_account_recovery_outcome;
class vellumcrest_digital_signature;
class vellumcrest_object;
class vellumcrest_object_info;
class vellumcrest_office_data;
class vellumcrest_object_private_data;
class vellumcrest_object_share_list;
class vellumcrest_object_unique_id;
class vellumcrest_share_groups;
class vellumcrest_user;
class vellumcrest_user_info;
class vellumcrest_user_key_signature;
class msg;
struct vellumcrest_object_merge_outcome;
struct vellumcrest_object_signed_part;
struct vellumcrest_object_summary;
struct vellumcrest_office_data_history;
struct vellumcrest_version_read;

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
    // Why the last open failed (false when the last open succeeded or none
    // ran): held_elsewhere when another process holds the database's lock,
    // else the refusal's reason.
    bool get_open_refusal(bool& held_elsewhere, std::string& reason) const;
    // True when the connection attempt was started; on failure the database
    // is closed again and the next session begins with open.
    bool start_online();
    // Asks the connection to end; the session ends on the transport thread.
    void stop_online();
    // True when the user exists, is enabled and the pass phrase opens its
    // keys, and the stored office data reads (otherwise its reason is the
    // session-end reason).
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
    // As above; refusal receives why stored office data does not read
    // (empty when it is answered, or when no session is ready).
    bool get_local_office_data(std::int32_t& security_level,
                               std::unique_ptr<vellumcrest_serialized_object>& policy,
                               vellumcrest_digital_signature& signature, std::string& refusal);
    // The user's options, or the default options when none are stored.
    bool get_current_user_private_data(std::unique_ptr<vellumcrest_serialized_object>& options);

    // --- pass phrases and keys ---
    // (bodies in vellumcrest_client_keys.cpp) Each takes the client lock,
    // returns false doing nothing while the session is not ready and true
    // otherwise; outcomes of checks travel in out arguments. User records are
    // the caller's copies, changed in place; nothing is sent. Broken
    // preconditions (an empty pass phrase, missing enrolment data) are fatal.
    bool generate_random(std::uint32_t count, bool non_zero, std::uint8_t* out);
    bool make_pseudorandom_permutation(std::int32_t count, std::vector<std::int32_t>& out);
    // Changes nothing; fatal when the office already has a security level.
    bool set_security_level();
    // Compared in constant time; letter case counts.
    bool check_current_user_passphrase(const ObfuscatedString& passphrase, bool& equal);
    bool get_current_user_passphrase(ObfuscatedString& out);
    bool make_temporary_passphrase(ObfuscatedString& out);
    // The user's new pass phrase travels in the record to the modify-user
    // response; the session keeps its pass phrase until that response.
    bool set_user_passphrase(vellumcrest_user& user, std::int32_t maximum_age_days, const ClearBuffer& policy,
                             const ObfuscatedString& new_passphrase);
    bool change_user_passphrase_policy_snapshot(vellumcrest_user& user, const ClearBuffer& policy);
    // New master keys and a new key set; earlier enrolments are gone with the
    // old master keys.
    bool make_user_key_set(vellumcrest_user& user, std::int32_t security_level,
                           std::int32_t key_expiry_months);
    // False while the office has no (known) security level to hash with.
    bool get_key_set_fingerprint(const vellumcrest_key_set& key_set, std::string& hex_text,
                                 std::string& word_text);
    bool get_user_passphrase_history(const vellumcrest_user& user, std::vector<ObfuscatedString>& passphrases,
                                     std::vector<std::uint64_t>& times);
    bool split_user_encryption_master_key_for_password_reset(vellumcrest_user& user,
                                                             const std::vector<ObfuscatedString>& questions,
                                                             const std::vector<ObfuscatedString>& answers);
    bool get_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                  std::vector<ObfuscatedString>& questions,
                                                  std::vector<ObfuscatedString>& answers);
    bool check_password_reset_questions_and_answers(const vellumcrest_user& user,
                                                    const std::vector<ObfuscatedString>& questions,
                                                    const std::vector<ObfuscatedString>& answers,
                                                    bool& correct);
    // Coordinator side: the signed-in user reads the target's questions.
    bool get_password_reset_questions(const vellumcrest_user& target,
                                      std::vector<ObfuscatedString>& questions);
    // Gives the other half to every usable security officer of the user's
    // section that lacks it and takes it from those no longer officers for it.
    bool redistribute_password_reset_data(vellumcrest_user& user, bool& changed);
    // Protects the target's recovered encryption master key under the new
    // pass phrase in the record. Refused, with the record unchanged and the
    // reason logged, when the session is not ready or the recovery material
    // does not rebuild the key.
    vc::Status recover_user_encryption_master_key_by_password_reset(
        vellumcrest_user& target, const std::vector<ObfuscatedString>& questions,
        const std::vector<ObfuscatedString>& answers, const ObfuscatedString& new_passphrase);
    bool clear_password_reset_data(vellumcrest_user& user);
    bool enroll_in_account_recovery(vellumcrest_user& user, std::int32_t threshold, std::int32_t agent_count,
                                    const std::vector<std::string>& agent_names, std::int64_t key_timestamp);
    // Agent side: the signed-in user's disclosures for the target become
    // exactly the coordinators named (none: every earlier one withdrawn).
    bool disclose_account_recovery_split(vellumcrest_user& target,
                                         const std::vector<std::string>& coordinator_names,
                                         std::int64_t coordinator_key_timestamp);
    // Removes the splits disclosed for users that are no longer security
    // officers for the user.
    bool remove_disclosed_account_recovery_splits(vellumcrest_user& user, bool& changed);
    // As recover_user_encryption_master_key_by_password_reset, from the
    // splits disclosed to the signed-in coordinator (and its own split); the
    // outcome names the agents whose shares did not combine.
    vc::Status
    recover_user_encryption_master_key_by_account_recovery(vellumcrest_user& target,
                                                           const ObfuscatedString& new_passphrase,
                                                           vellumcrest_account_recovery_outcome& outcome);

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
    // A stream store is refused (false, with a reason in error_text, nothing
    // written) while an earlier replace of the kind's stream cannot be
    // settled.
    bool set_local_persistent_state(std::int32_t kind, vellumcrest_serialized_object& state, bool stream_mode,
                                    std::unique_ptr<ConstructorInputStream> source,
                                    const std::atomic<bool>* cancel,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    bool& stream_dropped, std::string& error_text);
    // The stored object, or callback 13's default when nothing is stored. A
    // stored stream goes to the destination (taken and deleted in every case)
    // and is removed once the destination accepted all of it; a stream that
    // fails leaves it stored, with the reason in error_text and no object.
    bool get_local_persistent_state(std::int32_t kind, std::unique_ptr<vellumcrest_serialized_object>& state,
                                    std::unique_ptr<OutputStream> destination,
                                    vellumcrest_notification_callback progress, std::uintptr_t data,
                                    std::string& error_text);

    // --- local queries ---
    // What the user interface shows, read from the local database of a ready
    // session (offline or online and authenticated). Each takes the client
    // lock and answers false, leaving its outputs untouched, while the
    // session is not ready; objects handed out are the caller's copies.

    // The values of the server's init message; always true, ready or not.
    bool get_server_info(std::int32_t& protocol_version, std::int32_t& minimum_client_version,
                         std::int32_t& latest_client_version, std::string& latest_client_comment,
                         std::string& client_update_link, std::string& server_text);
    // The signed-in user's record, its run-time officer flag from the stored one.
    bool get_current_user(std::unique_ptr<vellumcrest_user>& user);
    // One user with its trust path; online, the user's live activity is
    // copied in. Names come from other users' data (signers, agents): one
    // that is not stored answers false with a log line, user untouched.
    bool get_local_user_info(const std::string& user_name, std::unique_ptr<vellumcrest_user>& user);
    bool get_local_users_info(std::unique_ptr<vellumcrest_user_info>& users);
    // The user's full name; empty for an unknown user.
    bool lookup_username(const std::string& user_name, std::string& full_name);
    bool get_usernames(std::vector<std::string>& names);
    // The users whose activity says online, sorted without regard to case.
    bool get_online_usernames(std::vector<std::string>& names);
    // Trust levels and paths of the snapshot, rooted at the signed-in user.
    bool calculate_trust(vellumcrest_user_info& users, bool verify);
    bool get_local_share_groups(std::unique_ptr<vellumcrest_share_groups>& groups);
    // Whether a stored signature verifies now, over the data it covers and
    // under the signer's key set it names (a refusal is logged): the office
    // data's, and the one covering the named share group (false for a name
    // not stored).
    bool verify_office_data_signature(bool& verified);
    bool verify_share_group_signature(const std::string& group_name, bool& verified);
    // The same for the group at index of a set the caller shows.
    bool verify_share_group_record_signature(const vellumcrest_share_groups& groups, std::int32_t index,
                                             bool& verified);
    // The same for one signed part of a stored object, given the signature
    // the caller shows from its snapshot (false verified when the stored one
    // differs).
    bool verify_object_part_signature(std::int64_t object_id, const vellumcrest_object_signed_part& part,
                                      const vellumcrest_digital_signature& shown, bool& verified);
    // The signed-in user's signature on the user's key set (also added to it).
    bool sign_user_key_set(vellumcrest_user& user, std::int32_t kind,
                           std::unique_ptr<vellumcrest_user_key_signature>& signature);
    // False while the office has no (known) security level to hash with.
    bool make_object_unique_id(vellumcrest_object_unique_id& unique_id,
                               const std::vector<std::string>& text_parts);
    // The stored object holding the unique id, 0 when none does.
    bool fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id,
                                         std::int64_t& object_id);
    // The snapshot of a stored object; false also when the database cannot
    // give it. With the version summary the transfer flags come from the
    // transfer queue; with private data a missing record becomes the
    // default of the object's kind, and a record that does not open is left
    // out (flag clear, logged) while the rest is answered.
    bool get_object_info(std::int64_t object_id, std::uint32_t flags, vellumcrest_object_info& info);
    // The lock and version summary of each object, one a requested id in the
    // order asked, read in one pass as get_object_info with kLock and
    // kVersionSummary reads them, but without checking a signature: they
    // may narrow what the user interface offers, never show or grant
    // anything (see vellumcrest_object_summary). An object not stored has
    // stored false. False, out untouched, while no session is ready.
    bool get_unverified_object_summaries(const std::vector<std::int64_t>& object_ids,
                                         std::vector<vellumcrest_object_summary>& out);
    // Checks the signatures of the stored objects on every core, ahead of
    // their snapshots and rebuilds, which then need no check of their own in
    // this session; an object that does not pass is left to those, which
    // refuse it. Every verification made is remembered and kept in the local
    // database at the session's end and by keep_verified_signatures, so that
    // later sessions do not verify it again. False while no session is ready.
    bool check_object_signatures_ahead(const std::vector<std::int64_t>& object_ids);
    // Stores the verifications learned since the last store now.
    bool keep_verified_signatures();

    // What the signed-in user may do with a stored object; false, allowed
    // untouched, when the object is not stored.
    bool can_lock_object(std::int64_t object_id, bool& allowed);
    bool can_override_object_lock(std::int64_t object_id, bool& allowed);
    bool can_modify_object_metadata(std::int64_t object_id, bool& allowed);
    bool can_modify_object_properties(std::int64_t object_id, bool& allowed);
    // Creating versions.
    bool has_object_permissions_0x1c0(std::int64_t object_id, bool& allowed);
    // Rolling back versions.
    bool has_object_permission_0x200(std::int64_t object_id, bool& allowed);
    bool can_delete_object(std::int64_t object_id, bool& allowed);
    bool can_modify_object_share_list(std::int64_t object_id, bool& allowed);

    // One share list over several objects: the editor's combined view, or
    // the union. False when an object is missing or a list does not verify.
    bool get_combined_share_list(const std::vector<std::int64_t>& object_ids,
                                 vellumcrest_object_share_list& out);
    bool get_united_share_list(const std::vector<std::int64_t>& object_ids,
                               vellumcrest_object_share_list& out);
    // The ids of the stored objects of the kind, ascending as signed values.
    bool get_object_ids(std::uint32_t kind, std::vector<std::int64_t>& ids);
    static int compare_object_ids(std::int64_t first, std::int64_t second);
    bool get_last_known_timestamps(std::uint64_t& object_timestamp, std::uint64_t& private_data_timestamp);

    // Questions asked at login about the signed-in user; the policy values
    // are the office options' and are handed on as they are.
    bool user_has_null_key(bool& answer);
    bool user_has_recovered_key(bool& answer);
    bool is_user_account_recovery_threshold_exceeded(bool& answer);
    bool user_has_expired_key(std::int32_t key_lifetime_months, bool& answer);
    bool user_has_obsolete_passphrase(const ClearBuffer& policy, bool& answer);
    bool user_has_expired_passphrase(std::int32_t maximum_age_days, bool& answer);
    bool user_requires_password_reset_enrollment(bool required, bool& answer);
    bool user_requires_account_recovery_enrollment(bool required, std::int32_t threshold,
                                                   std::int32_t agent_count, bool& answer);
    // --- end local queries ---

    // --- requests on users, office data and share groups ---
    // (bodies in vellumcrest_client_user_requests.cpp and
    // _manage_users.cpp) Each short request is built, sent and kept as the
    // one outstanding request under the client lock, its id written to the
    // output: false, with no id taken and nothing sent, unless the session
    // is online with nothing outstanding. The answer arrives as 0x11 or 0x12
    // (and 0x14 for managing users) with the request id. The caller keeps
    // its records; the engine sends copies.
    //
    // Fatal unless the record is the signed-in user's (letter case counts).
    bool request_modify_current_user(const vellumcrest_user& user, std::int32_t& request_id);
    // The office data is signed with the newest key set of the record being
    // sent, so a record carrying a new key set signs with it.
    bool request_modify_current_user_and_office_data(const vellumcrest_user& user,
                                                     std::int32_t security_level,
                                                     vellumcrest_serialized_object& policy,
                                                     std::int32_t& request_id);
    bool request_change_user_status(const std::string& status_text, std::int32_t& request_id);
    bool request_modify_current_user_private_data(vellumcrest_serialized_object& options,
                                                  std::int32_t& request_id);
    // Fatal for an empty array while online.
    bool request_set_user_key_signatures(
        const std::vector<std::unique_ptr<vellumcrest_user_key_signature>>& signatures,
        std::int32_t& request_id);
    bool request_get_user_key_recovery_material(const std::string& user_name, std::int64_t user_timestamp,
                                                std::int32_t& request_id);
    bool request_disclose_user_key_recovery_material(const vellumcrest_user& user, std::int32_t& request_id);
    bool request_recover_user_key(const vellumcrest_user& user, std::int32_t& request_id);
    bool request_set_office_data(std::int32_t security_level, vellumcrest_serialized_object& policy,
                                 std::int32_t& request_id);
    // The caller's groups stay unsigned; a signed copy is sent.
    bool request_set_share_groups(const vellumcrest_share_groups& groups, std::int32_t& request_id);

    // Managing users runs on the background request thread: the records in
    // management state created (2) or modified (3) are sent, each created
    // user with a temporary pass phrase (appended to passphrases when given,
    // which must start empty), together with a log object made through the
    // user-manager log callback. Progress goes out as 0x30 in thousandths.
    // The caller keeps users and passphrases alive until the answer.
    using user_records = std::vector<std::unique_ptr<vellumcrest_user>>;
    bool enqueue_manage_users(const user_records& users, std::vector<ObfuscatedString>* passphrases,
                              std::int32_t& request_id);
    // The builder itself (background thread only): given_request_id -1 takes
    // the next id. False when nothing was sent and nothing answered; a
    // pass phrase or log object that cannot be made is answered 0x12 with
    // its reason (refuse_unbuilt_request).
    bool request_manage_users(const user_records& users, std::vector<ObfuscatedString>* passphrases,
                              std::int32_t& request_id, std::int32_t given_request_id);
    // --- end requests on users ---

    // --- requests on objects and versions ---
    // (bodies in vellumcrest_client_object_requests.cpp and
    // _object_background.cpp) Each asks the local database for one change
    // record per object (a copy of the stored object with one step applied:
    // nothing local changes before the server's answer) and sends them as
    // one request. False, nothing sent, unless the session is online with
    // nothing outstanding, or when a change cannot be built (object unknown,
    // its lock forbids the step); the id written out is then consumed.
    //
    // An empty id list is fatal. Unlock, unshare and delete first abort
    // transfers of the objects (uploads, then for unshare and delete
    // downloads), so no chunk of them follows the request.
    bool request_lock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id);
    bool request_unlock_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id);
    bool request_unshare_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id);
    // The delete message carries exactly the ids given, in their order.
    bool request_delete_objects(const std::vector<std::int64_t>& object_ids, std::int32_t& request_id);
    // The version requests need the object locked by this client and not
    // queued for a transfer (fatal otherwise). The new version's id is out at
    // once, for the upload of its content.
    bool request_create_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t first_value,
                                       std::uint32_t second_value, vellumcrest_serialized_object* metadata,
                                       vellumcrest_serialized_object* private_data, std::uint32_t& version_id,
                                       std::int32_t& request_id);
    bool request_modify_object_version_metadata(std::int64_t object_id, bool keep_locked,
                                                const std::vector<std::uint32_t>& version_ids,
                                                const std::vector<vellumcrest_serialized_object*>& metadata,
                                                vellumcrest_serialized_object* private_data,
                                                std::int32_t& request_id);
    bool request_rollback_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t version_id,
                                         vellumcrest_serialized_object* private_data,
                                         std::int32_t& request_id);

    // The long requests run on the background request thread: the enqueue
    // entries hand out the id at once (false, no id, unless online with
    // nothing outstanding); progress goes out as 0x30 with i * 1000 / n
    // after each object, and a stopping session ends them with nothing sent.
    // Create and metadata changes refuse a unique id used twice in the
    // request, or (unless skipped) already held by another stored object,
    // with 0x13 and a request-data record ("duplicate ids" / "duplicate id",
    // the positions, the stored ids); nothing is sent then. A change that
    // cannot be built is answered 0x12 with a request-data record whose text
    // is the reason (a sharing refusal names the member who cannot receive
    // the object); nothing is sent then either.
    using private_data_parameters = std::vector<vellumcrest_client_set_object_private_data_parameters>;
    using create_parameters = std::vector<vellumcrest_client_create_object_parameters>;
    using metadata_parameters = std::vector<vellumcrest_client_modify_object_metadata_parameters>;
    using share_list_parameters = std::vector<vellumcrest_client_modify_object_share_list_parameters>;
    bool enqueue_set_object_private_data(const private_data_parameters& parameters, std::int32_t& request_id);
    bool enqueue_create_objects(const create_parameters& parameters, std::int32_t& request_id);
    bool enqueue_modify_object_metadata(const metadata_parameters& parameters, std::int32_t& request_id);
    bool enqueue_modify_object_share_lists(const share_list_parameters& parameters, std::int32_t& request_id);
    // The builders themselves (background thread only): given_request_id -1
    // takes the next id. True when sent, or answered 0x13 or with a reason.
    bool request_set_object_private_data(const private_data_parameters& parameters, std::int32_t& request_id,
                                         std::int32_t given_request_id);
    bool request_create_objects(const create_parameters& parameters, std::int32_t& request_id,
                                std::int32_t given_request_id);
    bool request_modify_object_metadata(const metadata_parameters& parameters, std::int32_t& request_id,
                                        std::int32_t given_request_id);
    bool request_modify_object_share_lists(const share_list_parameters& parameters, std::int32_t& request_id,
                                           std::int32_t given_request_id);
    // --- end requests on objects ---

    // --- version downloads ---
    // (bodies in vellumcrest_client_download.cpp and _reconstruct.cpp) Each
    // takes the client lock and returns false, doing nothing, while the
    // session is not ready.
    //
    // Queues the download of every missing byte of the object's versions:
    // 0x1c (request id, -1) at once, 0x1f per stored answer (a record with
    // the object id and the fraction of its bytes now stored), 0x1d once a
    // turn finds nothing missing (a record with the object id) or 0x1e when
    // it is aborted or gone. Objects take turns, one request of at most the
    // download chunk size each; requests go out only while online. False
    // for an unknown object or one with a transfer queued already.
    bool request_download_object_versions(std::int64_t object_id, std::int32_t& request_id);
    // True when a download of the object was found and dropped (0x1e); an
    // answer in flight for it is dropped when it comes, stored pieces stay.
    bool abort_request_download_object_versions(std::int64_t object_id);
    // Forgets the locally stored bytes of the object's versions. Fatal while
    // the object has a transfer queued.
    bool desynchronize_object_versions(std::int64_t object_id);
    // Writes the version's content to the outputs (taken over in every
    // case), run on a worker thread of the caller. Progress goes to the
    // callback as (0x20, data, step, thousandths), step holding the position
    // in the chain of the version the running pass ends at (low 16 bits)
    // and the chain's length (high 16 bits); the end, whatever the result,
    // as (0x20, data, -1, -1). False with download_needed when a version of
    // the chain misses bytes locally; false when cancelled, when the session
    // ends or a stream fails. as_full_version reads the version's own
    // datastream without a chain. Every finished pass leaves a cached
    // rebuild of its last version; at the end only the one of the version
    // read last stays. False, logged, while the object has a transfer queued
    // (download_needed stays false).
    bool reconstruct_version(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                             std::unique_ptr<OutputStreamArray> outputs,
                             vellumcrest_notification_callback callback, std::uintptr_t data,
                             const std::atomic<bool>* cancel, bool& download_needed);
    // Looks for every term in the content of each item's version, as a
    // rebuild into one search output per term would, several versions at
    // once; each item answers its outcome. A cancel leaves the items not yet
    // looked at not reached. False, items untouched, while no session is ready.
    bool search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                 const std::vector<std::string>& terms, bool case_sensitive,
                                 const std::atomic<bool>* cancel);
    // --- end version downloads ---

    void set_fatal_message_box(vellumcrest_fatal_message_box show);
    void show_fatal_error(const char* text) override;

    // --- connection, login and synchronisation ---
    // (bodies in vellumcrest_client_dispatch.cpp, _login.cpp, _sync.cpp and,
    // for the disconnect, vellumcrest_client.cpp) The transport's hooks, all
    // on its event thread under the client lock. Whatever the server sends
    // that does not fit (undecodable bytes, a request's tag, a response to
    // nothing outstanding, a step out of order, a wrong proof, login
    // parameters out of range, a synchronisation that makes no progress)
    // ends the session through end_session with its reason
    // (get_session_end_reason), never the process; messages arriving after
    // the session was asked to end are dropped.
    static constexpr std::int32_t kProtocolVersion = 15;
    static constexpr std::uint32_t kClientVersion = 0x0300013E; // 3.0.318

    void on_client_connect() override;
    void on_client_connect_failed() override;
    // The end of an online session, whatever ended the connection. A local
    // database the server declared foreign (another office, out of step) is
    // moved aside here, once closed, under a time-stamped name; when it had
    // taken office data, a fresh one that starts from its office data
    // history takes its place.
    void on_client_disconnect(bool remote) override;
    void on_client_message(const std::uint8_t* bytes, std::uint32_t length) override;
    void on_client_total_bytes_sent(std::uint64_t total, std::int32_t progress) override;
    void on_client_total_bytes_received(std::uint64_t total, std::int32_t progress) override;
    void on_client_idle() override;
    // Where the last online session moved its database aside; empty when it
    // did not.
    std::string get_moved_database_folder() const;
    // The reason the office gave when it refused the last login's proof (a
    // wait after failed logins, say), made printable and cut to
    // kMaximumLoginRefusalLength bytes: the office is trusted no more than a
    // peer, so its text can neither start lines nor carry control bytes.
    // Empty when the proof was not refused or the office gave no reason; set
    // before code 0x0b is notified, cleared when the next login starts.
    std::string get_login_refusal() const;
    static constexpr std::size_t kMaximumLoginRefusalLength = 200;
    // True while the session-end callback runs for this client: a process
    // with several clients hands each end to the user interface of its own.
    bool is_storing_at_session_end() const { return storing_at_session_end_.load(); }
    // The most object notices held while the object synchronisation runs,
    // and the most bytes (as received) they may hold together: a notice may
    // be a message of several megabytes.
    static constexpr std::size_t kHeldObjectNoticeLimit = 1024;
    static constexpr std::size_t kHeldObjectNoticeByteLimit = std::size_t{64} << 20;
    // Lowers the byte limit of held notices (tests hold a few small ones).
    void set_held_object_notice_byte_limit(std::size_t limit) { held_object_notice_byte_limit_ = limit; }
    // --- end connection, login and synchronisation ---

protected:
    void disconnect_for_session_end() override;
    vc::Status read_local_office_data(std::int32_t& security_level,
                                      std::unique_ptr<vellumcrest_serialized_object>& policy) override;
    std::unique_ptr<vellumcrest_serialized_object> read_current_user_private_data() override;

    vellumcrest_database& database();

private:
    void close_database();
    // What the session's signature checks verified, kept for later sessions.
    void keep_verified_signatures_at_session_end();
    // Stores office data from the server, its policy read with the user
    // interface's class before it counts. Data signed before the stored copy
    // is refused. When the new policy has a lower security level or a weaker
    // setting than the stored one, or its signer never signed office data
    // this database took, the user interface hears of it (a kept notice with
    // the signer and the reasons, code 0x34, vellumcrest_client_records.h),
    // unless the session's user signed it.
    vc::Status store_office_data(vellumcrest_office_data& data);
    // The stored office data, read; the reason when it does not read.
    vc::Status read_office_data(std::int32_t& security_level,
                                std::unique_ptr<vellumcrest_serialized_object>& policy,
                                vellumcrest_digital_signature& signature);
    std::optional<vc::Status> open_refusal_;
    bool open_refused_as_held_ = false;
    // --- connection, login and synchronisation ---
    using message_handler = void (vellumcrest_client::*)(msg&);
    struct dispatch_entry
    {
        std::uint32_t tag;
        message_handler handler; // null: a later part of the engine handles it
    };
    static const dispatch_entry* find_dispatch_entry(std::uint32_t tag);
    // Whether a response answers what is outstanding; transfer answers by
    // their own request slots.
    bool matches_outstanding_request(const msg& response);
    bool matches_transfer_request(std::uint32_t tag, std::int32_t request_id) const;
    // Asks the transport to end the connection (no reason: the notification
    // already told the user interface why).
    void disconnect_session();
    // Sends and keeps the request as the outstanding one.
    void send_request(std::unique_ptr<msg> request);
    void send_message(msg& message);
    // The database no longer belongs to this office: moved aside at the
    // session's end, 0x32 now, the session ended with the reason.
    void discard_database_at_session_end(const std::string& reason);
    void move_database_aside();
    // Creates the database that replaces one moved aside, at its place, and
    // starts it from the old one's office data history: the office that
    // declared the old one foreign cannot bring back a policy an officer has
    // replaced, nor pass off a new officer's as the first. A fresh database
    // that cannot be made is logged; the next login then creates one.
    void start_fresh_database(const vellumcrest_office_data_history& history);
    std::string session_user_name() const;
    bool take_passphrase(ObfuscatedString& passphrase, const char* function);

    void handle_init(msg& message);
    void handle_init_response(msg& message);
    void handle_login_response(msg& message);
    void handle_authenticate_response(msg& message);
    void handle_remote_disconnect_notification(msg& message);
    void handle_sync_users_response(msg& message);
    void handle_sync_objects_response(msg& message);
    void handle_get_changed_objects_response(msg& message);
    void handle_sync_object_private_data_response(msg& message);
    bool begin_sync_step(const msg_response& response, bool out_of_step, const char* handler);
    void send_sync_users_request();
    void send_sync_objects_request();
    void send_sync_private_data_request();
    bool finish_users_synchronisation();
    void finish_synchronisation();
    // The upload pump of the idle hook: one step per run.
    void do_uploads_background_work();
    // --- end connection, login and synchronisation ---
    // The background request thread of an online session: started with the
    // session, stopped (without the client lock) when it ends.
    void start_background_requests();
    void stop_background_requests();
    bool refuse_offline(const char* log_line);
    // Runs work under the client lock when the session is ready; false, with
    // nothing done, otherwise. The frame of every local query.
    template <typename Work> bool when_ready(Work&& work)
    {
        CriticalSectionLock guard(&client_lock());
        if (!is_session_ready())
            return false;
        work();
        return true;
    }
    // --- local persistent state ---
    // The same database still open in a ready session (checked per chunk).
    bool is_session_still_ready(const vellumcrest_database& database) const;
    // Drives a state stream to its end, the lock taken per chunk; true when
    // it completed (cancel flag, session end or a failing chunk stop it).
    bool run_state_stream(InputStream& stream, const vellumcrest_database& database,
                          const std::atomic<bool>* cancel, vellumcrest_notification_callback progress,
                          std::uintptr_t data);

    // A permission check of a ready session on a stored object.
    bool ask_permission(std::int64_t object_id, bool& allowed,
                        bool (vellumcrest_database::*check)(std::uint64_t, bool&));

    // --- background request thread ---
    // (bodies in vellumcrest_client_background.cpp) One queued long request.
    // The arrays stay the caller's; types 2 to 5 are the object requests.
    struct background_request
    {
        enum kind : std::int32_t {
            kNone = -1,
            kManageUsers = 1,
            kSetObjectPrivateData = 2,
            kCreateObjects = 3,
            kModifyObjectMetadata = 4,
            kModifyObjectShareLists = 5
        };
        std::int32_t type = kNone;
        const user_records* users = nullptr;
        const private_data_parameters* private_data = nullptr;
        const create_parameters* creations = nullptr;
        const metadata_parameters* metadata = nullptr;
        const share_list_parameters* share_lists = nullptr;
        std::vector<ObfuscatedString>* passphrases = nullptr;
        std::int32_t request_id = -1;
    };
    // Under the client lock: online, nothing outstanding; takes the id and
    // queues the record.
    bool enqueue_background(background_request record, std::int32_t& request_id);
    void enqueue_background_request(background_request record);
    void background_request_thread();
    void run_background_request(background_request& record);
    // The object requests (types 2 to 5), in vellumcrest_client_object_background.cpp.
    bool run_object_background_request(background_request& record);
    // A background request that ended without sending is answered 0x12,
    // unless the session is ending anyway.
    void report_unsent_background_request(std::int32_t request_id);
    // A background request whose records cannot be built (a member who
    // cannot receive the key, a lock that forbids the step): logged after
    // the request's name and answered 0x12 with a request-data record whose
    // text is the reason, for the user to read (unless the session is ending
    // anyway). Nothing is sent; true, the request is answered.
    bool refuse_unbuilt_request(const char* request_name, std::int32_t request_id, const std::string& reason);
    // True while the online stop event is clear and the session online.
    bool is_session_continuing() const;
    // --- end background request thread ---

    // --- responses on users, office data and share groups ---
    // (bodies in vellumcrest_client_user_responses.cpp)
    void handle_modify_user_response(msg& message);
    void handle_change_user_status_response(msg& message);
    void handle_modify_user_private_data_response(msg& message);
    void handle_set_user_key_signatures_response(msg& message);
    void handle_get_user_key_recovery_material_response(msg& message);
    void handle_disclose_user_key_recovery_material_response(msg& message);
    void handle_recover_user_key_response(msg& message);
    void handle_manage_users_response(msg& message);
    void handle_set_office_data_response(msg& message);
    void handle_set_share_groups_response(msg& message);
    // The user merged under the session pass phrase (or the one given).
    void merge_user_with_passphrase(std::unique_ptr<vellumcrest_user> user,
                                    const ObfuscatedString& passphrase);
    // The trust of every stored user recomputed; a refusal leaves them Untrusted.
    void refresh_trust();
    // The frame of a short request: online with nothing outstanding, then the
    // built request sent and kept; false with no id taken otherwise.
    template <typename Build> bool send_short_request(std::int32_t& request_id, Build&& build);
    // --- end responses on users ---

    // --- requests and responses on objects ---
    // (bodies in vellumcrest_client_object_requests.cpp, _object_background.cpp
    // and _object_responses.cpp)
    // Transfer hooks the version transfers fill: the object's upload or
    // downloads dropped, whether it is queued for a transfer, whether an
    // upload chunk is in flight; the pump woken after held uploads resume.
    void abort_request_upload_object_version(std::int64_t object_id);
    bool is_enqueued_for_upload(std::int64_t object_id) const;
    bool is_object_enqueued(std::int64_t object_id) const;
    bool is_upload_chunk_in_flight() const;
    void wake_upload_pump();
    // One change record per object, from the database builder given.
    using change_builder =
        std::function<vc::Status(std::uint64_t object_id, std::unique_ptr<vellumcrest_object>&)>;
    // before_send runs once every change is built, just before the send.
    bool send_object_changes(const char* request_name, const std::vector<std::int64_t>& object_ids,
                             std::int32_t& request_id, const change_builder& build,
                             const std::function<void()>& before_send = {});
    bool send_version_change(const char* request_name, std::int64_t object_id,
                             vellumcrest_serialized_object* private_data, std::int32_t& request_id,
                             const std::function<vc::Status(std::unique_ptr<vellumcrest_object>&)>& build);
    // Background frame pieces: the online check, the progress step (false
    // when the session stops), the final send (held or deferred behind an
    // upload where the change must follow its chunks).
    bool may_start_object_request() const;
    bool report_object_progress(std::size_t index, std::size_t count);
    bool send_background_object_request(const char* request_name, std::unique_ptr<msg> request,
                                        bool order_with_uploads);
    // Unique ids repeated in the batch, or held by other stored objects:
    // answered 0x13 (true) with nothing sent.
    bool refuse_duplicate_unique_ids(const char* request_name, std::int32_t request_id,
                                     const std::vector<const vellumcrest_object_unique_id*>& unique_ids,
                                     const std::vector<bool>& skip_stored_check,
                                     const std::vector<std::int64_t>& own_object_ids);
    std::unique_ptr<vellumcrest_object_private_data> make_private_data(std::int64_t object_id,
                                                                       vellumcrest_serialized_object* data);
    void handle_set_object_private_data_response(msg& message);
    void handle_create_objects_response(msg& message);
    void handle_modify_objects_response(msg& message);
    void handle_delete_objects_response(msg& message);
    // The stamped objects and private data merged with the client's context.
    vc::Status
    merge_object_response(std::vector<std::unique_ptr<vellumcrest_object>>& objects,
                          std::vector<std::unique_ptr<vellumcrest_object_private_data>>& private_data,
                          const std::vector<std::uint64_t>& deleted_ids,
                          std::uint64_t last_known_object_timestamp);
    std::unique_ptr<vellumcrest_client_request_data> make_object_request_data();
    // Set when a change went out ahead of an upload's further chunks; the
    // upload pump sends nothing while it is set.
    bool uploads_held_ = false;
    // --- end requests and responses on objects ---

    // --- version downloads ---
    static constexpr std::size_t kNoDownloadCursor = ~std::size_t{0};
    void request_next_download_chunks();
    void handle_download_object_version_chunks_response(msg& message);
    bool matches_download_request(std::int32_t request_id) const;
    void remove_from_download_queue(std::size_t index);
    void clear_downloads();
    std::unique_ptr<ReconstructorInputStream>
    open_reconstruction_source(vellumcrest_database& db, std::int64_t object_id, std::uint32_t version_id,
                               bool cached, std::uint32_t chunk_size,
                               std::unique_ptr<OutputStreamArray> outputs);
    // The version read whole, decrypted and authenticated, with its content
    // still to inflate into the terms' search outputs, when it is read in
    // one pass and fits the batch (batch_bytes grows by its size); null,
    // with the item's outcome, when it is not.
    std::unique_ptr<vellumcrest_version_read>
    read_for_content_search(vellumcrest_content_search_item& item, const std::vector<std::string>& terms,
                            bool case_sensitive, std::uint32_t chunk_size, std::uint64_t& batch_bytes);
    // Outputs the passes did not take over stay in outputs.
    bool rebuild_from_chain(std::int64_t object_id, std::uint32_t version_id, bool as_full_version,
                            std::unique_ptr<OutputStreamArray>& outputs,
                            vellumcrest_notification_callback callback, std::uintptr_t data,
                            const std::atomic<bool>* cancel, bool& download_needed);
    bool run_reconstructor_stream(std::unique_ptr<InputStream> stream, vellumcrest_database& db,
                                  std::int64_t object_id, std::uint32_t version_id, std::int32_t step,
                                  vellumcrest_notification_callback callback, std::uintptr_t data,
                                  const std::atomic<bool>* cancel);
    // Objects whose versions are downloading, in request order; the cursor
    // names the one whose turn it is.
    std::vector<std::int64_t> download_queue_;
    std::size_t download_cursor_ = kNoDownloadCursor;
    std::unique_ptr<msg_cr_download_object_version_chunks> download_in_flight_;
    // --- end version downloads ---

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
    // Set when the session was asked to end; later messages are dropped.
    bool disconnect_requested_ = false;
    // While the user interface stores its state at the end of an online
    // session: the stop is done, so its event no longer ends a state stream.
    std::atomic<bool> storing_at_session_end_{false};
    bool move_database_aside_ = false;
    std::string moved_database_folder_;
    std::string login_refusal_;

    std::unique_ptr<vellumcrest_database> database_;
    std::atomic<vellumcrest_fatal_message_box> fatal_message_box_{nullptr};

    // The background request thread: the queue and its flags under their
    // own mutex, so the stop never waits for the client lock.
    std::thread background_thread_;
    std::mutex background_mutex_;
    std::condition_variable background_wake_;
    std::deque<background_request> background_queue_;
    bool background_stop_ = false;

    // --- server notifications and chat ---
    // (bodies in vellumcrest_client_server_notifications*.cpp and
    // vellumcrest_client_chat*.cpp)
public:
    // Chats are end-to-end encrypted: the opener makes the chat key and
    // shares it with every participant; the server relays encrypted lines.
    // Each request is sent and kept as the one outstanding request: false,
    // with nothing sent and no id taken, unless the session is online, ready
    // and has nothing outstanding. The answer arrives as 0x11 (an opened
    // chat's id and signer trust in the request data) or 0x12.
    //
    // The participants include the signed-in user (exact name) and at least
    // one other (fatal otherwise); key_timestamp chooses each participant's
    // key set. False also when the chat key cannot be shared (logged).
    bool request_open_chat(const std::vector<std::string>& participants, std::int64_t key_timestamp,
                           std::int32_t& request_id);
    // The line is encrypted with the chat's key; fatal for a chat not open here.
    bool request_chat_message(std::int64_t chat_id, vellumcrest_serialized_object& line,
                              std::int32_t& request_id);
    // The chat stays open here until the server's answer.
    bool request_leave_chat(std::int64_t chat_id, std::int32_t& request_id);
    // Whether the chat is open in this session (tests and the user interface).
    bool has_chat_session(std::int64_t chat_id) const;
    std::size_t chat_session_count() const;

private:
    void handle_user_activity_notification(msg& message);
    void handle_modify_user_notification(msg& message);
    void handle_manage_users_notification(msg& message);
    void handle_set_office_data_notification(msg& message);
    void handle_set_share_groups_notification(msg& message);
    void handle_create_objects_notification(msg& message);
    void handle_modify_objects_notification(msg& message);
    void handle_delete_objects_notification(msg& message);
    // A server notification may be handled: the session is ready. A
    // notification before that is a protocol violation (session ended).
    bool accept_server_notification(const char* handler);
    // An object notice may be merged: besides a ready session, the current
    // user, whom the merge needs, is set. It is set when the users
    // synchronisation ends, after authentication; a notice of another user's
    // change before that is dropped with a log line (the object
    // synchronisation that follows brings the change).
    bool accept_object_notification(const char* handler);
    // Object notices that come while the object synchronisation runs wait
    // for its end: the stored copy a change carries on from may not have
    // been brought yet (the change would be refused for a missing object or
    // version, a parent or a signature it cannot check), and a merge would
    // move the last-known object timestamp past changes the synchronisation
    // has yet to bring. Once it ends, each held change it already brought
    // is passed over with a log line, and the rest are merged and reported
    // in the order they came.
    struct held_object_notice
    {
        std::int32_t code = 0; // 0x26, 0x29 or 0x2a, as reported
        std::int32_t request_id = 0;
        std::string user_name;
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
        std::vector<std::uint64_t> deleted_ids;
        std::uint64_t deletion_timestamp = 0;
        std::size_t bytes = 0; // the message's size as received
    };
    // True when the notice was held (the object synchronisation runs). Past
    // kHeldObjectNoticeLimit notices or held_object_notice_byte_limit_
    // bytes, the held ones are dropped instead and
    // the synchronisation runs once more from where it ended, which brings
    // what they carried.
    bool hold_object_notice(const char* handler, held_object_notice& notice);
    // The object synchronisation reached its end: the held notices are
    // merged (true), or another round was asked for (false).
    bool end_object_synchronisation();
    void merge_held_changes(held_object_notice& notice);
    // A deletion notice, merged at once or after the synchronisation held it.
    void merge_object_deletion(const held_object_notice& notice);
    void clear_held_object_notices() override;
    // Set once this session's object synchronisation has ended (transport
    // thread, client lock held); object notices before that are held.
    bool objects_synchronised_ = false;
    bool held_object_notices_dropped_ = false;
    std::vector<held_object_notice> held_object_notices_;
    std::size_t held_object_notice_bytes_ = 0;
    std::size_t held_object_notice_byte_limit_ = kHeldObjectNoticeByteLimit;
    // The size of the message being handled (transport thread).
    std::size_t received_message_bytes_ = 0;
    // Server objects merged with the client's context; the ids refused come
    // back in the outcome.
    vc::Status merge_notified_objects(std::vector<std::unique_ptr<vellumcrest_object>>& objects,
                                      vellumcrest_object_merge_outcome& outcome);
    // The merged objects' ids (and modify flags) in message order and the
    // last-known timestamps; sent as code unless nothing was merged.
    void report_notified_objects(const char* handler, std::int32_t code, std::int32_t notification_id,
                                 const std::string& user_name,
                                 const std::vector<std::unique_ptr<vellumcrest_object>>& objects,
                                 const std::vector<std::uint64_t>& refused_ids, bool with_modify_flags);

    void handle_open_chat_response(msg& message);
    void handle_chat_message_response(msg& message);
    void handle_leave_chat_response(msg& message);
    void handle_open_chat_notification(msg& message);
    void handle_chat_message_notification(msg& message);
    void handle_leave_chat_notification(msg& message);
    // The chat table (client lock held). Entering refuses a zero or present id.
    vc::Status set_chat_session(std::unique_ptr<vellumcrest_chat_session> session);
    void remove_chat_session(std::uint64_t chat_id);
    void clear_chat_sessions() override;
    vellumcrest_chat_session* find_chat_session(std::uint64_t chat_id) const;
    // A line from a participant decrypted and rebuilt as the user
    // interface's chat class; refused for an unknown chat, a sender who is
    // not a participant or bytes that do not decrypt.
    vc::Status get_message_with_chat_key(std::uint64_t chat_id, const std::string& sender,
                                         const ClearBuffer& bytes,
                                         std::unique_ptr<vellumcrest_serialized_object>& line);
    // The trust of the chat's participants as the stored users give it.
    std::int32_t chat_trust_level(const vellumcrest_chat_session& session);

    std::unordered_map<std::uint64_t, std::unique_ptr<vellumcrest_chat_session>> chat_sessions_;
    // --- end server notifications and chat ---

    // --- version uploads ---
    // (bodies in vellumcrest_client_upload*.cpp) A version's content goes up
    // as its protected datastream (optionally a delta against its parent),
    // one chunk at a time on the transport thread; uploads take turns under
    // a memory limit, and one that was cut off resumes from the bytes stored
    // locally. Each takes the client lock; all return false (doing nothing)
    // while the session is not ready.
public:
    // Whether a delta of the file's first delta-window-size bytes against
    // the object's newest version is worth sending. True with worthwhile
    // false when the object has no version or the file is empty; false when
    // the parent cannot be rebuilt or the file cannot be read.
    bool test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile,
                    vc::platform::FileSystem& file_system = vc::platform::real_file_system());
    // Queues the upload of the version's content (the engine owns it from
    // now on). False, with no mark left, when the object does not verify,
    // the version cannot be uploaded or the delta base is not stored
    // locally, or while the answer to a dropped upload's chunk of the object
    // is still awaited. Reported 0x15 (active) or 0x17 (waiting for memory).
    // A resume continues after the bytes the office holds; where it holds
    // bytes this client cannot compare (a lost answer whose sent copy is
    // gone), its copy is cut back to the bytes stored locally first.
    bool request_upload_object_version(std::int64_t object_id, bool keep_locked, std::uint32_t version_id,
                                       bool no_delta, std::unique_ptr<ConstructorInputStream> content,
                                       std::int32_t& request_id);
    // True when an upload of the object was found and dropped (0x18); the
    // chunks already accepted stay stored, so a later upload resumes.
    bool cancel_upload_object_version(std::int64_t object_id);
    // The transfer mark of an object: false when it has none.
    bool get_enqueued_info(std::int64_t object_id, std::int32_t& request_id, bool& upload,
                           bool& keep_locked) const;
    bool is_enqueued_for_download(std::int64_t object_id) const;
    // Marks for the downloads; a second mark or a missing one is fatal.
    void mark_enqueued(std::int64_t object_id, std::int32_t request_id, bool upload, bool keep_locked);
    void unmark_enqueued(std::int64_t object_id);

private:
    void handle_upload_object_version_chunk_response(msg& message);
    bool is_upload_chunk_answer(std::int32_t request_id) const;
    void clear_transfers() override;
    // The content of a stored version rebuilt from its chain (from the full
    // version or the newest cached rebuild on), for a delta against it.
    vc::Status build_version_reconstruction(std::uint64_t object_id, std::uint32_t version_id,
                                            std::uint32_t chunk_size, std::unique_ptr<InputStream>& out);
    std::unique_ptr<InputStream> stored_version_stream(std::uint64_t object_id, std::uint32_t version_id,
                                                       std::uint32_t chunk_size, bool cached);
    // The pump's pieces (vellumcrest_client_upload_pump.cpp).
    enum class chunk_send_result { sent_or_checked, aborted };
    chunk_send_result send_upload_chunk(vellumcrest_upload& upload, std::int32_t upload_request_id);
    // The empty chunk that cuts the office's copy of the version back; the
    // upload is dropped (0x18) when its change cannot be made.
    void send_upload_cut_back(vellumcrest_upload& upload);
    void admit_upload(vellumcrest_upload upload, std::int32_t request_id);
    void promote_waiting_uploads();
    void finish_active_upload(std::size_t position);
    // Drops the object's upload (0x18); false when it has none.
    bool drop_upload(std::int64_t object_id);
    // Sends the change that waited behind the chunk just answered.
    void send_deferred_request(std::uint64_t object_id, const msg_sr_upload_object_version_chunk* accepted);
    std::int32_t park_upload_record(std::int64_t object_id, double progress);

    vellumcrest_enqueued_marks enqueued_marks_;
    vellumcrest_upload_tables uploads_;
    // --- end version uploads ---
};
