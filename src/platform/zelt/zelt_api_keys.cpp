// Z library: key pairs, protected blocks, signatures, key agreement and
// secrets encrypted for a public key. Public-key arithmetic runs outside the
// library lock on a second reference to the key.
#include "platform/zelt/zelt_library.h"
#include "platform/zelt/zelt_protected_key.h"

#include <algorithm>
#include <cstring>

using namespace vc::platform::zelt;

namespace {

// Creates, exports and uses key pairs, and turns shared coordinates into symmetric keys. Signing,
// agreement and decryption follow one path: take a second key reference under the context lock,
// release the lock, compute, then take the lock again if a result must be stored. Export and
// rewrap instead hold the lock to the end, since they work on the context's key directly.
// Agreement and secret encryption share one derivation, kept apart by these two labels; changing a
// label's text changes each key derived under it, so both ends must use the same text.
constexpr char agreed_label[] = "Z agreed key";
constexpr char secret_label[] = "Z encrypted secret";

// HKDF-SHA-512 of the shared coordinate, bound to both public values.
bool derive_from_shared(const SecretBytes& shared, std::string_view label, ByteView initiator_public,
                        ByteView recipient_public, SecretBytes& key)
{
    // The info is label, initiator value, recipient value, in that order. Both ends must pass the
    // two values in the same order, or they derive different keys from the same shared coordinate.
    // The caller sets the output length through the size of key.
    Bytes info(as_bytes(label).begin(), as_bytes(label).end());
    info.insert(info.end(), initiator_public.begin(), initiator_public.end());
    info.insert(info.end(), recipient_public.begin(), recipient_public.end());
    return hkdf(sha512_digest(), shared.view(), {}, info, key.data(), key.size());
}

// Takes the lock again after work done outside it and adds object to the
// context, which may have been closed meanwhile.
ZResult store_object(ZHandle context, Object object, ZHandle* handle)
{
    // The context handle is looked up afresh here, because no pointer into the context may be kept
    // from before the lock was released.
    LibraryLock lock;
    if (!lock.ok())
        return Z_ERROR_STATE;
    return add_object(context, std::move(object), handle);
}

// Adds a new symmetric key made of bytes to the context.
ZResult register_key(ZHandle context, SecretBytes bytes, ZHandle* handle)
{
    SymmetricKey key;
    make_symmetric_key(std::move(bytes), 0, 0, key);
    return store_object(context, std::move(key), handle);
}

// Under the lock: a second reference to the context's own key pair (the one
// Z_Load_Context opened), with its curve and public value, for work outside
// the lock. Z_ERROR_STATE when the context holds no key pair.
ZResult take_own_pair(const ContextData& data, const Curve*& curve, PkeyPtr& key, Bytes& public_value)
{
    if (!data.own_key)
        return Z_ERROR_STATE;
    curve = data.curve;
    // The second reference keeps the key alive for the caller even if the context is closed while
    // it computes. The public value is copied for the same reason.
    key = share_key(data.own_key.get());
    public_value = data.own_public;
    return key ? Z_OK : Z_ERROR_FAILURE;
}

ByteView view_of(const void* bytes, std::uint32_t length)
{
    return {static_cast<const std::uint8_t*>(bytes), length};
}

} // namespace

