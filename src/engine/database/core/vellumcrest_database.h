#pragma once
// The local replica of one user's view of one office: numbered records in a
// datastore below base/user/office, found by their keys (user name, object
// id, state id) and never by the number a record object carries.
//
// Everything that comes from the disk or from outside - the user and office
// names, the data file, its records - can only make create and open refuse
// with a reason; nothing is deleted then. Broken invariants of the program
// (a write without a transaction, a fetch on a closed database) are fatal.
#include "engine/crypto/manager/vellumcrest_signature_memo.h"
#include "engine/database/cache/vellumcrest_record_caches.h"
#include "engine/database/core/vellumcrest_database_user_source.h"
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/database/trust/vellumcrest_database_trust_source.h"
#include "engine/database/trust/vellumcrest_trust_path_map.h"
#include "engine/foundation/containers/vellumcrest_rehash_map.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/threading/vellumcrest_critical_section.h"
#include "engine/objects/stored/vellumcrest_persistent_state.h"
#include "engine/storage/datastore/vellumcrest_datastore.h"
#include "platform/vc_file.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class vellumcrest_crypto_manager;
class vellumcrest_digital_signature;
class vellumcrest_global_values;
class vellumcrest_object_unique_id;
class vellumcrest_object_info;
class vellumcrest_object_private_data;
class vellumcrest_office_data;
struct vellumcrest_office_data_history;
class vellumcrest_share_groups;
class vellumcrest_user_info;
class vellumcrest_user_key_signature;
struct vellumcrest_object_merge_outcome;
struct vellumcrest_object_signed_part;
struct vellumcrest_object_summary;
struct vellumcrest_object_merge_request;
class ObfuscatedString;
namespace vc::database {
struct object_file_owner;
}

using vellumcrest_persistent_state_key = vellumcrest_persistent_state::symmetric_key;

class vellumcrest_database
{
public:
    static constexpr const char* kDataFileName = "vellumcrest.dat";
    static constexpr const char* kDatastreamsFolder = "datastreams";

    explicit vellumcrest_database(vc::platform::FileSystem& fs = vc::platform::real_file_system());
    virtual ~vellumcrest_database();
    vellumcrest_database(const vellumcrest_database&) = delete;
    vellumcrest_database& operator=(const vellumcrest_database&) = delete;

    // A refusal for names that cannot be a database's folder.
    static vc::Status database_file_exists(const std::string& base, const std::string& office,
                                           const std::string& user, bool& exists,
                                           vc::platform::FileSystem& fs = vc::platform::real_file_system());
    static vc::Status create(std::unique_ptr<vellumcrest_database>& out, const std::string& base,
                             std::uint32_t type, const std::string& office, const std::string& user,
                             vc::platform::FileSystem& fs = vc::platform::real_file_system());
    static vc::Status open(std::unique_ptr<vellumcrest_database>& out, const std::string& base,
                           std::uint32_t type, const std::string& office, const std::string& user,
                           vc::platform::FileSystem& fs = vc::platform::real_file_system());

    vc::Status create_database(const std::string& base, std::uint32_t type, const std::string& office,
                               const std::string& user);
    vc::Status open_database(const std::string& base, std::uint32_t type, const std::string& office,
                             const std::string& user, bool rebuild_index);
    void close();
    // Lets go of everything without saving, as a process that stopped: the
    // next open recovers from the files (crash tests).
    void abandon();
    bool is_open() const { return index_ != nullptr; }
    // Closes and deletes everything below the database folder; the folder stays.
    vc::Status delete_database_files();
    const std::string& folder() const { return folder_; }

    // Transactions: begin on the datastore, end here (abort and a compacting
    // commit renumber the records, so the numbers are read again). A commit
    // while the index is known damaged aborts instead (false).
    void begin_transaction();
    void abort_transaction();
    bool commit_transaction();
    // The index was found damaged and could not be rebuilt from the records
    // (the data file itself is damaged): nothing is read or written any
    // more, and the session using it ends.
    bool is_unusable() const { return unusable_.load(); }

    // Guards the whole database; re-entrant, so locked operations call each other.
    CriticalSection& critical_section() { return critical_section_; }
    vellumcrest_datastore& datastore() { return *store_; }
    // The index in use, and a fresh one built from the records: after any
    // sequence of operations the two hold the same entries.
    const vellumcrest_database_index& index() const;
    vc::Status build_fresh_index(vellumcrest_database_index& out);
    // True when the last open took the index saved at the last close.
    bool adopted_saved_index() const { return adopted_saved_index_; }

    // Global values.
    void store_global_values();
    std::string fetch_username() const;
    std::string fetch_officename() const;
    void write_magic_number(std::uint64_t value);
    std::uint64_t fetch_magic_number() const;
    std::uint64_t fetch_last_known_user_timestamp() const;
    std::uint64_t fetch_last_known_object_timestamp() const;
    std::uint64_t fetch_last_known_object_private_data_timestamp() const;
    void write_last_known_user_timestamp(std::uint64_t value);
    void write_last_known_object_timestamp(std::uint64_t value);
    void fetch_usernames(std::vector<std::string>& out) const;

    // The user who owns the database, set after login; kept across close.
    void set_current_local_user(std::unique_ptr<vellumcrest_user> user);
    // Locked; fatal while none is set.
    vellumcrest_user& fetch_current_local_user();
    bool has_current_local_user() const;

    // Typed records; writes need an open transaction.
    std::unique_ptr<vellumcrest_office_data> fetch_office_data() const;
    void write_office_data(const vellumcrest_office_data& record);
    std::unique_ptr<vellumcrest_share_groups> fetch_share_groups() const;
    void write_share_groups(const vellumcrest_share_groups& record);
    // A clone of the stored user, or null when the name is not stored.
    std::unique_ptr<vellumcrest_user> fetch_user(const std::string& name);
    void write_user(vellumcrest_user& user);
    // The cached record (not to be changed; write a clone), or an empty pointer.
    vellumcrest_record_pointer<vellumcrest_object> fetch_object(std::uint64_t object_id);
    void write_object(vellumcrest_object& object);
    void remove_object(std::uint64_t object_id);
    vellumcrest_record_pointer<vellumcrest_object_private_data>
    fetch_object_private_data(const std::string& user_name, std::uint64_t object_id);
    void write_object_private_data(vellumcrest_object_private_data& record);
    vellumcrest_record_pointer<vellumcrest_cached_reconstructed_version>
    fetch_cached_reconstructed_version(std::uint64_t object_id, std::uint32_t version_id);
    void write_cached_reconstructed_version(vellumcrest_cached_reconstructed_version& record);
    void remove_cached_reconstructed_version(std::uint64_t object_id, std::uint32_t version_id);
    // Removes every cached version of the object but the kept one; out
    // receives their version ids, whose datastream files the caller deletes.
    void remove_cached_reconstructed_versions(std::uint64_t object_id, std::uint32_t kept_version_id,
                                              std::vector<std::uint32_t>& removed);
    // Every cached version record of the object (the files stay for the caller).
    void remove_every_cached_reconstructed_version(std::uint64_t object_id);
    std::unique_ptr<vellumcrest_persistent_state> fetch_persistent_state(std::uint32_t state_id);
    void write_persistent_state(vellumcrest_persistent_state& record);
    // The id of a stored object with an identical unique id, or 0.
    std::uint64_t fetch_matching_object_unique_id(const vellumcrest_object_unique_id& unique_id);

