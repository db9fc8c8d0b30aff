// Z library: symmetric keys, key wrapping, derivation and secret sharing.
#include "platform/zelt/zelt_library.h"

#include <cstring>

using namespace vc::platform::zelt;

namespace {

// Z_Derive_Key feeds this label into its hkdf call, so changing it gives different keys for the
// same secret, salt and hash.
constexpr char derived_label[] = "Z derived key";

} // namespace

extern "C" {

ZResult Z_Generate_Symmetric_Key(ZHandle context, std::uint32_t key_length, ZHandle* key)
{
    if (key == nullptr || !valid_key_length(key_length))
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    SecretBytes bytes(key_length);
    SymmetricKey made;
    if (!random_bytes(bytes.data(), bytes.size()))
        return Z_ERROR_FAILURE;
    // The two zeros are share number and threshold: they mark an ordinary key, where
    // Z_Split_Secret passes numbers from 1 up.
    make_symmetric_key(std::move(bytes), 0, 0, made);
    return add_object(context, std::move(made), key);
}

ZResult Z_Destroy_Symmetric_Key(ZHandle context, ZHandle key)
{
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    // A key pair's handle is accepted here as well; any other kind of object is refused before
    // remove_object can take it out.
    if (find<SymmetricKey>(context, key) == nullptr && find<KeyPair>(context, key) == nullptr)
        return Z_ERROR_BAD_HANDLE;
    remove_object(context, key);
    return Z_OK;
}

ZResult Z_Wrap_Key(ZHandle context, ZHandle wrapping_key, ZHandle key, std::uint8_t* wrapped,
                   std::uint32_t* wrapped_size, std::uint32_t* key_length)
{
    if (wrapped_size == nullptr || key_length == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    SymmetricKey* wrapper = find<SymmetricKey>(context, wrapping_key);
    const SymmetricKey* inner = find<SymmetricKey>(context, key);
    if (wrapper == nullptr || inner == nullptr)
        return Z_ERROR_BAD_HANDLE;
    *key_length = static_cast<std::uint32_t>(inner->bytes.size());
    // key_length is set by now, so a caller turned away by check_output still learns the value
    // that Z_Unwrap_Key must be given.
    const std::size_t needed = wrapped_length(inner->bytes.size());
    if (const ZResult result = check_output(wrapped, wrapped_size, needed); result != Z_OK)
        return result;
    Bytes output;
    // The flag of wrap_block is true for wrapping and false for unwrapping. The size is compared
    // because the copy below takes exactly needed bytes out of output.
    if (!aes_key_wrap(wrap_block(*wrapper, true), key_payload(*inner).view(), output) ||
        output.size() != needed)
        return Z_ERROR_FAILURE;
    std::memcpy(wrapped, output.data(), needed);
    *wrapped_size = static_cast<std::uint32_t>(needed);
    return Z_OK;
}

ZResult Z_Unwrap_Key(ZHandle context, ZHandle unwrapping_key, const std::uint8_t* wrapped,
                     std::uint32_t wrapped_bytes, std::uint32_t key_length, ZHandle* key)
{
    if (wrapped == nullptr || key == nullptr || !valid_key_length(key_length))
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    SymmetricKey* unwrapper = find<SymmetricKey>(context, unwrapping_key);
    if (unwrapper == nullptr)
        return Z_ERROR_BAD_HANDLE;
    // The wrapped length follows from key_length, so a mismatch of the two ends here, before any
    // decryption, with the same error as a failed unwrap.
    if (wrapped_bytes != wrapped_length(key_length))
        return Z_ERROR_AUTHENTICATION;
    // Unwrapped where it lies: the key's bytes are copied once, out of it.
    SecretBytes plain(ByteView(wrapped, wrapped_bytes));
    ByteView payload;
    // payload points into plain, so plain must stay alive and unchanged until key_from_payload has
    // read it.
    if (!aes_key_unwrap_in_place(wrap_block(*unwrapper, false), plain, payload))
        return Z_ERROR_AUTHENTICATION;
    SymmetricKey unwrapped;
    if (const ZResult result = key_from_payload(payload, key_length, unwrapped); result != Z_OK)
        return result;
    return add_object(context, std::move(unwrapped), key);
}

ZResult Z_Derive_Key(ZHandle context, const void* secret, std::uint32_t secret_length, const void* salt,
                     std::uint32_t salt_length, std::uint32_t key_length, std::uint32_t hash_id, ZHandle* key)
{
    const EVP_MD* md = digest_for_hash_id(hash_id);
    // A null salt is accepted with length 0; an unknown hash_id shows up as a null md.
    if (secret == nullptr || secret_length == 0 || (salt == nullptr && salt_length > 0) || key == nullptr ||
        md == nullptr || !valid_key_length(key_length))
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    SecretBytes bytes(key_length);
    SymmetricKey derived;
    if (!hkdf(md, ByteView(static_cast<const std::uint8_t*>(secret), secret_length),
              ByteView(static_cast<const std::uint8_t*>(salt), salt_length), as_bytes(derived_label),
              bytes.data(), bytes.size()))
        return Z_ERROR_FAILURE;
    make_symmetric_key(std::move(bytes), 0, 0, derived);
    return add_object(context, std::move(derived), key);
}

ZResult Z_Split_Secret(ZHandle context, ZHandle key, std::uint32_t share_count, std::uint32_t threshold,
                       ZHandle* shares, std::uint32_t* count)
{
    // A split into 5 shares with threshold 3 passes, one with threshold 6 does not. A threshold of
    // 0 would make threshold - 1 below wrap around to a huge value.
    if (count == nullptr || share_count == 0 || share_count > Z_MAX_SHARES || threshold == 0 ||
        threshold > share_count)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    const SymmetricKey* secret = find<SymmetricKey>(context, key);
    if (secret == nullptr)
        return Z_ERROR_BAD_HANDLE;
    if (secret->is_share())
        return Z_ERROR_BAD_ARGUMENT;
    if (const ZResult result = check_output(shares, count, share_count); result != Z_OK)
        return result;
    // Each key byte gets a polynomial of degree threshold - 1, whose random coefficients are drawn
    // here: a 32-byte key with threshold 3 takes 32 * 2 = 64 bytes. With threshold 1 there are
    // none, and each share equals the secret.
    SecretBytes coefficients(secret->bytes.size() * (threshold - 1));
    if (!random_bytes(coefficients.data(), coefficients.size()))
        return Z_ERROR_FAILURE;
    std::vector<SecretBytes> values =
        shamir_split(secret->bytes.view(), share_count, threshold, coefficients.view());
    if (values.size() != share_count)
        return Z_ERROR_FAILURE;
    std::vector<SymmetricKey> made(share_count);
    // Numbers start at 1 because the polynomial yields the secret itself at 0, and 0 also marks a
    // key that is no share. values[0] becomes share 1.
    for (std::uint32_t i = 0; i < share_count; ++i)
        make_symmetric_key(std::move(values[i]), static_cast<std::uint8_t>(i + 1),
                           static_cast<std::uint8_t>(threshold), made[i]);
    // Handles are given out once all shares are built, so the failures above leave no partial set
    // in the context.
    for (std::uint32_t i = 0; i < share_count; ++i)
        shares[i] = add_object(context, std::move(made[i]));
    *count = share_count;
    return Z_OK;
}

ZResult Z_Recover_Secret(ZHandle context, const ZHandle* shares, std::uint32_t count, ZHandle* key)
{
    if (shares == nullptr || count == 0 || count > Z_MAX_SHARES || key == nullptr)
        return Z_ERROR_BAD_ARGUMENT;
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    std::vector<std::uint8_t> numbers;
    std::vector<ByteView> values;
    // Indexed by share number, which is kept in a byte, so 256 entries cover the whole range.
    bool seen[256] = {};
    const SymmetricKey* first = nullptr;
    for (std::uint32_t i = 0; i < count; ++i) {
        const SymmetricKey* share = find<SymmetricKey>(context, shares[i]);
        if (share == nullptr)
            return Z_ERROR_BAD_HANDLE;
        if (first == nullptr)
            first = share;
        // Interpolation needs distinct points from polynomials of one degree, so threshold and
        // length must match the first share and no number may come twice. Numbers 1, 3, 3 fail at
        // the third, also when one handle is merely repeated.
        if (!share->is_share() || share->threshold != first->threshold ||
            share->bytes.size() != first->bytes.size() || seen[share->share_number])
            return Z_ERROR_SHARES;
        seen[share->share_number] = true;
        numbers.push_back(share->share_number);
        values.push_back(share->bytes.view());
    }
    // count is at least 1, so first is set, and with repeats refused it counts distinct shares.
    // Shares beyond the threshold go into the combination too.
    if (count < first->threshold)
        return Z_ERROR_SHARES;
    SymmetricKey recovered;
    make_symmetric_key(shamir_combine(numbers, values), 0, 0, recovered);
    return add_object(context, std::move(recovered), key);
}

} // extern "C"
