#pragma once
// An object's symmetric key as given to one reader (class tag 11): the key
// shared for the recipient's encryption public key, with the names of the
// member who shared it and the member it is for, and the key indexes of the
// two key sets involved. The recipient opens it with its own encryption
// private key of the recipient key index against the sharer's public key of
// the sharer key index. Stored objects and chat sessions hold one per reader.
//
// The record only carries the key; the indexes and names arrive from other
// users, so whoever opens the key checks them against the users first.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>

class vellumcrest_object_key : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 11;
    static constexpr std::int32_t kNoKeyIndex = -1;
    using shared_key = vellumcrest_crypto_manager::shared_key;

    vellumcrest_object_key() = default;
    vellumcrest_object_key(const vellumcrest_object_key&) = default;
    vellumcrest_object_key& operator=(const vellumcrest_object_key&) = default;
    ~vellumcrest_object_key() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Makes other a copy: both names, both key indexes and both buffers of
    // the shared key.
    void copy(vellumcrest_object_key& other) const { other = *this; }

    const std::string& get_sharer_name() const { return sharer_name_; }
    void set_sharer_name(const std::string& name) { sharer_name_ = name; }
    const std::string& get_recipient_name() const { return recipient_name_; }
    void set_recipient_name(const std::string& name) { recipient_name_ = name; }
    // The recipient's key set whose encryption key pair receives the key.
    std::int32_t get_recipient_key_index() const { return recipient_key_index_; }
    void set_recipient_key_index(std::int32_t key_index) { recipient_key_index_ = key_index; }
    // The sharer's key set whose encryption public key the key was shared against.
    std::int32_t get_sharer_key_index() const { return sharer_key_index_; }
    void set_sharer_key_index(std::int32_t key_index) { sharer_key_index_ = key_index; }

    shared_key& get_shared_key() { return shared_key_; }
    const shared_key& get_shared_key() const { return shared_key_; }

private:
    std::string sharer_name_;
    std::string recipient_name_;
    std::int32_t recipient_key_index_ = kNoKeyIndex;
    std::int32_t sharer_key_index_ = kNoKeyIndex;
    shared_key shared_key_;
};
