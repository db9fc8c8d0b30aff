#pragma once
// Encrypted packages built outside wrap_package, for known-answer vectors:
// wrap_package draws the IV, the salt and the pad bytes at random, so the
// vectors hold packages whose random parts are fixed instead. The layout is
// the one of vellumcrest_crypto_manager_packages.cpp: size (4, LE), format
// (1), IV (16), HMAC over the encrypted part and the 64-bit sequence number,
// encrypted part ([salt 16] pad count p, p pad bytes, plain length, data).
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"

#include <cstdint>
#include <vector>

namespace vc::test {

using package_key = vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data>;

// The salt and pad bytes of fixed packages.
inline constexpr std::uint8_t kFixedSaltByte = 0x53;
inline constexpr std::uint8_t kFixedPadByte = 0xA5;

// A package around an inner part as given (its size a multiple of 16):
// encrypted under the key and IV, authenticated with the sequence number.
std::vector<std::uint8_t> seal_package(vellumcrest_crypto_manager& crypto, const package_key& key,
                                       std::uint8_t format, const std::vector<std::uint8_t>& iv,
                                       const std::vector<std::uint8_t>& inner, std::uint64_t sequence);

// The decrypted inner part of a package (not checked).
std::vector<std::uint8_t> open_package_part(vellumcrest_crypto_manager& crypto, const package_key& key,
                                            const std::vector<std::uint8_t>& package);

// The package wrap_package would have made of the same content had it drawn
// this IV, kFixedSaltByte for every salt byte and kFixedPadByte for every pad
// byte. The package must be sound.
std::vector<std::uint8_t> with_fixed_random_parts(vellumcrest_crypto_manager& crypto, const package_key& key,
                                                  const std::vector<std::uint8_t>& package,
                                                  const std::vector<std::uint8_t>& iv,
                                                  std::uint64_t sequence);

} // namespace vc::test
