/*
 * Reads and writes the record through one symmetric field sequence, whose order is the disk
 * layout.
 */
#include "engine/objects/records/vellumcrest_global_values.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

vellumcrest_global_values::~vellumcrest_global_values() = default;

void vellumcrest_global_values::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(database_type);
    serializer.bufferize(username_);
    serializer.bufferize(officename_);
    serializer.bufferize(magic_number);
    // The reserved words sit between the named fields, so they cannot be grouped or dropped.
    serializer.bufferize(reserved_[0]);
    serializer.bufferize(last_known_user_timestamp);
    serializer.bufferize(reserved_[1]);
    serializer.bufferize(reserved_[2]);
    serializer.bufferize(last_known_object_timestamp);
    serializer.bufferize(reserved_[3]);
    serializer.bufferize(last_known_object_private_data_timestamp);
    // Writing always includes the list; reading version 5 empties it, so no earlier names remain.
    if (serializer.is_writing() || version >= 6)
        serializer.bufferize(office_data_signers);
    else
        office_data_signers.clear();
}
