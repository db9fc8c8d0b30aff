/*
 * Writes messages as envelopes and reads them back, with one field path for both directions: the
 * request id, then a virtual hook for the class's fields, before which responses put success and
 * error text. Sending runs that path into a local buffer and passes the bytes to the sink;
 * receiving rebuilds the object through the engine's object builder. Peeking reads only the head,
 * without a builder.
 */
#include "engine/protocol/messages/vellumcrest_msg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

void msg::bufferize(vellumcrest_serializer& serializer)
{
    // Must stay first: peek_head reads the id straight after tag and version.
    serializer.bufferize(request_id);
    bufferize_fields(serializer);
}

void msg::bufferize_fields(vellumcrest_serializer&) {}

void msg_response::bufferize_fields(vellumcrest_serializer& serializer)
{
    // Precedes the class's fields because a reader may branch on it, as
    // msg_sr_get_user_key_recovery_material does.
    serializer.bufferize(success);
    serializer.bufferize(error_text);
    bufferize_response_fields(serializer);
}

void msg_response::bufferize_response_fields(vellumcrest_serializer&) {}

void msg::send(msg& message, msg_sink& sink)
{
    // The buffer zeroes its bytes when it goes: messages carry keys.
    vellumcrest_serialization_buffer buffer;
    try {
        vellumcrest_serializer serializer(&buffer);
        serializer.serialize(&message);
    } catch (const vellumcrest_serialization_exception&) {
        VC_FATAL_TEXT("msg::send", "serialization failed");
    }
    // Outside the try, so an exception from the sink reaches the caller instead of becoming the
    // fatal error.
    sink.send_message(buffer.data(), buffer.used_length());
}

bool msg::recv(std::uint32_t length, const void* bytes, std::unique_ptr<vellumcrest_serialized_object>& out)
{
    out.reset();
    try {
        // Read only: the buffer holds the message and no room to grow.
        vellumcrest_serialization_buffer buffer;
        buffer.assign(bytes, length);
        vellumcrest_serializer serializer(&buffer, &vellumcrest_engine_serializer::object_builder);
        serializer.deserialize();
        serializer.dynamic_debufferize(out);
    } catch (const vellumcrest_serialization_exception&) {
        // Drops whatever was stored before the throw, keeping out null on failure.
        out.reset();
        LogMessage("msg::recv: corrupt data");
        return false;
    }
    return true;
}

bool msg::peek_head(std::uint32_t length, const void* bytes, std::uint32_t& tag, std::int32_t& request_id)
{
    try {
        vellumcrest_serialization_buffer buffer;
        buffer.assign(bytes, length);
        vellumcrest_serializer serializer(&buffer);
        serializer.deserialize();
        // As dynamic_debufferize reads it: tag, version, then the message's
        // first field.
        tag = serializer.read_varint32();
        // The version is unused but must be consumed to reach the request id.
        static_cast<void>(serializer.read_varint32());
        serializer.bufferize(request_id);
    } catch (const vellumcrest_serialization_exception&) {
        // The outputs may already be overwritten here, tag for instance when only the id fails to
        // read.
        return false;
    }
    return tag != 0;
}
