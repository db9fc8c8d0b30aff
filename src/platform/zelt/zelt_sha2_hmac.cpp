// The low-level SHA-2 calls are deprecated in OpenSSL 3 in favour of EVP; the
// warning is silenced around the code that makes them (a pragma rather than
// OPENSSL_SUPPRESS_DEPRECATED, which would have to precede every OpenSSL
// header of the batch this file compiles in).
#include "platform/zelt/zelt_sha2_hmac.h"

#include <algorithm>
#include <cstring>

#include <openssl/crypto.h>
#include <openssl/obj_mac.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace vc::platform::zelt {

// A copy taken midway through a message carries on from the same point, since running_ is copied
// along with the keyed states.
Sha2Hmac& Sha2Hmac::operator=(const Sha2Hmac& other)
{
    if (this != &other) {
        kind_ = other.kind_;
        inner_keyed_ = other.inner_keyed_;
        outer_keyed_ = other.outer_keyed_;
        running_ = other.running_;
    }
    return *this;
}

Sha2Hmac::~Sha2Hmac()
{
    wipe();
}

// OPENSSL_cleanse is used because a compiler may drop a plain memset of an object that is about to
// die. With kind_ back at none, update ignores its input and final answers false.
void Sha2Hmac::wipe()
{
    OPENSSL_cleanse(&inner_keyed_, sizeof inner_keyed_);
    OPENSSL_cleanse(&outer_keyed_, sizeof outer_keyed_);
    OPENSSL_cleanse(&running_, sizeof running_);
    kind_ = Kind::none;
}

// SHA-384 runs in the SHA-512 state with other starting values, so kind must stay the same from
// start through finish: it selects the union member.
void Sha2Hmac::start(Kind kind, State& state)
{
    if (kind == Kind::sha256)
        SHA256_Init(&state.sha256);
    else if (kind == Kind::sha384)
        SHA384_Init(&state.sha512);
    else
        SHA512_Init(&state.sha512);
}

void Sha2Hmac::absorb(Kind kind, State& state, const void* data, std::size_t length)
{
    if (kind == Kind::sha256)
        SHA256_Update(&state.sha256, data, length);
    else
        SHA512_Update(&state.sha512, data, length); // SHA-384 shares the update
}

void Sha2Hmac::finish(Kind kind, State& state, std::uint8_t* out)
{
    if (kind == Kind::sha256)
        SHA256_Final(out, &state.sha256);
    else if (kind == Kind::sha384)
        SHA384_Final(out, &state.sha512);
    else
        SHA512_Final(out, &state.sha512);
}

std::size_t Sha2Hmac::size() const
{
    switch (kind_) {
    case Kind::sha256:
        return SHA256_DIGEST_LENGTH;
    case Kind::sha384:
        return SHA384_DIGEST_LENGTH;
    case Kind::sha512:
        return SHA512_DIGEST_LENGTH;
    case Kind::none:
        break;
    }
    return 0;
}

bool Sha2Hmac::key(const EVP_MD* md, ByteView key)
{
    // Wiping comes first, so a rejected digest leaves the object unkeyed rather than under its
    // former key.
    wipe();
    const int type = md == nullptr ? NID_undef : EVP_MD_get_type(md);
    const Kind kind = type == NID_sha256   ? Kind::sha256
                      : type == NID_sha384 ? Kind::sha384
                      : type == NID_sha512 ? Kind::sha512
                                           : Kind::none;
    if (kind == Kind::none)
        return false;
    const std::size_t block = kind == Kind::sha256 ? SHA256_CBLOCK : SHA512_CBLOCK;

    // A key longer than the block is hashed first (RFC 2104).
    std::uint8_t pad[SHA512_CBLOCK] = {};
    if (key.size() > block) {
        // running_ serves as scratch here, as restart() overwrites it below. With SHA-256 a
        // 100-byte key becomes 32 digest bytes and 32 zeros; with SHA-512, whose block is 128
        // bytes, the same key is copied as it is.
        start(kind, running_);
        absorb(kind, running_, key.data(), key.size());
        finish(kind, running_, pad);
    } else if (!key.empty()) {
        std::memcpy(pad, key.data(), key.size());
    }
    for (std::size_t i = 0; i < block; ++i)
        pad[i] ^= 0x36;
    start(kind, inner_keyed_);
    absorb(kind, inner_keyed_, pad, block);
    // One pass removes the inner pad and applies the outer: a zero key byte stands at 0x36 now,
    // and 0x36 ^ 0x6a gives 0x5c.
    for (std::size_t i = 0; i < block; ++i)
        pad[i] ^= 0x36 ^ 0x5c;
    start(kind, outer_keyed_);
    absorb(kind, outer_keyed_, pad, block);
    OPENSSL_cleanse(pad, sizeof pad);
    kind_ = kind;
    restart();
    return true;
}

void Sha2Hmac::restart()
{
    running_ = inner_keyed_;
}

void Sha2Hmac::update(const void* data, std::size_t length)
{
    if (kind_ != Kind::none && length > 0)
        absorb(kind_, running_, data, length);
}

// The inner digest is finished first, then hashed on top of the outer keyed state. running_ is
// zeroed at the end and is then no valid hash state, which is why restart() must come before the
// next update; the keyed states stay intact for it.
bool Sha2Hmac::final(std::uint8_t* out)
{
    if (kind_ == Kind::none)
        return false;
    std::uint8_t inner[SHA512_DIGEST_LENGTH];
    finish(kind_, running_, inner);
    running_ = outer_keyed_;
    absorb(kind_, running_, inner, size());
    finish(kind_, running_, out);
    OPENSSL_cleanse(inner, sizeof inner);
    OPENSSL_cleanse(&running_, sizeof running_);
    return true;
}

// Zero out_length succeeds without computing a block. For 80 bytes with SHA-256, three rounds give
// 32, 32 and 16 bytes.
bool hkdf_expand_keyed(Sha2Hmac& keyed_prk, ByteView info, std::uint8_t* out, std::size_t out_length)
{
    if (!keyed_prk.keyed())
        return false;
    // T(i) = HMAC(PRK, T(i - 1) | info | i), the output T(1) | T(2) | ...
    std::uint8_t block[SHA512_DIGEST_LENGTH];
    const std::size_t block_length = keyed_prk.size();
    std::size_t written = 0;
    for (unsigned counter = 1; written < out_length; ++counter) {
        // The counter is a single byte in the hashed input, which limits the output to 255 blocks,
        // or 8160 bytes with SHA-256. By the time this returns false, those blocks have already
        // been written to out.
        if (counter > 255) {
            OPENSSL_cleanse(block, sizeof block);
            return false;
        }
        const auto count = static_cast<std::uint8_t>(counter);
        keyed_prk.restart();
        // T(0) is empty, so the first round has no previous block to take in. Later rounds absorb
        // block before final overwrites it.
        if (counter > 1)
            keyed_prk.update(block, block_length);
        keyed_prk.update(info.data(), info.size());
        keyed_prk.update(&count, 1);
        keyed_prk.final(block);
        const std::size_t take = std::min(block_length, out_length - written);
        std::memcpy(out + written, block, take);
        written += take;
    }
    OPENSSL_cleanse(block, sizeof block);
    return true;
}

} // namespace vc::platform::zelt

#pragma GCC diagnostic pop
