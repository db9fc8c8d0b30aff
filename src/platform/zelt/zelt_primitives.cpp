/*
 * Wraps OpenSSL for digests, HMAC, HKDF, AES-CTR, AES-GCM, RFC 5649 key wrap and random bytes, and
 * adds Shamir secret sharing over GF(2^8) with its own arithmetic. Algorithms are fetched once and
 * shared, while contexts are made per call or handed to the caller. Failure shows as false, a null
 * state or an empty result, to be checked before any output is used. SecretBytes blocks are listed
 * in a process-wide registry until they are cleared, which lets zero_all_secrets wipe them without
 * going through their owners.
 */
#include "platform/zelt/zelt_primitives.h"
#include "platform/zelt/zelt_block_table.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/kdf.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <mutex>

namespace vc::platform::zelt {

namespace {

// Fetched once per process; OpenSSL keeps them until exit.
EVP_KDF* hkdf_algorithm()
{
    static EVP_KDF* const kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    return kdf;
}

EVP_MAC* hmac_algorithm()
{
    static EVP_MAC* const mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    return mac;
}

// OpenSSL 3 looks an algorithm up by name on every call that is handed one of
// the EVP_sha512() or EVP_aes_128_ctr() kind, which can cost more than the
// work on a short input. The implementations are fetched once per process
// instead, and OpenSSL keeps them until exit.
const EVP_CIPHER* fetched_cipher(const char* name)
{
    return EVP_CIPHER_fetch(nullptr, name, nullptr);
}

// OpenSSL takes many lengths as int; a larger size_t would turn negative or shrink in the cast, so
// callers refuse it first.
bool fits_int(std::size_t n)
{
    return n <= static_cast<std::size_t>(std::numeric_limits<int>::max());
}

const EVP_CIPHER* aes_ctr_cipher(std::size_t key_length)
{
    static const EVP_CIPHER* const aes_128 = fetched_cipher("AES-128-CTR");
    static const EVP_CIPHER* const aes_192 = fetched_cipher("AES-192-CTR");
    static const EVP_CIPHER* const aes_256 = fetched_cipher("AES-256-CTR");
    switch (key_length) {
    case 16:
        return aes_128;
    case 24:
        return aes_192;
    case 32:
        return aes_256;
    default:
        return nullptr;
    }
}

const EVP_CIPHER* aes_ecb_cipher(std::size_t key_length)
{
    static const EVP_CIPHER* const aes_128 = fetched_cipher("AES-128-ECB");
    static const EVP_CIPHER* const aes_192 = fetched_cipher("AES-192-ECB");
    static const EVP_CIPHER* const aes_256 = fetched_cipher("AES-256-ECB");
    switch (key_length) {
    case 16:
        return aes_128;
    case 24:
        return aes_192;
    case 32:
        return aes_256;
    default:
        return nullptr;
    }
}

// The alternative initial value of RFC 5649, ahead of the key's length.
constexpr std::uint32_t kWrapPadMagic = 0xA65959A6u;

void store_be32(std::uint8_t* out, std::uint32_t value)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        out[i] = static_cast<std::uint8_t>(value);
}

std::uint32_t load_be32(const std::uint8_t* in)
{
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) | in[3];
}

// The step counter of the wrap, folded into the integrity half big-endian.
void xor_be64(std::uint8_t* half, std::uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        half[i] ^= static_cast<std::uint8_t>(value);
}

// One AES block through a block state; OpenSSL's own block functions (AES-NI
// where the processor has it), where the wrap ciphers of OpenSSL 3.0 run the
// portable table code. EVP_Cipher goes straight to the cipher: a key wrap
// makes dozens of single blocks, and EVP_CipherUpdate's buffering checks
// cost about as much as the block. It answers the bytes written (16), or 1
// for a cipher of the legacy kind; anything else is a failure.
bool aes_block(EVP_CIPHER_CTX* state, const std::uint8_t* in, std::uint8_t* out)
{
    const int result = EVP_Cipher(state, out, in, 16);
    return result == 16 || result == 1;
}