    // Application state of the current local user (locked). Stored under
    // its state id, replacing the record already there; the state object is
    // encrypted for the current local user, the stream key wrapped for it.
    using symmetric_key = vellumcrest_persistent_state_key;
    bool store_persistent_state_record(vellumcrest_crypto_manager& crypto, std::uint32_t state_id,
                                       vellumcrest_serialized_object* state);
    bool set_local_persistent_state(const ClearBuffer& stream_check_value, vellumcrest_crypto_manager& crypto,
                                    std::uint32_t state_id, vellumcrest_serialized_object* state,
                                    const symmetric_key& stream_key, const ClearBuffer& stream_iv,
                                    std::uint64_t stream_size);
    // False, outputs untouched, when nothing is stored under the id.
    bool get_local_persistent_state_object(vellumcrest_crypto_manager& crypto, std::uint32_t state_id,
                                           vellumcrest_object_builder builder, std::uint32_t class_tag,
                                           std::unique_ptr<vellumcrest_serialized_object>& state,
                                           ClearBuffer& stream_check_value, symmetric_key& stream_key,
                                           ClearBuffer& stream_iv, std::uint64_t& stream_size);
    // The same read for a caller that refuses a record which does not open or
    // read (a damaged file, a key set the user no longer holds) instead of
    // ending the program: the refusal, logged, with the outputs untouched.
    // found says whether anything is stored under the id.
    vc::Status read_local_persistent_state_object(vellumcrest_crypto_manager& crypto, std::uint32_t state_id,
                                                  vellumcrest_object_builder builder, std::uint32_t class_tag,
                                                  bool& found,
                                                  std::unique_ptr<vellumcrest_serialized_object>& state,
                                                  ClearBuffer& stream_check_value, symmetric_key& stream_key,
                                                  ClearBuffer& stream_iv, std::uint64_t& stream_size);

    // User lookups (locked). find_safe_user is for names from outside: an
    // unknown name gives null and a log line. get_safe_user is for names the
    // program itself knows to be stored: an unknown one is fatal.
    std::unique_ptr<vellumcrest_user> find_safe_user(const std::string& name);
    std::unique_ptr<vellumcrest_user> get_safe_user(const std::string& name);
    void is_user_enabled(const std::string& name, bool& exists, bool& enabled);
    // The stored users as the object model's user source (find_safe_user).
    const vellumcrest_user_source& users() const { return users_; }

    // --- web of trust and user snapshots ---
    // A proof of the local user's own key sets (calculate_trust with verify).
    struct proven_local_keys
    {
        std::int32_t session_id = -1;
        ClearBuffer record;
        std::vector<bool> opens;
    };
    // Fills the trust path of every user of the snapshot as seen from the
    // root (locked); key_lifetime is the office's key expiry period in
    // months, -1 for none. Without verify the signatures count as they stand
    // (a preview over the user interface's own snapshot). With verify the
    // root must be the current local user and the snapshot must hold the
    // stored users as they are now (its newest timestamp the last-known
    // user timestamp); the root's self-signature and every signature the
    // trust rests on are checked, and records whose cached verifications
    // changed are written. A signature that fails or names a signer missing
    // from the snapshot does not count; a root that cannot vouch for anyone
    // (missing, no valid key set, a failing self-signature) or a snapshot
    // that is not current refuses, leaving everyone Untrusted.
    vc::Status calculate_trust(vellumcrest_crypto_manager& crypto, const std::string& root_name,
                               vellumcrest_user_info& snapshot, std::int32_t key_lifetime, bool verify);
    // Recomputes the trust paths of all stored users for the current local
    // user. A refused calculation still leaves a path (Untrusted) for everyone.
    vc::Status update_trust_paths(vellumcrest_crypto_manager& crypto, std::int32_t key_lifetime);
    // The snapshot (emptied first) receives a clone of every stored user,
    // sorted by name in byte order; with trust paths each clone also gets its
    // path and its officer flag copied to officer_at_fetch (fatal when a user
    // has no path or no current local user is set).
    void get_local_user_info(vellumcrest_user_info& snapshot, bool with_trust_paths);
    // A clone of one stored user with its trust path and officer_at_fetch;
    // fatal for a name that is not stored or has no path.
    std::unique_ptr<vellumcrest_user> get_local_user_info(const std::string& name);
    // Like the snapshot with trust paths, but a user without a path (merged
    // since the last calculation) keeps the Untrusted path it was cloned with.
    void get_trust_snapshot(vellumcrest_user_info& snapshot);
    // The stored users as the object model's trust source (get_trust_snapshot).
    vellumcrest_trust_source& trust() { return trust_; }

    // --- users: merges from the server, questions about one user, the current user ---
    // (bodies in database/users/) Every operation holds the critical section
    // throughout. The merges run in one transaction each. Items of server
    // data that may not be stored are skipped with a log line, the stored
    // copy kept; only items taken raise the last-known user timestamp.
    using user_list = std::vector<std::unique_ptr<vellumcrest_user>>;
    using key_signature_list = std::vector<std::unique_ptr<vellumcrest_user_key_signature>>;

