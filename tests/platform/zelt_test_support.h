/*
 * Opens library contexts, loads curves and keys into them, and turns the library's output calls
 * into byte vectors that tests can compare. Calls that produce output go through two_calls, which
 * sizes a buffer and then fills it. Curves are chosen by an index from 0 to 2, which selects the
 * matching entry in each table and the matching hash functions. A curve context has to be open
 * before a key pair is generated, and a pair is exported through the context that made it.
 */
#pragma once
// Small helpers for driving the Z library in tests: contexts, the two-call
// output protocol and key comparison through the library itself.
#include "platform/zelt/z_crypto.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace zelt_test {

using Bytes = std::vector<std::uint8_t>;

// These tables run in parallel: index 1 gives K409, sect409k1 and the other values for that curve.
// A new curve needs an entry at the same position in each of them.
inline const char* const curve_names[3] = {"K283", "K409", "K571"};
inline const char* const curve_groups[3] = {"sect283k1", "sect409k1", "sect571k1"};
inline constexpr std::uint32_t key_lengths[3] = {32, 64, 128};
inline constexpr std::uint32_t hash_ids[3] = {4, 8, 3};
inline constexpr std::uint32_t public_lengths[3] = {73, 105, 145};
inline constexpr std::uint32_t signature_lengths[3] = {72, 102, 144};
inline constexpr std::uint32_t protected_lengths[3] = {173, 220, 281};
// Default for both export_key and load_key, so a block exported by one is loaded under the same
// identity by the other.
inline const std::string identity = "Vellumcrest";

inline Bytes curve_block(int curve)
{
    Bytes block(Z_CURVE_BLOCK_LENGTH[curve], 0);
    // Copies the group name without its terminator; the rest of the block keeps its zero fill. The
    // block length must be at least the name's nine characters, since memcpy checks nothing.
    std::memcpy(block.data(), curve_groups[curve], std::strlen(curve_groups[curve]));
    return block;
}

inline ZHandle open_context()
{
    const std::uint32_t limits[11] = {100, 1000, 0, 1000, 1000, 1000, 1000, 0, 1000, 1000, 1000};
    ZHandle context = Z_INVALID_HANDLE;
    // sizeof passes the size in bytes, 44 for eleven 32-bit limits, not the element count. EXPECT
    // is used because ASSERT can't return from a function with a result, so a failed open still
    // hands back the handle.
    EXPECT_EQ(Z_Open_Context(limits, sizeof limits, nullptr, nullptr, 0, 0, nullptr, 0, &context), Z_OK);
    return context;
}

inline ZHandle open_curve_context(int curve)
{
    const ZHandle context = open_context();
    const Bytes block = curve_block(curve);
    // The 4 is the length of the curve name, so a name of another length needs this changed too.
    EXPECT_EQ(Z_Load_Context(context, curve_names[curve], 4, "x", 1, block.data(),
                             static_cast<std::uint32_t>(block.size())),
              Z_OK);
    return context;
}

// Runs the size query and the output call of a two-call function and checks
// that both report the same length.
template <class Call> Bytes two_calls(Call call)
{
    // The callable runs twice with the same captures, so its size query must leave any state it
    // uses ready for the second call. If the query leaves length at 0, the output call gets an
    // empty buffer.
    std::uint32_t length = 0;
    EXPECT_EQ(call(nullptr, &length), Z_ERROR_OUTPUT_SIZE);
    Bytes out(length);
    const std::uint32_t reported = length;
    EXPECT_EQ(call(out.data(), &length), Z_OK);
    EXPECT_EQ(length, reported);
    out.resize(length);
    return out;
}

inline Bytes generate_key_pair(ZHandle context, ZHandle* pair)
{
    return two_calls([&](std::uint8_t* out, std::uint32_t* length) {
        return Z_Generate_Key_Pair(context, pair, out, length);
    });
}

inline Bytes export_key(ZHandle context, ZHandle pair, const std::string& passphrase,
                        std::uint32_t hash_id = 4)
{
    return two_calls([&](std::uint8_t* out, std::uint32_t* length) {
        return Z_Export_Private_Key(context, pair, Z_PROTECTED_KEY_FORMAT, hash_id, 0, 0, identity.data(),
                                    static_cast<std::uint32_t>(identity.size()), passphrase.data(),
                                    static_cast<std::uint32_t>(passphrase.size()), 32, out, length);
    });
}