const EVP_CIPHER* aes_256_gcm_cipher()
{
    static const EVP_CIPHER* const cipher = fetched_cipher("AES-256-GCM");
    return cipher;
}

bool run_hkdf(int mode, const EVP_MD* md, ByteView key, ByteView salt, ByteView info, std::uint8_t* out,
              std::size_t out_length)
{
    if (md == nullptr || hkdf_algorithm() == nullptr || key.empty())
        return false;
    EVP_KDF_CTX* ctx = EVP_KDF_CTX_new(hkdf_algorithm());
    if (ctx == nullptr)
        return false;
    OSSL_PARAM params[6];
    int n = 0;
    params[n++] =
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>(EVP_MD_get0_name(md)), 0);
    params[n++] = OSSL_PARAM_construct_int(OSSL_KDF_PARAM_MODE, &mode);
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<std::uint8_t*>(key.data()),
                                                    key.size());
    if (!salt.empty())
        params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT,
                                                        const_cast<std::uint8_t*>(salt.data()), salt.size());
    params[n++] = OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO,
                                                    const_cast<std::uint8_t*>(info.data()), info.size());
    params[n] = OSSL_PARAM_construct_end();
    const bool ok = EVP_KDF_derive(ctx, out, out_length, params) == 1;
    EVP_KDF_CTX_free(ctx);
    return ok;
}

struct SecretRegistry
{
    std::timed_mutex mutex;
    BlockTable blocks;
};

// Never destroyed: the fatal path may use it after static destructors ran.
SecretRegistry& secret_registry()
{
    static SecretRegistry* const registry = new SecretRegistry;
    return *registry;
}

} // namespace

SecretBytes::SecretBytes(std::size_t size) : bytes_(size)
{
    if (size != 0)
        std::memset(bytes_.data(), 0, size);
    track();
}

void SecretBytes::track()
{
    // Empty blocks are not listed; clear() makes the same test, so insertions and removals stay
    // paired.
    if (bytes_.empty())
        return;
    SecretRegistry& registry = secret_registry();
    std::lock_guard lock(registry.mutex);
    registry.blocks.insert(bytes_.data(), bytes_.size());
}

void SecretBytes::clear()
{
    if (!bytes_.empty()) {
        // Out of the registry before the block is freed, so that the fatal
        // path never zeroes memory that is no longer ours.
        SecretRegistry& registry = secret_registry();
        std::lock_guard lock(registry.mutex);
        registry.blocks.erase(bytes_.data());
    }
    bytes_.clear();
}

bool zero_all_secrets(int wait_milliseconds)
{
    SecretRegistry& registry = secret_registry();
    std::unique_lock lock(registry.mutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::milliseconds(wait_milliseconds)))
        return false;
    // Blocks are listed until their owner takes them out under this lock, so
    // none of them can be freed while they are zeroed here.
    registry.blocks.for_each([](const std::uint8_t* block, std::size_t size) {
        OPENSSL_cleanse(const_cast<std::uint8_t*>(block), size);
    });
    return true;
}

const EVP_MD* sha1_digest()
{
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
    return md;
}

const EVP_MD* sha256_digest()
{
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

const EVP_MD* sha384_digest()
{
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA384", nullptr);
    return md;
}

const EVP_MD* sha512_digest()
{
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    return md;
}

const EVP_MD* digest_for_hash_id(std::uint32_t hash_id)
{
    // hmac_slot in SymmetricKey sends an unknown id to the last slot, so null here is what tells
    // callers that an id is unsupported.
    switch (hash_id) {
    case 4:
        return sha256_digest();
    case 8:
        return sha384_digest();
    case 3:
        return sha512_digest();
    default:
        return nullptr;
    }
}

Bytes digest(const EVP_MD* md, ByteView data)
{
    // md must not be null, as its size is read first. An empty result means failure, since even
    // empty data has a full-length digest.
    Bytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &length, md, nullptr) != 1)
        return {};
    out.resize(length);
    return out;
}