    // The users the server sends: each newer than the last-known user
    // timestamp, except the current user, which comes at every
    // synchronisation (in notification mode older users are passed over).
    // Skipped: an older user other than the current one, an update that
    // drops or changes a stored key set, a current user whose secrets do not
    // open with the session pass phrase. The current user's record is
    // re-keyed under the session pass phrase (reapply_passphrase); that slow
    // step runs before the critical section is entered.
    // current_keys_changed: the current user's key sets differ from the
    // stored ones (or it has some and none was stored).
    void merge_local_users(vellumcrest_crypto_manager& crypto, bool notification,
                           const std::string& session_user_name, const ObfuscatedString& session_passphrase,
                           user_list& received, bool& current_keys_changed);
    // Managed data (names, contact data, sections, flags) of users: taken
    // over by the current local user itself and by stored users, unknown
    // users stored as received. Skipped: a user of another office.
    void merge_local_user(user_list& received);
    // The server's answer to key signatures the current user made: one
    // timestamp per signature; 0 means the signed user comes whole, as the
    // next entry of `users`. Skipped: a signature on the current user, on an
    // unknown user or key index, one without a timestamp or without its user.
    void merge_local_user_key_signatures(const key_signature_list& signatures,
                                         const std::vector<std::uint64_t>& timestamps, user_list& users);
    // The current user's private data as the server sends it back; refused
    // for another user's record. Fatal without a current local user.
    vc::Status merge_current_user_private_data(const vellumcrest_user& received);

    // About one stored user. Empty and 0 for an unknown name; the others are
    // asked about names the program knows (fatal "user not found").
    std::string fetch_user_full_name(const std::string& name);
    std::uint32_t fetch_user_sync_counter(const std::string& name);
    bool check_user_passphrase(const std::string& name, vellumcrest_crypto_manager& crypto,
                               const ObfuscatedString& passphrase);
    bool user_has_null_key(const std::string& name);
    bool user_has_recovered_key(const std::string& name);
    bool user_has_expired_key(const std::string& name, std::int32_t key_lifetime_months);
    bool user_has_obsolete_passphrase(const std::string& name, vellumcrest_crypto_manager& crypto,
                                      const ClearBuffer& policy);
    bool user_has_expired_passphrase(const std::string& name, std::int32_t maximum_age_days);
    bool user_requires_password_reset_enrollment(const std::string& name, bool required);
    bool user_requires_account_recovery_enrollment(const std::string& name, bool required,
                                                   std::int32_t threshold, std::int32_t agent_count);
    bool is_user_account_recovery_threshold_exceeded(const std::string& name);

    // A clone of the stored user with its master keys unlocked becomes the
    // current local user; refused (the earlier one kept) for a pass phrase
    // that does not open them. Fatal "user not found" for an unknown name.
    vc::Status set_current_local_user(const std::string& name, vellumcrest_crypto_manager& crypto,
                                      const ObfuscatedString& passphrase);
    std::unique_ptr<vellumcrest_user> clone_current_local_user();
    // The current user's private data object (the caller owns it), null when none.
    std::unique_ptr<vellumcrest_serialized_object>
    get_current_user_private_data(vellumcrest_crypto_manager& crypto, vellumcrest_object_builder builder,
                                  std::uint32_t expected_class_tag);
    // A user record holding only the names and the new private data, for the
    // request that changes it; the current local user stays as it is.
    std::unique_ptr<vellumcrest_user>
    make_current_user_private_data_change(vellumcrest_serialized_object* data,
                                          vellumcrest_crypto_manager& crypto);
    // The current local user's signature (kind 1, or 2 to pass trust on) on
    // the signed user's current key set, as it goes to the server; the
    // signature is also added to `signed_user`.
    std::unique_ptr<vellumcrest_user_key_signature>
    sign_user_key_set(vellumcrest_crypto_manager& crypto, vellumcrest_user& signed_user, std::int32_t kind);
    // --- end users ---

