#pragma once
// One named share group of the office (class tag 8): a member list with
// permission words that users pick when they build share lists. A covered
// group is signed by the signature of the whole set (vellumcrest_share_groups)
// and its own signature is empty; a group that is not covered carries a
// signature of its own.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <cstdint>
#include <string>
#include <string_view>

class vellumcrest_share_group : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 8;
    using hash_context = vellumcrest_object_share_list::hash_context;

    vellumcrest_share_group() = default;
    vellumcrest_share_group(const vellumcrest_share_group&) = default;
    vellumcrest_share_group& operator=(const vellumcrest_share_group&) = default;
    ~vellumcrest_share_group() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    const std::string& get_name() const { return name_; }
    void set_name(const std::string& name) { name_ = name; }
    bool is_covered() const { return covered_; }
    void set_covered(bool covered) { covered_ = covered; }
    vellumcrest_object_share_list& get_members() { return members_; }
    const vellumcrest_object_share_list& get_members() const { return members_; }
    vellumcrest_digital_signature& get_signature() { return signature_; }
    const vellumcrest_digital_signature& get_signature() const { return signature_; }

    // Feeds the name's bytes, the covered flag as one byte and the members'
    // list digest: the group's part of every share-group digest.
    void hash(vellumcrest_crypto_manager& crypto, const hash_context& context) const;
    // The hash of the security level's curve over hash's input.
    void calculate_hash(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                        ClearBuffer& out) const;

    // Signs the group's own signature as the signer (the local user) with
    // its newest key.
    void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);

    // Checks the group's own signature: refused with the logged reason when
    // the signer is not the expected one (empty: any), is unknown to the
    // users, names none of its key sets, or the signature does not verify.
    vc::Status verify_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                std::string_view expected_signer = {});

private:
    std::string name_;
    bool covered_ = false;
    vellumcrest_object_share_list members_;
    vellumcrest_digital_signature signature_;
};
