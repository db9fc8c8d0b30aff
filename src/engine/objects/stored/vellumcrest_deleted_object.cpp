/*
 * Serializes a tombstone with one routine for both directions, so the order of the calls is the
 * data layout and must stay the same.
 */
#include "engine/objects/stored/vellumcrest_deleted_object.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

vellumcrest_deleted_object::~vellumcrest_deleted_object() = default;

void vellumcrest_deleted_object::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(object_id_);
    serializer.bufferize(timestamp_);
    serializer.bufferize(user_name_);
    serializer.bufferize_raw64(time_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(share_list_));
}