    // --- datastream files, version content, cached versions ---------------------
    // Files below datastreams/: each object's versions in one file, cached
    // rebuilt versions, state streams. These file operations take no lock (the
    // operations that call them hold the critical section); each failure is a
    // log line and false. Offsets are file positions.
    bool make_version_datastream_file_path(std::uint64_t object_id, std::string& path);
    bool make_cached_reconstructed_version_file_path(std::uint64_t object_id, std::uint32_t version_id,
                                                     std::string& path);
    bool make_persistent_state_stream_file_path(std::uint32_t state_id, bool transaction, std::string& path);
    // The same paths for reading, with no folder made: a file whose folder is
    // missing is as absent as any other, and a read is no reason to write.
    std::string version_datastream_file_path(std::uint64_t object_id) const;
    std::string cached_reconstructed_version_file_path(std::uint64_t object_id,
                                                       std::uint32_t version_id) const;
    std::string persistent_state_stream_file_path(std::uint32_t state_id, bool transaction) const;
    bool make_persistent_state_replace_note_path(std::uint32_t state_id, std::string& path);
    // Exactly count bytes at the offset, or false.
    bool fetch_version_datastream_chunk(std::uint64_t object_id, std::uint64_t offset, std::uint32_t count,
                                        std::uint8_t* out);
    // Writes at an offset not beyond the end, cuts the file behind the bytes
    // and makes them durable (with the entry of a new file).
    bool append_version_datastream_chunk(std::uint64_t object_id, std::uint64_t offset,
                                         const std::uint8_t* data, std::uint32_t count);
    // The file's length; 0 when there is no file.
    bool get_version_datastream_file_size(std::uint64_t object_id, std::uint64_t& size);
    // Cuts the file to the length when longer; 0 deletes it; a missing file
    // is success.
    bool rollback_version_datastream(std::uint64_t object_id, std::uint64_t length);
    bool fetch_cached_reconstructed_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                  std::uint64_t offset, std::uint32_t count,
                                                  std::uint8_t* out);
    bool append_cached_reconstructed_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                   std::uint64_t offset, const std::uint8_t* data,
                                                   std::uint32_t count);
    bool rollback_cached_reconstructed_version(std::uint64_t object_id, std::uint32_t version_id);
    // State streams: appends go to the transaction file, reads to the
    // committed one; a commit replaces the committed file atomically.
    bool fetch_persistent_state_stream_chunk(std::uint32_t state_id, std::uint64_t offset,
                                             std::uint32_t count, std::uint8_t* out);
    bool append_persistent_state_stream_chunk(std::uint32_t state_id, std::uint64_t offset,
                                              const std::uint8_t* data, std::uint32_t count);
    bool commit_persistent_state_stream(std::uint32_t state_id);
    bool abort_persistent_state_stream(std::uint32_t state_id);
    bool delete_persistent_state_stream(std::uint32_t state_id);
    bool persistent_state_stream_file_exists(std::uint32_t state_id, bool& exists);
    // The same state-stream operations under the database lock.
    bool persistent_state_stream_exists(std::uint32_t state_id);
    bool delete_persistent_state(std::uint32_t state_id);
    bool abort_local_persistent_state_stream(std::uint32_t state_id);
    bool commit_local_persistent_state_stream(std::uint32_t state_id);
    // Replacing a stored stream in a crash-safe way (locked). The record and
    // the stream file cannot change in one step, so before the record naming
    // the pending stream is written, a durable note holds that record's IV:
    // begin (the note), the record, the commit, end (the note removed).
    // Recovery, before any other use of the state's stream, settles a replace
    // a crash cut short: when the stored record carries the noted IV, the
    // pending stream is its stream and is committed; otherwise the pending
    // stream is dropped. Without a note, a pending file is left alone unless
    // drop_unnoted_pending (a store about to write its own).
    bool begin_persistent_state_stream_replace(std::uint32_t state_id, const ClearBuffer& stream_iv);
    bool end_persistent_state_stream_replace(std::uint32_t state_id);
    bool recover_persistent_state_stream(std::uint32_t state_id, bool drop_unnoted_pending);
    bool fetch_local_persistent_state_stream_chunk(std::uint32_t state_id, std::uint64_t offset,
                                                   std::uint32_t count, std::uint8_t* out);
    bool append_local_persistent_state_stream_chunk(std::uint32_t state_id, std::uint64_t offset,
                                                    const std::uint8_t* data, std::uint32_t count);

    // Version content (locked). False when the object or version is not
    // stored; offsets here count within a version.
    bool get_version_datastream_size(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t& size);
    bool get_test_delta_parent_version_id(std::uint64_t object_id, std::uint32_t& version_id);
    bool get_version_upload_info(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                 std::uint32_t version_id, std::uint32_t& parent_id,
                                 symmetric_key& datastream_key, ClearBuffer& iv,
                                 std::int64_t& datastream_size);
    bool get_version_datastream_key(std::uint64_t object_id, std::uint32_t version_id,
                                    vellumcrest_crypto_manager& crypto, ClearBuffer& check_a,
                                    symmetric_key& datastream_key, ClearBuffer& iv);
    bool get_unsynchronized_size(std::uint64_t object_id, std::uint64_t& size);
    bool get_next_download_chunks(std::uint64_t object_id, std::int64_t budget,
                                  std::vector<std::uint32_t>& version_ids, std::vector<std::int64_t>& offsets,
                                  std::vector<std::int64_t>& counts, bool& all_synchronized);
    // The chain from the nearest full version; start_index is the position of
    // the newest version in it with a complete cached rebuild, else 0.
    bool get_version_reconstruction_chain(std::uint64_t object_id, std::uint32_t version_id,
                                          std::vector<std::uint32_t>& chain, bool& incomplete,
                                          int& start_index);
    bool get_local_object_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                        std::uint64_t offset, std::uint32_t count, std::uint8_t* out);
    bool verify_local_version_chunk(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t offset,
                                    std::uint32_t count, const std::uint8_t* expected, bool& differs);
    // What this client sent of its own upload beyond the bytes it counts.
    // Before a chunk leaves, its bytes are written (durably) behind the
    // version's counted end, uncounted: when the answer is lost, the office
    // may hold them, and a resume finds them here to compare with the
    // regenerated stream. The offset must be the version's synchronized
    // size, which must be its datastream size.
    bool store_sent_version_chunk(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t offset,
                                  const std::uint8_t* data, std::uint32_t count);
    // Drops what the file holds behind the bytes the office is known to hold
    // (the end of the newest version): the office refused the chunk sent.
    void discard_sent_version_bytes(std::uint64_t object_id);
    // Bytes of the version the local file holds, counted or not.
    bool get_version_bytes_on_disk(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t& size);
    // The version's synchronized size raised to `up_to`, bytes the file
    // already holds (durably) and the caller compared; it must lie between
    // the synchronized and the datastream size.
    bool count_sent_version_bytes(std::uint64_t object_id, std::uint32_t version_id, std::uint64_t up_to);
    // Downloaded chunks from the server, in order: each must continue its
    // version at its synchronized size and stay within its datastream size,
    // and the counts must add up to the data; otherwise false before anything
    // is written. The bytes are durable before the record counts them.
    bool store_local_object_version_download_chunks(std::uint64_t object_id,
                                                    const std::vector<std::uint32_t>& version_ids,
                                                    const std::vector<std::int64_t>& offsets,
                                                    const std::vector<std::int64_t>& counts,
                                                    const std::uint8_t* data, std::size_t size,
                                                    double& transfer_fraction);
    // The server's answer to a chunk this client uploaded, merged keeping the
    // synchronized size, with the chunk stored at the newest version's end.
    // An answer that removes versions is refused before anything is written.
    bool store_local_object_version_upload_chunk(const vellumcrest_object& change,
                                                 vellumcrest_crypto_manager& crypto, const std::uint8_t* data,
                                                 std::uint32_t count, std::uint32_t& version_id,
                                                 double& create_time, bool& complete);
    // Forgets every stored byte of the object: the record first, then the file.
    bool rollback_local_version_datastream(std::uint64_t object_id);

    // Cached rebuilt versions (locked), keyed by object and version id.
    bool store_cached_reconstructed_version(std::uint64_t object_id, std::uint32_t version_id,
                                            vellumcrest_crypto_manager& crypto, symmetric_key& datastream_key,
                                            ClearBuffer& iv);
    // Chunks strictly in order; the last one, exactly, carries the closing value.
    bool store_cached_reconstructed_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                  std::uint64_t offset, const std::uint8_t* data,
                                                  std::uint32_t count, bool is_last,
                                                  const std::uint8_t* closing, std::uint32_t closing_size);
    bool get_cached_reconstructed_version_size(std::uint64_t object_id, std::uint32_t version_id,
                                               std::uint64_t& size);
    bool get_cached_reconstructed_version_datastream_key(std::uint64_t object_id, std::uint32_t version_id,
                                                         vellumcrest_crypto_manager& crypto,
                                                         ClearBuffer& closing_value,
                                                         symmetric_key& datastream_key, ClearBuffer& iv);
    bool get_cached_reconstructed_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                std::uint64_t offset, std::uint32_t count, std::uint8_t* out);
    bool discard_cached_reconstructed_version(std::uint64_t object_id, std::uint32_t version_id);
    bool discard_cached_reconstructed_versions(std::uint64_t object_id, std::uint32_t kept_version_id);

    // --- office data, share groups and permission checks (locked) ---------------------
    // The office data and the share groups are signed by a security officer
    // and stored only after their signatures verified: new data from the
    // server counts only when every signer is a stored security officer at
    // office level (a section officer does not count), judged when it
    // arrives. A stored copy is checked again after every load (open,
    // compaction), by its signatures alone. Every refusal is logged and
    // stores nothing; none ends the process.
    //
    // New office data is signed as the current local user, or as the signer
    // given (a user record about to be sent), at the current time or just
    // after the stored copy's signature when that lies ahead of this clock:
    // the officer's own policy always replaces the one in force.
    void sign_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_office_data& data);
    void sign_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_office_data& data,
                          vellumcrest_user& signer);
    // How far ahead of this clock office data may be signed and still be
    // stored: clocks differ, but a policy dated in the future would shut out
    // every later policy that is signed when it is made.
    static constexpr std::int64_t kOfficeDataClockToleranceSeconds = 24 * 60 * 60;
    // New office data is stored only when its policy also reads, with the
    // builder, as an object of the class tag: a stored copy is read at every
    // login. Data signed earlier than the stored copy (by the time its
    // signature covers), or later than kOfficeDataClockToleranceSeconds
    // ahead of this clock, is refused, so that the office can neither bring
    // back a policy an officer has replaced nor keep one in force against
    // every later one. new_signer tells whether the data replaced a stored
    // policy and its signer had never signed office data this database took;
    // the signer is remembered from then on.
    vc::Status set_local_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_object_builder builder,
                                     std::uint32_t policy_class_tag, vellumcrest_office_data& data);
    vc::Status set_local_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_object_builder builder,
                                     std::uint32_t policy_class_tag, vellumcrest_office_data& data,
                                     bool& new_signer);
    // The stored policy, read with the builder as an object of the class tag
    // (the caller owns it), its policy number and signature. Without a
    // policy: number -1 and a null policy. Refused, outputs untouched, when
    // the stored signature no longer verifies or the policy does not read.
    vc::Status get_local_office_data(vellumcrest_crypto_manager& crypto, vellumcrest_object_builder builder,
                                     std::uint32_t policy_class_tag, std::int32_t& policy_number,
                                     std::unique_ptr<vellumcrest_serialized_object>& policy,
                                     vellumcrest_digital_signature& signature);
    // The digest of the stored office data the server is told about.
    void get_local_office_data_hash(vellumcrest_crypto_manager& crypto, ClearBuffer& out);
    // What this database has learnt of the office's policy, for the fresh
    // database that replaces it.
    vellumcrest_office_data_history fetch_office_data_history() const;
    // A database just created starts from the history of the one it
    // replaces: the newest office data as it was taken (checked again at its
    // first read, as after every load) and the officers seen signing. Office
    // data older than that copy is then refused and an officer not among
    // them is new, as they would have been in the old database. Fatal on a
    // database that already holds office data.
    void start_office_data_history(const vellumcrest_office_data_history& history);
    void sign_share_groups(vellumcrest_crypto_manager& crypto, vellumcrest_share_groups& groups);
    vc::Status set_local_share_groups(vellumcrest_crypto_manager& crypto, vellumcrest_share_groups& groups);
    // A copy of the stored share groups for the caller; refused, out
    // untouched, when the stored signatures no longer verify.
    vc::Status get_local_share_groups(vellumcrest_crypto_manager& crypto,
                                      std::unique_ptr<vellumcrest_share_groups>& out);
    void get_local_share_groups_hash(vellumcrest_crypto_manager& crypto, ClearBuffer& out);
    // Checks a stored signature afresh for a window that shows it: the
    // signature over the data it covers, under the signer's key set it names.
    // The office data's signature; refused without stored office data.
    vc::Status verify_local_office_data_signature(vellumcrest_crypto_manager& crypto);
    // The signature covering the named share group: the set signature for a
    // covered group, the group's own otherwise. Refused for a name the stored
    // set does not hold.
    vc::Status verify_local_share_group_signature(vellumcrest_crypto_manager& crypto,
                                                  const std::string& group_name);
    // The same check of the group at index of a set a window shows (checked
    // on a copy), whatever the stored set holds under that name. Refused for
    // a set that is not valid and for an index that addresses no group.
    vc::Status verify_share_group_record_signature(vellumcrest_crypto_manager& crypto,
                                                   const vellumcrest_share_groups& groups,
                                                   std::int32_t index);
    // The signature of one part of a stored object under the signer's key set
    // it names. Refused when the object or the part is not stored, when the
    // stored signature is not the one shown (the caller's copy from a
    // snapshot), and when the signer is not a stored user.
    vc::Status verify_object_part_signature(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                            const vellumcrest_object_signed_part& part,
                                            const vellumcrest_digital_signature& shown);

    // The ids of the stored objects of one kind (1 document, 2 message, 3
    // backup job), ascending. Fatal unless out is empty.
    void fetch_object_ids(std::uint32_t kind, std::vector<std::uint64_t>& out) const;
    // The objects removed from this database since it was built (memory only).
    void mark_object_removed(std::uint64_t object_id);
    bool is_object_removed(std::uint64_t object_id) const;

    // What the current local user may do with a stored object, by its share
    // list. Each returns whether the object is stored; allowed is left as
    // the caller set it when it is not.
    bool current_user_can_lock(std::uint64_t object_id, bool& allowed);
    // Also true while the object is locked by user_name, so that a user can
    // always release its own lock.
    bool current_user_can_override_lock(const std::string& user_name, std::uint64_t object_id, bool& allowed);
    bool current_user_can_modify_metadata(std::uint64_t object_id, bool& allowed);
    bool current_user_can_edit_properties(std::uint64_t object_id, bool& allowed);
    bool current_user_can_create_version(std::uint64_t object_id, bool& allowed);
    bool current_user_can_rollback_version(std::uint64_t object_id, bool& allowed);
    bool current_user_can_delete(std::uint64_t object_id, bool& allowed);
    bool current_user_can_modify_share_list(std::uint64_t object_id, bool& allowed);

    // One share list for several objects: the combined view for the
    // share-list editor (names missing on some list and differing words
    // marked) and the union of the lists. Each object's share-list signature
    // is checked first (with cached verifications while the current user's
    // key is valid under key_lifetime months, -1 for none). Refused when an
    // id is not stored (out holds the lists before it) or a share-list
    // signature does not check (out emptied).
    vc::Status get_combined_share_list(vellumcrest_crypto_manager& crypto, std::int32_t key_lifetime,
                                       const std::vector<std::uint64_t>& object_ids,
                                       vellumcrest_object_share_list& out);
    vc::Status get_united_share_list(vellumcrest_crypto_manager& crypto, std::int32_t key_lifetime,
                                     const std::vector<std::uint64_t>& object_ids,
                                     vellumcrest_object_share_list& out);

    // --- merging server objects and object private data ---
    // (bodies in database/merge/) Every operation holds the critical section
    // throughout; the merges need a current local user (fatal without,
    // except merge_local_objects, which server notices can reach before the
    // login sets one: it refuses the batch, nothing merged).
    //
    // One batch of server objects (deletions, changes, their private data) in
    // one transaction. An object the database cannot take is refused alone,
    // logged and listed in the outcome: older than the last-known object
    // timestamp, a change to an object not stored, a unique id that is
    // malformed or does not match the header, failed signatures, a change
    // its object refuses. A change that leaves the current user without a
    // live entry holding the read bit removes the object. Changes to an
    // object removed earlier in this session are passed over. A private-data
    // array of another length than the objects refuses the whole batch; its
    // records are refused one by one as in merge_local_object_private_data.
    // The last-known object timestamp reaches the batch's server time.
    // Cancelled (the flag is polled after each object): nothing of the batch
    // reaches the disk. Datastream files are cut after the commit.
    vc::Status merge_local_objects(const vellumcrest_object_merge_request& request,
                                   vellumcrest_object_merge_outcome& outcome);
    // Deletes the objects, their current-user private data and (unless in
    // the caller's transaction, whose owner deletes them after its commit)
    // their datastream files; the ids join the removed-object set, and the
    // last-known object timestamp rises to the timestamp.
    void remove_local_object(bool in_transaction, std::uint64_t timestamp,
                             const std::vector<std::uint64_t>& object_ids);
    // Per id the sequence number of the stored object's newest audit, else 0.
    // out must be empty.
    void get_object_audit_timestamps(const std::vector<std::uint64_t>& object_ids,
                                     std::vector<std::uint32_t>& out);
    // Whether another stored object holds the unique id (its id in object_id,
    // else 0); false for a null, empty or malformed id.
    bool object_unique_id_exists(const vellumcrest_object_unique_id& unique_id, std::uint64_t& object_id);
    // The server's private-data records, in one transaction. Refused one by
    // one (logged, the object id listed): a record of another user than the
    // current local user, of an object not stored, without server timestamp.
    void merge_local_object_private_data(
        const std::vector<std::unique_ptr<vellumcrest_object_private_data>>& records,
        std::vector<std::uint64_t>& refused_object_ids);
    // Deletes the current user's private-data records of the objects.
    void remove_object_private_data(bool in_transaction, const std::vector<std::uint64_t>& object_ids);
    // The current local user's private data of the object, decrypted (the
    // caller owns it); false, out null, when there is none or it does not open.
    bool fetch_object_private_data(std::uint64_t object_id, vellumcrest_crypto_manager& crypto,
                                   vellumcrest_object_builder builder, std::uint32_t expected_class_tag,
                                   std::unique_ptr<vellumcrest_serialized_object>& out);
    // Needs a running transaction.
    void write_last_known_object_private_data_timestamp(std::uint64_t value);
    // --- end merging ---

    // --- object queries and change builders (locked) ---------------------------------
    // (bodies in database/changes/) The user interface reads objects as
    // snapshots and asks here for every change it wants sent; the stored
    // object moves only when the server's answer is merged. key_lifetime is
    // the office's key expiry period in months, -1 for none.
    using class_lookup = vellumcrest_object::class_lookup;
    using version_metadata_class_lookup = vellumcrest_object::version_metadata_class_lookup;

    // The snapshot of a stored object (get_info with the current local user
    // and, when the flags ask for kPrivateData, its private data record, read
    // only then), then, unless skip_signature_check, the object's signatures
    // checked. With the skip flag nothing is verified and
    // nothing written. Refused when the object is not stored, when the stored
    // object lacks what the flags promise (a creation without its Create, a
    // summary whose newest complete version was never created), or when a
    // signature does not check (the snapshot is cleared then).
    vc::Status fetch_object_info(vellumcrest_crypto_manager& crypto, std::int32_t key_lifetime,
                                 std::uint64_t object_id, bool skip_signature_check, std::uint32_t flags,
                                 vellumcrest_object_info& info, vellumcrest_object_builder builder,
                                 class_lookup header_class, class_lookup metadata_class,
                                 version_metadata_class_lookup version_metadata_class,
                                 class_lookup private_data_class);
    // The lock and version summary of each object (vellumcrest_object_summary),
    // one a requested id in the order asked, in one pass: the records read
    // from the data file together with their neighbours, without taking a
    // place in the record cache, and only the fields the summary needs
    // decoded (vellumcrest_object_summary_reader); a copy waiting with new
    // verifications is used instead of its record. Unlike fetch_object_info, no signature is checked: the
    // summaries are the records as they stand. An object not stored, one
    // whose record does not read or lacks what the summary needs (as
    // fetch_object_info judges it) is answered with stored false.
    void fetch_unverified_object_summaries(vellumcrest_crypto_manager& crypto,
                                           const std::vector<std::uint64_t>& object_ids,
                                           std::vector<vellumcrest_object_summary>& out);
    // Every signature of the stored object checked (before a version is
    // uploaded or rebuilt). With a valid key the verifications are cached in
    // a copy, which is stored, in its own transaction, when it gained any.
    // Refused when the object is not stored or a signature does not check.
    vc::Status fetch_verified_object(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                     std::int32_t key_lifetime);
    // The same check for many stored objects at once, run on up to
    // `threads` threads, ahead of their use: each object that passes needs no
    // check when it is next fetched in this session. Objects that are not
    // stored or do not pass are left to the check of their use, which
    // refuses them. The crypto manager's session must outlive the call.
    void check_object_signatures_ahead(vellumcrest_crypto_manager& crypto, std::int32_t key_lifetime,
                                       const std::vector<std::uint64_t>& object_ids, unsigned threads);
    // Every public-key verification a check of stored objects makes is
    // remembered (vellumcrest_signature_memo) and kept here, encrypted for the
    // current local user, so that no later session verifies it again. Stores
    // what was learned since the last store, in a transaction of its own;
    // nothing when nothing was. The record sits under a state id no state
    // kind of the user interface reaches.
    static constexpr std::uint32_t kVerifiedSignaturesStateId = 0xFFFFFF01u;
    void keep_verified_signatures(vellumcrest_crypto_manager& crypto);
    // How many verifications the memo holds (tests, the benchmark).
    std::size_t verified_signature_count();
    // While alive, every signature the current local user makes on this
    // thread is remembered as verified for the exact bytes it signs, so that
    // the first check of the change it goes into, once merged back, needs no
    // public-key operation. What other users or the server send is still
    // verified in full: only a byte-identical signature matches.
    [[nodiscard]] vellumcrest_signature_memo::scope
    remember_own_signatures(vellumcrest_crypto_manager& crypto);

    // A new object made by the current local user, never stored here: the
    // caller sends it. Refused (change null) when a reader cannot receive the
    // object key.
    vc::Status create_object_change(vellumcrest_crypto_manager& crypto, std::int64_t key_timestamp,
                                    const vellumcrest_object_share_list& share_list,
                                    std::uint32_t object_type, vellumcrest_serialized_object* header,
                                    vellumcrest_serialized_object* metadata,
                                    const vellumcrest_object_unique_id& unique_id,
                                    std::uint32_t metadata_type,
                                    vellumcrest_serialized_object* first_version_metadata, bool lock,
                                    std::unique_ptr<vellumcrest_object>& change);
    // A new private data record of the current local user for the object,
    // made now (server timestamp 0), holding data encrypted for that user.
    void make_object_private_data(std::unique_ptr<vellumcrest_object_private_data>& out,
                                  vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                  vellumcrest_serialized_object* data);

    // The change builders. Each clones the stored object, applies its actions
    // as the current local user and hands out the change those actions made
    // (change null on refusal). They judge the lock alone, never a
    // permission: the user interface asks the permission checks before it
    // offers a command, and the server decides. Locked by this client means
    // locked under the current user's name with this client's lock token.
    // Refused, without a log line, when the object is not stored or its lock
    // does not allow the action; with the logged reason when an action
    // refuses (a member who cannot receive the key, a key that does not open).
    //
    // Refused while anyone holds the lock.
    vc::Status lock_object_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                  std::unique_ptr<vellumcrest_object>& change);
    // This client's lock released (a Lock that is still the newest audit
    // becomes a released lock); another's lock, or this user's lock taken by
    // another client, overridden. Refused when the object is not locked.
    vc::Status unlock_object_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                    std::unique_ptr<vellumcrest_object>& change);
    // The current user leaves the share list, giving back this client's lock
    // first. Refused while someone else (or another client) holds the lock.
    vc::Status unshare_object_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                     std::unique_ptr<vellumcrest_object>& change);
    // The builders below need this client's lock. Without keep_lock the
    // change also gives the lock back (an Unlock after the action). Refused
    // when giving the lock back would roll back the version the change just
    // created or uploads (it is incomplete and an older version exists): the
    // lock must be kept until the version's last chunk.
    vc::Status modify_metadata_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                      vellumcrest_serialized_object* header,
                                      vellumcrest_serialized_object* metadata,
                                      const vellumcrest_object_unique_id& unique_id, bool keep_lock,
                                      std::unique_ptr<vellumcrest_object>& change);
    vc::Status modify_share_list_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                        std::int64_t key_timestamp,
                                        const vellumcrest_object_share_list& share_list, bool combined_view,
                                        bool keep_lock, std::unique_ptr<vellumcrest_object>& change);
    vc::Status create_version_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                     std::uint32_t metadata_type, std::uint32_t parent_version_id,
                                     vellumcrest_serialized_object* metadata, std::uint32_t& version_id,
                                     bool keep_lock, std::unique_ptr<vellumcrest_object>& change);
    vc::Status upload_version_chunk_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                           std::uint32_t version_id, const ClearBuffer& check_a,
                                           const ClearBuffer& check_b, std::int32_t chunk_size, bool last,
                                           double time, bool keep_lock,
                                           std::unique_ptr<vellumcrest_object>& change);
    // The newest, incomplete version cut back to `kept` bytes (an empty chunk
    // of its upload); the lock stays.
    vc::Status cut_back_version_upload_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                              std::uint32_t version_id, std::int64_t kept,
                                              std::unique_ptr<vellumcrest_object>& change);
    vc::Status modify_version_metadata_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                              const std::vector<std::uint32_t>& version_ids,
                                              const std::vector<vellumcrest_serialized_object*>& metadata,
                                              bool keep_lock, std::unique_ptr<vellumcrest_object>& change);
    vc::Status rollback_version_change(vellumcrest_crypto_manager& crypto, std::uint64_t object_id,
                                       std::uint32_t version_id, bool keep_lock,
                                       std::unique_ptr<vellumcrest_object>& change);
    // --- end object queries and change builders ---

