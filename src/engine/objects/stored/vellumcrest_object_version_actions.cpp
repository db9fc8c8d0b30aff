// The actions on an object's versions: a new version, new version metadata,
// the upload of a version's datastream in chunks (and the cut back of an
// unfinished one), and the rollback of the newest versions.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_audit_trail.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <algorithm>

using vc::object_trail::newest_audit;
using vc::object_trail::write_audit;
using action = vellumcrest_audit_action;

namespace {

// A whole upload leaves one entry as long as nothing else comes between its
// chunks.
void write_upload_audit(vellumcrest_object& object, vellumcrest_crypto_manager& crypto,
                        vellumcrest_user& user, std::uint32_t version_id)
{
    const auto version_number = static_cast<std::int32_t>(version_id);
    const vellumcrest_object_audit* newest = newest_audit(object);
    // The newest audit must match on all three points: action, user and version. For version 4
    // sent in three chunks by one user, the first finds the Create Version entry on top and starts
    // a new entry, and the next two find the upload's own. A chunk from another user, or a
    // metadata change in between, starts a fresh entry.
    const bool continues_upload =
        newest != nullptr && vc::object_trail::is_action(*newest, action::upload_version) &&
        newest->get_username() == user.get_username() && newest->get_version_id() == version_number;
    write_audit(object, crypto, user, action::upload_version, version_number, continues_upload);
}

} // namespace

// Every refusal comes before the object is touched: the version is built on its own and joins the
// list only when finished, so a refused call leaves versions, next id, audits and the caller's
// version_id as they were.
vc::Status vellumcrest_object::action_create_version(vellumcrest_crypto_manager& crypto,
                                                     vellumcrest_user& user, std::uint32_t metadata_type,
                                                     std::uint32_t parent_version_id,
                                                     vellumcrest_serialized_object* metadata,
                                                     std::uint32_t& version_id)
{
    static constexpr const char* kFunction = "vellumcrest_object::action_create_version";
    std::int64_t offset = 0;
    if (!versions_.empty()) {
        const vellumcrest_object_version& newest = *versions_.back();
        // Versions follow each other's datastreams: none can start before
        // the newest is whole. An upload cut off leaves one unfinished, and
        // the caller must finish or roll it back first.
        if (!newest.is_complete())
            return vc::refuse(kFunction, "version " + std::to_string(newest.get_version_id()) +
                                             " is incomplete; no version can follow it yet");
        // The new datastream starts where the newest one ends: one at offset 100 with 50 bytes
        // puts the next at 150. The first version of an object starts at 0.
        offset = newest.get_datastream_offset() + newest.get_datastream_size();
    }
    symmetric_key object_key;
    if (vc::Status status = unwrap_local_object_key(crypto, user, object_key); !status)
        return status;
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_metadata_type(metadata_type);
    version->set_version_id(next_version_id_);
    version->set_parent_version_id(parent_version_id);
    version->set_metadata(crypto, metadata, object_key);
    version->generate_datastream_key(crypto, object_key);
    ClearBuffer iv;
    crypto.make_iv(iv);
    version->set_datastream_iv(iv);
    version->set_datastream_offset(offset);
    // Size starts at zero because action_upload_version_chunk adds each chunk to it, and the
    // version stays incomplete until the last chunk.
    version->set_datastream_size(0);
    version->set_complete(false);
    // Signed once the metadata is in place; action_modify_version_metadata signs again for the
    // same reason whenever it replaces the metadata.
    version->sign_metadata(crypto, user);
    // Ids must rise strictly along the list: with 7 as the newest, the next must be at least 8.
    // The comparison is signed, like the ids in the audits.
    if (!versions_.empty() && static_cast<std::int32_t>(versions_.back()->get_version_id()) >=
                                  static_cast<std::int32_t>(version->get_version_id()))
        VC_FATAL(kFunction);

    // The caller gets the id just used, before the counter moves on: a counter at 8 gives version
    // 8 and leaves 9.
    version_id = next_version_id_;
    ++next_version_id_;
    versions_.push_back(std::move(version));
    write_audit(*this, crypto, user, action::create_version, static_cast<std::int32_t>(version_id), false);
    return vc::Status::ok();
}

vc::Status vellumcrest_object::action_modify_version_metadata(
    vellumcrest_crypto_manager& crypto, vellumcrest_user& user, const std::vector<std::uint32_t>& version_ids,
    const std::vector<vellumcrest_serialized_object*>& metadata)
{
    static constexpr const char* kFunction = "vellumcrest_object::action_modify_version_metadata";
    if (version_ids.size() != metadata.size())
        VC_FATAL(kFunction);
    // All ids are checked before the first change, so a bad id late in the list cannot leave
    // earlier versions already modified. The loop below relies on this when it dereferences its
    // lookup unchecked.
    for (const std::uint32_t id : version_ids)
        if (fetch_version(id, nullptr, true) == nullptr)
            VC_FATAL_TEXT(kFunction, "invalid version id");
    symmetric_key object_key;
    if (vc::Status status = unwrap_local_object_key(crypto, user, object_key); !status)
        return status;
    // Ids and metadata pair up by index, and each pair gets its own signature and its own audit
    // entry. Empty lists change nothing and succeed.
    for (std::size_t i = 0; i < version_ids.size(); ++i) {
        vellumcrest_object_version& version = *fetch_version(version_ids[i], nullptr, false);
        version.set_metadata(crypto, metadata[i], object_key);
        version.sign_metadata(crypto, user);
        write_audit(*this, crypto, user, action::modify_version_metadata,
                    static_cast<std::int32_t>(version_ids[i]), false);
    }
    return vc::Status::ok();
}

