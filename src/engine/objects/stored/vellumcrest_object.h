#pragma once
// One shared object of the application (class tag 15, a record): its
// identity, share list, the object key given to every reader, the header and
// metadata encrypted under a header key, the audit trail and the versions,
// with the signatures that make each part authentic. The same class travels
// between client and server, whole or as a change that holds only what
// changed, and is kept as a record by the local database.
//
// Key scheme: one symmetric object key per object, never in clear. Every
// reader receives it in an object key record; the local database keeps the
// current user's copy wrapped under that user's local-database key (the local
// object key and its key index). The object key wraps the header key, which
// is made anew with every header or metadata change, and each version's keys.
//
// Objects come from the server and from other users. Everything that opens
// or reads their bytes (the local object key, the header key, the encrypted
// header and metadata) refuses what does not open or read, with the logged
// reason. check_well_formed refuses an object whose audits or versions break
// what the version and lock queries rely on; callers run it on every object
// from outside before those queries. The queries themselves treat a broken
// invariant, or a caller asking for a version the object does not have, as a
// fatal program error.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/keys/vellumcrest_object_key.h"
#include "engine/objects/records/vellumcrest_record.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/stored/vellumcrest_object_key_memo.h"
#include "engine/objects/versions/vellumcrest_object_version.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class vellumcrest_object_info;
class vellumcrest_object_private_data;
class vellumcrest_user;
class vellumcrest_user_source;

