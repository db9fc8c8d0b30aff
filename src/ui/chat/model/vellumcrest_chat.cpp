/*
 * Builds, wipes and serializes a chat line; one bufferize serves reading and writing, so the order
 * of its calls is the stored format.
 */
#include "ui/chat/model/vellumcrest_chat.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <utility>

VellumcrestChat::VellumcrestChat(WipedText sender, WipedText text, std::uint32_t kind)
    : Sender(std::move(sender)), Text(std::move(text)), Kind(kind)
{}

VellumcrestChat::~VellumcrestChat()
{
    WipeValue(Kind);
}

void VellumcrestChat::bufferize(vellumcrest_serializer& serializer)
{
    BufferizeText(serializer, Sender);
    BufferizeText(serializer, Text);
    serializer.bufferize(Kind);
    // Tested after Kind has been read: 3 fails, while 0 passes.
    if (!serializer.is_writing() && Kind > kTypingNotice)
        vellumcrest_serializer::fail("VellumcrestChat::bufferize: unknown kind of chat line");
}
