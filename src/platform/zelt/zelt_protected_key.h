#pragma once
// The protected private-key block (format in z_crypto.h): a key pair's scalar
// and public value under AES-256-GCM, keyed by HKDF of a pass phrase.
#include "platform/zelt/z_crypto.h"
#include "platform/zelt/zelt_curves.h"

namespace vc::platform::zelt {

struct OpenedKey
{
    const Curve* curve = nullptr;
    std::uint32_t hash_id = 0;
    SecretBytes scalar;
    Bytes public_value;
};

// Writes curve.protected_length() bytes to block.
ZResult protect_key(const Curve& curve, EVP_PKEY* key, std::uint32_t hash_id, ByteView identity,
                    ByteView passphrase, std::uint8_t* block);

// Z_ERROR_BAD_ARGUMENT for a block that is not of the format, and
// Z_ERROR_AUTHENTICATION when it does not open with the identity and pass phrase.
ZResult open_protected_key(ByteView block, ByteView identity, ByteView passphrase, OpenedKey& opened);

} // namespace vc::platform::zelt