private:
    vc::Status open_store(const char* function, const std::string& base, std::uint32_t type,
                          const std::string& office, const std::string& user, bool create,
                          bool rebuild_index);
    vc::Status adopt_saved_index(std::unique_ptr<vellumcrest_serialized_object> saved, std::uint32_t type);
    vc::Status rebuild_index(std::uint32_t type, bool keep_replaced = false);
    void drop_loaded_records();
    vc::Status preload_cache_values();
    void reload_after_renumbering(bool keep_replaced = false);
    void require_open(const char* function) const;
    // A record through its cache. One that no longer reads (the data file was
    // damaged behind an adopted saved index) is logged and reads as absent,
    // and the index is then not saved at close: the next open rebuilds it and
    // reports the damage.
    template <typename T>
    vellumcrest_record_pointer<T> fetch_cached(vellumcrest_record_cache<T>& cache, const char* function,
                                               std::uint32_t number);
    // A record that reads but holds another key than the index entry it was
    // found by: the saved index is damaged (the records are right). The
    // record is handled as one that does not read; from then on nothing is
    // written or removed under the damaged index: while a transaction is
    // open its writes are refused and its commit becomes an abort, and once
    // none is open the index is rebuilt from the records.
    template <typename T>
    vellumcrest_record_pointer<T> refuse_misfiled(const char* function, std::uint32_t number,
                                                  const char* what);
    void note_misfiled_record(const char* function, std::uint32_t number, const char* what);
    // Whether the record a write or removal is about to overwrite or free
    // holds the key it is indexed under (none is fine); one that holds
    // another marks the index damaged. A record the open transaction wrote
    // holds it: its entry came with that write, and no entry names a record
    // another names. It is not read again.
    template <typename T, typename Holds>
    bool record_holds_key(vellumcrest_record_cache<T>& cache, const char* function, std::uint32_t number,
                          const char* what, const Holds& holds);
    bool holds_cached_version(const char* function, std::uint32_t number, std::uint64_t object_id,
                              std::uint32_t version_id);
    bool holds_private_data(const char* function, std::uint32_t number, const std::string& user_name,
                            std::uint64_t object_id);
    // True (logged) when a write or removal must not run: the index is known
    // damaged or the database unusable.
    bool refuse_change(const char* function) const;
    // Rebuilds the index from the records once no transaction is open; a
    // data file that cannot give one leaves the database unusable.
    void rebuild_damaged_index(const char* function);

    mutable CriticalSection critical_section_;
    vc::platform::FileSystem& fs_;
    std::string base_;
    std::string folder_;
    // datastreams/ held open while the database is: object files are read
    // relative to it rather than by walking the whole path each time.
    vc::platform::File datastream_folder_handle_;
    std::unique_ptr<vellumcrest_datastore> store_;
    std::unique_ptr<vellumcrest_user> current_local_user_;
    std::unique_ptr<vellumcrest_database_index> index_;
    // Indexes found damaged and rebuilt in this session, kept for callers
    // that were walking them.
    std::vector<std::unique_ptr<vellumcrest_database_index>> replaced_indexes_;
    bool adopted_saved_index_ = false;
    bool damaged_record_seen_ = false;
    bool index_damaged_ = false;
    std::atomic<bool> unusable_{false};
    vellumcrest_record_caches caches_;
    // Objects a signature check gave verifications their stored records lack,
    // by id: written with the next commit rather than in a transaction of
    // their own, and read from here until then. A crash loses no more than
    // these remembered verifications (the next check makes them again). A
    // write or removal of the object, an abort and a close drop its entry, so
    // an entry never stands for older content than the stored record.
    std::map<std::uint64_t, vellumcrest_record_pointer<vellumcrest_object>> unwritten_verifications_;
    // Objects whose stored record passed its signature checks in this
    // session. Records change only through this database while it is open,
    // so an entry stands until the object is written or removed; all go
    // when a user record (a signer's keys) or the current local user
    // changes, at an abort and when loaded records are dropped.
    std::unordered_set<std::uint64_t> checked_objects_;
    vellumcrest_signature_memo signature_memo_;
    // The object key unwrapped last: a document's header read and its
    // content rebuilt right after unwrap its key once. Dropped with the
    // loaded records.
    vellumcrest_object_key_memo object_key_memo_;
    // The local user as it last proved its own key sets at a verified trust
    // calculation (every key set tried, the current one self-signed and
    // through its round trip), with the crypto session it proved them in and
    // which of them opened. A proof holds for byte-identical records in that
    // session only, so a calculation over the same local user need not make
    // the public-key operations again; anything else proves anew.
    proven_local_keys proven_local_keys_;
    // The user whose kept verifications the memo holds; empty before the
    // first check of a session.
    std::string signature_memo_user_;
    std::unique_ptr<vellumcrest_global_values> global_values_;
    std::unique_ptr<vellumcrest_office_data> office_data_;
    bool office_data_checked_ = false;
    std::unique_ptr<vellumcrest_share_groups> share_groups_;
    bool share_groups_checked_ = false;
    vellumcrest_database_user_source users_{*this};
    vellumcrest_database_trust_source trust_{*this};
    // --- web of trust ---
    // Emptied on close; refilled by update_trust_paths.
    vellumcrest_trust_path_map trust_paths_{17, 10};

    // --- users ---
    // A clone of the stored user; fatal "user not found" for an unknown name.
    std::unique_ptr<vellumcrest_user> fetch_known_user(const std::string& name, const char* function);
    // The current local user's name, else the database owner's.
    std::string current_user_name() const;
    // --- end users ---

    // --- datastream files, version content, cached versions ---------------------
    std::string datastream_folder() const;
    // Makes the folders of a path below the datastream folder, one at a time.
    bool make_datastream_path(const char* function, const std::vector<std::string>& folders,
                              const std::string& name, std::string& path);
    // The path alone, for readers.
    std::string datastream_path(const std::vector<std::string>& folders, const std::string& name) const;
    // Opens the datastream folder for the reads of object files (at open).
    void hold_datastream_folder();
    // Files of objects no longer held (bodies in datastreams/): after a
    // removal's commit, the objects' datastreams and cached versions; at
    // open, every object file that no held record owns, each deletion logged.
    // A name that a held object or cached version could own is never deleted.
    void delete_removed_object_files(const std::vector<std::uint64_t>& object_ids);
    void delete_leftover_object_files();
    bool holds_any_owner(const std::vector<vc::database::object_file_owner>& owners) const;
    // In one pair of object folders: the files of the object, or with none
    // given (at open) of any object, each deletion then logged.
    void delete_unheld_object_files(const std::string& outer, const std::string& inner,
                                    std::optional<std::uint64_t> only_object);

    // --- office data, share groups and permission checks ---------------------------------
    vc::Status check_stored_office_data(vellumcrest_crypto_manager& crypto);
    vc::Status check_stored_share_groups(vellumcrest_crypto_manager& crypto);
    // The stored object's share list judged for the current local user.
    bool check_current_user_permission(std::uint64_t object_id, bool& allowed,
                                       bool (vellumcrest_object_share_list::*check)(std::string_view) const);
    using share_list_merge = void (vellumcrest_object_share_list::*)(const vellumcrest_object_share_list&);
    vc::Status merge_share_lists(const char* function, vellumcrest_crypto_manager& crypto,
                                 std::int32_t key_lifetime, const std::vector<std::uint64_t>& object_ids,
                                 share_list_merge merge, vellumcrest_object_share_list& out);

    CRehashMap<std::uint64_t, std::uint64_t, bool, bool> removed_objects_{17, 10};

    // --- object queries and change builders ---
    vc::Status check_stored_object_signatures(const char* function, vellumcrest_crypto_manager& crypto,
                                              std::int32_t key_lifetime, vellumcrest_object& stored);
    // The outcome of a passed check: the object counts as checked, and the
    // copy that gained verifications (when given) is written with the next
    // commit.
    void adopt_checked_object(const vellumcrest_object& stored, std::unique_ptr<vellumcrest_object> gained);
    // Brings back the verifications kept by earlier sessions, once per
    // current local user (another user's are let go unkept); a kept record
    // that does not open is logged and replaced at the next keep.
    void load_verified_signatures(vellumcrest_crypto_manager& crypto);
    // Records and signers changed under checks made before: none of those
    // checks counts any more.
    void forget_signature_checks() { checked_objects_.clear(); }
    // Writes the unwritten verifications into the open transaction.
    void write_unwritten_verifications();
};

// Sort order of user records: the names' bytes, case-sensitive.
int CompareUsersByName(const vellumcrest_user* const* first, const vellumcrest_user* const* second);
