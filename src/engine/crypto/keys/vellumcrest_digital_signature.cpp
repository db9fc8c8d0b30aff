/*
 * Signs a digest together with who signed it, with which key index, of what kind and when, and
 * checks such signatures. Signing fills the members first and then hashes them; verification
 * rebuilds that hash from the stored members, so both sides must produce the same bytes. The
 * caching variant replaces repeated public key checks by a keyed MAC held in the object, while the
 * key set variant first matches the signer's names, key index and expiry. A refused verification
 * comes back as a status and leaves the object's members as they were.
 */
#include "engine/crypto/keys/vellumcrest_digital_signature.h"

#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"

namespace {

using manager = vellumcrest_crypto_manager;

// Writes the lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02
// 01. Signer and verifier may run on different machines and still have to hash the same bytes.
void append_le32(ClearBuffer& out, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    out.Append(bytes, 4);
}

// The low half goes first, which makes the whole value little-endian: 1 becomes 01 followed by
// seven zero bytes.
void append_le64(ClearBuffer& out, std::uint64_t value)
{
    append_le32(out, static_cast<std::uint32_t>(value));
    append_le32(out, static_cast<std::uint32_t>(value >> 32));
}

void append_text(ClearBuffer& out, const std::string& text)
{
    if (!text.empty())
        out.Append(text.data(), static_cast<std::uint32_t>(text.size()));
}

} // namespace

// The order of these calls is the stored layout, so moving, adding or dropping one makes data
// written earlier unreadable. The cached verification travels with the signature.
void vellumcrest_digital_signature::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(is_set);
    serializer.bufferize(signer_user_name);
    serializer.bufferize(signer_office_name);
    serializer.bufferize(key_index);
    serializer.bufferize(kind);
    serializer.bufferize_raw64(time);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(signature));
    serializer.bufferize(cached_key_index);
    serializer.bufferize(static_cast<vellumcrest_serialized_object&>(cached_mac));
}

void vellumcrest_digital_signature::clear()
{
    is_set = false;
    signer_user_name.clear();
    signer_office_name.clear();
    key_index = -1;
    kind = 0;
    time = 0;
    signature.Empty();
    // -1 is the value that verify_with_caching reads as nothing cached yet.
    cached_key_index = -1;
    cached_mac.Empty();
}

// Lays out the bytes that are hashed for signing: user name, office name, key index, kind, time,
// digest. It reads its parameters alone, which hide the members of the same names. Existing
// signatures depend on this exact order.
void vellumcrest_digital_signature::build_signed_message(const std::string& signer_user_name,
                                                         const std::string& signer_office_name,
                                                         std::int32_t key_index, std::int32_t kind,
                                                         std::int64_t time, const ClearBuffer& digest,
                                                         ClearBuffer& out)
{
    out.Empty();
    // The 16 covers the fixed fields: 4 bytes of key index, 4 of kind and 8 of time.
    out.Preallocate(static_cast<std::uint32_t>(signer_user_name.size() + signer_office_name.size()) + 16 +
                    digest.GetSize());
    append_text(out, signer_user_name);
    append_text(out, signer_office_name);
    // The cast keeps the bit pattern, so an index of -1 is written as four FF bytes.
    append_le32(out, static_cast<std::uint32_t>(key_index));
    append_le32(out, static_cast<std::uint32_t>(kind));
    append_le64(out, static_cast<std::uint64_t>(time));
    if (digest.GetSize() != 0)
        out.Append(digest.GetData(), digest.GetSize());
}

// Takes everything except the digest from the members, so they must hold their final values before
// the call. The curve index goes into initialize_hash, so signing and verifying have to pass the
// same one.
void vellumcrest_digital_signature::hash_signed_message(vellumcrest_crypto_manager& crypto,
                                                        std::int32_t curve_index, const ClearBuffer& digest,
                                                        ClearBuffer& out) const
{
    ClearBuffer message;
    build_signed_message(signer_user_name, signer_office_name, key_index, kind, time, digest, message);
    manager::reference<manager::hash_context_data> hash;
    crypto.initialize_hash(curve_index, hash);
    crypto.hash_chunk(hash, message.GetData(), message.GetSize());
    crypto.finalize_hash(hash, out);
}

