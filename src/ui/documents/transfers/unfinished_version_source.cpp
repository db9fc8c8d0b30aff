/*
 * Compares a source file's present length with the size recorded in the newest version's metadata,
 * the second function building on the first.
 */
#include "ui/documents/transfers/unfinished_version_source.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/documents/model/document_version_metadata.h"

#include <sys/stat.h>

namespace vc::documents {

bool NewestVersionRecordedSize(const vellumcrest_object_info& info, std::uint64_t& size)
{
    // The newest version is the last entry of the list. Each early return leaves size untouched.
    const auto& versions = info.get_versions();
    if (versions.GetSize() == 0 || versions[versions.GetSize() - 1] == nullptr)
        return false;
    const auto* metadata = dynamic_cast<const VellumcrestDocumentVersionMetadata*>(
        versions[versions.GetSize() - 1]->metadata_object.get());
    if (metadata == nullptr)
        return false;
    size = metadata->Size;
    return true;
}

bool SourceChangedSinceVersion(const vellumcrest_object_info& info, const std::string& path)
{
    std::uint64_t recorded = 0;
    struct stat status
    {
    };
    // Whatever keeps the lengths from being compared, including a path that is no regular file,
    // answers false, so true is a proven difference.
    if (path.empty() || !NewestVersionRecordedSize(info, recorded) || ::stat(path.c_str(), &status) != 0 ||
        !S_ISREG(status.st_mode))
        return false;
    return static_cast<std::uint64_t>(status.st_size) != recorded;
}

} // namespace vc::documents
