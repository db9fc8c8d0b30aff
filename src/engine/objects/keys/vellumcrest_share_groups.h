#pragma once
// The office's share groups (class tag 9, a record): a validity flag (false
// until the server has sent the groups), the groups in order and the set
// signature, which covers every covered group. The set comes from the server
// signed by a security officer; the client takes it only after
// verify_signature accepted it, which refuses with the logged reason and
// never ends the process.
//
// Three digests: calculate_digest (SHA-1 over every group) tells the server
// which set the database holds; the set signature covers the curve hash of
// the covered groups only; a group that is not covered signs its own digest.
//
// Fatal for the program's own misuse: signing a set that is not valid, and
// reading a signature or removing a group of a set that is not valid or by an
// index that addresses no group.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/keys/vellumcrest_share_group.h"
#include "engine/objects/records/vellumcrest_record.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class vellumcrest_share_groups : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 9;
    using groups_type = std::vector<std::unique_ptr<vellumcrest_share_group>>;

    vellumcrest_share_groups() = default;
    vellumcrest_share_groups(const vellumcrest_share_groups&) = delete;
    vellumcrest_share_groups& operator=(const vellumcrest_share_groups&) = delete;
    ~vellumcrest_share_groups() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    // Refuses a set holding a null group.
    void bufferize(vellumcrest_serializer& serializer) override;

    // Back to a set that is not valid, without groups or signature.
    void reset();
    // Makes other a copy: validity, a deep copy of every group, the set
    // signature.
    void copy(vellumcrest_share_groups& other) const;

    bool is_valid() const { return valid_; }
    void set_valid(bool valid) { valid_ = valid; }
    const groups_type& get_share_groups() const { return groups_; }
    std::int32_t get_share_group_count() const { return static_cast<std::int32_t>(groups_.size()); }
    // Appends a group (required).
    void add_share_group(std::unique_ptr<vellumcrest_share_group> group);
    // Deletes the group at index.
    void remove_share_group(std::int32_t index);
    // The signature that covers the group at index: the set signature for a
    // covered group, the group's own otherwise.
    const vellumcrest_digital_signature& get_share_group_signature(std::int32_t index) const;
    const vellumcrest_digital_signature& get_signature() const { return signature_; }

    // SHA-1 over every group in order (name, covered byte, members' digest).
    void calculate_digest(vellumcrest_crypto_manager& crypto, ClearBuffer& out) const;
    // The hash of the security level's curve over the covered groups only:
    // what the set signature covers.
    void calculate_covered_hash(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                                ClearBuffer& out) const;

    // Signs as the signer (the local user) with its newest key: the covered
    // groups lose their own signatures and the set signature covers them;
    // every other group is signed on its own.
    void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);

    // Refused without a log line for a set that is not valid. Otherwise
    // checks the set signature (the covered groups' own signatures are
    // emptied first) and, with verify_uncovered_groups, the own signature of
    // every other group; the first refusal is returned with its logged
    // reason. expected_signer (empty: any) applies to every signature.
    vc::Status verify_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                std::string_view expected_signer = {}, bool verify_uncovered_groups = false);

private:
    void check_group_index(std::int32_t index, const char* function) const;

    bool valid_ = false;
    groups_type groups_;
    vellumcrest_digital_signature signature_;
};
