// Z library: contexts, binding a curve or a protected key, shutdown, random.
#include "platform/zelt/zelt_library.h"
#include "platform/zelt/zelt_protected_key.h"

#include <openssl/rand.h>

#include <cstring>

using namespace vc::platform::zelt;

namespace {

// Registers and closes contexts, gives a context its curve or key pair, and supplies random bytes.
// Z_Open_Context stores copies of the caller's limits and paths; Z_Load_Context then binds that
// context once, either to a bare curve or to a key pair opened from a protected block. Opening,
// closing and loading hold a lock while they touch shared state, whereas the two random calls
// start with a check of the handle. A load stores its results last, so a refused one leaves the
// context unbound.
bool is_curve_block(const Curve& curve, ByteView block)
{
    if (block.size() != curve.block_length)
        return false;
    const std::size_t name_length = std::strlen(curve.group);
    // The expected block is the group name followed by zeros up to block_length: a name of 9
    // characters in a block of 32 bytes leaves 23 zeros, and each of them must match too.
    Bytes expected(curve.block_length, 0);
    std::memcpy(expected.data(), curve.group, name_length);
    return equal_bytes(expected, block);
}

} // namespace

extern "C" {

ZResult Z_Open_Context(const void* limits, std::uint32_t limits_length, const char* const* library_paths,
                       const std::uint32_t* path_lengths, std::uint32_t path_count,
                       std::uint32_t check_interface, const std::uint8_t* check_value,
                       std::uint32_t check_length, ZHandle* context)
{
    if (context == nullptr || limits == nullptr || limits_length != Z_LIMITS_LENGTH || check_interface > 1)
        return Z_ERROR_BAD_ARGUMENT;
    if (path_count > 0 && (library_paths == nullptr || path_lengths == nullptr))
        return Z_ERROR_BAD_ARGUMENT;
    // With check_interface 0 the check value is not looked at. With 1 its length is tested before
    // memcmp, which therefore stays within the length the caller stated.
    if (check_interface == 1 && (check_value == nullptr || check_length != Z_INTERFACE_CHECK_LENGTH ||
                                 std::memcmp(check_value, Z_INTERFACE_CHECK, Z_INTERFACE_CHECK_LENGTH) != 0))
        return Z_ERROR_BAD_ARGUMENT;
    ContextData data;
    const auto* limit_bytes = static_cast<const std::uint8_t*>(limits);
    data.limits.assign(limit_bytes, limit_bytes + limits_length);
    for (std::uint32_t i = 0; i < path_count; ++i) {
        if (library_paths[i] == nullptr)
            return Z_ERROR_BAD_ARGUMENT;
        // The explicit length decides where a path ends, not a terminating zero.
        data.library_paths.emplace_back(library_paths[i], path_lengths[i]);
    }
    // The copies above touch nothing shared, so the lock is needed only for adding the context.
    // *context is written on success alone.
    LibraryLock lock;
    if (!lock.ok())
        return Z_ERROR_STATE;
    *context = add_context(std::move(data));
    return Z_OK;
}

ZResult Z_Close_Context(ZHandle context)
{
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    remove_context(context);
    return Z_OK;
}

ZResult Z_Shutdown()
{
    return shut_down() ? Z_OK : Z_ERROR_STATE;
}

ZResult Z_Load_Context(ZHandle context, const char* name, std::uint32_t name_length, const void* text,
                       std::uint32_t text_length, const void* block, std::uint32_t block_length)
{
    if (name == nullptr || name_length == 0 || block == nullptr || (text == nullptr && text_length > 0))
        return Z_ERROR_BAD_ARGUMENT;
    const std::string_view name_text(name, name_length);
    const ByteView block_bytes(static_cast<const std::uint8_t*>(block), block_length);
    ContextLock lock(context);
    if (lock.result() != Z_OK)
        return lock.result();
    ContextData* data = lock.data();
    // A non-null curve marks the context as bound, in both the bare-curve and the key-pair case,
    // so a second load is refused.
    if (data->curve != nullptr)
        return Z_ERROR_STATE;
    // A name that is a curve's name binds the curve without a key pair: own_key stays empty, and
    // calls that need it, such as Z_Sign, answer Z_ERROR_STATE. Any other name is taken as the
    // identity of a protected key, with text as its pass phrase.
    if (const Curve* curve = curve_by_name(name_text)) {
        if (!is_curve_block(*curve, block_bytes))
            return Z_ERROR_BAD_ARGUMENT;
        data->curve = curve;
        return Z_OK;
    }
    const ByteView passphrase(static_cast<const std::uint8_t*>(text), text_length);
    OpenedKey opened;
    const ZResult result = open_protected_key(block_bytes, as_bytes(name_text), passphrase, opened);
    if (result != Z_OK)
        return result;
    PkeyPtr key = decode_key_pair(*opened.curve, opened.scalar.view(), opened.public_value);
    if (!key)
        return Z_ERROR_AUTHENTICATION;
    // Nothing is stored in the context until the block has opened and the key pair has decoded, so
    // the caller can try again after a wrong pass phrase. The block itself is kept because
    // Z_Rewrap_Private_Key opens it again.
    data->curve = opened.curve;
    data->own_key = std::move(key);
    data->own_public = std::move(opened.public_value);
    data->own_block.assign(block_bytes.begin(), block_bytes.end());
    return Z_OK;
}

ZResult Z_Seed_Random(ZHandle context, const void* seed, std::uint32_t seed_length)
{
    if (seed == nullptr && seed_length > 0)
        return Z_ERROR_BAD_ARGUMENT;
    if (const ZResult result = check_context(context); result != Z_OK)
        return result;
    // The engine's bytes go in as additional input of a reseed of OpenSSL's
    // primary generator; its children reseed from it before their next output.
    Bytes mixed = digest(sha512_digest(), ByteView(static_cast<const std::uint8_t*>(seed), seed_length));
    EVP_RAND_CTX* primary = RAND_get0_primary(nullptr);
    const bool ok = !mixed.empty() && primary != nullptr &&
                    EVP_RAND_reseed(primary, 0, nullptr, 0, mixed.data(), mixed.size()) == 1;
    // This runs on failure as well, so the hashed seed does not stay in memory on either path.
    OPENSSL_cleanse(mixed.data(), mixed.size());
    return ok ? Z_OK : Z_ERROR_FAILURE;
}

ZResult Z_Random_Bytes(ZHandle context, std::uint32_t bits, std::uint8_t* output, std::uint32_t* count)
{
    // Bits are rounded up to whole bytes: 9 bits give (9 + 7) / 8 = 2. Widening before the
    // addition keeps a count near the 32-bit limit from wrapping to a tiny size where size_t has
    // 64 bits.
    const std::size_t needed = (static_cast<std::size_t>(bits) + 7) / 8;
    if (const ZResult result = check_context(context); result != Z_OK)
        return result;
    if (const ZResult result = check_output(output, count, needed); result != Z_OK)
        return result;
    if (!random_bytes(output, needed))
        return Z_ERROR_FAILURE;
    *count = static_cast<std::uint32_t>(needed);
    return Z_OK;
}

} // extern "C"
