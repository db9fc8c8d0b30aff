/*
 * Seals a key pair's private scalar and public value into one block under a pass phrase, and opens
 * such a block again. The block is a 4-byte header, the salt, the nonce, the ciphertext and the
 * tag, in that order. Both directions get the AES key from derive_block_key, so opening needs the
 * same identity and pass phrase as sealing; the hash id and salt it also needs are read back from
 * the block. The caller's result is filled in only after the tag has verified.
 */
#include "platform/zelt/zelt_protected_key.h"

namespace vc::platform::zelt {

namespace {

constexpr std::size_t header_length = 4;
constexpr std::size_t salt_length = Z_PROTECTED_KEY_SALT_LENGTH;
constexpr std::size_t nonce_length = 12;
constexpr std::size_t tag_length = 16;
constexpr std::size_t payload_offset = header_length + salt_length + nonce_length;
constexpr char label[] = "Z protected private key";

bool derive_block_key(std::uint32_t hash_id, ByteView identity, ByteView passphrase, ByteView salt,
                      SecretBytes& key)
{
    // The label goes through a string_view, so its terminating zero is not part of info. The
    // identity follows it directly, which ties the derived key to that identity.
    Bytes info(as_bytes(label).begin(), as_bytes(label).end());
    info.insert(info.end(), identity.begin(), identity.end());
    key = SecretBytes(32);
    return hkdf(digest_for_hash_id(hash_id), passphrase, salt, info, key.data(), key.size());
}

} // namespace

ZResult protect_key(const Curve& curve, EVP_PKEY* key, std::uint32_t hash_id, ByteView identity,
                    ByteView passphrase, std::uint8_t* block)
{
    if (digest_for_hash_id(hash_id) == nullptr || passphrase.empty())
        return Z_ERROR_BAD_ARGUMENT;
    SecretBytes scalar;
    Bytes public_value;
    if (!encode_private_scalar(curve, key, scalar) || !encode_public(curve, key, public_value))
        return Z_ERROR_FAILURE;
    // open_protected_key splits this at curve->order_bytes, so the scalar must come first and have
    // exactly that length.
    SecretBytes plain(scalar.size() + public_value.size());
    std::copy(scalar.view().begin(), scalar.view().end(), plain.data());
    std::copy(public_value.begin(), public_value.end(), plain.data() + scalar.size());

    // The header is also the additional data of the seal, so it must be complete before
    // aes_gcm_seal runs; changing one of its bytes later makes the opening fail.
    block[0] = static_cast<std::uint8_t>(Z_PROTECTED_KEY_FORMAT);
    block[1] = static_cast<std::uint8_t>(curve.index);
    block[2] = static_cast<std::uint8_t>(hash_id);
    block[3] = static_cast<std::uint8_t>(salt_length);
    // Salt and nonce lie side by side, so one draw fills both.
    if (!random_bytes(block + header_length, salt_length + nonce_length))
        return Z_ERROR_FAILURE;
    SecretBytes block_key;
    if (!derive_block_key(hash_id, identity, passphrase, ByteView(block + header_length, salt_length),
                          block_key))
        return Z_ERROR_FAILURE;
    // GCM ciphertext is as long as its plaintext, so the tag starts plain.size() bytes after the
    // payload offset.
    const bool sealed =
        aes_gcm_seal(block_key.view(), ByteView(block + header_length + salt_length, nonce_length),
                     ByteView(block, header_length), plain.view(), block + payload_offset,
                     block + payload_offset + plain.size());
    return sealed ? Z_OK : Z_ERROR_FAILURE;
}

ZResult open_protected_key(ByteView block, ByteView identity, ByteView passphrase, OpenedKey& opened)
{
    if (block.size() < header_length || passphrase.empty())
        return Z_ERROR_BAD_ARGUMENT;
    // The total length depends on the curve, so it can be checked only once the header has named
    // one.
    const Curve* curve = curve_by_index(block[1]);
    if (block[0] != Z_PROTECTED_KEY_FORMAT || curve == nullptr || digest_for_hash_id(block[2]) == nullptr ||
        block[3] != salt_length || block.size() != curve->protected_length())
        return Z_ERROR_BAD_ARGUMENT;
    SecretBytes block_key;
    if (!derive_block_key(block[2], identity, passphrase, block.subspan(header_length, salt_length),
                          block_key))
        return Z_ERROR_FAILURE;
    const std::size_t plain_length = curve->order_bytes + curve->public_length();
    SecretBytes plain(plain_length);
    // A wrong pass phrase, a wrong identity and an altered block all end here and cannot be told
    // apart.
    if (!aes_gcm_open(block_key.view(), block.subspan(header_length + salt_length, nonce_length),
                      block.first(header_length), block.subspan(payload_offset, plain_length),
                      block.subspan(payload_offset + plain_length, tag_length), plain.data()))
        return Z_ERROR_AUTHENTICATION;
    opened.curve = curve;
    opened.hash_id = block[2];
    opened.scalar = SecretBytes(plain.view().first(curve->order_bytes));
    const ByteView public_part = plain.view().subspan(curve->order_bytes);
    opened.public_value.assign(public_part.begin(), public_part.end());
    return Z_OK;
}

} // namespace vc::platform::zelt
