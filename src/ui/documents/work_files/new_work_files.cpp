/*
 * Sorts a listing of the work folder into files that belong to documents and files that are the
 * user's own, then splits a path into the name and folder a prompt row shows. The scan only reads
 * file status and reports; its caller must forget the released entries itself.
 */
#include "ui/documents/work_files/new_work_files.h"

#include <sys/stat.h>

#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace vc::documents {

bool IsReadOnlyWorkFile(const std::string& path)
{
    struct stat status
    {
    };
    // stat follows a link, so the target's mode decides. A file that vanished since the listing
    // counts as read-only, which keeps its viewing entry from being released.
    return ::stat(path.c_str(), &status) != 0 || (status.st_mode & S_IWUSR) == 0;
}

NewWorkFileScan ScanNewWorkFiles(const std::vector<std::string>& listed,
                                 const std::vector<std::string>& checked_out,
                                 const std::vector<WorkEntryPath>& viewing,
                                 const std::vector<std::string>& iterator_paths)
{
    // The keys are views into the caller's strings, which must stay unchanged during the scan.
    std::unordered_set<std::string_view> taken;
    taken.reserve(checked_out.size() + iterator_paths.size());
    for (const std::string& path : checked_out)
        taken.insert(path);
    for (const std::string& path : iterator_paths)
        taken.insert(path);
    // Two entries naming one file both lose their working state with it.
    std::unordered_multimap<std::string_view, std::int64_t> viewed;
    viewed.reserve(viewing.size());
    for (const WorkEntryPath& entry : viewing)
        viewed.emplace(entry.path, entry.object_id);

    NewWorkFileScan scan;
    for (const std::string& path : listed) {
        if (taken.count(path) != 0)
            continue;
        const auto [first, last] = viewed.equal_range(path);
        if (first != last) {
            if (IsReadOnlyWorkFile(path))
                continue;
            // A released path also becomes a candidate below.
            for (auto entry = first; entry != last; ++entry)
                scan.released_ids.push_back(entry->second);
        }
        scan.candidates.push_back(path);
    }
    return scan;
}

NewWorkFileRow SplitNewWorkFile(const QString& path, const QString& work_folder,
                                const QString& users_documents)
{
    const QString relative = path.mid(work_folder.size());
    const qsizetype slash = relative.lastIndexOf(QLatin1Char('/'));
    // With work folder "/w/", "/w/a/b/c.doc" gives name "c.doc" and folder "a/b"; "/w/c.doc" has
    // no slash left and is a root row.
    if (slash < 0)
        return {relative, users_documents, true};
    return {relative.mid(slash + 1), relative.left(slash), false};
}

} // namespace vc::documents
