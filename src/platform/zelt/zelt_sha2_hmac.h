#pragma once
// HMAC (RFC 2104) over SHA-256, SHA-384 or SHA-512 on OpenSSL's low-level
// hash states. A keyed state is the two hash states taken after the key pads,
// held by value, so starting an HMAC from it is a copy of a few hundred bytes:
// no allocation and no provider dispatch. Every key the library opens makes
// several HMACs (its subkeys, then each package's tag), and through EVP_MAC
// each one allocated and freed a dozen contexts, which cost more than the
// hashing of a small package itself.
//
// The states hold what the key determines: they are wiped when they go and
// when they are keyed again.
#include "platform/zelt/zelt_primitives.h"

#include <cstddef>
#include <cstdint>

#include <openssl/sha.h>

namespace vc::platform::zelt {

class Sha2Hmac
{
public:
    Sha2Hmac() = default;
    Sha2Hmac(const Sha2Hmac& other) = default;
    Sha2Hmac& operator=(const Sha2Hmac& other);
    ~Sha2Hmac();

    // Keys the state with `key` over md; false (and unkeyed) for a digest
    // other than SHA-256, SHA-384 and SHA-512.
    bool key(const EVP_MD* md, ByteView key);
    bool keyed() const { return kind_ != Kind::none; }
    // The tag's length in bytes; 0 when unkeyed.
    std::size_t size() const;
    // Starts a new HMAC from the keyed state, whatever was taken in before.
    void restart();
    void update(const void* data, std::size_t length);
    // Writes the size() bytes of the tag; the state must be restarted before
    // it takes in more. False when unkeyed.
    bool final(std::uint8_t* out);

private:
    enum class Kind : std::uint8_t { none, sha256, sha384, sha512 };
    union State {
        SHA256_CTX sha256;
        SHA512_CTX sha512;
    };
    static void start(Kind kind, State& state);
    static void absorb(Kind kind, State& state, const void* data, std::size_t length);
    static void finish(Kind kind, State& state, std::uint8_t* out);
    void wipe();

    Kind kind_ = Kind::none;
    State inner_keyed_{};
    State outer_keyed_{};
    State running_{};
};

// HKDF-Expand (RFC 5869) with a state keyed with the PRK: each block starts
// again from the key, so several expansions of one PRK key it once.
bool hkdf_expand_keyed(Sha2Hmac& keyed_prk, ByteView info, std::uint8_t* out, std::size_t out_length);

} // namespace vc::platform::zelt