// Returns the result instead of expecting success, so a test can also check loads that should
// fail.
inline ZResult load_key(ZHandle context, const Bytes& block, const std::string& passphrase,
                        const std::string& id = identity)
{
    return Z_Load_Context(context, id.data(), static_cast<std::uint32_t>(id.size()), passphrase.data(),
                          static_cast<std::uint32_t>(passphrase.size()), block.data(),
                          static_cast<std::uint32_t>(block.size()));
}

// A context that holds a new key pair of the curve as its own; the public
// value and protected block come out.
inline ZHandle open_key_context(int curve, const std::string& passphrase, Bytes* public_value = nullptr,
                                Bytes* block = nullptr)
{
    const ZHandle maker = open_curve_context(curve);
    ZHandle pair = Z_INVALID_HANDLE;
    const Bytes pub = generate_key_pair(maker, &pair);
    // The pair is a handle used with maker, so the export has to come before maker is closed. Only
    // the protected block carries the key into the second context.
    const Bytes protected_block = export_key(maker, pair, passphrase, hash_ids[curve]);
    EXPECT_EQ(Z_Close_Context(maker), Z_OK);
    const ZHandle context = open_context();
    EXPECT_EQ(load_key(context, protected_block, passphrase), Z_OK);
    if (public_value != nullptr)
        *public_value = pub;
    if (block != nullptr)
        *block = protected_block;
    return context;
}

// The curve's hash of size bytes at data, in one init, update and final.
inline Bytes sha(ZHandle context, int curve, const void* data, std::size_t size)
{
    using Init = ZResult (*)(ZHandle, ZHandle*);
    using Update = ZResult (*)(ZHandle, ZHandle, const void*, std::uint32_t);
    using Final = ZResult (*)(ZHandle, ZHandle, std::uint8_t*, std::uint32_t*);
    // The functions of each curve share one signature, which lets the index pick them from a
    // table.
    const Init inits[3] = {Z_Curve_Hash_Init_K283, Z_Curve_Hash_Init_K409, Z_Curve_Hash_Init_K571};
    const Update updates[3] = {Z_Curve_Hash_Update_K283, Z_Curve_Hash_Update_K409, Z_Curve_Hash_Update_K571};
    const Final finals[3] = {Z_Curve_Hash_Final_K283, Z_Curve_Hash_Final_K409, Z_Curve_Hash_Final_K571};
    ZHandle state = Z_INVALID_HANDLE;
    EXPECT_EQ(inits[curve](context, &state), Z_OK);
    EXPECT_EQ(updates[curve](context, state, data, static_cast<std::uint32_t>(size)), Z_OK);
    return two_calls(
        [&](std::uint8_t* out, std::uint32_t* length) { return finals[curve](context, state, out, length); });
}

inline Bytes sha(ZHandle context, int curve, const std::string& data)
{
    return sha(context, curve, data.data(), data.size());
}

// The HMAC-SHA-256 of fixed data under a key: equal keys give equal tags.
inline Bytes key_fingerprint(ZHandle context, ZHandle key)
{
    ZHandle state = Z_INVALID_HANDLE;
    EXPECT_EQ(Z_HMAC_Init(context, key, 4, &state), Z_OK);
    // 11 counts the letters of the text without its terminator and must follow any change to it.
    EXPECT_EQ(Z_HMAC_Update(context, state, "fingerprint", 11), Z_OK);
    return two_calls(
        [&](std::uint8_t* out, std::uint32_t* length) { return Z_HMAC_Final(context, state, out, length); });
}

inline Bytes wrap(ZHandle context, ZHandle wrapping_key, ZHandle key)
{
    // Receives the key length that the wrap call also reports; the value is dropped.
    std::uint32_t key_length = 0;
    return two_calls([&](std::uint8_t* out, std::uint32_t* length) {
        return Z_Wrap_Key(context, wrapping_key, key, out, length, &key_length);
    });
}

inline std::string hex_of(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : bytes) {
        // High half first, two digits per byte: 0xa7 gives 10 and 7, so "a7", and 0x05 keeps its
        // zero as "05".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

} // namespace zelt_test
