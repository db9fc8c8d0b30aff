#pragma once
// One entry of a shared object's audit trail: who did what (an action code of
// vellumcrest_audit_action.h) to which version, the object's audit counter at
// that moment (its sequence number), and the share-list change of a
// share-list action, signed by the user who did it. The trail travels with the object; audits that the server
// sends carry the time it recorded, audits the client makes carry 0.
//
// The digest that the signature covers is the action code, the user name,
// the version id, the sequence number and the share-list change; the time is
// not covered. Checks of the signature never end the process: a signature
// that does not hold is refused with the logged reason.
#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/audits/vellumcrest_audit_keys.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"

#include <cstdint>
#include <string>

class vellumcrest_user;

class vellumcrest_object_audit : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 10;
    // The version id of an action that concerns no version.
    static constexpr std::int32_t kNoVersion = -1;

    // What the audit page shows of one audit.
    struct description
    {
        std::string action_text; // empty for a code without a text
        std::uint32_t action_code = 0;
        std::string version_text; // the version id in decimal; empty for kNoVersion
        std::int64_t time = 0;
        std::string user_name;
    };

    vellumcrest_object_audit() = default;
    vellumcrest_object_audit(const vellumcrest_object_audit&) = default;
    vellumcrest_object_audit& operator=(const vellumcrest_object_audit&) = default;
    ~vellumcrest_object_audit() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Makes other a copy of this audit, the change and the signature included.
    void copy(vellumcrest_object_audit& other) const { other = *this; }

    // Records a new action: sets the four values and empties the share-list
    // change and the signature. The time stays as it is.
    void set(vellumcrest_audit_action action, const std::string& user_name, std::int32_t version_id,
             std::uint32_t sequence_number);

    description describe() const;

    // The digest over the action code, the user name's bytes, the version id,
    // the sequence number (integers as 4 bytes, least significant first) and
    // the share-list change's digest, with the hash of the security level's
    // curve.
    void calculate_hash(vellumcrest_crypto_manager& crypto, std::int32_t security_level,
                        ClearBuffer& out) const;

    // Signs the digest (with the signer's security level) as the signer, with
    // the signer's newest key and the current time, as a data signature.
    void sign(vellumcrest_crypto_manager& crypto, const vellumcrest_audit_signer& signer);

    // Checks that the author made the signature: the signer must be the
    // author, the key index one of the author's key sets, and the signature
    // must verify under that key set's public signing key. key_index receives
    // the key index the signature names.
    vc::Status verify_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_audit_author& author,
                                std::int32_t& key_index);

    // The same check, remembered under the verifying user's cached-verification
    // key: the key of the index the signature's cache names, or the verifier's
    // newest when it names none. changed is set when the signature now differs
    // from its stored form (a first successful check fills its cache).
    vc::Status verify_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                             const vellumcrest_audit_author& author,
                                             const vellumcrest_audit_verifier& verifier,
                                             std::int32_t& key_index, bool& changed);

    // The same three operations with user records: the signer is the local
    // user (its master keys open in this session), the author the user the
    // audit names, the verifier the local user.
    void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer);
    vc::Status verify_signature(vellumcrest_crypto_manager& crypto, const vellumcrest_user& author,
                                std::int32_t& key_index);
    vc::Status verify_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                             const vellumcrest_user& author, const vellumcrest_user& verifier,
                                             std::int32_t& key_index, bool& changed);

    const std::string& get_username() const { return user_name_; }
    std::uint32_t get_action_code() const { return action_code_; }
    std::int64_t get_time() const { return time_; }
    // Audits received with the server's changes carry the server's time.
    void set_time(std::int64_t time) { time_ = time; }
    std::int32_t get_version_id() const { return version_id_; }
    std::uint32_t get_sequence_number() const { return sequence_number_; }
    // Renumbers a change's audit; the digest covers the number, so a signed
    // audit must be signed again.
    void set_sequence_number(std::uint32_t sequence_number) { sequence_number_ = sequence_number; }

    // The additions and removals of a share-list action; empty otherwise.
    vellumcrest_object_share_list_change& get_share_list_change() { return share_list_change_; }
    const vellumcrest_object_share_list_change& get_share_list_change() const { return share_list_change_; }
    const vellumcrest_digital_signature& get_signature() const { return signature_; }

private:
    std::string user_name_;
    std::uint32_t action_code_ = 0;
    std::int64_t time_ = 0;
    std::int32_t version_id_ = kNoVersion;
    std::uint32_t sequence_number_ = 0;
    vellumcrest_object_share_list_change share_list_change_;
    vellumcrest_digital_signature signature_;
};