MdCtxPtr new_digest_state(const EVP_MD* md)
{
    MdCtxPtr ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1)
        return nullptr;
    return ctx;
}

namespace {

MacCtxPtr hmac_state_by_name(const EVP_MD* md, ByteView key)
{
    if (md == nullptr || hmac_algorithm() == nullptr)
        return nullptr;
    MacCtxPtr ctx(EVP_MAC_CTX_new(hmac_algorithm()));
    if (!ctx)
        return nullptr;
    OSSL_PARAM params[2] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, const_cast<char*>(EVP_MD_get0_name(md)), 0),
        OSSL_PARAM_construct_end()};
    if (EVP_MAC_init(ctx.get(), key.data(), key.size(), params) != 1)
        return nullptr;
    return ctx;
}

} // namespace

Bytes hmac(const EVP_MD* md, ByteView key, ByteView data)
{
    MacCtxPtr ctx = hmac_state_by_name(md, key);
    if (!ctx || EVP_MAC_update(ctx.get(), data.data(), data.size()) != 1)
        return {};
    Bytes out(EVP_MAC_CTX_get_mac_size(ctx.get()));
    std::size_t length = 0;
    if (EVP_MAC_final(ctx.get(), out.data(), &length, out.size()) != 1)
        return {};
    out.resize(length);
    return out;
}

bool hkdf(const EVP_MD* md, ByteView input, ByteView salt, ByteView info, std::uint8_t* out,
          std::size_t out_length)
{
    // Extract condenses input and salt into a PRK, then expand stretches it. hkdf_expand skips the
    // first stage, so its prk must already be strong key material.
    return run_hkdf(EVP_KDF_HKDF_MODE_EXTRACT_AND_EXPAND, md, input, salt, info, out, out_length);
}

bool hkdf_expand(const EVP_MD* md, ByteView prk, ByteView info, std::uint8_t* out, std::size_t out_length)
{
    return run_hkdf(EVP_KDF_HKDF_MODE_EXPAND_ONLY, md, prk, {}, info, out, out_length);
}

CipherCtxPtr new_aes_ctr_state(ByteView key, ByteView iv, bool encrypt)
{
    const EVP_CIPHER* cipher = aes_ctr_cipher(key.size());
    // The IV is the whole 16-byte starting counter block. Reusing one with the same key repeats
    // the keystream and exposes the XOR of both plaintexts.
    if (cipher == nullptr || iv.size() != 16)
        return nullptr;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return nullptr;
    return ctx;
}

CipherCtxPtr new_aes_block_state(ByteView key, bool encrypt)
{
    const EVP_CIPHER* cipher = aes_ecb_cipher(key.size());
    if (cipher == nullptr)
        return nullptr;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), nullptr, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return nullptr;
    return ctx;
}

bool aes_key_wrap(ByteView kek, ByteView input, Bytes& output)
{
    const CipherCtxPtr block = new_aes_block_state(kek, true);
    return block && aes_key_wrap(block.get(), input, output);
}

bool aes_key_unwrap(ByteView kek, ByteView input, SecretBytes& output)
{
    const CipherCtxPtr block = new_aes_block_state(kek, false);
    return block && aes_key_unwrap(block.get(), input, output);
}

