// Random bytes, IVs and permutations of vellumcrest_crypto_manager, drawn from
// the generator of a common key's context.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/crypto/manager/vellumcrest_crypto_manager_calls.h"
#include "platform/vc_secure_memory.h"

#include <bit>
#include <cstring>

using manager = vellumcrest_crypto_manager;
using namespace vc::crypto_calls;

namespace {

// Combines the bytes before testing, so the number of steps depends on n and not on where the
// first non-zero byte stands. For n == 0 the answer is true.
bool all_zero(const std::uint8_t* bytes, std::uint32_t n)
{
    std::uint8_t seen = 0;
    for (std::uint32_t i = 0; i < n; ++i)
        seen |= bytes[i];
    return seen == 0;
}

} // namespace

// With non_zero set, the whole buffer is redrawn until at least one byte differs from zero; single
// zero bytes may remain.
void manager::make_pseudorandom_bytes(std::uint32_t n, bool non_zero, std::uint8_t* destination)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_pseudorandom_bytes";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    // A draw of no bytes can never be non-zero: that request would never end.
    if (non_zero && n == 0)
        VC_FATAL(kFunction);
    if (n > 0 && destination == nullptr)
        VC_FATAL(kFunction);
    // Kept in scope for the whole loop, so the record and its context stay counted while they are
    // used.
    reference<asymmetric_key_data> generator;
    get_common_asymmetric_key(generator);
    const ZHandle context = generator.get_data()->context;
    do {
        // Short requests draw 32 bits into scratch and copy what they need: n = 2 keeps two bytes
        // and wipes the rest. With n = 0 a draw is still made and dropped.
        if (n < 4) {
            std::uint8_t scratch[4] = {};
            std::uint32_t count = sizeof scratch;
            check_result(Z_Random_Bytes(context, 32, scratch, &count), kFunction);
            if (count > sizeof scratch)
                VC_FATAL(kFunction);
            for (std::uint32_t i = count; i < sizeof scratch; ++i)
                scratch[i] = 0;
            if (n > 0)
                std::memcpy(destination, scratch, n);
            vc::platform::secure_zero(scratch, sizeof scratch);
        } else {
            // At the limit, 8 x 0x1FFFFFFF is 0xFFFFFFF8; one byte more would make the product
            // wrap to 0.
            if (n > 0x1FFFFFFFu) // 8 x n bits must fit the library's 32-bit count
                VC_FATAL(kFunction);
            std::uint32_t count = n;
            check_result(Z_Random_Bytes(context, 8 * n, destination, &count), kFunction);
            if (count > n)
                VC_FATAL(kFunction);
            // The library may report fewer bytes than asked; the tail is set to zero so that no
            // old content of destination remains.
            if (count < n)
                std::memset(destination + count, 0, n - count);
        }
    } while (non_zero && all_zero(destination, n));
}

void manager::make_pseudorandom_bytes(std::uint32_t n, bool non_zero, ClearBuffer& out)
{
    CriticalSectionLock hold(&lock_);
    out.SetSize(n);
    make_pseudorandom_bytes(n, non_zero, out.GetData());
}

// An all-zero IV is drawn again.
void manager::make_iv(ClearBuffer& out)
{
    make_pseudorandom_bytes(Z_AES_IV_LENGTH, true, out);
}

// Fills array with 0 .. n - 1 in random order, replacing its content. n = 0 gives an empty array
// and n = 1 gives {0} without a draw.
void manager::make_pseudorandom_permutation(std::vector<std::int32_t>& array, std::int32_t n)
{
    static constexpr const char* kFunction = "vellumcrest_crypto_manager::make_pseudorandom_permutation";
    CriticalSectionLock hold(&lock_);
    check_session(kFunction);
    if (n < 0)
        VC_FATAL(kFunction);
    array.resize(static_cast<std::size_t>(n));
    for (std::int32_t i = 0; i < n; ++i)
        array[static_cast<std::size_t>(i)] = i;
    // Fisher-Yates with rejection sampling: a draw cut to the bit length of i
    // and redrawn while above i is uniform over 0 .. i.
    for (std::int32_t i = n - 1; i >= 1; --i) {
        const auto bound = static_cast<std::uint32_t>(i);
        // For i = 5 this keeps 3 bits, so the mask is 7 and draws of 6 and 7 are repeated. More
        // than half of the masked values are accepted for each i.
        const int kept_bits = 32 - std::countl_zero(bound);
        const std::uint32_t mask = kept_bits >= 32 ? 0xFFFFFFFFu : ((1u << kept_bits) - 1);
        std::uint32_t r = 0;
        do {
            std::uint8_t bytes[4];
            make_pseudorandom_bytes(4, false, bytes);
            r = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
            r &= mask;
        } while (r > bound);
        // r may equal i, which leaves the element in place; excluding that case would make the
        // permutation uneven.
        std::swap(array[r], array[static_cast<std::size_t>(i)]);
    }
}
