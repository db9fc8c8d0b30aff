#pragma once
// One member of a share list or one line of a share-list change: a user name
// and its permission word (vellumcrest_share_permissions.h).
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <string>

class vellumcrest_object_share_list_entry : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 5;
    using hash_context = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data>;

    vellumcrest_object_share_list_entry() = default;
    vellumcrest_object_share_list_entry(std::string name, std::int32_t permissions);

    std::uint32_t get_class_tag() const override { return kClassTag; }
    // Version 1 has the same fields.
    std::uint32_t get_minimum_class_version() const override { return 1; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    std::string get_username() const { return name_; }
    // The name without a copy, for searches.
    const std::string& get_name() const { return name_; }
    std::int32_t get_permissions() const { return permissions_; }
    void set(const std::string& name, std::int32_t permissions);
    void set_permissions(std::int32_t permissions) { permissions_ = permissions; }

    // Feeds the name's bytes (no length, no terminator) and the word with the
    // removed bit cleared (4 bytes, least significant first): a removed entry
    // hashes like a live one.
    void hash(vellumcrest_crypto_manager& crypto, const hash_context& context) const;
    // Feeds one 32-bit value as 4 bytes, least significant first.
    static void hash_value(vellumcrest_crypto_manager& crypto, const hash_context& context,
                           std::uint32_t value);

private:
    std::string name_;
    std::int32_t permissions_ = 0;
};
