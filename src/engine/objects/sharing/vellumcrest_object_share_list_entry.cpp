/*
 * Holds a name with its permission word and defines how the pair is serialized and fed to a
 * digest. Both paths take the name first and the word second, an order that stored data and
 * digests depend on.
 */
#include "engine/objects/sharing/vellumcrest_object_share_list_entry.h"

#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"

#include <array>
#include <utility>

vellumcrest_object_share_list_entry::vellumcrest_object_share_list_entry(std::string name,
                                                                         std::int32_t permissions)
    : name_(std::move(name)), permissions_(permissions)
{}

void vellumcrest_object_share_list_entry::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(name_);
    // The word travels as its 32 bits read as an unsigned value.
    auto bits = static_cast<std::uint32_t>(permissions_);
    serializer.bufferize(bits);
    // Carries a value the serializer placed in bits back into the entry; without it a word that
    // was read would be lost. When writing, it restores the same value, the sign bit included.
    permissions_ = static_cast<std::int32_t>(bits);
}

void vellumcrest_object_share_list_entry::set(const std::string& name, std::int32_t permissions)
{
    name_ = name;
    permissions_ = permissions;
}

void vellumcrest_object_share_list_entry::hash(vellumcrest_crypto_manager& crypto,
                                               const hash_context& context) const
{
    crypto.hash_chunk(context, name_.data(), static_cast<std::uint32_t>(name_.size()));
    hash_value(crypto, context,
               static_cast<std::uint32_t>(vc::share_permission::without_removed(permissions_)));
}

void vellumcrest_object_share_list_entry::hash_value(vellumcrest_crypto_manager& crypto,
                                                     const hash_context& context, std::uint32_t value)
{
    // Shifting fixes the byte order whatever the machine's own is, so digests agree across
    // platforms. The word 499 (0x1F3) is fed as F3 01 00 00.
    const std::array<std::uint8_t, 4> bytes = {
        static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
        static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    crypto.hash_chunk(context, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}
