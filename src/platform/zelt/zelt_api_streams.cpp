// Z library: streaming AES-CTR, hashes and HMAC over state handles.
#include "platform/zelt/zelt_library.h"

using namespace vc::platform::zelt;

namespace {

// Runs AES-CTR, hashes and HMAC piece by piece, with the progress kept in state objects inside a
// context. The exported functions for AES and hashes are thin: they fix a direction or a hash kind
// and pass on to shared helpers, while the HMAC functions do their own work. An init call creates
// a state and returns its handle, updates feed it, and a final or end call removes it. Each call
// holds the context lock throughout, so the pointers returned by find stay usable until it returns
// or removes the object.
const EVP_MD* digest_of(HashKind kind)
{
    switch (kind) {
    case HashKind::sha1:
        return sha1_digest();
    case HashKind::k283:
        return sha256_digest();
    case HashKind::k409:
        return sha384_digest();
    case HashKind::k571:
        return sha512_digest();
    }
    // Reached only by a value outside the enumeration; without this line such a value would run
    // off the end of the function.
    return nullptr;
}

// Sets up a CTR state for one direction. The state has its own cipher object, and its encrypt flag
// lets aes_update refuse a handle made for the other direction.
ZResult aes_init(ZHandle context, std::uint32_t mode, ZHandle key, const std::uint8_t* iv,
                 std::uint32_t iv_length, ZHandle* state, bool encrypt)
{
    if (mode != Z_AES_MODE_CTR || iv == nullptr || iv_length != Z_AES_IV_LENGTH || state == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    SymmetricKey* aes_key = find<SymmetricKey>(context, key);
    if (aes_key == nullptr)
        return Z_ERROR_BAD_HANDLE;
    // The subkeys must be in place before aes_key->aes_key is read below; Z_HMAC_Init does the
    // same before it reads hmac_key.
    if (!cipher_subkeys(*aes_key))
        return Z_ERROR_FAILURE;
    AesState made{new_aes_ctr_state(aes_key->aes_key.view(), ByteView(iv, iv_length), encrypt), encrypt};
    if (!made.cipher)
        return Z_ERROR_FAILURE;
    *state = add_object(context, std::move(made));
    return Z_OK;
}

// Turns input into output of the same length, because CTR needs no padding and holds no bytes
// back. The position in the key stream carries over between calls: 10 bytes and then 22 give the
// same result as 32 at once.
ZResult aes_update(ZHandle context, ZHandle state, const std::uint8_t* input, std::uint32_t input_length,
                   std::uint8_t* output, std::uint32_t* output_length, bool encrypt)
{
    if (input == nullptr && input_length > 0)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    AesState* aes = find<AesState>(context, state);
    if (aes == nullptr || aes->encrypt != encrypt)
        return Z_ERROR_BAD_HANDLE;
    if (const ZResult result = check_output(output, output_length, input_length); result != Z_OK)
        return result;
    int written = 0;
    // Empty input skips the cipher and reports length 0, so a null input pointer is never passed
    // on.
    if (input_length > 0 &&
        (EVP_CipherUpdate(aes->cipher.get(), output, &written, input, static_cast<int>(input_length)) != 1 ||
         static_cast<std::uint32_t>(written) != input_length))
        return Z_ERROR_FAILURE;
    *output_length = input_length;
    return Z_OK;
}

// There is no last block to write in CTR mode, so ending a stream just removes its state. The
// handle cannot be used afterwards.
ZResult aes_end(ZHandle context, ZHandle state)
{
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    if (find<AesState>(context, state) == nullptr)
        return Z_ERROR_BAD_HANDLE;
    remove_object(context, state);
    return Z_OK;
}

// Starts a hash of the given kind. The kind is stored with the state so that update and final can
// tell whether the handle belongs to the function family being called.
ZResult hash_init(ZHandle context, HashKind kind, ZHandle* state)
{
    if (state == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    HashState made{kind, new_digest_state(digest_of(kind))};
    if (!made.md)
        return Z_ERROR_FAILURE;
    *state = add_object(context, std::move(made));
    return Z_OK;
}

ZResult hash_update(ZHandle context, HashKind kind, ZHandle state, const void* data, std::uint32_t length)
{
    if (data == nullptr && length > 0)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    HashState* hash = find<HashState>(context, state);
    // A handle of another hash kind is treated like an unknown one, so a SHA-1 state cannot be fed
    // through the K283 functions.
    if (hash == nullptr || hash->kind != kind)
        return Z_ERROR_BAD_HANDLE;
    if (length > 0 && EVP_DigestUpdate(hash->md.get(), data, length) != 1)
        return Z_ERROR_FAILURE;
    return Z_OK;
}

// Writes the digest and removes the state. An error before the digest is computed leaves the state
// in place, so the caller can repeat the call with a suitable buffer; once it is computed, the
// handle is gone whether or not that succeeded.
ZResult hash_final(ZHandle context, HashKind kind, ZHandle state, std::uint8_t* digest,
                   std::uint32_t* digest_length)
{
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    HashState* hash = find<HashState>(context, state);
    if (hash == nullptr || hash->kind != kind)
        return Z_ERROR_BAD_HANDLE;
    // The size comes from the kind, which the test above has matched to the state, so the output
    // check covers the full digest before a byte is written.
    const auto size = static_cast<std::size_t>(EVP_MD_get_size(digest_of(kind)));
    if (const ZResult result = check_output(digest, digest_length, size); result != Z_OK)
        return result;
    unsigned int written = 0;
    const bool ok = EVP_DigestFinal_ex(hash->md.get(), digest, &written) == 1 && written == size;
    // A finalised OpenSSL digest state takes no more data, so it is removed even on failure. hash
    // dangles from here on and must not be used.
    remove_object(context, state);
    if (!ok)
        return Z_ERROR_FAILURE;
    *digest_length = written;
    return Z_OK;
}

} // namespace

extern "C" {

ZResult Z_AES_Encrypt_Init(ZHandle context, std::uint32_t mode, ZHandle key, const std::uint8_t* iv,
                           std::uint32_t iv_length, ZHandle* state)
{
    return aes_init(context, mode, key, iv, iv_length, state, true);
}

ZResult Z_AES_Encrypt_Update(ZHandle context, ZHandle state, const std::uint8_t* input,
                             std::uint32_t input_length, std::uint8_t* output, std::uint32_t* output_length)
{
    return aes_update(context, state, input, input_length, output, output_length, true);
}

ZResult Z_AES_Encrypt_End(ZHandle context, ZHandle state)
{
    return aes_end(context, state);
}

ZResult Z_AES_Decrypt_Init(ZHandle context, std::uint32_t mode, ZHandle key, const std::uint8_t* iv,
                           std::uint32_t iv_length, ZHandle* state)
{
    return aes_init(context, mode, key, iv, iv_length, state, false);
}

ZResult Z_AES_Decrypt_Update(ZHandle context, ZHandle state, const std::uint8_t* input,
                             std::uint32_t input_length, std::uint8_t* output, std::uint32_t* output_length)
{
    return aes_update(context, state, input, input_length, output, output_length, false);
}

ZResult Z_AES_Decrypt_End(ZHandle context, ZHandle state)
{
    return aes_end(context, state);
}

ZResult Z_SHA1_Init(ZHandle context, ZHandle* state)
{
    return hash_init(context, HashKind::sha1, state);
}

ZResult Z_SHA1_Update(ZHandle context, ZHandle state, const void* data, std::uint32_t length)
{
    return hash_update(context, HashKind::sha1, state, data, length);
}

ZResult Z_SHA1_Final(ZHandle context, ZHandle state, std::uint8_t* digest, std::uint32_t* digest_length)
{
    return hash_final(context, HashKind::sha1, state, digest, digest_length);
}

// The K283 functions run SHA-256, so the final call gives 32 bytes.
ZResult Z_Curve_Hash_Init_K283(ZHandle context, ZHandle* state)
{
    return hash_init(context, HashKind::k283, state);
}

ZResult Z_Curve_Hash_Update_K283(ZHandle context, ZHandle state, const void* data, std::uint32_t length)
{
    return hash_update(context, HashKind::k283, state, data, length);
}

ZResult Z_Curve_Hash_Final_K283(ZHandle context, ZHandle state, std::uint8_t* digest,
                                std::uint32_t* digest_length)
{
    return hash_final(context, HashKind::k283, state, digest, digest_length);
}

// The K409 functions run SHA-384, so the final call gives 48 bytes.
ZResult Z_Curve_Hash_Init_K409(ZHandle context, ZHandle* state)
{
    return hash_init(context, HashKind::k409, state);
}

ZResult Z_Curve_Hash_Update_K409(ZHandle context, ZHandle state, const void* data, std::uint32_t length)
{
    return hash_update(context, HashKind::k409, state, data, length);
}

ZResult Z_Curve_Hash_Final_K409(ZHandle context, ZHandle state, std::uint8_t* digest,
                                std::uint32_t* digest_length)
{
    return hash_final(context, HashKind::k409, state, digest, digest_length);
}

// The K571 functions run SHA-512, so the final call gives 64 bytes.
ZResult Z_Curve_Hash_Init_K571(ZHandle context, ZHandle* state)
{
    return hash_init(context, HashKind::k571, state);
}

ZResult Z_Curve_Hash_Update_K571(ZHandle context, ZHandle state, const void* data, std::uint32_t length)
{
    return hash_update(context, HashKind::k571, state, data, length);
}

ZResult Z_Curve_Hash_Final_K571(ZHandle context, ZHandle state, std::uint8_t* digest,
                                std::uint32_t* digest_length)
{
    return hash_final(context, HashKind::k571, state, digest, digest_length);
}

// Starts an HMAC under a stored key, with the digest picked by hash_id. The cached keyed states
// belong to the key object, one slot per digest, so using a key with a second digest starts that
// slot from the beginning.
ZResult Z_HMAC_Init(ZHandle context, ZHandle key, std::uint32_t hash_id, ZHandle* state)
{
    const EVP_MD* md = digest_for_hash_id(hash_id);
    if (md == nullptr || state == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    SymmetricKey* mac_key = find<SymmetricKey>(context, key);
    if (mac_key == nullptr)
        return Z_ERROR_BAD_HANDLE;
    if (!cipher_subkeys(*mac_key))
        return Z_ERROR_FAILURE;
    // A key's first HMAC per digest is keyed afresh; from the second on, the
    // key keeps a keyed state and each HMAC starts as a copy of it.
    const std::size_t slot = SymmetricKey::hmac_slot(hash_id);
    // A reference into the key object, so that what is built here is still there for the next
    // call. Traced for one slot: call 1 finds hmac_made false and keys its own state; call 2
    // builds the kept state and copies it; call 3 finds it and just copies.
    std::unique_ptr<Sha2Hmac>& keyed = mac_key->keyed_hmacs[slot];
    if (!keyed && mac_key->hmac_made[slot]) {
        keyed = std::make_unique<Sha2Hmac>();
        if (!keyed->key(md, mac_key->hmac_key.view())) {
            // A state whose keying failed must not stay in the slot, or the next call would take
            // it for a finished one and copy it.
            keyed.reset();
            return Z_ERROR_FAILURE;
        }
    }
    // The stream gets its own copy, so its updates never alter the state the key keeps for later
    // streams.
    HmacState made{keyed ? std::make_unique<Sha2Hmac>(*keyed) : std::make_unique<Sha2Hmac>(),
                   static_cast<std::size_t>(EVP_MD_get_size(md))};
    if (!keyed && !made.mac->key(md, mac_key->hmac_key.view()))
        return Z_ERROR_FAILURE;
    // Set only after keying has succeeded, so a failed first attempt does not count as a use of
    // the key.
    mac_key->hmac_made[slot] = true;
    if (made.mac->size() != made.size)
        return Z_ERROR_FAILURE;
    *state = add_object(context, std::move(made));
    return Z_OK;
}

// Feeds data to a running HMAC. Null data is accepted with length 0 and refused with any other
// length.
ZResult Z_HMAC_Update(ZHandle context, ZHandle state, const void* data, std::uint32_t length)
{
    if (data == nullptr && length > 0)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    HmacState* mac = find<HmacState>(context, state);
    if (mac == nullptr)
        return Z_ERROR_BAD_HANDLE;
    mac->mac->update(data, length);
    return Z_OK;
}

// Writes the code and removes the state. As in hash_final, a failed output check leaves the stream
// usable, while a failure in the computation itself still uses up the handle.
ZResult Z_HMAC_Final(ZHandle context, ZHandle state, std::uint8_t* output, std::uint32_t* output_length)
{
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    HmacState* mac = find<HmacState>(context, state);
    if (mac == nullptr)
        return Z_ERROR_BAD_HANDLE;
    if (const ZResult result = check_output(output, output_length, mac->size); result != Z_OK)
        return result;
    const bool ok = mac->mac->final(output);
    // The size is copied first because mac points into the object that the next line removes.
    const std::size_t size = mac->size;
    remove_object(context, state);
    if (!ok)
        return Z_ERROR_FAILURE;
    *output_length = static_cast<std::uint32_t>(size);
    return Z_OK;
}

} // extern "C"
