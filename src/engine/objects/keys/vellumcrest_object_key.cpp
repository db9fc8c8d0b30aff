/*
 * Hands the key record's fields to the serializer in a fixed order, which is the serialized layout
 * and must stay as it is.
 */
#include "engine/objects/keys/vellumcrest_object_key.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

void vellumcrest_object_key::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(sharer_name_);
    serializer.bufferize(recipient_name_);
    serializer.bufferize(recipient_key_index_);
    serializer.bufferize(sharer_key_index_);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(shared_key_));
}
