#pragma once
// The two container codings message fields use beyond the serializer's
// scalars, texts and plain lists. Message classes call these by name so that
// their field routines read like their wire layout.
//
// Owned record: the record's class tag, class version and fields. Reading
// creates the record; a tag or version the class does not accept, or a
// failure inside its fields, is a serialization exception with the field left
// null. A writer whose field is null has broken its own message: fatal.
//
// Sparse record list: a u32 count; when it is not 0, the ascending list of the
// null entries' indexes; when some entry is present, the class tag and version
// once (from the last present entry), then the fields of each present entry in
// order. A reader refuses a count above 0x100000, a null index outside the list,
// repeated or out of order, and an entry of another tag or version; whatever
// it refuses, the entries read so far are deleted and the list is left empty.
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <memory>
#include <vector>

namespace msg_fields {

template <class E> void owned(vellumcrest_serializer& serializer, std::unique_ptr<E>& field)
{
    serializer.bufferize(field);
}

template <class E> void sparse_list(vellumcrest_serializer& serializer, std::vector<std::unique_ptr<E>>& list)
{
    serializer.bufferize(list);
}

} // namespace msg_fields