class vellumcrest_object : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 15;
    static constexpr std::int32_t kNoKeyIndex = -1;

    // What a change does, one bit per audit action (get_modify_flags).
    static constexpr std::uint32_t kModifyLock = 0x1;
    static constexpr std::uint32_t kModifyUnlock = 0x2; // Unlock and a released lock
    static constexpr std::uint32_t kModifyOverrideLock = 0x4;
    static constexpr std::uint32_t kModifyMetadata = 0x8;
    static constexpr std::uint32_t kModifyShareList = 0x10;
    static constexpr std::uint32_t kModifyUnshareList = 0x20;
    static constexpr std::uint32_t kModifyCreateVersion = 0x40;
    static constexpr std::uint32_t kModifyUploadVersion = 0x80;
    static constexpr std::uint32_t kModifyVersionMetadata = 0x100;
    static constexpr std::uint32_t kModifyRollbackVersion = 0x200;

    using symmetric_key =
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;
    using audits_type = std::vector<std::unique_ptr<vellumcrest_object_audit>>;
    using object_keys_type = std::vector<std::unique_ptr<vellumcrest_object_key>>;
    using versions_type = std::vector<std::unique_ptr<vellumcrest_object_version>>;

    // A new object: no id, null unique id, empty share list of timestamp 0,
    // next audit sequence 1, no local object key (index -1), next version id 1.
    vellumcrest_object();
    // Copies go through clone, which makes them a new record.
    vellumcrest_object(const vellumcrest_object&) = delete;
    vellumcrest_object& operator=(const vellumcrest_object&) = delete;
    ~vellumcrest_object() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    // Refuses an audit, object key or version array holding a null element.
    void bufferize(vellumcrest_serializer& serializer) override;

    // A new record (not stored, not held) with deep copies of every field;
    // neither the copy nor its versions carry a verified flag.
    std::unique_ptr<vellumcrest_object> clone() const;

    // What every object from outside must be before the version and lock
    // queries run on it: a well-formed share list and unique id; audits of
    // action codes 1 to 12 with strictly rising sequence numbers; version ids
    // positive and strictly rising; each parent id 0 or the id of an earlier
    // version; 0 <= synchronized size <= datastream size; each version's
    // bytes in the datastream file (offset, size) within the file's range
    // and after the bytes of the version before it. Refused with the logged
    // reason otherwise.
    vc::Status check_well_formed() const;

    // --- Identity ----------------------------------------------------------------
    // Chosen by the application at creation; selects the classes of header,
    // metadata, version metadata and private data.
    std::uint32_t get_object_type() const { return object_type_; }
    void set_object_type(std::uint32_t type) { object_type_ = type; }
    // The object's id in the office; 0 until the server assigns it.
    std::uint64_t get_object_id() const { return object_id_; }
    void set_object_id(std::uint64_t id) { object_id_ = id; }
    // The server's timestamp of the object's newest change.
    std::uint64_t get_timestamp() const { return timestamp_; }
    void set_timestamp(std::uint64_t timestamp) { timestamp_ = timestamp; }
    vellumcrest_object_unique_id& unique_id() { return unique_id_; }
    const vellumcrest_object_unique_id& unique_id() const { return unique_id_; }
    // Non-zero exactly while this client holds a lock it took itself.
    std::uint64_t get_lock_token() const { return lock_token_; }
    void set_lock_token(std::uint64_t token) { lock_token_ = token; }

    // --- Share list --------------------------------------------------------------
    vellumcrest_object_share_list& share_list() { return share_list_; }
    const vellumcrest_object_share_list& share_list() const { return share_list_; }
    vellumcrest_digital_signature& share_list_signature() { return share_list_signature_; }
    const vellumcrest_digital_signature& share_list_signature() const { return share_list_signature_; }

    // --- Audit trail -------------------------------------------------------------
    // Oldest first.
    audits_type& audits() { return audits_; }
    const audits_type& audits() const { return audits_; }
    // The sequence number the next audit receives.
    std::uint32_t get_next_audit_sequence() const { return next_audit_sequence_; }
    void set_next_audit_sequence(std::uint32_t sequence) { next_audit_sequence_ = sequence; }

    // Locked when, scanning from the newest audit, a Lock comes before any
    // Unlock or Override Lock (other actions, released locks included, are
    // passed over): then the Lock's user and time; otherwise an empty name
    // and 0. The token always receives the object's lock token.
    bool get_lock_state(std::string& lock_user_name, std::int64_t& lock_time,
                        std::uint64_t& lock_token) const;
    // The OR of the kModify bits of every audit. For changes, which never
    // hold a Create: a Create or a code outside 2 to 12 is fatal.
    std::uint32_t get_modify_flags() const;
    // Some audit is a Create or Modify Metadata.
    bool audits_change_metadata() const;
    // Some audit is a Create, Modify Share List or Modify Unshare List.
    bool audits_change_share_list() const;
    // Some audit is an Override Lock.
    bool audits_override_lock() const;
    // Every audit gets this time (changes, before they are sent or stored).
    void set_audit_timestamps(std::int64_t time);
    // Adds 1 to every audit's sequence number and to the next audit sequence,
    // for a change of the signer's that went out after another change of the
    // object. The signature covers the number, so each audit is signed again
    // by the signer; fatal for an audit of another user.
    void bump_audit_counters(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);

    // --- Object keys ---------------------------------------------------------------
    // One per reader, in member-name order.
    object_keys_type& object_keys() { return object_keys_; }
    const object_keys_type& object_keys() const { return object_keys_; }
    // The object key wrapped under the current user's local-database key of
    // the local key index; empty (index -1) in what is sent to the server.
    ClearBuffer& local_object_key() { return local_object_key_; }
    const ClearBuffer& local_object_key() const { return local_object_key_; }
    std::int32_t get_local_key_index() const { return local_key_index_; }
    void set_local_key_index(std::int32_t key_index) { local_key_index_ = key_index; }
    // The object key unwrapped with the user's local-database key of the
    // local key index. Refused when the object holds no local key, when the
    // index names none of the user's key sets, or when it does not unwrap.
    // With a memo, a key it kept for the same wrapped key is taken from it,
    // and a key unwrapped here is kept in it.
    vc::Status unwrap_local_object_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                       symmetric_key& object_key,
                                       vellumcrest_object_key_memo* memo = nullptr) const;

    // --- Header and metadata -------------------------------------------------------
    const ClearBuffer& encrypted_header() const { return encrypted_header_; }
    ClearBuffer& encrypted_header() { return encrypted_header_; }
    const ClearBuffer& encrypted_metadata() const { return encrypted_metadata_; }
    ClearBuffer& encrypted_metadata() { return encrypted_metadata_; }
    // The header key wrapped under the object key.
    const ClearBuffer& header_key() const { return header_key_; }
    ClearBuffer& header_key() { return header_key_; }
    // Over encrypted header, encrypted metadata and unique id.
    vellumcrest_digital_signature& header_signature() { return header_signature_; }
    const vellumcrest_digital_signature& header_signature() const { return header_signature_; }

    // Both objects (required, fatal otherwise) serialized and encrypted under
    // a new header key, which is kept wrapped under the object key.
    void set_header_metadata(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key,
                             vellumcrest_serialized_object* header, vellumcrest_serialized_object* metadata);
    // The wanted parts decrypted and read with the builder, each required to
    // be of its class tag; the caller owns them. size (when given) receives
    // the bytes of encrypted header and metadata together. Refused, with both
    // outputs null, when the header key does not unwrap, a part does not
    // open or does not read.
    vc::Status get_header_and_metadata(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key,
                                       bool want_header, bool want_metadata,
                                       vellumcrest_object_builder builder, std::uint32_t header_class,
                                       std::uint32_t metadata_class,
                                       std::unique_ptr<vellumcrest_serialized_object>& header,
                                       std::unique_ptr<vellumcrest_serialized_object>& metadata,
                                       std::uint32_t* size) const;
    // Each part asked for (a non-null output) decrypted and read on its own,
    // under one unwrapping of the header key, so that a damaged part leaves
    // the other readable: a part that does not open or read stays null.
    // Refused, both outputs null, when the header key does not unwrap.
    vc::Status read_header_parts(vellumcrest_crypto_manager& crypto, const symmetric_key& object_key,
                                 vellumcrest_object_builder builder, std::uint32_t header_class,
                                 std::uint32_t metadata_class,
                                 std::unique_ptr<vellumcrest_serialized_object>* header,
                                 std::unique_ptr<vellumcrest_serialized_object>* metadata) const;
    // The header alone, with the object key of the local object key.
    vc::Status get_header(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                          vellumcrest_object_builder builder, std::uint32_t header_class,
                          std::unique_ptr<vellumcrest_serialized_object>& header) const;

    // --- Signature state ----------------------------------------------------------------
    // Not serialized: false after construction, reading and cloning.
    bool is_share_list_signature_verified() const { return share_list_signature_verified_; }
    void set_share_list_signature_verified(bool verified) { share_list_signature_verified_ = verified; }
    bool is_header_signature_verified() const { return header_signature_verified_; }
    void set_header_signature_verified(bool verified) { header_signature_verified_ = verified; }

    // --- Versions --------------------------------------------------------------------
    // Sorted by strictly increasing version id.
    versions_type& versions() { return versions_; }
    const versions_type& versions() const { return versions_; }
    // The id the next version receives.
    std::uint32_t get_next_version_id() const { return next_version_id_; }
    void set_next_version_id(std::uint32_t id) { next_version_id_ = id; }

    // The version of the id (ids compared as signed numbers). When absent:
    // with allow_missing null and position receives the index where the id
    // would be inserted; without, fatal "invalid version id".
    vellumcrest_object_version* fetch_version(std::uint32_t version_id, int* position, bool allow_missing);
    const vellumcrest_object_version* fetch_version(std::uint32_t version_id, int* position,
                                                    bool allow_missing) const;
    // Scanning from the newest audit: a Create Version of the id answers
    // false, a Rollback Version to this id or an earlier one answers true.
    bool is_version_rolled_back(std::uint32_t version_id) const;
    // The parent of the next delta: the newest version's id (it must be
    // complete: fatal "invalid version"), or 0 without versions.
    std::uint32_t get_test_delta_parent_version_id() const;
    // For resuming the upload of a version, which must exist (fatal "invalid
    // version id"), be the newest and be incomplete (fatal "invalid
    // version"): its
    // parent id, its datastream key, a copy of its IV and the size uploaded
    // so far. Refused when the object key or the datastream key does not
    // unwrap.
    vc::Status get_version_upload_info(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                       std::uint32_t version_id, std::uint32_t& parent_id,
                                       symmetric_key& datastream_key, ClearBuffer& iv,
                                       std::int64_t& datastream_size) const;
    // For reading a datastream: copies of check A and the IV, and the
    // datastream key. Fatal "invalid version id" for an absent version;
    // refused when a key does not unwrap.
    vc::Status get_version_datastream_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                          std::uint32_t version_id, ClearBuffer& check_a,
                                          symmetric_key& datastream_key, ClearBuffer& iv,
                                          vellumcrest_object_key_memo* memo = nullptr) const;
    // The newest version's id, create time and complete flag, and its
    // datastream offset + size - amount. Fatal without versions.
    void get_last_version_info(std::uint32_t& version_id, std::int32_t amount, double& create_time,
                               bool& complete, std::int64_t& rest) const;
    // The versions to rebuild the version from: the nearest full version
    // first, the version itself last. incomplete tells whether any of them
    // lacks bytes locally; start_index (0) is where rebuilding begins.
    // Fatal for a non-empty list, and "invalid version id" when the chain
    // does not reach a full version.
    void get_version_reconstruction_chain(std::uint32_t version_id, std::vector<std::uint32_t>& version_ids,
                                          bool& incomplete, int& start_index) const;
    // The next chunks to download within the byte budget: for each complete
    // version in list order that lacks bytes, its id, the offset it lacks
    // from and the count to fetch (at most the remaining budget, never
    // negative), until the budget is spent. all_synchronized says whether
    // none lacks bytes. A version still being uploaded is left out: the
    // office holds only part of it, and its size is not yet final.
    void get_next_download_chunks(std::int64_t budget, std::vector<std::uint32_t>& version_ids,
                                  std::vector<std::int64_t>& offsets, std::vector<std::int64_t>& counts,
                                  bool& all_synchronized) const;

    // The datastream sizes of all versions, and the bytes still to download:
    // those complete versions lack locally.
    std::int64_t get_total_versions_size() const;
    std::int64_t get_unsynchronized_size() const;
    // Every version's synchronized size becomes 0.
    void reset_synchronized_sizes();
    // The share of all versions' bytes held locally (an upload's own bytes
    // too); 0.0 when there are none.
    double get_transfer_fraction() const;

    // --- signatures ---
    // The share list signature covers the share list's hash; the header
    // signature covers the encrypted header, the encrypted metadata, the
    // unique id's null flag (one byte) and its value, in that order. Both
    // digests use the hash of the security level's curve.
    void calculate_share_list_digest(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                                     ClearBuffer& out) const;
    void calculate_header_metadata_unique_id_digest(vellumcrest_crypto_manager& crypto,
                                                    std::int32_t security_level, ClearBuffer& out) const;
    // The signer (the local user, master keys open) signs with its newest key
    // set at the current time; the part's verified flag is cleared.
    void sign_share_list(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);
    void sign_header_metadata_unique_id(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);
    // The signature must name the signer and one of its key sets and verify
    // under that key set's public signing key; each failure is logged and
    // refused. key_index receives the key index the signature names.
    vc::Status verify_share_list_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer,
                                           std::int32_t& key_index);
    vc::Status verify_header_metadata_unique_id_signature(vellumcrest_crypto_manager& crypto,
                                                          const vellumcrest_user& signer,
                                                          std::int32_t& key_index);
    // The same, remembered under the verifying user's cached-verification key
    // (of the index the signature's cache names, else its newest); the
    // verifier is the local user, its master keys open. The result becomes
    // the part's verified flag.
    vc::Status verify_share_list_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                        const vellumcrest_user& signer,
                                                        vellumcrest_user& verifier, std::int32_t& key_index);
    vc::Status verify_header_metadata_unique_id_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                       const vellumcrest_user& signer,
                                                                       vellumcrest_user& verifier,
                                                                       std::int32_t& key_index);

    // The audit trail's check, newest audit first, down to the audit that
    // carries the sequence number of the change's first audit (the whole
    // trail without a change, or when no audit carries it). Every audit must
    // be signed by the user it names, looked up in users (a name it does not
    // hold: "user not found"). Each signed part is checked once, against the
    // author of the newest audit that changed it: share list and header at
    // Create, the header at Modify Metadata, the share list at Modify Share
    // List, a version's metadata at Create Version and Modify Version
    // Metadata, a complete version's datastream (with its parent's, which
    // must be present) at Upload Version. A version the audit names must be
    // present or removed by a rollback ("invalid version id"); removed ones
    // are not checked. A whole trail must begin with the Create ("missing
    // audit"). Failed signatures are "invalid signature". A part whose
    // verified flag is set is not checked again (whoever replaces a part must
    // clear its flag); the plain check leaves the flags as they were, the
    // caching one verifies under the verifier's cached-verification keys and
    // records each success in the flags. Every refusal is logged and names
    // the check.
    vc::Status check_signatures(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                const vellumcrest_object* change);
    vc::Status check_signatures_with_caching(vellumcrest_crypto_manager& crypto,
                                             const vellumcrest_user_source& users, vellumcrest_user& verifier,
                                             const vellumcrest_object* change);
    // What a combined share-list view needs: the audits from the newest down
    // to the first Create or Modify Share List, each signed by its user, and
    // the share list signed by that audit's author. A trail without such an
    // audit is refused ("missing audit").
    vc::Status check_share_list_signature(vellumcrest_crypto_manager& crypto,
                                          const vellumcrest_user_source& users);
    vc::Status check_share_list_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                       const vellumcrest_user_source& users,
                                                       vellumcrest_user& verifier);

    // --- actions, changes, merging ---
    // Object key sharing. The object key reaches every reader of the share
    // list in an object key record; the local database keeps the current
    // user's copy only, wrapped under that user's local-database key.
    //
    // Every reader (live entry with the read bit) can receive the key of
    // key_timestamp: the user is known, has key sets and one of them was
    // valid at that time. Refused otherwise with a reason the user interface
    // can show, naming the member.
    static vc::Status check_readers_can_receive_key(const vellumcrest_object_share_list& share_list,
                                                    std::int64_t key_timestamp,
                                                    const vellumcrest_user_source& users);
    // One key record per reader, in name order, the object key shared for
    // the reader's encryption key valid at key_timestamp; then the local
    // object key is emptied (index -1). Refused, with the object unchanged,
    // when a reader cannot receive the key or the local key does not open.
    // Fatal when the object has no local object key or already holds key
    // records.
    vc::Status share_object_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                                std::int64_t key_timestamp, const vellumcrest_user_source& users);
    // The current user's record of the source's key records opened and kept
    // as this object's local object key (under the local-database key of the
    // record's member key index); then this object's key records are
    // dropped. Refused, with the object unchanged, when the source has no
    // record for the user, the sharer is unknown, a key index names no key
    // set, or the shared key does not open.
    vc::Status fetch_key(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                         const vellumcrest_user_source& users, const vellumcrest_object& source);
    // This object's key records become copies of the source's.
    void copy_object_keys(const vellumcrest_object& source);
    // The member's key record; when absent null with allow_missing, else
    // fatal "missing key".
    vellumcrest_object_key* find_key(const std::string& member_name, bool allow_missing);
    const vellumcrest_object_key* find_key(const std::string& member_name, bool allow_missing) const;

    // Actions. The database clones the stored object, applies actions to the
    // clone, sends what get_change extracts, and merges what comes back. Each
    // action adds one signed audit entry per effect (or renews the newest in
    // place: a Lock or an unshare over a released lock, a release over the
    // same user's Lock, an upload chunk over the same user's upload of the
    // same version) and signs what it changed. The user is the acting
    // (current) user, its master keys open. A member who cannot receive the
    // key refuses a change before anything of the object moved; after any
    // other refusal (a key of the object that does not open) the clone may
    // be half changed, and the caller drops it.
    // Misuse by the program (a lock while holding a token, an unlock
    // without one, a version id the object lacks, a non-empty object given
    // to create) is fatal.
    //
    // A new object: Create, then Lock when lock is set or a first version is
    // given, then Create Version of that first version; the object key is
    // shared with every reader of the list. Refused when a reader cannot
    // receive the key (check_readers_can_receive_key).
    vc::Status action_create(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                             std::int64_t key_timestamp, const vellumcrest_user_source& users,
                             const vellumcrest_object_share_list& share_list, std::uint32_t object_type,
                             vellumcrest_serialized_object* header, vellumcrest_serialized_object* metadata,
                             const vellumcrest_object_unique_id& unique_id, std::uint32_t metadata_type,
                             vellumcrest_serialized_object* first_version_metadata, bool lock);
    // A new lock token of 8 random bytes, never all zero. Fatal "invalid lock
    // token" while the object holds one.
    void action_lock(vellumcrest_crypto_manager& crypto, vellumcrest_user& user);
    // An unfinished newest version is rolled back first when an older one
    // exists. With release, the user's own Lock as the newest entry becomes
    // a released lock; otherwise an Unlock. Fatal "invalid lock token"
    // without a token (the token itself goes when the server's answer is
    // merged).
    void action_unlock(vellumcrest_crypto_manager& crypto, vellumcrest_user& user, bool release);
    // The same rollback, then Override Lock; needs no token.
    void action_override_lock(vellumcrest_crypto_manager& crypto, vellumcrest_user& user);
    // New header and metadata under a new header key, and the unique id.
    // Refused, the object unchanged, when either part is missing (a caller
    // that could not read another user's metadata has none to send).
    vc::Status action_modify_metadata(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                      vellumcrest_serialized_object* header,
                                      vellumcrest_serialized_object* metadata,
                                      const vellumcrest_object_unique_id& unique_id);
    // The new list (with combined_view, an edited combined view applied with
    // update_from), removed entries purged, its counter raised and signed;
    // then a fresh object key for the object and every version, shared with
    // the readers. Refused when a reader cannot receive the key or a key of
    // the object does not open.
    vc::Status action_modify_share_list(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                        std::int64_t key_timestamp, const vellumcrest_user_source& users,
                                        const vellumcrest_object_share_list& share_list, bool combined_view);
    // The user's own entry marked removed (it must be on the list).
    void action_unshare(vellumcrest_crypto_manager& crypto, vellumcrest_user& user);
    // A new version with the next version id (returned), its metadata and a
    // new datastream key; it starts where the newest version ends. Refused
    // while the newest version is incomplete.
    vc::Status action_create_version(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                     std::uint32_t metadata_type, std::uint32_t parent_version_id,
                                     vellumcrest_serialized_object* metadata, std::uint32_t& version_id);
    // New metadata for each version of the list; one entry per version.
    vc::Status action_modify_version_metadata(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                              const std::vector<std::uint32_t>& version_ids,
                                              const std::vector<vellumcrest_serialized_object*>& metadata);
    // One uploaded chunk of the version; the last one carries both checks
    // (and only it) and signs the datastream.
    void action_upload_version_chunk(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                     std::uint32_t version_id, const ClearBuffer& check_a,
                                     const ClearBuffer& check_b, std::int32_t chunk_size, bool last,
                                     double time);
    // The newest, incomplete version cut back to `kept` bytes, fewer than it
    // counts: the upload restarts from there. Refused otherwise.
    vc::Status action_cut_back_version_upload(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                              std::uint32_t version_id, std::int64_t kept);
    // The versions from the newest down to the given one removed; the next
    // version id stays (ids are never reused).
    void action_rollback_version(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                 std::uint32_t version_id);

    // The change made on this object since the audit of base_sequence: the
    // identity and counters, the newer audits, and the parts they touched.
    std::unique_ptr<vellumcrest_object> get_change(std::uint32_t base_sequence) const;
    // Merges a change received from the server into this object: audits
    // already known are skipped, renewals in place reproduced, and the object
    // key received (from the change's key records, for current_user) when
    // the change shares it. The change is outside data: any fault (an audit
    // that does not fit the trail, a version missing or twice, a share list
    // that revives or drops a member without their audit, an unshare that
    // changes more than the removed bit of its author's own entry, a reader without
    // keys, a key that does not open, a result that is not well formed)
    // refuses it with the reason, and this object stays as it was.
    // versions_removed tells whether a rollback removed a version. With
    // keep_synchronized_size the versions take the change's synchronized
    // sizes (the local file holds the bytes this client uploaded); without,
    // a new version starts with none held.
    vc::Status merge_change(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                            vellumcrest_user* current_user, const vellumcrest_object& change,
                            bool keep_synchronized_size, bool& versions_removed);
    // The same merge as the office server makes it: no user receives the
    // key; a change that shares the key leaves its key records (one per
    // reader) in this object, which keeps the others it holds otherwise.
    // Versions keep the change's synchronized sizes.
    vc::Status merge_served_change(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                   const vellumcrest_object& change, bool& versions_removed);

    // --- snapshots ---
    // The application's classes for an object type: of the header, the
    // metadata and the private data object; and of a version's metadata
    // object for an object type and the version's metadata type.
    using class_lookup = std::uint32_t (*)(std::uint32_t object_type);
    using version_metadata_class_lookup = std::uint32_t (*)(std::uint32_t object_type,
                                                            std::uint32_t metadata_type);
    // Clears the snapshot and fills what the flags (vellumcrest_object_info)
    // ask for, reading the application's objects with the builder. The
    // decrypted parts need the current user's local object key; private_data
    // is the current user's record for this object from the local database
    // (null when it keeps none). A part that does not decrypt or read is left
    // null and its flag cleared, with a log line. Fatal: creation asked of an
    // object whose first audit is not a Create, a summary whose newest
    // complete version has no Create Version audit, versions out of id order.
    void get_info(vellumcrest_crypto_manager& crypto, vellumcrest_user& current_user,
                  const vellumcrest_object_private_data* private_data, std::uint32_t flags,
                  vellumcrest_object_info& info, vellumcrest_object_builder builder,
                  class_lookup header_class, class_lookup metadata_class,
                  version_metadata_class_lookup version_metadata_class, class_lookup private_data_class,
                  vellumcrest_object_key_memo* memo = nullptr) const;

private:
    vc::Status merge_checked(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                             vellumcrest_user* current_user, const vellumcrest_object& change,
                             bool keep_synchronized_size, bool take_key_records, bool& versions_removed);
    // The newest version; fatal, naming the function, without versions.
    const vellumcrest_object_version& newest_version(const char* function) const;

    std::uint32_t object_type_ = 0;
    std::uint64_t object_id_ = 0;
    std::uint64_t timestamp_ = 0;
    vellumcrest_object_unique_id unique_id_;
    std::uint64_t lock_token_ = 0;
    vellumcrest_object_share_list share_list_;
    vellumcrest_digital_signature share_list_signature_;
    std::uint32_t next_audit_sequence_ = 1;
    audits_type audits_;
    object_keys_type object_keys_;
    ClearBuffer local_object_key_;
    std::int32_t local_key_index_ = kNoKeyIndex;
    ClearBuffer encrypted_header_;
    ClearBuffer encrypted_metadata_;
    ClearBuffer header_key_;
    vellumcrest_digital_signature header_signature_;
    std::uint32_t next_version_id_ = 1;
    versions_type versions_;

    // Not serialized.
    bool share_list_signature_verified_ = false;
    bool header_signature_verified_ = false;
};