void vellumcrest_object::action_upload_version_chunk(vellumcrest_crypto_manager& crypto,
                                                     vellumcrest_user& user, std::uint32_t version_id,
                                                     const ClearBuffer& check_a, const ClearBuffer& check_b,
                                                     std::int32_t chunk_size, bool last, double time)
{
    static constexpr const char* kFunction = "vellumcrest_object::action_upload_version_chunk";
    const bool has_checks = check_a.GetSize() != 0 && check_b.GetSize() != 0;
    const bool has_no_checks = check_a.GetSize() == 0 && check_b.GetSize() == 0;
    // The last chunk must bring both checks and every earlier one neither. A single check on its
    // own fits neither case and is fatal.
    if (last ? !has_checks : !has_no_checks)
        VC_FATAL(kFunction);
    vellumcrest_object_version* version = fetch_version(version_id, nullptr, true);
    if (version == nullptr)
        VC_FATAL_TEXT(kFunction, "invalid version id");
    const std::int64_t size = version->get_datastream_size() + static_cast<std::int64_t>(chunk_size);
    version->set_datastream_size(size);
    // Uploaded bytes count as held locally at once, so the summary reader, which compares the two
    // sizes, does not report the finished version as unsynchronized.
    version->set_synchronized_datastream_size(size);
    // Overwritten by each chunk, so a finished version carries the time of its last one.
    version->set_create_time(time);
    version->set_complete(last);
    if (last) {
        version->set_datastream_check_a(check_a);
        version->set_datastream_check_b(check_b);
        // Parent id 0 means no parent, and the signing then gets a null one.
        const std::uint32_t parent_id = version->get_parent_version_id();
        const vellumcrest_object_version* parent =
            parent_id != 0 ? fetch_version(parent_id, nullptr, false) : nullptr;
        // The datastream is signed once, after the final size, the complete flag and both checks
        // are set.
        version->sign_datastream(crypto, parent, user);
    }
    write_upload_audit(*this, crypto, user, version_id);
}

vc::Status vellumcrest_object::action_cut_back_version_upload(vellumcrest_crypto_manager& crypto,
                                                              vellumcrest_user& user,
                                                              std::uint32_t version_id, std::int64_t kept)
{
    vellumcrest_object_version* version = fetch_version(version_id, nullptr, true);
    // Only the end of the list may shrink, since later versions take their offsets from it. The
    // null test comes first, so back() is reached only when a version was found.
    if (version == nullptr || versions_.back().get() != version || version->is_complete())
        return vc::refuse("vellumcrest_object::action_cut_back_version_upload",
                          "version " + std::to_string(version_id) + " is not the newest incomplete version");
    // A cut must remove something: with 300 bytes held, 0 to 299 may be kept and 300 is refused.
    if (kept < 0 || kept >= version->get_datastream_size())
        return vc::refuse("vellumcrest_object::action_cut_back_version_upload",
                          "version " + std::to_string(version_id) + " holds " +
                              std::to_string(version->get_datastream_size()) + " bytes, not more than " +
                              std::to_string(kept));
    // The next chunk adds to this size, so the upload carries on from the cut.
    version->set_datastream_size(kept);
    // The synchronized size may drop but never grow here: with 120 synchronized, keeping 200
    // leaves 120 and keeping 100 gives 100.
    version->set_synchronized_datastream_size(std::min(kept, version->get_synchronized_datastream_size()));
    write_upload_audit(*this, crypto, user, version_id);
    return vc::Status::ok();
}

void vellumcrest_object::action_rollback_version(vellumcrest_crypto_manager& crypto, vellumcrest_user& user,
                                                 std::uint32_t version_id)
{
    const auto found = std::find_if(versions_.begin(), versions_.end(), [&](const auto& version) {
        return version->get_version_id() == version_id;
    });
    if (found == versions_.end())
        VC_FATAL_TEXT("vellumcrest_object::action_rollback_version", "invalid version id");
    // Ids are never reused: the next version id stays where it is.
    versions_.erase(found, versions_.end());
    // One entry covers the whole rollback and names the oldest version removed: rolling back 4
    // from 3, 4, 5 leaves 3 and records 4.
    write_audit(*this, crypto, user, action::rollback_version, static_cast<std::int32_t>(version_id), false);
}