bool aes_key_wrap(EVP_CIPHER_CTX* encrypt_block, ByteView input, Bytes& output)
{
    // Empty input is refused because the unwrap rejects a length of zero; the upper bounds keep
    // the length in its 32-bit header field and the padded size within int.
    if (encrypt_block == nullptr || input.empty() || !fits_int(input.size() + 16) ||
        input.size() > std::numeric_limits<std::uint32_t>::max())
        return false;
    // Semiblocks of 8 bytes, rounded up: a 36-byte input gives n = 5 and a 48-byte buffer, whose
    // last 4 bytes stay zero as padding.
    const std::size_t n = (input.size() + 7) / 8;
    Bytes wrapped(8 + n * 8, 0);
    store_be32(wrapped.data(), kWrapPadMagic);
    store_be32(wrapped.data() + 4, static_cast<std::uint32_t>(input.size()));
    std::memcpy(wrapped.data() + 8, input.data(), input.size());
    std::uint8_t block[16];
    if (n == 1) {
        // One semiblock of key: a single block under the key.
        if (!aes_block(encrypt_block, wrapped.data(), wrapped.data())) {
            OPENSSL_cleanse(wrapped.data(), wrapped.size());
            return false;
        }
    } else {
        // Six passes over all semiblocks. The first 8 bytes of wrapped carry the running integrity
        // value: each step encrypts it with semiblock i, folds in the step number and stores both
        // halves back. The number runs from 1 to 6n, so to 30 for n = 5, and the unwrap must undo
        // the steps in exactly the reverse order.
        for (std::uint64_t j = 0; j < 6; ++j)
            for (std::size_t i = 1; i <= n; ++i) {
                std::memcpy(block, wrapped.data(), 8);
                std::memcpy(block + 8, wrapped.data() + 8 * i, 8);
                if (!aes_block(encrypt_block, block, block)) {
                    OPENSSL_cleanse(block, sizeof block);
                    // wrapped may still hold key bytes in the clear, so it is wiped before it is
                    // freed.
                    OPENSSL_cleanse(wrapped.data(), wrapped.size());
                    return false;
                }
                xor_be64(block, n * j + i);
                std::memcpy(wrapped.data(), block, 8);
                std::memcpy(wrapped.data() + 8 * i, block + 8, 8);
            }
    }
    OPENSSL_cleanse(block, sizeof block);
    output = std::move(wrapped);
    return true;
}

bool aes_key_unwrap(EVP_CIPHER_CTX* decrypt_block, ByteView input, SecretBytes& output)
{
    // Unwrapping overwrites its buffer, so it works on a copy and input stays intact; the copy is
    // a SecretBytes because it will hold the opened key.
    SecretBytes plain(input);
    ByteView payload;
    if (!aes_key_unwrap_in_place(decrypt_block, plain, payload))
        return false;
    output = SecretBytes(payload);
    return true;
}

bool aes_key_unwrap_in_place(EVP_CIPHER_CTX* decrypt_block, SecretBytes& plain, ByteView& payload)
{
    payload = {};
    // The smallest wrap is a header and one semiblock, 16 bytes. This also keeps n below from
    // becoming 0.
    if (decrypt_block == nullptr || plain.size() < 16 || plain.size() % 8 != 0 || !fits_int(plain.size()))
        return false;
    const std::size_t n = plain.size() / 8 - 1;
    std::uint8_t block[16];
    bool opened = true;
    if (n == 1) {
        opened = aes_block(decrypt_block, plain.data(), plain.data());
    } else {
        // Runs the wrap backwards: j goes from 5 to 0 and i from n to 1, so the first step number
        // removed is 6n. j is tested before it is decremented, which lets an unsigned counter
        // reach 0 without wrapping.
        for (std::uint64_t j = 6; j-- > 0 && opened;)
            for (std::size_t i = n; i >= 1 && opened; --i) {
                std::memcpy(block, plain.data(), 8);
                xor_be64(block, n * j + i);
                std::memcpy(block + 8, plain.data() + 8 * i, 8);
                opened = aes_block(decrypt_block, block, block);
                std::memcpy(plain.data(), block, 8);
                std::memcpy(plain.data() + 8 * i, block + 8, 8);
            }
    }
    OPENSSL_cleanse(block, sizeof block);
    std::uint8_t magic[4];
    store_be32(magic, kWrapPadMagic);
    // A wrong key or altered data shows up here, as the first four bytes no longer match.
    // CRYPTO_memcmp takes the same time wherever the difference lies.
    if (!opened || CRYPTO_memcmp(plain.data(), magic, sizeof magic) != 0)
        return false;
    // The length must name the last semiblock, and the padding after it be zero.
    const std::size_t length = load_be32(plain.data() + 4);
    // With n = 5 only lengths 33 to 40 pass. The padding is therefore 0 to 7 bytes and stays
    // within kZeros, and the payload view stays inside plain.
    if (length == 0 || length > 8 * n || length <= 8 * (n - 1))
        return false;
    static const std::uint8_t kZeros[8] = {};
    const std::size_t padding = 8 * n - length;
    if (padding > 0 && CRYPTO_memcmp(plain.data() + 8 + length, kZeros, padding) != 0)
        return false;
    // A view into plain, not a copy: it is valid only while plain lives and keeps its contents.
    payload = ByteView(plain.data() + 8, length);
    return true;
}

