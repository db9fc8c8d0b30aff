/*
 * Guards the optional parts of a version info: the metadata object counts as present when its
 * pointer is non-null, a signature when its is_set is true. The references returned point into the
 * version info and must not outlive it.
 */
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

// The unique_ptr does not pass on constness, so even a const version info hands out a modifiable
// object.
vellumcrest_serialized_object& vellumcrest_object_version_info::get_metadata_object() const
{
    VC_CHECK(metadata_object != nullptr, "vellumcrest_object_version_info::get_metadata_object");
    return *metadata_object;
}

const vellumcrest_digital_signature& vellumcrest_object_version_info::get_metadata_signature() const
{
    VC_CHECK(metadata_signature.is_set, "vellumcrest_object_version_info::get_metadata_signature");
    return metadata_signature;
}

const vellumcrest_digital_signature& vellumcrest_object_version_info::get_datastream_signature() const
{
    VC_CHECK(datastream_signature.is_set, "vellumcrest_object_version_info::get_datastream_signature");
    return datastream_signature;
}
