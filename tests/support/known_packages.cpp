/*
 * Seals packages from chosen parts and opens them again. A package is a header of size, format and
 * IV, then the MAC, then the AES-encrypted part. with_fixed_random_parts joins both directions: it
 * decrypts a package, overwrites the salt and padding with fixed bytes, and seals it again under a
 * given IV and sequence.
 */
#include "support/known_packages.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vc::test {

namespace {

using manager = vellumcrest_crypto_manager;

constexpr std::size_t kPackageHeaderSize = 21; // size, format, IV
constexpr std::size_t kSaltSize = 16;
constexpr std::uint8_t kSaltedFlag = 0x40;

} // namespace

std::vector<std::uint8_t> seal_package(manager& crypto, const package_key& key, std::uint8_t format,
                                       const std::vector<std::uint8_t>& iv,
                                       const std::vector<std::uint8_t>& inner, std::uint64_t sequence)
{
    if (iv.size() != 16 || inner.size() % 16 != 0)
        throw std::invalid_argument("seal_package: the IV must be 16 bytes, the part whole blocks");
    const std::uint32_t digest = crypto.get_expected_hmac_digest_size(key);
    std::vector<std::uint8_t> package(kPackageHeaderSize + digest + inner.size());
    // The stated size counts the whole package, itself included: with a 32-byte digest and a
    // 16-byte part it is 21 + 32 + 16 = 69.
    const auto total = static_cast<std::uint32_t>(package.size());
    for (int i = 0; i < 4; ++i)
        package[i] = static_cast<std::uint8_t>(total >> (8 * i));
    package[4] = format;
    std::copy(iv.begin(), iv.end(), package.begin() + 5);
    std::uint8_t* const part = package.data() + kPackageHeaderSize + digest;
    const auto part_size = static_cast<std::uint32_t>(inner.size());
    if (part_size > 0) {
        manager::reference<manager::aes_context_data> aes;
        crypto.initialize_aes_encrypt(key, ClearBuffer(16, iv.data()), aes);
        crypto.encrypt_aes_chunk(aes, inner.data(), part_size, part);
    }
    manager::reference<manager::hmac_context_data> hmac;
    crypto.initialize_hmac(key, hmac);
    // The MAC is taken over the encrypted part, so encryption has to come first.
    crypto.hmac_chunk(hmac, part, part_size);
    std::uint8_t sequence_field[8];
    for (int i = 0; i < 8; ++i)
        sequence_field[i] = static_cast<std::uint8_t>(sequence >> (8 * i));
    // The sequence enters the MAC as eight bytes, low byte first, but is not stored in the
    // package.
    crypto.hmac_chunk(hmac, sequence_field, sizeof sequence_field);
    ClearBuffer mac;
    crypto.finalize_hmac(hmac, mac);
    std::memcpy(package.data() + kPackageHeaderSize, mac.GetData(), digest);
    return package;
}

// The result still has any salt, the pad count and the padding in front. The stored size and MAC
// are not checked here, so the caller must know the package is good.
std::vector<std::uint8_t> open_package_part(manager& crypto, const package_key& key,
                                            const std::vector<std::uint8_t>& package)
{
    const std::uint32_t digest = crypto.get_expected_hmac_digest_size(key);
    if (package.size() < kPackageHeaderSize + digest)
        throw std::invalid_argument("open_package_part: too short for a package");
    std::vector<std::uint8_t> part(package.size() - kPackageHeaderSize - digest);
    if (!part.empty()) {
        manager::reference<manager::aes_context_data> aes;
        crypto.initialize_aes_decrypt(key, ClearBuffer(16, package.data() + 5), aes);
        crypto.decrypt_aes_chunk(aes, package.data() + kPackageHeaderSize + digest,
                                 static_cast<std::uint32_t>(part.size()), part.data());
    }
    return part;
}

std::vector<std::uint8_t> with_fixed_random_parts(manager& crypto, const package_key& key,
                                                  const std::vector<std::uint8_t>& package,
                                                  const std::vector<std::uint8_t>& iv, std::uint64_t sequence)
{
    std::vector<std::uint8_t> part = open_package_part(crypto, key, package);
    std::size_t at = 0;
    if (package[4] & kSaltedFlag) {
        std::fill_n(part.begin(), kSaltSize, kFixedSaltByte);
        at = kSaltSize;
    }
    // part[at] is the pad count, and that many bytes must follow it. Testing at first keeps the
    // subtraction from wrapping. In a salted 32-byte part 15 bytes follow the count, so a count of
    // 5 passes and bytes 17 to 21 are overwritten.
    if (at >= part.size() || part.size() - at - 1 < part[at])
        throw std::invalid_argument("with_fixed_random_parts: not a sound package");
    const std::size_t pad = part[at];
    std::fill_n(part.begin() + static_cast<std::ptrdiff_t>(at + 1), pad, kFixedPadByte);
    return seal_package(crypto, key, package[4], iv, part, sequence);
}

} // namespace vc::test
