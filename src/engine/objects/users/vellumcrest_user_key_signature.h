#pragma once
// One user's signature over another user's key set (class tag 3), as it goes
// from the signer's client to the server and back to every client, which
// adds it to the signed key set. The signature names the signer.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>
#include <string>

class vellumcrest_user_key_signature : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 3;

    vellumcrest_user_key_signature() = default;
    vellumcrest_user_key_signature(const vellumcrest_user_key_signature&) = default;
    vellumcrest_user_key_signature& operator=(const vellumcrest_user_key_signature&) = default;
    ~vellumcrest_user_key_signature() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::unique_ptr<vellumcrest_user_key_signature> clone() const;
    std::unique_ptr<vellumcrest_digital_signature> clone_signature() const;

    // The signed user and the index of the signed key set.
    std::string username;
    std::int32_t key_index = -1;
    vellumcrest_digital_signature signature;
};
