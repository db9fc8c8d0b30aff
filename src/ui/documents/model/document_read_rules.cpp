// The read rules of a document's private data that look at the object's
// information: the share list, and the receipts its versions ask for.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/ports/engine_port.h"

#include <algorithm>

bool VellumcrestDocumentPrivateData::IsShareListUnread(const vellumcrest_object_info& info,
                                                       std::string_view user) const
{
    // Either piece of information is enough; the call is fatal only when both are missing.
    if (!info.has(vellumcrest_object_info::kShareList) &&
        !info.has(vellumcrest_object_info::kShareListChange))
        VC_FATAL("VellumcrestDocumentPrivateData::IsShareListUnread");
    // With stamp 0, nothing seen yet, every non-zero timestamp by someone else counts as unread.
    return info.share_list_modifier_name != user && ShareListSeen < info.share_list_timestamp;
}

bool VellumcrestDocumentPrivateData::IsReceiptRequired(const vellumcrest_object_info& info,
                                                       std::uint32_t up_to_version, std::string_view user,
                                                       std::vector<std::uint32_t>& version_ids,
                                                       std::vector<std::string>& user_names,
                                                       std::int32_t key_expiry_months,
                                                       vc::shell::EnginePort& engine) const
{
    static constexpr const char* kFunction = "VellumcrestDocumentPrivateData::IsReceiptRequired";
    // Both lists are emptied first, so the result replaces what the caller held and the return
    // value speaks for this call alone.
    version_ids.clear();
    user_names.clear();
    if (!info.has(vellumcrest_object_info::kVersions))
        VC_FATAL(kFunction);
    for (int i = 0; i < info.versions.GetSize(); ++i) {
        const vellumcrest_object_version_info& version = *info.versions[i];
        // Ending the loop here relies on versions standing in ascending order of id. With a limit
        // of 4 and ids 2, 4, 5 it stops at 5; an id above the limit placed earlier would hide the
        // ones after it.
        if (version.version_id > up_to_version)
            break;
        // The metadata of another user's version that does not open is
        // left out of the information; that version asks for nothing.
        const auto* metadata =
            dynamic_cast<const VellumcrestDocumentVersionMetadata*>(version.metadata_object.get());
        // The cast gives null both for a missing object and for one of another class, and either
        // is passed over.
        if (metadata == nullptr) {
            LogMessageFormat("%s: version %u of object %llu has no readable metadata", kFunction,
                             version.version_id, static_cast<unsigned long long>(info.object_id));
            continue;
        }
        // Only the exact value 1 counts as a request. These tests need no engine call, so they
        // come before the directory lookup.
        if (metadata->ReceiptRequested != 1 || version.creator_name == user ||
            std::find(ReceiptsSent.begin(), ReceiptsSent.end(), version.version_id) != ReceiptsSent.end())
            continue;
        std::unique_ptr<vellumcrest_user> creator;
        // A failed lookup and a lookup that yields no user are treated alike: the version is
        // skipped, not reported as an error.
        if (!engine.get_local_user_info(version.creator_name, creator) || !creator)
            continue;
        if (creator->is_enabled() && creator->has_valid_key(key_expiry_months)) {
            // Id and name are added together, so entry i of one list belongs to entry i of the
            // other. An author of versions 2 and 4 therefore appears twice.
            version_ids.push_back(version.version_id);
            user_names.push_back(version.creator_name);
        }
    }
    // Guards that pairing, on which a caller walking both lists by one index depends.
    if (version_ids.size() != user_names.size())
        VC_FATAL(kFunction);
    return !version_ids.empty();
}
