// Construction, serialization and copies of a stored object.
#include "engine/objects/stored/vellumcrest_object.h"

#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <algorithm>

namespace {

// True when at least one element is a null pointer, as for three elements with the second missing;
// an empty array has none and gives false.
template <class T> bool has_null(const std::vector<std::unique_ptr<T>>& array)
{
    return std::any_of(array.begin(), array.end(), [](const auto& element) { return !element; });
}

} // namespace

// The other fields get their starting values from the member initializers; the unique id is put
// into its null state here.
vellumcrest_object::vellumcrest_object()
{
    unique_id_.reset();
}

vellumcrest_object::~vellumcrest_object() = default;

// One routine both writes and reads, so the order of the calls is the format: moving, adding or
// dropping a call makes data already stored or sent unreadable. The verified flags are not part of
// it.
void vellumcrest_object::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(object_type_);
    serializer.bufferize(object_id_);
    serializer.bufferize(timestamp_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(unique_id_));
    serializer.bufferize(lock_token_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(share_list_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(share_list_signature_));
    serializer.bufferize(next_audit_sequence_);
    serializer.bufferize(audits_);
    serializer.bufferize(object_keys_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(local_object_key_));
    serializer.bufferize(local_key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_header_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_metadata_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(header_key_));
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(header_signature_));
    serializer.bufferize(next_version_id_);
    serializer.bufferize(versions_);
    // Writing leaves the fields as they are, so the verified flags still hold and the checks below
    // concern only what was just read.
    if (serializer.is_writing())
        return;
    // The parts were just replaced by the bytes read, so a result from an earlier check no longer
    // applies to them.
    share_list_signature_verified_ = false;
    header_signature_verified_ = false;
    // Every query walks these arrays element by element; an array with a
    // hole is refused here rather than met later.
    if (has_null(audits_) || has_null(object_keys_) || has_null(versions_)) {
        // All three arrays are emptied, even if only one has a hole, so that the refused object
        // keeps no null element for later code to dereference.
        audits_.clear();
        object_keys_.clear();
        versions_.clear();
        vellumcrest_serializer::fail("vellumcrest_object::bufferize: missing element");
    }
}

// Fields are copied one by one, so a new serialized field must be added here as well as in
// bufferize, or clones silently lose it.
std::unique_ptr<vellumcrest_object> vellumcrest_object::clone() const
{
    auto copy = std::make_unique<vellumcrest_object>();
    copy->object_type_ = object_type_;
    copy->object_id_ = object_id_;
    copy->timestamp_ = timestamp_;
    copy->unique_id_.assign(unique_id_);
    copy->lock_token_ = lock_token_;
    // The copy runs from this object's list into the argument, the reverse direction of the assign
    // above.
    share_list_.copy(copy->share_list_);
    copy->share_list_signature_ = share_list_signature_;
    copy->next_audit_sequence_ = next_audit_sequence_;
    // The elements are owned through unique_ptr, so each needs a copy of its own; changing the
    // clone's audits or keys then leaves the source untouched.
    copy->audits_ = vc::clone_owned(audits_);
    copy->object_keys_ = vc::clone_owned(object_keys_);
    copy->local_object_key_ = local_object_key_;
    copy->local_key_index_ = local_key_index_;
    copy->encrypted_header_ = encrypted_header_;
    copy->encrypted_metadata_ = encrypted_metadata_;
    copy->header_key_ = header_key_;
    copy->header_signature_ = header_signature_;
    copy->next_version_id_ = next_version_id_;
    // A version's copy never carries a verified flag.
    copy->versions_ = vc::clone_owned(versions_);
    // The two signature flags of the object are not copied and stay false from construction, so
    // the clone's share list and header are verified anew.
    return copy;
}
