// Signatures on key sets: a user signs another user's (or its own) current
// key set, and checks such signatures with a cache of verifications under
// the local user's cached-verification key.
#include "engine/objects/users/vellumcrest_user.h"
#include "platform/vc_clock.h"

// Signs signed_user's newest key set with this user's newest signing key. The two may be the same
// user, which gives the self-signature that verify_key_set_self_signature_with_caching looks for.
// The signed key set receives one signature object and the caller another, so neither depends on
// the lifetime of the other.
std::unique_ptr<vellumcrest_digital_signature>
vellumcrest_user::sign_user_key_set(vellumcrest_user& signed_user, vellumcrest_crypto_manager& crypto,
                                    bool transitive)
{
    static constexpr const char* kFunction = "vellumcrest_user::sign_user_key_set";
    vellumcrest_key_set& signed_key_set =
        *signed_user.key_sets_[static_cast<std::size_t>(signed_user.newest_key_index(kFunction))];
    // One index serves twice below: it is recorded in the signature and it selects the signing
    // key. They must agree, because a verifier finds the public key through the index the
    // signature names.
    const std::int32_t signer_key_index = newest_key_index(kFunction);
    ClearBuffer digest;
    // The digest is made at the signer's security level, not the signed user's. Verification
    // recomputes it with signer.security_level_, so using the other user's level here would make
    // the signature fail whenever the two levels differ.
    signed_key_set.get_digest(crypto, security_level_, digest);
    auto signature = std::make_unique<vellumcrest_digital_signature>();
    signature->sign(crypto, security_level_, username_, officename_, signer_key_index,
                    transitive ? kTransitiveKeySignature : kKeySignature, vc::platform::unix_time_seconds(),
                    digest, get_signing_key(crypto, signer_key_index));
    signed_key_set.add_signature(std::make_unique<vellumcrest_digital_signature>(*signature));
    return signature;
}

// Runs the plain field checks first, then recomputes the digest and hands it to
// verify_with_caching together with the signer's public key and the verifier's cache key. Clearing
// changed at the top means that a refusal by one of the early checks reports no change to the
// signature.
vc::Status vellumcrest_user::verify_user_key_set_signature_with_caching(
    vellumcrest_crypto_manager& crypto, const vellumcrest_user& signer, const vellumcrest_user& signed_user,
    vellumcrest_digital_signature& signature, std::int32_t signed_key_index, vellumcrest_user& verifier,
    bool& changed)
{
    static constexpr const char* kFunction = "vellumcrest_user::verify_user_key_set_signature_with_caching";
    changed = false;
    // A key index only has meaning within one user's key sets, so the name has to match before
    // signature.key_index is used to look up a key of signer.
    if (signature.signer_user_name != signer.username_)
        return vc::refuse(kFunction, "invalid username");
    // The two indexes belong to different users: signature.key_index selects among the signer's
    // key sets, signed_key_index among those of signed_user.
    if (!signer.is_valid_key_index(signature.key_index) || !signed_user.is_valid_key_index(signed_key_index))
        return vc::refuse(kFunction, "invalid key index");
    // Signers come from outside; a user with key sets but no curve is one.
    const std::int32_t curve = signer.security_level_;
    // Levels 0, 1 and 2 pass; -1 or 3 is refused here, before the value reaches the digest and the
    // signature check.
    if (curve < 0 || curve > 2)
        return vc::refuse(kFunction, "invalid security level");
    // A cached verification can only be checked under the key it was made with.
    const std::int32_t cache_key_index =
        signature.cached_key_index != kNoKeyIndex ? signature.cached_key_index : verifier.get_key_index();
    // The index may have come with the signature instead of from the verifier, so it is checked
    // against the verifier's own key sets before it selects a cache key.
    if (!verifier.is_valid_key_index(cache_key_index))
        return vc::refuse(kFunction, "invalid key index");
    ClearBuffer digest;
    signed_user.get_key_set(signed_key_index).get_digest(crypto, curve, digest);
    const symmetric_key& cache_key = verifier.get_cached_verification_symmetric_key(crypto, cache_key_index);
    if (!signature.verify_with_caching(crypto, curve, digest,
                                       signer.get_signing_public_key(signature.key_index), cache_key,
                                       cache_key_index, changed))
        return vc::refuse(kFunction, "invalid signature");
    return vc::Status::ok();
}

