#pragma once
// Names one signed part of a stored object as an object snapshot shows it, so
// that a window showing the part's signature can have it checked afresh. The
// number says which one: the position in the snapshot's audit list (oldest
// first, released locks left out) for an audit, the version id for a
// version's parts, nothing for the header and the share list.
#include <cstdint>

enum class vellumcrest_object_signature_part : std::uint32_t {
    // Covers the encrypted header and metadata and the unique id.
    header_metadata_unique_id = 1,
    share_list = 2,
    audit = 3,
    version_metadata = 4,
    version_datastream = 5,
};

struct vellumcrest_object_signed_part
{
    vellumcrest_object_signature_part part = vellumcrest_object_signature_part::header_metadata_unique_id;
    std::uint32_t number = 0;
};
