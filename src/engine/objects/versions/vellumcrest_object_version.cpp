/*
 * Moves the state of an object version between storage, copies and merge targets. Reading and
 * writing share one field list in bufferize, and full copies share another in
 * copy_serialized_fields. The partial copies each transfer one group of fields, so that upload
 * progress, metadata and keys can be merged independently. Throughout, a verified flag describes
 * the exact fields it was computed for, so replacing signed content through a read or a copy
 * clears the matching flag.
 */
#include "engine/objects/versions/vellumcrest_object_version.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <algorithm>

// The verified flags are not copied and start false from their member initializers.
vellumcrest_object_version::vellumcrest_object_version(const vellumcrest_object_version& other)
    : vellumcrest_serialized_object(other)
{
    copy_serialized_fields(other);
}

vellumcrest_object_version& vellumcrest_object_version::operator=(const vellumcrest_object_version& other)
{
    // Assigning a version to itself changes no field, so its verified flags rightly stay as they
    // are.
    if (this != &other) {
        copy_serialized_fields(other);
        metadata_verified_ = false;
        datastream_verified_ = false;
    }
    return *this;
}

// Serves both the copy constructor and assignment. It must cover the same fields as bufferize; one
// left out would be lost in each full copy.
void vellumcrest_object_version::copy_serialized_fields(const vellumcrest_object_version& other)
{
    metadata_type_ = other.metadata_type_;
    version_id_ = other.version_id_;
    parent_version_id_ = other.parent_version_id_;
    encrypted_metadata_ = other.encrypted_metadata_;
    metadata_key_ = other.metadata_key_;
    datastream_check_a_ = other.datastream_check_a_;
    datastream_check_b_ = other.datastream_check_b_;
    datastream_key_ = other.datastream_key_;
    datastream_iv_ = other.datastream_iv_;
    datastream_offset_ = other.datastream_offset_;
    datastream_size_ = other.datastream_size_;
    synchronized_datastream_size_ = other.synchronized_datastream_size_;
    create_time_ = other.create_time_;
    complete_ = other.complete_;
    metadata_signature_ = other.metadata_signature_;
    datastream_signature_ = other.datastream_signature_;
}

// The sequence of calls fixes the stored format for reading as well as writing, so fields cannot
// be reordered freely.
void vellumcrest_object_version::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(metadata_type_);
    serializer.bufferize(version_id_);
    serializer.bufferize(parent_version_id_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_metadata_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(metadata_key_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(datastream_check_a_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(datastream_check_b_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(datastream_key_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(datastream_iv_));
    serializer.bufferize(datastream_offset_);
    serializer.bufferize(datastream_size_);
    serializer.bufferize(synchronized_datastream_size_);
    serializer.bufferize(create_time_);
    serializer.bufferize(complete_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(metadata_signature_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(datastream_signature_));
    if (!serializer.is_writing()) {
        // What was verified before belongs to the fields just replaced.
        metadata_verified_ = false;
        datastream_verified_ = false;
    }
}

void vellumcrest_object_version::set_synchronized_datastream_size(std::int64_t size)
{
    // A new version has datastream size -1, so even a size of 0 is fatal until the datastream size
    // has been set. Callers must therefore set the datastream size first.
    if (size > datastream_size_)
        VC_FATAL_TEXT("vellumcrest_object_version::set_synchronized_datastream_size", "invalid size");
    synchronized_datastream_size_ = size;
}

void vellumcrest_object_version::copy(vellumcrest_object_version& target) const
{
    target = *this;
}

// Carries over upload progress without touching target's metadata or keys, so it can be applied
// repeatedly while chunks arrive.
void vellumcrest_object_version::copy_upload_state(vellumcrest_object_version& target,
                                                   bool with_synchronized_size) const
{
    target.metadata_type_ = metadata_type_;
    target.version_id_ = version_id_;
    target.parent_version_id_ = parent_version_id_;
    target.datastream_offset_ = datastream_offset_;
    target.datastream_size_ = datastream_size_;
    if (with_synchronized_size)
        target.synchronized_datastream_size_ = synchronized_datastream_size_;
    else if (target.synchronized_datastream_size_ > datastream_size_)
        target.synchronized_datastream_size_ = std::max<std::int64_t>(datastream_size_, 0);
    target.create_time_ = create_time_;
    target.complete_ = complete_;
    // The checks and the signature over them are final only with the last chunk, so an incomplete
    // source leaves target's values alone. Once they are replaced, an earlier verification no
    // longer applies.
    if (complete_) {
        target.datastream_check_a_ = datastream_check_a_;
        target.datastream_check_b_ = datastream_check_b_;
        target.datastream_signature_ = datastream_signature_;
        target.datastream_verified_ = false;
    }
}

// The encrypted metadata, its wrapped key and its signature travel together: the signature covers
// the encrypted bytes, and the key is needed to open them. Offsets, sizes and datastream checks in
// target stay as they were.
void vellumcrest_object_version::copy_metadata(vellumcrest_object_version& target) const
{
    target.metadata_type_ = metadata_type_;
    target.version_id_ = version_id_;
    target.parent_version_id_ = parent_version_id_;
    target.encrypted_metadata_ = encrypted_metadata_;
    target.metadata_key_ = metadata_key_;
    target.metadata_signature_ = metadata_signature_;
    target.complete_ = complete_;
    target.metadata_verified_ = false;
}

// Leaves the verified flags alone because neither signature covers a wrapped key: one covers the
// encrypted metadata, the other the complete flag and the datastream checks.
void vellumcrest_object_version::copy_keys(vellumcrest_object_version& target) const
{
    target.version_id_ = version_id_;
    target.metadata_key_ = metadata_key_;
    target.datastream_key_ = datastream_key_;
}
