#pragma once
// Lists of 64-bit object ids inside message objects: what they reveal (which
// message answers which) is as confidential as the texts, so a list read
// over an old one zeroes the old one first, and destructors zero them.
#include "ui/documents/model/wiped_text.h"

#include <cstdint>
#include <vector>

class vellumcrest_serializer;

using ObjectIdList = std::vector<std::int64_t>;

// The list through the serializer as its 64-bit varint array.
void BufferizeIds(vellumcrest_serializer& serializer, ObjectIdList& ids);

// Replaces the list by a copy of the other, the old elements zeroed.
void AssignWiped(ObjectIdList& ids, const ObjectIdList& other);
