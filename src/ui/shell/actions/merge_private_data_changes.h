#pragma once
// A set-private-data request is completed only when it is about to be sent:
// each change record is merged into the newest private data the local
// database holds, so that changes queued back to back (a read mark, then a
// receipt mark) each start from what the earlier ones produced, and the
// request carries whole objects. The documents and messages areas share the
// merge; each names its own kind of private data and change record.
//
// Fatal (the area's own misuse): ids and change records differing in count,
// a change record of another kind.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/shell/actions/action.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::shell {

// The names an area's merge reports with: the function ("CDocInterface::
// ApplyPrivateDataChanges") and the object ("document").
struct PrivateDataMergeNames
{
    const char* function;
    const char* object;
};

// The object's private data, taken over from the information; an object
// without any yet starts from the defaults. Null when the stored object is
// not of the area's kind (it is not overwritten then).
template <class PrivateData> std::unique_ptr<PrivateData> TakePrivateData(vellumcrest_object_info& info)
{
    if (info.private_data_object == nullptr)
        return std::make_unique<PrivateData>();
    if (dynamic_cast<PrivateData*>(info.private_data_object.get()) == nullptr)
        return nullptr;
    return std::unique_ptr<PrivateData>(static_cast<PrivateData*>(info.private_data_object.release()));
}

// Fills the action's private-data objects; fetch(id, info) reads the
// object's private data and answers whether it still exists (the area lets
// a vanished object leave its filters there). An object gone or with
// unreadable private data leaves the request with its change record, so ids
// and records still correspond should it be sent again. True when something
// is left to send.
template <class PrivateData, class Changes, class Fetch>
bool MergePrivateDataChanges(Action& action, const PrivateDataMergeNames& names, Fetch fetch)
{
    if (action.object_ids.size() != action.private_data_changes.size())
        VC_FATAL_TEXT(names.function, "ids and change records differ in count");
    action.private_data_objects.clear();

    // Walked from the last; the entries come out reversed. The objects that
    // drop out leave the request together after the walk: an erase for each
    // would move the rest of the request each time (a mark for deletion of
    // thousands may find thousands gone).
    std::vector<PrivateDataEntry> merged;
    std::vector<bool> dropped(action.object_ids.size(), false);
    for (std::size_t i = action.object_ids.size(); i-- > 0;) {
        const std::int64_t id = action.object_ids[i];
        const auto* changes = dynamic_cast<const Changes*>(action.private_data_changes[i].get());
        if (changes == nullptr)
            VC_FATAL_TEXT(names.function, (std::string("not a ") + names.object + " change record").c_str());

        vellumcrest_object_info info;
        std::unique_ptr<PrivateData> private_data;
        const bool exists = fetch(id, info);
        if (exists)
            private_data = TakePrivateData<PrivateData>(info);
        if (private_data == nullptr) {
            if (exists)
                LogMessageFormat("%s: %s %lld has unreadable private data; its change is not sent",
                                 names.function, names.object, static_cast<long long>(id));
            dropped[i] = true;
            continue;
        }
        changes->ApplyTo(*private_data);
        PrivateDataEntry entry;
        entry.object_id = id;
        entry.private_data = std::move(private_data);
        merged.push_back(std::move(entry));
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < dropped.size(); ++i) {
        if (dropped[i])
            continue;
        action.object_ids[kept] = action.object_ids[i];
        action.private_data_changes[kept] = std::move(action.private_data_changes[i]);
        ++kept;
    }
    action.object_ids.resize(kept);
    action.private_data_changes.resize(kept);
    std::reverse(merged.begin(), merged.end());
    action.private_data_objects = std::move(merged);
    return !action.private_data_objects.empty();
}

} // namespace vc::shell
