// The fresh check of one signed part of a stored object, for the window that
// shows the part's signature and says whether it verifies. The stored object
// came from the server and other users, so every failure refuses with its
// reason; the check works on a copy and never changes what is stored.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <memory>
#include <string>

namespace {

constexpr const char* kVerifyPartFunction = "vellumcrest_database::verify_object_part_signature";

using signed_part_kind = vellumcrest_object_signature_part;

bool same_signature(const vellumcrest_digital_signature& stored, const vellumcrest_digital_signature& shown)
{
    // A signature that is not set matches nothing, not even another unset one, so an unsigned part
    // is turned down before a signer is looked up.
    return stored.is_set && shown.is_set && stored.signer_user_name == shown.signer_user_name &&
           stored.signer_office_name == shown.signer_office_name && stored.key_index == shown.key_index &&
           stored.kind == shown.kind && stored.time == shown.time && stored.signature == shown.signature;
}

// The audit at the position a snapshot shows it: released locks are not shown.
vellumcrest_object_audit* shown_audit(vellumcrest_object& object, std::uint32_t position)
{
    // Counts only the entries that are shown. For a create, a released lock and a lock, position 1
    // gives the lock at index 2, and position 2 gives null. The pointer belongs to the object and
    // lasts no longer than its audit.
    std::uint32_t shown = 0;
    for (const auto& audit : object.audits()) {
        if (audit->get_action_code() == static_cast<std::uint32_t>(vellumcrest_audit_action::released_lock))
            continue;
        if (shown++ == position)
            return audit.get();
    }
    return nullptr;
}

// The signature the part carries in the copy; null when the copy has no such part.
const vellumcrest_digital_signature* stored_signature(vellumcrest_object& object,
                                                      const vellumcrest_object_signed_part& part)
{
    // The result points into the object passed in, so that object must outlive its use. A part
    // value that matches no case falls through to null, like a part that is absent.
    switch (part.part) {
    case signed_part_kind::header_metadata_unique_id:
        return &object.header_signature();
    case signed_part_kind::share_list:
        return &object.share_list_signature();
    case signed_part_kind::audit: {
        // For an audit the number is a position among the shown entries, not a sequence number;
        // for the version parts below it is a version id.
        const vellumcrest_object_audit* audit = shown_audit(object, part.number);
        return audit != nullptr ? &audit->get_signature() : nullptr;
    }
    case signed_part_kind::version_metadata:
    case signed_part_kind::version_datastream: {
        const vellumcrest_object_version* version = object.fetch_version(part.number, nullptr, true);
        if (version == nullptr)
            return nullptr;
        return part.part == signed_part_kind::version_metadata ? &version->get_metadata_signature()
                                                               : &version->get_datastream_signature();
    }
    }
    return nullptr;
}

// Call only after stored_signature has found the same part in the same object: the audit and
// version lookups here are dereferenced directly. The object is not const, so the caller passes a
// copy.
vc::Status verify_part(vellumcrest_crypto_manager& crypto, vellumcrest_object& object,
                       const vellumcrest_object_signed_part& part, const vellumcrest_user& signer)
{
    // Filled in by the verification calls and not passed on; the caller gets only the status.
    std::int32_t key_index = -1;
    switch (part.part) {
    case signed_part_kind::header_metadata_unique_id:
        return object.verify_header_metadata_unique_id_signature(crypto, signer, key_index);
    case signed_part_kind::share_list:
        return object.verify_share_list_signature(crypto, signer, key_index);
    case signed_part_kind::audit:
        return shown_audit(object, part.number)->verify_signature(crypto, signer, key_index);
    case signed_part_kind::version_metadata:
        return object.fetch_version(part.number, nullptr, false)
            ->verify_metadata_signature(crypto, signer, key_index);
    case signed_part_kind::version_datastream: {
        vellumcrest_object_version& version = *object.fetch_version(part.number, nullptr, false);
        const vellumcrest_object_version* parent = nullptr;
        // The datastream signature of a delta version is checked together with its parent version,
        // so a parent that cannot be found is refused with its own reason. For a version that is
        // not a delta, parent stays null.
        if (version.is_delta()) {
            parent = object.fetch_version(version.get_parent_version_id(), nullptr, true);
            if (parent == nullptr)
                return vc::refuse(kVerifyPartFunction,
                                  "the parent of version " + std::to_string(part.number) + " is not stored");
        }
        return version.verify_datastream_signature(crypto, signer, parent, key_index);
    }
    }
    // Reached only by a part value outside the cases above, since each case returns.
    return vc::refuse(kVerifyPartFunction, "unknown part");
}

} // namespace

// Finds the part, matches its signature with the one shown, fetches the signer and only then runs
// the cryptographic check. Each step needs the result of the one before, and the first that fails
// ends the call with its reason.
vc::Status vellumcrest_database::verify_object_part_signature(vellumcrest_crypto_manager& crypto,
                                                              std::uint64_t object_id,
                                                              const vellumcrest_object_signed_part& part,
                                                              const vellumcrest_digital_signature& shown)
{
    // Held until the method returns, so the object and its signer are read under one hold of the
    // lock.
    CriticalSectionLock held(&critical_section_);
    require_open(kVerifyPartFunction);
    const auto stored = fetch_object(object_id);
    if (!stored)
        return vc::refuse(kVerifyPartFunction, "object " + std::to_string(object_id) + " is not stored");
    // The signature pointer taken next points into this copy, which therefore has to live until
    // the check is done.
    const std::unique_ptr<vellumcrest_object> copy = stored->clone();
    const vellumcrest_digital_signature* signature = stored_signature(*copy, part);
    if (signature == nullptr)
        return vc::refuse(kVerifyPartFunction, "object " + std::to_string(object_id) + " has no such part");
    // The answer must be about the signature the user is looking at. If the stored part has been
    // signed anew since it was shown, the call refuses instead of reporting on another signature.
    if (!same_signature(*signature, shown))
        return vc::refuse(kVerifyPartFunction, "the stored signature is not the one shown");
    // The name comes from the stored signature, which by now equals the shown one. A signer
    // without a user record here means the signature cannot be checked, and that counts as a
    // refusal.
    const std::unique_ptr<vellumcrest_user> signer = users().fetch_user(signature->signer_user_name);
    if (signer == nullptr)
        return vc::refuse(kVerifyPartFunction, "user not found");
    // The reason of the failed check is kept and refused again under this method's name, so ok
    // means that the signature verified.
    if (vc::Status status = verify_part(crypto, *copy, part, *signer); !status)
        return vc::refuse(kVerifyPartFunction, status.reason());
    return vc::Status::ok();
}
