#pragma once
// The three Koblitz curves of the Z library and the elliptic-curve operations
// on them: key pairs, the fixed encodings of public values, scalars and
// signatures, ECDSA and cofactor ECDH. Everything goes through EVP.
#include "platform/zelt/zelt_primitives.h"

#include <cstdint>
#include <memory>
#include <string_view>

#include <openssl/evp.h>

namespace vc::platform::zelt {

struct Curve
{
    int index;                // 0, 1, 2
    std::string_view name;    // "K283" ...
    const char* group;        // OpenSSL group name
    std::size_t field_bytes;  // coordinate size
    std::size_t order_bytes;  // scalar size
    std::size_t block_length; // curve parameter block length
    std::uint32_t hash_id;    // the curve's hash
    std::size_t public_length() const { return 1 + 2 * field_bytes; }
    std::size_t signature_length() const { return 2 * order_bytes; }
    std::size_t protected_length() const { return 64 + order_bytes + public_length(); }
};

const Curve* curve_by_index(std::uint32_t index);
const Curve* curve_by_name(std::string_view name);
// The curve whose public values have this length (the lengths differ).
const Curve* curve_by_public_length(std::size_t length);

struct EvpPkeyFree
{
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;

// A second owner of the same key (OpenSSL keys are reference counted and safe
// to use from several threads at once for signing and derivation).
PkeyPtr share_key(EVP_PKEY* key);

// A new key pair on the curve.
PkeyPtr generate_key_pair(const Curve& curve);

// The fixed encodings; false when OpenSSL fails.
bool encode_public(const Curve& curve, EVP_PKEY* key, Bytes& public_value);
bool encode_private_scalar(const Curve& curve, EVP_PKEY* key, SecretBytes& scalar);

// A public key from its encoding: null unless it is a point of the curve
// other than the point at infinity.
PkeyPtr decode_public(const Curve& curve, ByteView public_value);
// A key pair from its scalar and public value (as written by the encoders).
PkeyPtr decode_key_pair(const Curve& curve, ByteView scalar, ByteView public_value);

// ECDSA over a digest; the signature is r || s.
bool sign_digest(const Curve& curve, EVP_PKEY* key, ByteView digest, std::uint8_t* signature);
// True only for a valid signature; every malformed input is false.
bool verify_digest(const Curve& curve, ByteView public_value, ByteView digest, ByteView signature);

// Cofactor ECDH: the shared x coordinate (field size).
bool agree(const Curve& curve, EVP_PKEY* private_key, EVP_PKEY* peer, SecretBytes& shared);

} // namespace vc::platform::zelt
