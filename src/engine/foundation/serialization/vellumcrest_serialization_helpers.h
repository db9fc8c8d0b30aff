#pragma once
// One-call serialization of a whole object to and from a byte array. The
// fatal forms are for data the program itself wrote and relies on (its own
// records); input from outside goes through the try_ form, which reports
// failure instead of ending the process.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>

// Writes one envelope of the object into out. Failure is fatal.
void serialize_object_to_array(vellumcrest_serialized_object* object, ClearBuffer& out);

// Reads one envelope with the engine's object builder. Failure is fatal.
void serialize_object_from_array(std::uint32_t length, const void* bytes,
                                 std::unique_ptr<vellumcrest_serialized_object>& out);

// Reads one envelope with the given builder; the object must exist and carry
// the expected class tag. Failure is fatal.
void serialize_object_from_array(const ClearBuffer& data, vellumcrest_object_builder builder,
                                 std::uint32_t expected_class_tag,
                                 std::unique_ptr<vellumcrest_serialized_object>& out);

// The same for input that may be hostile: a refusal instead of a fatal error,
// with out null. Its reason is the most specific line the read wrote to the
// trace log (where the bytes first went wrong, not the lines that only say
// which enclosing object it was in).
vc::Status try_serialize_object_from_array(std::uint32_t length, const void* bytes,
                                           vellumcrest_object_builder builder,
                                           std::uint32_t expected_class_tag,
                                           std::unique_ptr<vellumcrest_serialized_object>& out);
