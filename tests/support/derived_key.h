#pragma once
// A symmetric key made from fixed bytes, the same in every run: for known
// packages and stored forms, and for fuzz seeds that must stay valid.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vc::test {

// The key of the curve's symmetric length that Z_Derive_Key (HKDF with
// SHA-256) derives from secret and salt, in the context of the curve's common
// key pair. Throws std::runtime_error when the library refuses.
vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>
derived_symmetric_key(vellumcrest_crypto_manager& crypto, std::int32_t curve,
                      const std::vector<std::uint8_t>& secret, const std::vector<std::uint8_t>& salt);

inline std::vector<std::uint8_t> bytes_of_text(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace vc::test
