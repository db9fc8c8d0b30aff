#pragma once
// Whether the file an unfinished version uploads from can still finish it:
// the version's metadata recorded the file's length when it was made, and a
// file of another length now (cut or grown while it uploaded) never can.
#include <cstdint>
#include <string>

class vellumcrest_object_info;

namespace vc::documents {

// The size the metadata of the document's newest version recorded; false
// when the answer carries no version list or that version no metadata.
bool NewestVersionRecordedSize(const vellumcrest_object_info& info, std::uint64_t& size);

// True when the file at path exists and its length differs from the size
// the newest version recorded; false when they match or either is unknown.
bool SourceChangedSinceVersion(const vellumcrest_object_info& info, const std::string& path);

} // namespace vc::documents
