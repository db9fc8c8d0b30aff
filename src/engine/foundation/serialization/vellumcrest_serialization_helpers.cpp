/*
 * Turns whole objects into envelopes and back, with a temporary buffer and a single-use serializer
 * for each call. The three reading forms share read_envelope and differ in who picks the builder,
 * whether the class tag is compared, and what a failure does. Malformed bytes surface as a
 * serialization exception, which the fatal forms turn into a process-ending error and the try form
 * into a returned status. A read that yields no object is handled as a failure of its own.
 */
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

namespace {

// Reads the envelope and the object it holds from a private copy of the bytes
// (the copy is zeroed when it goes).
void read_envelope(std::uint32_t length, const void* bytes, vellumcrest_object_builder builder,
                   std::unique_ptr<vellumcrest_serialized_object>& out)
{
    // Drops the caller's previous object before any byte is checked, so a failed read never leaves
    // the old one in place.
    out.reset();
    vellumcrest_serialization_buffer buffer;
    buffer.assign(bytes, length);
    vellumcrest_serializer serializer(&buffer, builder);
    // Has to come first: it checks the envelope and moves the read position to the object that the
    // next call builds.
    serializer.deserialize();
    serializer.dynamic_debufferize(out);
}

} // namespace

void serialize_object_to_array(vellumcrest_serialized_object* object, ClearBuffer& out)
{
    vellumcrest_serialization_buffer buffer;
    try {
        vellumcrest_serializer serializer(&buffer);
        serializer.serialize(object);
    } catch (const vellumcrest_serialization_exception&) {
        VC_FATAL_TEXT("serialize_object_to_array", "serialization failed");
    }
    // The pointer is fetched only now because the block may have moved while the object was being
    // written.
    out.Set(buffer.used_length(), buffer.data());
}

void serialize_object_from_array(std::uint32_t length, const void* bytes,
                                 std::unique_ptr<vellumcrest_serialized_object>& out)
{
    try {
        // No tag is compared in this form, so whatever class the engine's builder creates is
        // handed back; a caller that needs one class must check it before casting.
        read_envelope(length, bytes, &vellumcrest_engine_serializer::object_builder, out);
    } catch (const vellumcrest_serialization_exception&) {
        VC_FATAL_TEXT("serialize_object_from_array", "deserialization failed");
    }
    if (!out)
        VC_FATAL_TEXT("serialize_object_from_array", "missing object");
}

void serialize_object_from_array(const ClearBuffer& data, vellumcrest_object_builder builder,
                                 std::uint32_t expected_class_tag,
                                 std::unique_ptr<vellumcrest_serialized_object>& out)
{
    try {
        read_envelope(data.GetSize(), data.GetData(), builder, out);
    } catch (const vellumcrest_serialization_exception&) {
        VC_FATAL_TEXT("serialize_object_from_array", "deserialization failed");
    }
    if (!out)
        VC_FATAL_TEXT("serialize_object_from_array", "missing object");
    // The class comes from the stored bytes, so it can be compared only once the object has been
    // built.
    if (out->get_class_tag() != expected_class_tag)
        VC_FATAL_TEXT("serialize_object_from_array", "invalid object");
}

vc::Status try_serialize_object_from_array(std::uint32_t length, const void* bytes,
                                           vellumcrest_object_builder builder,
                                           std::uint32_t expected_class_tag,
                                           std::unique_ptr<vellumcrest_serialized_object>& out)
{
    try {
        read_envelope(length, bytes, builder, out);
    } catch (const vellumcrest_serialization_exception& refused) {
        // Discards anything the read had already placed in out, so a refusal always comes with
        // null.
        out.reset();
        return vc::Status::refused(refused.reason()); // already logged where it was thrown
    }
    // The null test must stay first, as the tag is read through the pointer. An object of another
    // class is destroyed here and not handed to the caller.
    if (!out || out->get_class_tag() != expected_class_tag) {
        out.reset();
        return vc::refuse("serialize_object_from_array", "invalid object");
    }
    return vc::Status::ok();
}