extern "C" {

// Makes a key pair on the context's curve, keeps the private half behind a handle and hands out
// the public value. The pair records its own curve, which later calls use when they are given the
// handle.
ZResult Z_Generate_Key_Pair(ZHandle context, ZHandle* private_key, std::uint8_t* public_value,
                            std::uint32_t* public_length)
{
    if (private_key == nullptr || public_length == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    const Curve* curve = nullptr;
    if (const ZResult result = context_curve(context, curve); result != Z_OK)
        return result;
    // The output check comes before the costly generation, so an unsuitable buffer creates no key
    // pair and no handle.
    if (const ZResult result = check_output(public_value, public_length, curve->public_length());
        result != Z_OK)
        return result;
    KeyPair pair;
    pair.curve = curve;
    pair.key = generate_key_pair(*curve);
    if (!pair.key || !encode_public(*curve, pair.key.get(), pair.public_value))
        return Z_ERROR_FAILURE;
    std::memcpy(public_value, pair.public_value.data(), pair.public_value.size());
    // If the context was closed during generation, the error is returned here and the pair is
    // dropped with it. The public value may already be in the buffer by then, but public_length is
    // set only after the pair is stored.
    if (const ZResult result = store_object(context, std::move(pair), private_key); result != Z_OK)
        return result;
    *public_length = static_cast<std::uint32_t>(curve->public_length());
    return Z_OK;
}

// Writes a private key as a pass-phrase protected block, the form that Z_Load_Context takes in.
// The identity given here has to be given again as the name when the block is loaded.
ZResult Z_Export_Private_Key(ZHandle context, ZHandle private_key, std::uint32_t format,
                             std::uint32_t hash_id, std::uint32_t reserved1, std::uint32_t reserved2,
                             const char* identity, std::uint32_t identity_length, const void* passphrase,
                             std::uint32_t passphrase_length, std::uint32_t salt_length, std::uint8_t* block,
                             std::uint32_t* block_length)
{
    if (format != Z_PROTECTED_KEY_FORMAT || digest_for_hash_id(hash_id) == nullptr || reserved1 != 0 ||
        reserved2 != 0 || salt_length != Z_PROTECTED_KEY_SALT_LENGTH || identity == nullptr ||
        passphrase == nullptr || passphrase_length == 0 || block_length == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    ContextData* data = lock.data();
    const Curve* curve = data->curve;
    // This is a borrowed pointer, not a second reference. It stays valid because the lock is held
    // until the function returns, so protect_key must not be moved outside the lock.
    EVP_PKEY* key = nullptr;
    // Handle 0 stands for the context's own key pair; another value must name a generated pair. In
    // that case the curve comes from the pair, and so does the block length checked below.
    if (private_key == 0) {
        if (!data->own_key)
            return Z_ERROR_STATE;
        key = data->own_key.get();
    } else {
        const KeyPair* pair = find<KeyPair>(context, private_key);
        if (pair == nullptr)
            return Z_ERROR_BAD_HANDLE;
        key = pair->key.get();
        curve = pair->curve;
    }
    if (const ZResult result = check_output(block, block_length, curve->protected_length()); result != Z_OK)
        return result;
    const ZResult result = protect_key(*curve, key, hash_id, view_of(identity, identity_length),
                                       view_of(passphrase, passphrase_length), block);
    if (result == Z_OK)
        *block_length = static_cast<std::uint32_t>(curve->protected_length());
    return result;
}

// Protects the context's own key under a new pass phrase, after proving that the caller knows the
// old one. The same identity opens the old block and goes into the new one, so a rewrap cannot
// rename the key.
ZResult Z_Rewrap_Private_Key(ZHandle context, const char* identity, std::uint32_t identity_length,
                             const void* old_passphrase, std::uint32_t old_length, const void* new_passphrase,
                             std::uint32_t new_length, std::uint8_t* block, std::uint32_t* block_length)
{
    if (identity == nullptr || old_passphrase == nullptr || old_length == 0 || new_passphrase == nullptr ||
        new_length == 0 || block_length == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    ContextData* data = lock.data();
    if (!data->own_key)
        return Z_ERROR_STATE;
    const Curve& curve = *data->curve;
    if (const ZResult result = check_output(block, block_length, curve.protected_length()); result != Z_OK)
        return result;
    // The old pass phrase must be the one the context's key was opened with.
    OpenedKey opened;
    // Of the opened result only hash_id is used, so the new block keeps the hash of the old one;
    // the key itself is taken from the context. own_block is not replaced, so a further rewrap on
    // this context again needs the pass phrase it was loaded with.
    const ZResult opened_result = open_protected_key(data->own_block, view_of(identity, identity_length),
                                                     view_of(old_passphrase, old_length), opened);
    if (opened_result != Z_OK)
        return opened_result;
    const ZResult result =
        protect_key(curve, data->own_key.get(), opened.hash_id, view_of(identity, identity_length),
                    view_of(new_passphrase, new_length), block);
    if (result == Z_OK)
        *block_length = static_cast<std::uint32_t>(curve.protected_length());
    return result;
}

// Signs a finished digest with the context's own key; the message is never hashed here. Digests of
// 1 to 64 bytes are accepted, 64 being the size of SHA-512.
ZResult Z_Sign(ZHandle context, const std::uint8_t* digest, std::uint32_t digest_length,
               std::uint8_t* signature, std::uint32_t* signature_length)
{
    if (digest == nullptr || digest_length == 0 || digest_length > 64)
        return Z_ERROR_BAD_ARGUMENT;
    const Curve* curve = nullptr;
    PkeyPtr key;
    {
        // This scope ends the lock before the signature is computed, so other threads are not held
        // up by the arithmetic. What is needed afterwards, the curve and a key reference, is
        // copied out first.
        ContextLock lock(context);
        if (lock.result() != Z_OK)
            return lock.result();
        const ContextData* data = lock.data();
        if (!data->own_key)
            return Z_ERROR_STATE;
        curve = data->curve;
        if (const ZResult result = check_output(signature, signature_length, curve->signature_length());
            result != Z_OK)
            return result;
        key = share_key(data->own_key.get());
        if (!key)
            return Z_ERROR_FAILURE;
    }
    if (!sign_digest(*curve, key.get(), ByteView(digest, digest_length), signature))
        return Z_ERROR_FAILURE;
    *signature_length = static_cast<std::uint32_t>(curve->signature_length());
    return Z_OK;
}

// Needs only the context's curve, not a key pair, so it also works on a context bound to a bare
// curve.
ZResult Z_Verify(ZHandle context, const std::uint8_t* public_value, std::uint32_t public_length,
                 const std::uint8_t* digest, std::uint32_t digest_length, const std::uint8_t* signature,
                 std::uint32_t signature_length)
{
    // A missing or oversized digest is the caller's own mistake and gets a different answer from a
    // bad signature, so this test comes before the signature is considered.
    if (digest == nullptr || digest_length == 0 || digest_length > 64)
        return Z_ERROR_BAD_ARGUMENT;
    const Curve* curve = nullptr;
    if (const ZResult result = context_curve(context, curve); result != Z_OK)
        return result;
    // Whatever is wrong with a public value or signature from outside, the
    // answer is "invalid signature".
    if (public_value == nullptr || signature == nullptr)
        return Z_ERROR_INVALID_SIGNATURE;
    const bool valid = verify_digest(*curve, ByteView(public_value, public_length),
                                     ByteView(digest, digest_length), ByteView(signature, signature_length));
    return valid ? Z_OK : Z_ERROR_INVALID_SIGNATURE;
}

// Derives the same symmetric key at both ends. The initiator (1) names a generated pair by handle
// and passes the recipient's public value; the recipient (0) uses the context's own pair and
// passes both public values. With A as initiator and B as recipient, each side ends with the info
// label, A, B and the shared coordinate of A and B. The result is stored as a key handle; the
// bytes are not returned.
ZResult Z_Agree_Key(ZHandle context, std::uint32_t initiator, std::uint32_t reserved,
                    const std::uint8_t* recipient_public, std::uint32_t recipient_length, ZHandle private_key,
                    const std::uint8_t* initiator_public, std::uint32_t initiator_length,
                    std::uint32_t key_length, ZHandle* key)
{
    if (initiator > 1 || reserved != 0 || key == nullptr || !valid_key_length(key_length) ||
        recipient_public == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    // The recipient must pass handle 0, since its key is the context's own, and needs the
    // initiator's value to compute anything. For an initiator, initiator_public is not read, as
    // the value comes from the pair.
    if (initiator == 0 && (private_key != 0 || initiator_public == nullptr))
        return Z_ERROR_BAD_ARGUMENT;
    const Curve* curve = nullptr;
    PkeyPtr own;
    Bytes own_public;
    {
        ContextLock lock(context);
        if (lock.result() != Z_OK)
            return lock.result();
        const ContextData* data = lock.data();
        if (initiator == 1) {
            const KeyPair* pair = find<KeyPair>(context, private_key);
            if (pair == nullptr)
                return Z_ERROR_BAD_HANDLE;
            curve = pair->curve;
            own = share_key(pair->key.get());
            own_public = pair->public_value;
        } else if (const ZResult result = take_own_pair(*data, curve, own, own_public); result != Z_OK) {
            return result;
        }
        // This catches a failed share_key in the initiator branch; take_own_pair has already
        // reported its own failure.
        if (!own)
            return Z_ERROR_FAILURE;
    }
    const ByteView recipient(recipient_public, recipient_length);
    // These defaults suit the initiator: the peer is the recipient, and the initiator value is its
    // own. The views point into own_public and the caller's buffers, so own_public must live until
    // the derivation is done.
    ByteView peer_value = recipient;
    ByteView initiator_value = own_public;
    if (initiator == 0) {
        // The recipient names its own public value; it must be this context's.
        if (!equal_bytes(recipient, own_public))
            return Z_ERROR_BAD_ARGUMENT;
        peer_value = ByteView(initiator_public, initiator_length);
        initiator_value = peer_value;
    }
    PkeyPtr peer = decode_public(*curve, peer_value);
    if (!peer)
        return Z_ERROR_INVALID_PUBLIC_VALUE;
    SecretBytes shared;
    if (!agree(*curve, own.get(), peer.get(), shared))
        return Z_ERROR_INVALID_PUBLIC_VALUE;
    SecretBytes agreed(key_length);
    if (!derive_from_shared(shared, agreed_label, initiator_value, recipient, agreed))
        return Z_ERROR_FAILURE;
    return register_key(context, std::move(agreed), key);
}

// Encrypts a stored symmetric key for a public key. A fresh one-time pair is agreed with the
// recipient, a wrapping key is derived from that, and the output is the one-time public value
// followed by the wrapped payload. The one-time private key is dropped on return, so encrypting
// the same secret twice gives different output.
ZResult Z_Asymmetric_Encrypt_Secret(ZHandle context, ZHandle key, const std::uint8_t* public_value,
                                    std::uint32_t public_length, std::uint8_t* output,
                                    std::uint32_t* output_length, std::uint32_t* key_length)
{
    if (public_value == nullptr || output_length == nullptr || key_length == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    // The curve is chosen from the length of the recipient's value and not from the context, so
    // the two may be on different curves.
    const Curve* recipient_curve = curve_by_public_length(public_length);
    if (recipient_curve == nullptr)
        return Z_ERROR_INVALID_PUBLIC_VALUE;
    SecretBytes payload;
    {
        ContextLock lock(context);
        if (lock.result() != Z_OK)
            return lock.result();
        const SymmetricKey* secret = find<SymmetricKey>(context, key);
        if (secret == nullptr)
            return Z_ERROR_BAD_HANDLE;
        *key_length = static_cast<std::uint32_t>(secret->bytes.size());
        // key_length is already set at this point, so the caller learns the secret's size even
        // when the output check fails. The decrypting side has to be given that size.
        const std::size_t needed = recipient_curve->public_length() + wrapped_length(secret->bytes.size());
        if (const ZResult result = check_output(output, output_length, needed); result != Z_OK)
            return result;
        // The payload is copied because secret points into the context and must not be used once
        // the lock is released.
        payload = key_payload(*secret);
    }
    const ByteView recipient(public_value, public_length);
    PkeyPtr peer = decode_public(*recipient_curve, recipient);
    if (!peer)
        return Z_ERROR_INVALID_PUBLIC_VALUE;
    PkeyPtr one_time = generate_key_pair(*recipient_curve);
    Bytes one_time_public;
    SecretBytes shared;
    if (!one_time || !encode_public(*recipient_curve, one_time.get(), one_time_public) ||
        !agree(*recipient_curve, one_time.get(), peer.get(), shared))
        return Z_ERROR_FAILURE;
    SecretBytes kek(32);
    Bytes wrapped;
    if (!derive_from_shared(shared, secret_label, one_time_public, recipient, kek) ||
        !aes_key_wrap(kek.view(), payload.view(), wrapped))
        return Z_ERROR_FAILURE;
    std::memcpy(output, one_time_public.data(), one_time_public.size());
    std::memcpy(output + one_time_public.size(), wrapped.data(), wrapped.size());
    *output_length = static_cast<std::uint32_t>(one_time_public.size() + wrapped.size());
    return Z_OK;
}

// Reverses Z_Asymmetric_Encrypt_Secret with the context's own key pair and stores the recovered
// secret as a new key handle.
ZResult Z_Asymmetric_Decrypt_Secret(ZHandle context, const std::uint8_t* input, std::uint32_t input_length,
                                    std::uint32_t key_length, ZHandle* key)
{
    if (input == nullptr || key == nullptr || !valid_key_length(key_length))
        return Z_ERROR_BAD_ARGUMENT;
    const Curve* curve = nullptr;
    PkeyPtr own;
    Bytes own_public;
    {
        ContextLock lock(context);
        if (lock.result() != Z_OK)
            return lock.result();
        if (const ZResult result = take_own_pair(*lock.data(), curve, own, own_public); result != Z_OK)
            return result;
    }
    // The exact length is required before the input is split. Without this test the view of the
    // one-time value could run past the input, and the subtraction for the wrapped part could wrap
    // below zero.
    if (input_length != curve->public_length() + wrapped_length(key_length))
        return Z_ERROR_AUTHENTICATION;
    const ByteView one_time_public(input, curve->public_length());
    PkeyPtr peer = decode_public(*curve, one_time_public);
    if (!peer)
        return Z_ERROR_INVALID_PUBLIC_VALUE;
    SecretBytes shared;
    if (!agree(*curve, own.get(), peer.get(), shared))
        return Z_ERROR_INVALID_PUBLIC_VALUE;
    SecretBytes kek(32);
    // The one-time value takes the initiator's place and the own value the recipient's, as in
    // encryption. The sender must therefore have encrypted for exactly this public value, or the
    // unwrap below fails.
    if (!derive_from_shared(shared, secret_label, one_time_public, own_public, kek))
        return Z_ERROR_FAILURE;
    SecretBytes payload;
    // AES key wrap carries an integrity check, so a wrong key or altered bytes end here and no
    // secret is stored.
    if (!aes_key_unwrap(kek.view(),
                        ByteView(input + curve->public_length(), input_length - curve->public_length()),
                        payload))
        return Z_ERROR_AUTHENTICATION;
    SymmetricKey secret;
    if (const ZResult result = key_from_payload(payload.view(), key_length, secret); result != Z_OK)
        return result;
    return store_object(context, std::move(secret), key);
}

} // extern "C"