bool aes_gcm_seal(ByteView key, ByteView nonce, ByteView aad, ByteView plain, std::uint8_t* cipher,
                  std::uint8_t* tag)
{
    // A nonce must not be used twice with one key: under GCM that breaks both secrecy and
    // authentication.
    if (key.size() != 32 || nonce.size() != 12 || !fits_int(plain.size()) || !fits_int(aad.size()))
        return false;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // Additional data goes in first, with a null output because it is authenticated but not
    // encrypted. length is then overwritten by the plaintext update and marks where the final call
    // would append.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), aes_256_gcm_cipher(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptUpdate(ctx.get(), cipher, &length, plain.data(), static_cast<int>(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), cipher + length, &length) != 1)
        return false;
    return EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) == 1;
}

bool aes_gcm_open(ByteView key, ByteView nonce, ByteView aad, ByteView cipher, ByteView tag,
                  std::uint8_t* plain)
{
    if (key.size() != 32 || nonce.size() != 12 || tag.size() != 16 || !fits_int(cipher.size()) ||
        !fits_int(aad.size()))
        return false;
    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The expected tag has to be set before the final call, which is where it is checked.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), aes_256_gcm_cipher(), nullptr, key.data(), nonce.data()) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1 ||
        EVP_DecryptUpdate(ctx.get(), plain, &length, cipher.data(), static_cast<int>(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, 16, const_cast<std::uint8_t*>(tag.data())) != 1)
        return false;
    // Plaintext was already written before the tag could be checked, so on a mismatch it is wiped
    // rather than left for the caller to use.
    if (EVP_DecryptFinal_ex(ctx.get(), plain + length, &length) != 1) {
        OPENSSL_cleanse(plain, cipher.size());
        return false;
    }
    return true;
}

bool random_bytes(std::uint8_t* out, std::size_t length)
{
    while (length > 0) {
        // RAND_priv_bytes takes an int, so long requests go in pieces of at most 2^30 bytes. On
        // failure earlier pieces may be filled, so out must not be used.
        const std::size_t chunk = length < (1u << 30) ? length : (1u << 30);
        if (RAND_priv_bytes(out, static_cast<int>(chunk)) != 1)
            return false;
        out += chunk;
        length -= chunk;
    }
    return true;
}

bool equal_bytes(ByteView a, ByteView b)
{
    return a.size() == b.size() && (a.empty() || CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0);
}

std::uint8_t gf256_multiply(std::uint8_t a, std::uint8_t b)
{
    // Shift-and-add multiplication modulo x^8 + x^4 + x^3 + x + 1, the AES polynomial. Masks of
    // 0x00 or 0xff take the place of branches on the operands. For 0x80 times 2, the first round
    // shifts out the top bit and leaves a = 0x1b, which the second round adds to product: the
    // result is 0x1b.
    std::uint8_t product = 0;
    for (int bit = 0; bit < 8; ++bit) {
        product ^= static_cast<std::uint8_t>(-(b & 1)) & a;
        const auto carry = static_cast<std::uint8_t>(-(a >> 7));
        a = static_cast<std::uint8_t>((a << 1) ^ (0x1b & carry));
        b >>= 1;
    }
    return product;
}

