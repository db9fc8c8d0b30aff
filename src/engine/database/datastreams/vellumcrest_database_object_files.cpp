// Deleting the files of objects the database no longer holds. Files are not
// part of the datastore's log, so a removal deletes them only after its
// commit; a process that stops in between leaves them behind with no record
// to find them by, and the next open deletes them. A file is deleted only
// when no record the index holds (an object, or a cached version) could own
// its name, and only regular files in the two object folder levels are
// looked at: state streams, foreign files and links stay.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_datastream_file_ops.h"
#include "engine/database/datastreams/vellumcrest_datastream_names.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <algorithm>
#include <optional>

namespace {

using vc::platform::DirectoryEntry;
using vc::platform::EntryKind;

constexpr const char* kLeftoverFunction = "vellumcrest_database::delete_leftover_object_files";
constexpr const char* kUnheldFunction = "vellumcrest_database::delete_unheld_object_files";

// The folders of the entries that are object folders; a missing folder has none.
std::vector<std::string> object_folders_in(vc::platform::FileSystem& fs, const std::string& folder)
{
    std::vector<DirectoryEntry> entries;
    if (const int error = fs.list_directory(folder, entries)) {
        if (error != ENOENT)
            LogMessageFormat("%s: list folder failed - %s", kLeftoverFunction, GetErrorText(error).c_str());
        return {};
    }
    std::vector<std::string> names;
    for (const DirectoryEntry& entry : entries)
        if (entry.kind == EntryKind::directory && vc::database::is_object_folder_name(entry.name))
            names.push_back(entry.name);
    return names;
}

} // namespace

bool vellumcrest_database::holds_any_owner(const std::vector<vc::database::object_file_owner>& owners) const
{
    return std::any_of(owners.begin(), owners.end(), [this](const vc::database::object_file_owner& owner) {
        return index_->lookup_object_record(owner.object_id) != vellumcrest_database_index::kNoRecord ||
               (owner.cached_version &&
                index_->lookup_cached_reconstructed_version_record(owner.object_id, owner.version_id) !=
                    vellumcrest_database_index::kNoRecord);
    });
}

void vellumcrest_database::delete_unheld_object_files(const std::string& outer, const std::string& inner,
                                                      std::optional<std::uint64_t> only_object)
{
    const std::string folder = datastream_folder() + "/" + outer + "/" + inner;
    std::vector<DirectoryEntry> entries;
    if (const int error = fs_.list_directory(folder, entries)) {
        if (error != ENOENT)
            LogMessageFormat("%s: list folder failed - %s", kUnheldFunction, GetErrorText(error).c_str());
        return;
    }
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind != EntryKind::file)
            continue;
        const auto owners = vc::database::object_file_owners(outer, inner, entry.name);
        const bool wanted = std::any_of(owners.begin(), owners.end(), [&](const auto& owner) {
            return !only_object || owner.object_id == *only_object;
        });
        if (!wanted || holds_any_owner(owners))
            continue;
        const std::string path = folder + "/" + entry.name;
        if (!vc::database::delete_file(
                fs_, "vellumcrest_database::delete_unheld_object_files: delete file failed", path))
            continue;
        if (!only_object)
            LogMessageFormat("%s: deleted %s/%s/%s, a file of object %llu that the database no longer holds",
                             kLeftoverFunction, outer.c_str(), inner.c_str(), entry.name.c_str(),
                             static_cast<unsigned long long>(owners.front().object_id));
    }
}

void vellumcrest_database::delete_removed_object_files(const std::vector<std::uint64_t>& object_ids)
{
    for (const std::uint64_t object_id : object_ids) {
        const auto folders = vc::database::object_folder_names(object_id);
        delete_unheld_object_files(folders[0], folders[1], object_id);
    }
}

void vellumcrest_database::delete_leftover_object_files()
{
    const std::string top = datastream_folder();
    for (const std::string& outer : object_folders_in(fs_, top))
        for (const std::string& inner : object_folders_in(fs_, top + "/" + outer))
            delete_unheld_object_files(outer, inner, std::nullopt);
}
