#pragma once
// The base of every wire message, and sending and receiving one.
//
// A message is a serialized object whose first field is the request id that
// ties a response to its request; every class has version 2, oldest and
// current. On the wire one message is one serializer envelope (the byte 0x01,
// the Adler-32 of the rest, then tag, version and fields).
//
// Messages never know the transport: msg::send writes to a msg_sink, which the
// client connection and the server's connection implement, and msg::recv reads
// bytes the caller already took off the wire.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_serializer;

// Where msg::send puts the bytes of one whole message.
class msg_sink
{
public:
    virtual ~msg_sink() = default;
    // Takes one message's bytes; they are only valid during the call.
    virtual void send_message(const std::uint8_t* bytes, std::uint32_t length) = 0;
};

class msg : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kMessageVersion = 2;
    static constexpr std::int32_t kNoRequestId = -1;

    std::uint32_t get_minimum_class_version() const final { return kMessageVersion; }
    std::uint32_t get_class_version() const final { return kMessageVersion; }
    // The request id, then the fields of the class.
    void bufferize(vellumcrest_serializer& serializer) final;

    // Writes the message as one envelope and hands it to the sink. The
    // message's own fields failing to write is a program error and fatal
    // ("msg::send", "serialization failed"). The caller keeps the message.
    static void send(msg& message, msg_sink& sink);

    // Reads one envelope with the engine's object builder. Any engine object
    // may come back, not only a message: the caller checks the class tag.
    // Malformed bytes are logged ("msg::recv: corrupt data") and give false
    // with out null; they never end the process.
    static bool recv(std::uint32_t length, const void* bytes,
                     std::unique_ptr<vellumcrest_serialized_object>& out);
    // The class tag and request id at the head of an envelope whose body
    // recv refused, so that the receiver can answer the request it cannot
    // read; false when not even the head reads.
    static bool peek_head(std::uint32_t length, const void* bytes, std::uint32_t& tag,
                          std::int32_t& request_id);

    // Set by the engine from its session counter; -1 until then.
    std::int32_t request_id = kNoRequestId;

protected:
    msg() = default;
    msg(const msg&) = default;
    msg& operator=(const msg&) = default;

    // The fields after the request id, in wire order; none by default.
    virtual void bufferize_fields(vellumcrest_serializer& serializer);
};

// Every server response: after the request id, whether the request succeeded
// and the server's error text, then the fields of the class. The further
// fields are on the wire whatever success says, unless a class says otherwise.
class msg_response : public msg
{
public:
    bool success = false;
    std::string error_text;

protected:
    msg_response() = default;
    msg_response(const msg_response&) = default;
    msg_response& operator=(const msg_response&) = default;

    void bufferize_fields(vellumcrest_serializer& serializer) final;
    // The fields after the error text, in wire order; none by default.
    virtual void bufferize_response_fields(vellumcrest_serializer& serializer);
};

// Gives a message class its tag: class msg_cr_x : public msg_with_tag<51> or
// public msg_with_tag<52, msg_response>.
template <std::uint32_t Tag, class Base = msg> class msg_with_tag : public Base
{
public:
    static constexpr std::uint32_t kClassTag = Tag;
    std::uint32_t get_class_tag() const final { return Tag; }
};
