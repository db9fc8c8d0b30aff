#pragma once
// One chat line as it travels between the participants of a chat (class tag
// 0x10012); the engine encrypts it with the chat's key and builds an empty
// one through the object builder when it decrypts a received line.
//
// Stored fields, in order: sender, text (strings), kind (u32 varint).
// Version 2 is written and the only one read. What the kinds mean:
//   kind 1 with text   a chat message;
//   kind 2, no text    the sender is typing;
//   kind 1, no text    the sender stopped typing (nothing for the transcript).
// A new line has kind 0 and empty texts; the sender always sets the kind.
//
// Lines come from other users: a kind other than 0, 1 or 2 is refused with
// the serializer's exception (logged). Sender and text are another user's
// decrypted words, zeroed before their memory is released.
#include "ui/documents/model/wiped_text.h"

#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>

class VellumcrestChat : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10012;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;

    enum Kind : std::uint32_t { kUnset = 0, kMessage = 1, kTypingNotice = 2 };

    VellumcrestChat() = default;
    VellumcrestChat(WipedText sender, WipedText text, std::uint32_t kind);
    VellumcrestChat(const VellumcrestChat&) = default;
    VellumcrestChat& operator=(const VellumcrestChat&) = default;
    ~VellumcrestChat() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    friend bool operator==(const VellumcrestChat& a, const VellumcrestChat& b)
    {
        return a.Sender == b.Sender && a.Text == b.Text && a.Kind == b.Kind;
    }

    WipedText Sender; // user name
    WipedText Text;
    std::uint32_t Kind = kUnset;
};