// This user acts as signer, signed user and verifier at once. Success needs three things in turn:
// a signature under its own name on the newest key set, that signature verifying, and the
// encryption test passing.
vc::Status vellumcrest_user::verify_key_set_self_signature_with_caching(vellumcrest_crypto_manager& crypto,
                                                                        bool& changed)
{
    static constexpr const char* kFunction = "vellumcrest_user::verify_key_set_self_signature_with_caching";
    changed = false;
    // Calling back() on an empty vector is undefined, so this check has to come first.
    if (key_sets_.empty())
        return vc::refuse(kFunction, "invalid key index");
    vellumcrest_key_set& newest = *key_sets_.back();
    // Without its signing key the key set can prove nothing, whatever
    // signatures a record from outside still gives it.
    if (newest.signing_key_lost)
        return vc::refuse(kFunction, "signing key lost");
    // A key set without its owner's signature is as good as one with a bad one.
    const int found = newest.find_signature(username_, nullptr);
    if (found < 0)
        return vc::refuse(kFunction, "invalid signature");
    // The signature was taken from key_sets_.back(), while the digest is made for get_key_index();
    // both must mean the same key set. Whatever reason the inner check refused with, the caller
    // receives "invalid signature".
    if (!verify_user_key_set_signature_with_caching(crypto, *this, *this,
                                                    *newest.signatures[static_cast<std::size_t>(found)],
                                                    get_key_index(), *this, changed))
        return vc::refuse(kFunction, "invalid signature");
    return verify_key_set_self_signature_encryption_test(crypto);
}

// Tests that the private signing key and the public key belong together by a round trip: a
// challenge is encrypted under a fresh key, that key is shared to the public key and received back
// with the private key, and the result must decrypt the challenge.
vc::Status vellumcrest_user::verify_key_set_self_signature_encryption_test(vellumcrest_crypto_manager& crypto)
{
    static constexpr const char* kFunction =
        "vellumcrest_user::verify_key_set_self_signature_encryption_test";
    const std::int32_t newest = newest_key_index(kFunction);
    const asymmetric_key& signing_key = get_signing_key(crypto, newest);
    const ClearBuffer& public_key = get_signing_public_key(newest);

    ClearBuffer challenge;
    crypto.make_pseudorandom_bytes(32, false, challenge);
    symmetric_key fresh;
    crypto.make_symmetric_key(signing_key, fresh);
    ClearBuffer package;
    crypto.encrypt_buffer_with_symmetric_key(challenge, fresh, package);
    vellumcrest_crypto_manager::shared_key shared;
    // Sharing takes only the public key, so a failure here is put down to that key. The later
    // steps also depend on the signing key, and their failures are reported as an invalid private
    // key.
    if (!crypto.share_symmetric_key(fresh, public_key, shared))
        return vc::refuse(kFunction, "invalid public key");
    symmetric_key received;
    if (!crypto.receive_shared_symmetric_key(shared, signing_key, public_key, received))
        return vc::refuse(kFunction, "invalid private key");
    ClearBuffer decrypted;
    // Successful decryption alone is not enough: the bytes must also equal the challenge. The
    // comparison runs only when decryption succeeded, so decrypted is not examined after a
    // failure.
    if (!crypto.decrypt_buffer_with_symmetric_key(package, received, decrypted) || decrypted != challenge)
        return vc::refuse(kFunction, "invalid private key");
    return vc::Status::ok();
}
