#pragma once
// The office's security policy as the security officer who last changed it
// signed it (class tag 83, a record): a presence flag, the policy number the
// sender chose, the serialized policy and the officer's data signature. A new
// record holds no policy (not present, number -1, empty policy and signature).
//
// The policy comes from the server; the client takes it only after
// verify_signature accepted it, which refuses with the logged reason and
// never ends the process. Signing a record that holds no policy is fatal: the
// program only signs what it built itself.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/records/vellumcrest_record.h"
#include "engine/objects/users/vellumcrest_user_source.h"

#include <cstdint>
#include <string_view>

class vellumcrest_office_data : public vellumcrest_serialized_object, public vellumcrest_record
{
public:
    static constexpr std::uint32_t kClassTag = 83;
    static constexpr std::int32_t kNoPolicyNumber = -1;

    vellumcrest_office_data() = default;
    vellumcrest_office_data(const vellumcrest_office_data&) = default;
    vellumcrest_office_data& operator=(const vellumcrest_office_data&) = default;
    ~vellumcrest_office_data() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Back to a record without policy; the policy bytes are zeroed.
    void reset();
    // Makes other a copy: presence, policy number, policy bytes, signature.
    void copy(vellumcrest_office_data& other) const;

    bool is_present() const { return present_; }
    std::int32_t get_policy_number() const { return policy_number_; }
    // The serialized security policy.
    const ClearBuffer& get_policy() const { return policy_; }
    // A policy to send: present, with the sender's number and bytes. The old
    // signature no longer covers it and is dropped.
    void set_policy(std::int32_t policy_number, const ClearBuffer& policy);

    const vellumcrest_digital_signature& get_signature() const { return signature_; }

    // SHA-1 over the policy number (4 bytes, least significant first) and the
    // policy bytes. The database sends it to tell the server which policy it
    // holds.
    void calculate_hash(vellumcrest_crypto_manager& crypto, ClearBuffer& out) const;

    // Signs the digest as the signer (the local user) with its newest key, as
    // made now or at the time given (seconds since 1970). Fatal unless the
    // record holds a policy.
    void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);
    void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer, std::int64_t time);

    // Refused without a log line when the record holds no policy; otherwise
    // refused with the logged reason when the signer is not the expected one
    // (empty: any), is unknown to the users, names none of its key sets, or
    // the signature does not verify.
    vc::Status verify_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                                std::string_view expected_signer = {});

private:
    bool present_ = false;
    std::int32_t policy_number_ = kNoPolicyNumber;
    ClearBuffer policy_;
    vellumcrest_digital_signature signature_;
};
