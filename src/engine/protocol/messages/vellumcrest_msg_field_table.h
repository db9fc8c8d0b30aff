#pragma once
// Message classes described by their fields instead of by a routine each.
//
// A class lists its fields once, in wire order, as a tuple of references
// (fields()); msg_field_table walks that tuple after the common fields (the
// request id, and for a response success and error text), writing or reading
// by the serializer's direction. The field's type chooses its coding:
//
//   std::int32_t, std::uint32_t   u32 varint (-1 takes five bytes)
//   std::uint64_t                 u64 varint
//   bool                          one byte
//   std::string                   string
//   msg_raw64                     8 bytes, little-endian
//   ClearBuffer, a record         embedded object: tag, version, fields
//   std::unique_ptr<E>            owned record, never absent when written
//   std::vector<std::unique_ptr<E>>  sparse record list
//   std::vector<std::uint64_t>    u64 list
//
// Classes that share a layout share one template of this kind; the few whose
// layout depends on their own values write their routine by hand.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/protocol/messages/vellumcrest_msg_fields.h"

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

// A time the server sends as 8 raw bytes rather than as a varint.
struct msg_raw64
{
    std::int64_t value = 0;
};

namespace msg_field_coding {

template <class Field> void bufferize(vellumcrest_serializer& serializer, Field& field)
{
    serializer.bufferize(field);
}
template <class E> void bufferize(vellumcrest_serializer& serializer, std::unique_ptr<E>& field)
{
    msg_fields::owned(serializer, field);
}
template <class E> void bufferize(vellumcrest_serializer& serializer, std::vector<std::unique_ptr<E>>& list)
{
    msg_fields::sparse_list(serializer, list);
}
inline void bufferize(vellumcrest_serializer& serializer, msg_raw64& field)
{
    serializer.bufferize_raw64(field.value);
}

template <class Tuple> void bufferize_all(vellumcrest_serializer& serializer, Tuple&& fields)
{
    std::apply([&serializer](auto&... field) { (msg_field_coding::bufferize(serializer, field), ...); },
               fields);
}

} // namespace msg_field_coding

// Derived names its fields with a public fields() returning std::tie(...).
template <class Derived, std::uint32_t Tag, class Base = msg> class msg_field_table;

template <class Derived, std::uint32_t Tag>
class msg_field_table<Derived, Tag, msg> : public msg_with_tag<Tag, msg>
{
protected:
    void bufferize_fields(vellumcrest_serializer& serializer) final
    {
        msg_field_coding::bufferize_all(serializer, static_cast<Derived&>(*this).fields());
    }
};

template <class Derived, std::uint32_t Tag>
class msg_field_table<Derived, Tag, msg_response> : public msg_with_tag<Tag, msg_response>
{
protected:
    void bufferize_response_fields(vellumcrest_serializer& serializer) final
    {
        msg_field_coding::bufferize_all(serializer, static_cast<Derived&>(*this).fields());
    }
};