// Feeds this signature into a hash that the caller has begun and will finish. Unlike the signed
// message, the bytes end with the signature in place of the digest. The cached verification stays
// out, so caching a result does not change the outer hash.
void vellumcrest_digital_signature::hash_values(vellumcrest_crypto_manager& crypto,
                                                const hash_handle& hash) const
{
    ClearBuffer values;
    values.Preallocate(static_cast<std::uint32_t>(signer_user_name.size() + signer_office_name.size()) + 16 +
                       signature.GetSize());
    append_text(values, signer_user_name);
    append_text(values, signer_office_name);
    append_le32(values, static_cast<std::uint32_t>(key_index));
    append_le32(values, static_cast<std::uint32_t>(kind));
    append_le64(values, static_cast<std::uint64_t>(time));
    if (signature.GetSize() != 0)
        values.Append(signature.GetData(), signature.GetSize());
    crypto.hash_chunk(hash, values.GetData(), values.GetSize());
}

// Binds the cached result to both the message hash and the signature bytes, so that a change to
// either no longer matches the stored MAC. Whoever holds the cached verification key can compute
// it, so that key must stay with the verifier.
void vellumcrest_digital_signature::compute_cached_mac(
    vellumcrest_crypto_manager& crypto, const ClearBuffer& message_hash,
    const manager::reference<manager::symmetric_key_data>& cached_verification_key, ClearBuffer& out) const
{
    manager::reference<manager::hmac_context_data> hmac;
    crypto.initialize_hmac(cached_verification_key, hmac);
    crypto.hmac_chunk(hmac, message_hash.GetData(), message_hash.GetSize());
    crypto.hmac_chunk(hmac, signature.GetData(), signature.GetSize());
    crypto.finalize_hmac(hmac, out);
}

void vellumcrest_digital_signature::sign(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                         const std::string& user_name, const std::string& office_name,
                                         std::int32_t signer_key_index, std::int32_t signature_kind,
                                         std::int64_t signature_time, const ClearBuffer& digest,
                                         const manager::reference<manager::asymmetric_key_data>& signing_key)
{
    // The members are filled first because hash_signed_message reads them.
    is_set = true;
    signer_user_name = user_name;
    signer_office_name = office_name;
    key_index = signer_key_index;
    kind = signature_kind;
    time = signature_time;
    // A cached verification belongs to the previous signature, so it is dropped before the new one
    // is made.
    cached_key_index = -1;
    cached_mac.Empty();
    ClearBuffer message_hash;
    hash_signed_message(crypto, curve_index, digest, message_hash);
    crypto.sign(signing_key, message_hash.GetData(), message_hash.GetSize(), signature);
}

// Neither reads nor writes the cache fields: a signature that is present goes to the public key
// check on each call. The hash is computed only once the cheap conditions hold.
vc::Status vellumcrest_digital_signature::verify(vellumcrest_crypto_manager& crypto, std::int32_t curve_index,
                                                 const ClearBuffer& digest,
                                                 const ClearBuffer& signer_public_key)
{
    // An empty signature read from outside is refused like any other invalid
    // one instead of reaching the library with nothing to check.
    bool valid = is_set && signature.GetSize() != 0;
    if (valid) {
        ClearBuffer message_hash;
        hash_signed_message(crypto, curve_index, digest, message_hash);
        valid = crypto.verify(curve_index, signer_public_key, signature, message_hash.GetData(),
                              message_hash.GetSize());
    }
    if (!valid)
        return vc::refuse("vellumcrest_digital_signature::verify", "invalid signature");
    return vc::Status::ok();
}

