#pragma once
// A snapshot of one stored object for the user interface, which never sees
// the object's records. The caller names with a mask of presence flags what
// the snapshot must hold; vellumcrest_object::get_info fills it with copies
// (the snapshot owns every object and entry it holds, never a reference into
// the record) and keeps the mask as its presence flags.
//
// A part that came from outside and does not decrypt or read (header,
// metadata, a version's metadata, private data) is left null and its flag is
// cleared in the presence flags, so a flag that is still set promises its
// part. A getter whose flag is clear is a program error and fatal; the public
// fields can be read freely.
//
// A snapshot may be filled again for another object: clear (which get_info
// runs first) drops everything of the object before, and the snapshot is
// then as new.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/containers/vellumcrest_smart_array.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/audits/vellumcrest_object_unique_id.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/snapshots/vellumcrest_object_audit_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_object_info
{
public:
    // --- Presence flags ------------------------------------------------------------
    static constexpr std::uint32_t kCreation = 0x1;
    static constexpr std::uint32_t kLastModification = 0x2;
    static constexpr std::uint32_t kLock = 0x4;
    static constexpr std::uint32_t kCurrentUserPermissions = 0x8;
    static constexpr std::uint32_t kShareList = 0x10;
    // Also filled with kShareList.
    static constexpr std::uint32_t kShareListChange = 0x20;
    static constexpr std::uint32_t kShareListSignature = 0x40;
    static constexpr std::uint32_t kUniqueId = 0x80;
    static constexpr std::uint32_t kHeaderObject = 0x100;
    static constexpr std::uint32_t kMetadataObject = 0x200;
    static constexpr std::uint32_t kHeaderSignature = 0x400;
    static constexpr std::uint32_t kAudits = 0x800;
    // With kAudits: each audit info carries its audit's signature.
    static constexpr std::uint32_t kAuditSignatures = 0x1000;
    static constexpr std::uint32_t kVersions = 0x2000;
    static constexpr std::uint32_t kVersionSummary = 0x4000;
    static constexpr std::uint32_t kPrivateData = 0x8000;
    // With kVersions: each version info carries its decrypted metadata object.
    static constexpr std::uint32_t kVersionMetadata = 0x10000;
    // With kVersions: each version info carries the version's two signatures.
    static constexpr std::uint32_t kVersionSignatures = 0x20000;
    static constexpr std::uint32_t kAll = 0x3FFFF;

    // Cleared: no flags, empty texts, share list and signatures, a null
    // unique id, no entries and no objects.
    vellumcrest_object_info();
    vellumcrest_object_info(const vellumcrest_object_info&) = delete;
    vellumcrest_object_info& operator=(const vellumcrest_object_info&) = delete;
    virtual ~vellumcrest_object_info();

    // Deletes every audit info, version info and owned object and sets every
    // field back to its value in a new snapshot.
    void clear();

    bool has(std::uint32_t flag) const { return (presence_flags & flag) == flag; }

    // --- Checked access: fatal, naming the getter, when the flag is clear --------
    const std::int64_t& get_create_time() const;
    const bool& get_is_locked_locally() const;
    const bool& get_is_locked_remotely() const;
    const std::string& get_lock_username() const;
    const std::int64_t& get_lock_time() const;
    const std::uint32_t& get_current_user_permissions() const;
    const vellumcrest_object_share_list& get_share_list() const;
    // The snapshot keeps ownership of the three objects.
    vellumcrest_serialized_object* get_header_object() const;
    vellumcrest_serialized_object* get_metadata_object() const;
    const CSmartArray<vellumcrest_object_version_info*>& get_versions() const;
    const std::uint32_t& get_last_complete_version_id() const;
    const std::string& get_last_complete_version_create_username() const;
    const std::uint32_t& get_current_version_id() const;
    const bool& get_has_incomplete_version() const;
    // The engine client sets these two from its transfer queue after the
    // snapshot was filled with the version summary.
    bool& get_is_uploading();
    const bool& get_is_uploading() const;
    const std::uint32_t& get_last_synchronized_version_id() const;
    const bool& get_is_unsynchronized() const;
    bool& get_is_synchronizing();
    const bool& get_is_synchronizing() const;
    const std::uint64_t& get_versions_size() const;
    const std::uint64_t& get_unsynchronized_versions_size() const;
    // Null when the user keeps no private data for the object.
    vellumcrest_serialized_object* get_private_data_object() const;

    // --- Always filled -------------------------------------------------------------
    // The mask requested, less the parts that did not decrypt or read.
    std::uint32_t presence_flags = 0;
    std::uint32_t object_type = 0;
    std::uint64_t object_id = 0;
    std::uint64_t timestamp = 0;

    // --- kCreation: the object's Create audit ----------------------------------------
    std::string creator_name;
    std::int64_t create_time = 0;
    // --- kLastModification: the newest audit that changed the object ----------------
    std::string modifier_name;
    std::int64_t modify_time = 0;
    // --- kLock -------------------------------------------------------------------------
    bool is_locked = false;
    // Locked, and this client holds the lock token.
    bool is_locked_locally = false;
    // Locked, and this client holds no lock token.
    bool is_locked_remotely = false;
    // Of the Lock audit that holds the lock.
    std::string lock_user_name;
    std::int64_t lock_time = 0;
    // --- kCurrentUserPermissions: 0 unless the user holds a share ----------------------
    std::uint32_t current_user_permissions = 0;
    // --- kShareList --------------------------------------------------------------------
    vellumcrest_object_share_list share_list;
    // --- kShareList or kShareListChange: the newest Create or Modify Share List --------
    std::uint32_t share_list_timestamp = 0;
    std::string share_list_modifier_name;
    std::int64_t share_list_modify_time = 0;
    // --- kShareListSignature, kUniqueId ------------------------------------------------
    vellumcrest_digital_signature share_list_signature;
    vellumcrest_object_unique_id unique_id;
    // --- kHeaderObject, kMetadataObject --------------------------------------------------
    std::unique_ptr<vellumcrest_serialized_object> header_object;
    std::unique_ptr<vellumcrest_serialized_object> metadata_object;
    // The encrypted header and metadata together, in bytes.
    std::uint32_t header_metadata_size = 0;
    // --- kHeaderSignature ------------------------------------------------------------------
    vellumcrest_digital_signature header_signature;
    // --- kAudits: oldest first, released locks left out -------------------------------------
    CSmartArray<vellumcrest_object_audit_info*> audits;
    // --- kVersions: ids strictly increasing ----------------------------------------------------
    CSmartArray<vellumcrest_object_version_info*> versions;
    // --- kVersionSummary --------------------------------------------------------------------------
    // The newest complete version and its Create Version audit; 0 when none.
    std::uint32_t last_complete_version_id = 0;
    std::string last_complete_version_creator_name;
    std::int64_t last_complete_version_create_time = 0;
    // The newest version; 0, false and 0.0 without versions.
    std::uint32_t current_version_id = 0;
    bool has_incomplete_version = false;
    double current_version_time = 0.0;
    bool is_uploading = false;
    // The newest complete version whose datastream is wholly stored locally;
    // 0 when none.
    std::uint32_t last_synchronized_version_id = 0;
    // Some complete version lacks bytes here: a version still being uploaded
    // has nothing to download yet.
    bool is_unsynchronized = false;
    // The share of all versions' bytes stored locally; 0.0 when there are none.
    double transfer_fraction = 0.0;
    bool is_synchronizing = false;
    // All versions' datastream sizes, and the bytes complete versions lack here.
    std::uint64_t versions_size = 0;
    std::uint64_t unsynchronized_versions_size = 0;
    // --- kPrivateData: the current user's, decrypted; null when there is none ----------------
    std::unique_ptr<vellumcrest_serialized_object> private_data_object;

private:
    void require(std::uint32_t flag, const char* getter) const;
};
