#pragma once
// The symmetric building blocks of the Z library, each a thin layer over
// OpenSSL's EVP interfaces (and Shamir sharing of our own). Kept apart from the
// handle layer so that each can be checked against published vectors.
#include "platform/vc_secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include <openssl/evp.h>

namespace vc::platform::zelt {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

inline ByteView as_bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Bytes that are zeroed when they go away, held in a secure block. Every live
// block is also listed in a process-wide registry, so that the fatal path can
// zero the library's secrets even while another thread is stuck holding the
// library lock.
class SecretBytes
{
public:
    SecretBytes() = default;
    // `size` zero bytes.
    explicit SecretBytes(std::size_t size);
    explicit SecretBytes(ByteView bytes) : bytes_(bytes.data(), bytes.size()) { track(); }
    SecretBytes(const SecretBytes& other) : SecretBytes(other.view()) {}
    // Moving keeps the block (and its registration).
    SecretBytes(SecretBytes&& other) noexcept = default;
    SecretBytes& operator=(SecretBytes other) noexcept
    {
        clear();
        bytes_ = std::move(other.bytes_);
        return *this;
    }
    ~SecretBytes() { clear(); }

    void clear();
    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    ByteView view() const { return {bytes_.data(), bytes_.size()}; }
    std::uint8_t& operator[](std::size_t i) { return bytes_.data()[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_.data()[i]; }

private:
    void track();
    SecureBytes bytes_;
};

// Zeroes every live SecretBytes block (their owners keep them, zeroed). Waits
// at most the given time for the registry; false when it could not be had.
bool zero_all_secrets(int wait_milliseconds);

struct EvpMdCtxFree
{
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
};
struct EvpCipherCtxFree
{
    void operator()(EVP_CIPHER_CTX* p) const { EVP_CIPHER_CTX_free(p); }
};
struct EvpMacCtxFree
{
    void operator()(EVP_MAC_CTX* p) const { EVP_MAC_CTX_free(p); }
};
using MdCtxPtr = std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree>;
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, EvpCipherCtxFree>;
using MacCtxPtr = std::unique_ptr<EVP_MAC_CTX, EvpMacCtxFree>;

// The digests, each fetched once per process (an EVP_sha512() kind of digest
// is looked up again on every call that uses it).
const EVP_MD* sha1_digest();
const EVP_MD* sha256_digest();
const EVP_MD* sha384_digest();
const EVP_MD* sha512_digest();

// Hash ids of the library: 4 SHA-256, 8 SHA-384, 3 SHA-512; null for others.
const EVP_MD* digest_for_hash_id(std::uint32_t hash_id);

// One-shot digest (SHA-1, SHA-2).
Bytes digest(const EVP_MD* md, ByteView data);

// A hash state; null when OpenSSL fails.
MdCtxPtr new_digest_state(const EVP_MD* md);

// One-shot HMAC through EVP_MAC (the library's own HMACs go through Sha2Hmac).
Bytes hmac(const EVP_MD* md, ByteView key, ByteView data);

// HKDF (RFC 5869). Extract-and-expand, or expand only with key as the PRK.
bool hkdf(const EVP_MD* md, ByteView input, ByteView salt, ByteView info, std::uint8_t* out,
          std::size_t out_length);
bool hkdf_expand(const EVP_MD* md, ByteView prk, ByteView info, std::uint8_t* out, std::size_t out_length);

// An AES-CTR state for a 16, 24 or 32-byte key and a 16-byte initial counter
// block; null for other lengths or when OpenSSL fails.
CipherCtxPtr new_aes_ctr_state(ByteView key, ByteView iv, bool encrypt);

// An AES block state (ECB, no padding) for a 16, 24 or 32-byte key; null for
// other lengths or when OpenSSL fails. It keeps nothing between blocks, so
// one state serves any number of key wraps under its key.
CipherCtxPtr new_aes_block_state(ByteView key, bool encrypt);

// AES key wrap with padding (RFC 5649) under a 16, 24 or 32-byte key, or
// under a block state of the key (encrypting for wrap, decrypting for
// unwrap). Wrapping gives 8 + input rounded up to 8 bytes. Unwrapping answers
// false when the bytes do not open under the key.
bool aes_key_wrap(ByteView kek, ByteView input, Bytes& output);
bool aes_key_unwrap(ByteView kek, ByteView input, SecretBytes& output);
bool aes_key_wrap(EVP_CIPHER_CTX* encrypt_block, ByteView input, Bytes& output);
bool aes_key_unwrap(EVP_CIPHER_CTX* decrypt_block, ByteView input, SecretBytes& output);
// The same in place, without a copy of the unwrapped bytes: plain holds the
// wrapped bytes and is unwrapped where it lies; payload is then the part of
// plain that was wrapped (empty when the bytes do not open).
bool aes_key_unwrap_in_place(EVP_CIPHER_CTX* decrypt_block, SecretBytes& plain, ByteView& payload);

// AES-256-GCM with a 12-byte nonce and a 16-byte tag.
bool aes_gcm_seal(ByteView key, ByteView nonce, ByteView aad, ByteView plain, std::uint8_t* cipher,
                  std::uint8_t* tag);
bool aes_gcm_open(ByteView key, ByteView nonce, ByteView aad, ByteView cipher, ByteView tag,
                  std::uint8_t* plain);

// Random bytes from OpenSSL's private generator.
bool random_bytes(std::uint8_t* out, std::size_t length);

// Constant-time comparison of equal-length byte strings.
bool equal_bytes(ByteView a, ByteView b);

// GF(2^8) with the polynomial x^8 + x^4 + x^3 + x + 1, in constant time.
std::uint8_t gf256_multiply(std::uint8_t a, std::uint8_t b);
std::uint8_t gf256_inverse(std::uint8_t a); // inverse of 0 is 0

// Shamir sharing of a secret byte string: shares[i] is f(i + 1) byte by byte.
// coefficients holds threshold - 1 random bytes per secret byte (the caller
// draws them), laid out secret byte by secret byte.
std::vector<SecretBytes> shamir_split(ByteView secret, unsigned share_count, unsigned threshold,
                                      ByteView coefficients);
// Lagrange interpolation at 0 of the given points; the numbers must be distinct
// and non-zero, all values of one length.
SecretBytes shamir_combine(const std::vector<std::uint8_t>& numbers, const std::vector<ByteView>& values);

} // namespace vc::platform::zelt