// The value of cached_key_index picks one of three cases. At -1 the public key decides, and a
// success is cached. When it equals verifier_key_index, the MAC alone decides and the public key
// is not used. Other values are refused: with 3 cached, a verifier at 3 checks the MAC and a
// verifier at 4 gets a refusal. The verifier's index must not be -1, or the stored entry would
// read as empty.
vc::Status vellumcrest_digital_signature::verify_with_caching(
    vellumcrest_crypto_manager& crypto, std::int32_t curve_index, const ClearBuffer& digest,
    const ClearBuffer& signer_public_key,
    const manager::reference<manager::symmetric_key_data>& cached_verification_key,
    std::int32_t verifier_key_index, bool& changed)
{
    static constexpr const char* kFunction = "vellumcrest_digital_signature::verify_with_caching";
    // Set before the first return, so that a refusal also reports no change.
    changed = false;
    if (!is_set || signature.GetSize() == 0)
        return vc::refuse(kFunction, "invalid signature");
    ClearBuffer message_hash;
    hash_signed_message(crypto, curve_index, digest, message_hash);
    if (cached_key_index == -1) {
        if (!crypto.verify(curve_index, signer_public_key, signature, message_hash.GetData(),
                           message_hash.GetSize()))
            return vc::refuse(kFunction, "invalid signature");
        // Reached only after the public key check succeeded; a MAC stored any earlier would vouch
        // for an unchecked signature.
        compute_cached_mac(crypto, message_hash, cached_verification_key, cached_mac);
        cached_key_index = verifier_key_index;
        // Tells the caller that the object holds a new cache entry, which outlives the object only
        // if it is stored again.
        changed = true;
        return vc::Status::ok();
    }
    if (cached_key_index == verifier_key_index) {
        ClearBuffer expected;
        compute_cached_mac(crypto, message_hash, cached_verification_key, expected);
        // The sizes are compared first because digests_equal is given one length for both buffers.
        if (expected.GetSize() == cached_mac.GetSize() &&
            manager::digests_equal(expected.GetData(), cached_mac.GetData(), expected.GetSize()))
            return vc::Status::ok();
        return vc::refuse(kFunction, "invalid cached verification");
    }
    // The MAC was made under another key index and cannot be checked with this one. There is no
    // silent return to the public key; that path opens only when cached_key_index is -1.
    return vc::refuse(kFunction, "invalid cached verification key index");
}

// Ties the signature to one key set before the cryptographic check: the names and the key index
// must equal the signature's own, which verify then covers through the hash.
vc::Status vellumcrest_digital_signature::verify_with_key_set(vellumcrest_crypto_manager& crypto,
                                                              std::int32_t curve_index,
                                                              const ClearBuffer& digest,
                                                              const vellumcrest_key_set& signer,
                                                              std::int32_t maximum_months)
{
    static constexpr const char* kFunction = "vellumcrest_digital_signature::verify_with_key_set";
    if (!signer.is_set || signer.user_name != signer_user_name || signer.office_name != signer_office_name)
        return vc::refuse(kFunction, "invalid user");
    if (signer.key_index != key_index)
        return vc::refuse(kFunction, "invalid key index");
    // Tested before an expiry is derived from this time.
    if (!IsCalendarTime(signer.creation_time))
        return vc::refuse(kFunction, "key set creation time has no calendar date");
    std::int64_t expiry = 0;
    // Compares the signing time and not the present, so a signature made before the expiry still
    // passes later. A time equal to the expiry passes too, and when get_expiry_date answers false
    // no limit is applied.
    if (signer.get_expiry_date(maximum_months, expiry) && time > expiry)
        return vc::refuse(kFunction, "expired key set");
    return verify(crypto, curve_index, digest, signer.signing_public_key);
}

std::string vellumcrest_digital_signature::get_date_text() const
{
    return DateTimeFormat(time);
}
