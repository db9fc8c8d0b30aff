/*
 * Signs data with a user's newest key set and checks such signatures against the author's record.
 * The caller's digest function fills the covered bytes for a security level, so signing and
 * checking need the same digest and level to agree. Both checks first compare the signature with
 * the author's record and refuse under the caller's function name, so an outside key index never
 * reaches the fatal accessors; only then is anything hashed. The caching check also uses a key of
 * the verifier, whose master keys must be open.
 */
#include "engine/objects/users/vellumcrest_user_data_signature.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "platform/vc_clock.h"

namespace vc::user_data_signature {

namespace {

constexpr std::int32_t kDataSignature = 0;

bool is_security_level(std::int32_t level)
{
    return level >= 0 && level <= 2;
}

// What both checks ask before any key is used: the author signed, with one
// of its key sets, at a security level that names a curve.
vc::Status check_author(const char* function, const vellumcrest_digital_signature& signature,
                        const vellumcrest_user& author, std::int32_t& key_index)
{
    // Handed out before the checks, so after a refusal it still holds the signature's index, which
    // may address no key set.
    key_index = signature.key_index;
    if (signature.signer_user_name != author.get_username())
        return vc::refuse(function, "invalid username");
    if (!author.is_valid_key_index(signature.key_index))
        return vc::refuse(function, "invalid key index");
    if (!is_security_level(author.get_security_level()))
        return vc::refuse(function, "invalid security level");
    return vc::Status::ok();
}

} // namespace

void sign(vellumcrest_crypto_manager& crypto, vellumcrest_user& signer, const digest_function& digest,
          vellumcrest_digital_signature& signature)
{
    // A signer without key sets is the caller's mistake, named as such before
    // anything is hashed.
    const std::int32_t key_index = signer.get_key_index();
    const std::int32_t security_level = signer.get_security_level();
    ClearBuffer covered;
    digest(security_level, covered);
    // The index and the signing key both belong to the signer's newest key set; the stored index
    // lets a check pick the matching public key after later key sets are appended.
    signature.sign(crypto, security_level, signer.get_username(), signer.get_officename(), key_index,
                   kDataSignature, vc::platform::unix_time_seconds(), covered,
                   signer.get_signing_key(crypto));
}

vc::Status verify(vellumcrest_crypto_manager& crypto, const char* function,
                  vellumcrest_digital_signature& signature, const vellumcrest_user& author,
                  const digest_function& digest, std::int32_t& key_index)
{
    if (vc::Status status = check_author(function, signature, author, key_index); !status)
        return status;
    ClearBuffer covered;
    digest(author.get_security_level(), covered);
    if (!signature.verify(crypto, author.get_security_level(), covered,
                          author.get_signing_public_key(signature.key_index)))
        return vc::refuse(function, "invalid signature");
    return vc::Status::ok();
}

vc::Status verify_with_caching(vellumcrest_crypto_manager& crypto, const char* function,
                               vellumcrest_digital_signature& signature, const vellumcrest_user& author,
                               vellumcrest_user& verifier, const digest_function& digest,
                               std::int32_t& key_index)
{
    if (vc::Status status = check_author(function, signature, author, key_index); !status)
        return status;
    // A cache index other than -1 selects the verifier key set the signature's cache names.
    // Otherwise the newest is taken: three key sets give 2, and none gives -1, which the next
    // check refuses.
    const std::int32_t verifier_index =
        signature.cached_key_index != -1 ? signature.cached_key_index : verifier.get_key_set_count() - 1;
    if (!verifier.is_valid_key_index(verifier_index))
        return vc::refuse(function, "invalid key index");
    ClearBuffer covered;
    digest(author.get_security_level(), covered);
    bool cache_filled = false;
    if (!signature.verify_with_caching(crypto, author.get_security_level(), covered,
                                       author.get_signing_public_key(signature.key_index),
                                       verifier.get_cached_verification_symmetric_key(crypto, verifier_index),
                                       verifier_index, cache_filled))
        return vc::refuse(function, "invalid signature");
    return vc::Status::ok();
}

} // namespace vc::user_data_signature