std::uint8_t gf256_inverse(std::uint8_t a)
{
    // a^254 = a^-1 in GF(2^8): the product of a^2, a^4, ..., a^128.
    std::uint8_t result = 1;
    // Seven fixed rounds, with no branch or table index that depends on a. Zero has no inverse and
    // comes out as 0.
    std::uint8_t power = a;
    for (int i = 0; i < 7; ++i) {
        power = gf256_multiply(power, power);
        result = gf256_multiply(result, power);
    }
    return result;
}

std::vector<SecretBytes> shamir_split(ByteView secret, unsigned share_count, unsigned threshold,
                                      ByteView coefficients)
{
    std::vector<SecretBytes> shares;
    // Share numbers serve as x and must be nonzero bytes, hence at most 255 shares: x = 0 would
    // give the secret itself. Each secret byte needs threshold - 1 coefficients, so a 32-byte
    // secret with threshold 3 takes 64. Zero is tested first because threshold - 1 would wrap.
    if (threshold == 0 || threshold > share_count || share_count > 255 ||
        coefficients.size() != secret.size() * (threshold - 1))
        return shares;
    for (unsigned s = 0; s < share_count; ++s)
        shares.emplace_back(secret.size());
    for (std::size_t i = 0; i < secret.size(); ++i) {
        // The coefficients for byte i, c[k - 1] belonging to x^k. They must be random and kept
        // secret, or fewer than threshold shares could reveal the byte.
        const std::uint8_t* c = coefficients.data() + i * (threshold - 1);
        for (unsigned s = 0; s < share_count; ++s) {
            const auto x = static_cast<std::uint8_t>(s + 1);
            // Horner's rule from the highest coefficient down to the secret.
            std::uint8_t y = 0;
            // With threshold 2, secret byte 7 and coefficient 5, share 1 gets 5 ^ 7 = 0x02 and
            // share 2 gets (5 * 2) ^ 7 = 0x0d. With threshold 1 the loop is skipped and every
            // share equals the secret.
            for (unsigned k = threshold - 1; k >= 1; --k)
                y = static_cast<std::uint8_t>(gf256_multiply(y, x) ^ c[k - 1]);
            y = static_cast<std::uint8_t>(gf256_multiply(y, x) ^ secret[i]);
            shares[s][i] = y;
        }
    }
    return shares;
}

SecretBytes shamir_combine(const std::vector<std::uint8_t>& numbers, const std::vector<ByteView>& values)
{
    // numbers and values run in parallel, and every value must be at least as long as the first.
    // The numbers must be nonzero and distinct: a repeated one makes its denominator 0, whose
    // inverse is 0, and its shares drop out of the sum. Nothing in the result tells whether enough
    // shares were given, so callers must count them.
    const std::size_t length = values.empty() ? 0 : values[0].size();
    SecretBytes secret(length);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Lagrange basis polynomial of point i, evaluated at 0.
        std::uint8_t numerator = 1;
        std::uint8_t denominator = 1;
        for (std::size_t j = 0; j < numbers.size(); ++j) {
            if (j == i)
                continue;
            // Subtraction in this field is XOR, so 0 minus a share number is the number itself.
            numerator = gf256_multiply(numerator, numbers[j]);
            denominator = gf256_multiply(denominator, static_cast<std::uint8_t>(numbers[j] ^ numbers[i]));
        }
        // For shares 1 and 2 the basis values are 2/3 = 0xf7 and 1/3 = 0xf6; with the share bytes
        // 0x02 and 0x0d from the example in shamir_split the sum is 0xf5 ^ 0xf2 = 7, the secret.
        const std::uint8_t basis = gf256_multiply(numerator, gf256_inverse(denominator));
        for (std::size_t b = 0; b < length; ++b)
            secret[b] ^= gf256_multiply(values[i][b], basis);
    }
    return secret;
}

} // namespace vc::platform::zelt
