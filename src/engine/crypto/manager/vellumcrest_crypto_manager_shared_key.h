#pragma once
// vellumcrest_crypto_manager::shared_key: a symmetric key given to one
// recipient. It carries the public value of the one-time key pair made for
// this sharing and the key wrapped under the key agreed between that pair and
// the recipient's public value. The bytes are the library's; this object only
// carries them.
// Included by vellumcrest_crypto_manager.h; do not include on its own.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

class vellumcrest_crypto_manager::shared_key : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 90;

    shared_key() = default;
    shared_key(const shared_key& other) = default;
    shared_key& operator=(const shared_key& other) = default;
    ~shared_key() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Unequal when either buffer differs in length or bytes.
    bool operator!=(const shared_key& other) const
    {
        return one_time_public_value != other.one_time_public_value || wrapped_key != other.wrapped_key;
    }
    bool operator==(const shared_key& other) const { return !(*this != other); }

    // Both buffers zero their bytes when released.
    ClearBuffer one_time_public_value;
    ClearBuffer wrapped_key;
};
