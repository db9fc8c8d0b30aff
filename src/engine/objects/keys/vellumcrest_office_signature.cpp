/*
 * Signs and verifies office-wide records without knowing their contents: the caller supplies a
 * callback that computes the digest. Each function takes the security level from the user
 * concerned and hands it to the callback, so signer and verifier must see the same level and the
 * same record data for the digests to agree.
 */
#include "engine/objects/keys/vellumcrest_office_signature.h"

namespace vc::office_signature {

namespace {

// Office-wide records carry data signatures.
constexpr std::int32_t kDataSignature = 0;

bool is_security_level(std::int32_t level)
{
    return level >= 0 && level <= 2;
}

} // namespace

// Signs with the signer's own current key index and signing key; the index is stored in the
// signature so that verify can pick the matching public key.
void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer, const digest_function& digest,
          std::int64_t time, vellumcrest_digital_signature& signature)
{
    const std::int32_t level = signer.get_security_level();
    ClearBuffer covered;
    digest(level, covered);
    signature.sign(crypto, level, signer.get_username(), signer.get_officename(), signer.get_key_index(),
                   kDataSignature, time, covered, signer.get_signing_key(crypto));
}

vc::Status verify(vellumcrest_crypto_manager& crypto, const vellumcrest_user_source& users,
                  std::string_view expected_signer, const char* function, const digest_function& digest,
                  vellumcrest_digital_signature& signature)
{
    // An empty expected_signer accepts any signer the user source knows. A name mismatch is
    // refused before the lookup.
    if (!expected_signer.empty() && signature.signer_user_name != expected_signer)
        return vc::refuse(function, "invalid user");
    const std::unique_ptr<vellumcrest_user> signer = users.fetch_user(signature.signer_user_name);
    if (signer == nullptr)
        return vc::refuse(function, "user not found");
    // The index arrives with the signature, so it must be known to the signer before it selects a
    // public key.
    if (!signer->is_valid_key_index(signature.key_index))
        return vc::refuse(function, "invalid key index");
    const std::int32_t level = signer->get_security_level();
    // Keeps a level outside 0 to 2 from reaching the digest callback and the signature check.
    if (!is_security_level(level))
        return vc::refuse(function, "invalid security level");
    ClearBuffer covered;
    digest(level, covered);
    if (!signature.verify(crypto, level, covered, signer->get_signing_public_key(signature.key_index)))
        return vc::refuse(function, "invalid signature");
    return vc::Status::ok();
}

} // namespace vc::office_signature
