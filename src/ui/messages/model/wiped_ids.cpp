/*
 * Replaces id lists in such a way that the old elements are zeroed before their storage is
 * released or reused.
 */
#include "ui/messages/model/wiped_ids.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

void BufferizeIds(vellumcrest_serializer& serializer, ObjectIdList& ids)
{
    if (serializer.is_writing()) {
        serializer.bufferize(ids);
        return;
    }
    // Reading into a separate list leaves ids as it was when the read throws; the partial result
    // is wiped before the exception goes on.
    ObjectIdList read;
    try {
        serializer.bufferize(read);
    } catch (...) {
        WipeValues(read);
        throw;
    }
    WipeValues(ids);
    ids.swap(read);
}

void AssignWiped(ObjectIdList& ids, const ObjectIdList& other)
{
    // Without this test, assigning a list to itself would wipe the source before the copy.
    if (&ids == &other)
        return;
    WipeValues(ids);
    ids = other;
}
