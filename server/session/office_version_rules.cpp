/*
 * Guards the bytes of object versions on their way in and out. An upload is checked twice around
 * the merge of its change: check_upload_chunk judges it against the stored object and fills a
 * plan, and check_uploaded_version holds the merged object to that plan. For a change that carries
 * no bytes, version_byte_states takes a snapshot before the merge and check_version_bytes_kept
 * compares the merged object with it. Downloads need a single check of the reader, the pieces and
 * the total size. The functions keep no state between calls, so the caller has to carry the plan
 * or the snapshot across the merge.
 */
#include "server/session/office_version_rules.h"

#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "server/session/office_object_rules.h"

#include <algorithm>

namespace vc::office {

namespace {

using action = vellumcrest_audit_action;

// These names go to vc::refuse as the place of the refusal, one for each public check.
constexpr const char* kUpload = "office_version_rules::check_upload_chunk";
constexpr const char* kUploaded = "office_version_rules::check_uploaded_version";
constexpr const char* kDownload = "office_version_rules::check_download_pieces";
constexpr const char* kVersionBytes = "office_version_rules::check_version_bytes_kept";

bool is(const vellumcrest_object_audit& audit, action wanted)
{
    return audit.get_action_code() == static_cast<std::uint32_t>(wanted);
}

// Gives the common start of the refusals, such as "object 12: version 3".
std::string version_name(const vellumcrest_object& object, std::uint32_t version_id)
{
    return "object " + std::to_string(object.get_object_id()) + ": version " + std::to_string(version_id);
}

} // namespace

// The shape of the change is settled first, then the general change rules, then the state of the
// stored version and the size of the chunk. The plan is to be used only when the status is ok,
// since a late refusal may already have written part of it.
vc::Status check_upload_chunk(const vellumcrest_object& stored, const vellumcrest_object& change,
                              const std::string& requester, std::size_t chunk_size, upload_chunk_plan& out)
{
    const auto& audits = change.audits();
    // The first audit names the version for everything below, so an empty list or another leading
    // action has to be refused before its id is read.
    if (audits.empty() || !is(*audits.front(), action::upload_version))
        return vc::refuse(kUpload, "object " + std::to_string(stored.get_object_id()) +
                                       ": a chunk whose change does not start with its Upload Version");
    const auto version_id = static_cast<std::uint32_t>(audits.front()->get_version_id());
    const std::string name = version_name(stored, version_id);
    const vellumcrest_object_version* sent = change.fetch_version(version_id, nullptr, true);
    if (sent == nullptr)
        return vc::refuse(kUpload, name + " is missing from the chunk's change");
    // Whether this is the last chunk is the change's own claim; check_uploaded_version tests after
    // the merge that the merged version still agrees with it.
    const bool last = sent->is_complete();
    // Starts after the Upload Version. An Unlock passes only as the final audit of a completing
    // chunk, so a second Unlock is refused too: with audits Upload, Unlock, Unlock the one at
    // index 1 is not the last.
    for (std::size_t i = 1; i < audits.size(); ++i) {
        if (!is(*audits[i], action::unlock))
            return vc::refuse(kUpload, name + ": a chunk's change with a " +
                                           std::string(get_audit_action_text(audits[i]->get_action_code())));
        if (!last || i != audits.size() - 1)
            return vc::refuse(kUpload, name + ": an Unlock before the version's last chunk");
    }
    if (vc::Status status = check_object_change(stored, change, requester); !status)
        return status;
    // Bytes are added to the last version in the list only; the emptiness test must come first,
    // because back() on an empty list is undefined.
    if (stored.versions().empty() || stored.versions().back()->get_version_id() != version_id)
        return vc::refuse(kUpload, name + " is not the newest version");
    const vellumcrest_object_version& version = *stored.versions().back();
    if (version.is_complete())
        return vc::refuse(kUpload, name + " is complete");
    if (chunk_size > kMaxTransferBytes)
        return vc::refuse(kUpload, name + ": a chunk of " + std::to_string(chunk_size) +
                                       " bytes is over the " + std::to_string(kMaxTransferBytes) +
                                       " allowed");
    // A negative size would turn into a huge number in the unsigned cast below.
    if (version.get_datastream_size() < 0)
        return vc::refuse(kUpload, name + " has no stored size");
    const auto stored_bytes = static_cast<std::uint64_t>(version.get_datastream_size());
    out.stored_bytes = stored_bytes;
    // An empty chunk that does not complete the version must shorten it. With 1000 bytes held, a
    // change counting 600 sets the plan to 600, one counting 0 drops them all, and one counting
    // 1000 is refused because it would change nothing.
    if (chunk_size == 0 && !last) {
        // Cutting back: allowed only below what is held, and never below 0.
        const std::int64_t kept = sent->get_datastream_size();
        if (kept < 0 || static_cast<std::uint64_t>(kept) >= stored_bytes)
            return vc::refuse(kUpload, name +
                                           ": an empty chunk that neither completes the version nor "
                                           "cuts it back below the " +
                                           std::to_string(stored_bytes) + " bytes held");
        out.stored_bytes = static_cast<std::uint64_t>(kept);
    }
    // Offset, parent and type are taken from the stored version and not from the change, so the
    // check after the merge can notice if the merge altered them.
    out.version_id = version_id;
    out.last = last;
    out.datastream_offset = version.get_datastream_offset();
    out.parent_version_id = version.get_parent_version_id();
    out.metadata_type = version.get_metadata_type();
    return vc::Status::ok();
}

// Works on the merged object with the plan of the same chunk, and chunk_size must be the value
// given to check_upload_chunk. An ok for an incomplete version covers place, size and flag; only a
// completing chunk goes on to the checks, the parent and the signature.
vc::Status check_uploaded_version(vellumcrest_crypto_manager& crypto, vellumcrest_object& merged,
                                  const vellumcrest_user& uploader, const upload_chunk_plan& plan,
                                  std::size_t chunk_size)
{
    const std::string name = version_name(merged, plan.version_id);
    vellumcrest_object_version* version = merged.fetch_version(plan.version_id, nullptr, true);
    // Compares addresses, so the version found by its id has to be the very entry at the end of
    // the list.
    if (version == nullptr || merged.versions().back().get() != version)
        return vc::refuse(kUploaded, name + " is no longer the newest version");
    if (version->get_datastream_offset() != plan.datastream_offset ||
        version->get_parent_version_id() != plan.parent_version_id ||
        version->get_metadata_type() != plan.metadata_type)
        return vc::refuse(kUploaded,
                          name + ": the chunk's change moves the version, or changes its parent or type");
    // The planned start plus the chunk must equal the size the change claims: 1000 held and 500
    // sent make 1500. After a cut back to 600 the empty chunk adds 0, so 600 is expected.
    const std::uint64_t expected = plan.stored_bytes + chunk_size;
    if (version->get_datastream_size() < 0 ||
        static_cast<std::uint64_t>(version->get_datastream_size()) != expected)
        return vc::refuse(kUploaded,
                          name + ": the change counts " + std::to_string(version->get_datastream_size()) +
                              " bytes, the stored " + std::to_string(plan.stored_bytes) + " and the " +
                              std::to_string(chunk_size) + " sent make " + std::to_string(expected));
    if (version->is_complete() != plan.last)
        return vc::refuse(kUploaded, name + ": the change's complete flag changed during the merge");
    const bool has_checks =
        version->get_datastream_check_a().GetSize() != 0 && version->get_datastream_check_b().GetSize() != 0;
    // Later chunks still change the bytes of an incomplete version, so the signature is verified
    // only once the last one has come.
    if (!plan.last)
        return vc::Status::ok();
    if (!has_checks)
        return vc::refuse(kUploaded, name + ": the last chunk lacks the metadata or the HMAC");
    const vellumcrest_object_version* parent = nullptr;
    // A delta's signature is verified together with its parent, which therefore must exist in the
    // merged object and have all its bytes. For any other version the parent stays null.
    if (version->is_delta()) {
        parent = merged.fetch_version(version->get_parent_version_id(), nullptr, true);
        if (parent == nullptr || !parent->is_complete())
            return vc::refuse(kUploaded, name + ": its parent " +
                                             std::to_string(version->get_parent_version_id()) +
                                             " is not a complete version of the object");
    }
    std::int32_t key_index = 0;
    if (vc::Status status = version->verify_datastream_signature(crypto, uploader, parent, key_index);
        !status)
        return vc::refuse(kUploaded, name + ": datastream signature: " + status.reason());
    return vc::Status::ok();
}

// Take the snapshot before the merge, since the merged object no longer shows what was held.
std::vector<version_byte_state> version_byte_states(const vellumcrest_object& object)
{
    std::vector<version_byte_state> states;
    // The values follow the field order of version_byte_state. Size and offset share a type, as do
    // version and parent id, so swapping them would still compile and spoil the comparison.
    for (const auto& version : object.versions())
        states.push_back({version->get_version_id(), version->get_datastream_size(), version->is_complete(),
                          version->get_datastream_check_a(), version->get_datastream_check_b(),
                          version->get_datastream_offset(), version->get_parent_version_id(),
                          version->get_metadata_type()});
    return states;
}

// Versions are matched by id and not by position, so new versions do not disturb the comparison of
// the ones already held.
vc::Status check_version_bytes_kept(const std::vector<version_byte_state>& before,
                                    const vellumcrest_object& merged)
{
    for (const version_byte_state& now : version_byte_states(merged)) {
        const std::string name = version_name(merged, now.version_id);
        const auto held = std::find_if(before.begin(), before.end(), [&](const version_byte_state& state) {
            return state.version_id == now.version_id;
        });
        // An id not in the snapshot is a new version. Its offset, parent and type may be anything
        // here, but it must not claim bytes that no chunk has brought: a size of 10 is refused, a
        // size of 0 without checks and completion passes.
        if (held == before.end()) {
            if (now.size != 0 || now.complete || now.check_a.GetSize() != 0 || now.check_b.GetSize() != 0)
                return vc::refuse(kVersionBytes, name + ": a new version arrives empty, without size, "
                                                        "completion or checks");
            continue;
        }
        if (now.size != held->size || now.complete != held->complete || now.check_a != held->check_a ||
            now.check_b != held->check_b || now.offset != held->offset ||
            now.parent_version_id != held->parent_version_id || now.metadata_type != held->metadata_type)
            return vc::refuse(kVersionBytes, name + ": only the upload of its bytes changes its size, "
                                                    "completion, checks, place, parent or type");
    }
    return vc::Status::ok();
}

// One bad piece refuses the whole request, so an ok covers every piece in the three lists.
vc::Status check_download_pieces(const vellumcrest_object& stored, const std::string& requester,
                                 const std::vector<std::uint32_t>& version_ids,
                                 const std::vector<std::uint64_t>& offsets,
                                 const std::vector<std::uint32_t>& lengths)
{
    const std::string object = "object " + std::to_string(stored.get_object_id());
    // Comes before the other tests because their refusals tell which versions exist and how many
    // bytes they hold.
    if (!is_reader(stored, requester))
        return vc::refuse(kDownload, object + " is not readable by " + requester);
    // The loop indexes all three lists by the length of the first, so unequal lengths would read
    // past the end of a shorter one.
    if (version_ids.size() != offsets.size() || version_ids.size() != lengths.size())
        return vc::refuse(kDownload, object + ": " + std::to_string(version_ids.size()) + " version ids, " +
                                         std::to_string(offsets.size()) + " offsets and " +
                                         std::to_string(lengths.size()) + " lengths");
    if (version_ids.empty())
        return vc::refuse(kDownload, object + ": no pieces");
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < version_ids.size(); ++i) {
        const std::string piece =
            object + ": piece " + std::to_string(i) + " of version " + std::to_string(version_ids[i]);
        const vellumcrest_object_version* version = stored.fetch_version(version_ids[i], nullptr, true);
        if (version == nullptr)
            return vc::refuse(kDownload, piece + ": no such version");
        // A version without a stored size counts as holding 0 bytes, so only a piece with offset 0
        // and length 0 fits it.
        const std::uint64_t held = version->get_datastream_size() < 0
                                       ? 0
                                       : static_cast<std::uint64_t>(version->get_datastream_size());
        // Subtracting avoids the overflow that offset plus length could hit with a huge offset,
        // and testing the offset first keeps the subtraction from going below 0. With 1000 bytes
        // held, offset 900 allows a length of 100 but not 101.
        if (offsets[i] > held || lengths[i] > held - offsets[i])
            return vc::refuse(kDownload, piece + ": bytes " + std::to_string(offsets[i]) + " to " +
                                             std::to_string(offsets[i] + lengths[i]) + " lie beyond the " +
                                             std::to_string(held) + " stored");
        // Checked after each piece, so the total is at most 4194304 before an addition, and a
        // 32-bit length cannot overflow the 64-bit sum. Overlapping or repeated pieces each count
        // in full.
        total += lengths[i];
        if (total > kMaxTransferBytes)
            return vc::refuse(kDownload, object + ": more than " + std::to_string(kMaxTransferBytes) +
                                             " bytes asked for");
    }
    return vc::Status::ok();
}

} // namespace vc::office
