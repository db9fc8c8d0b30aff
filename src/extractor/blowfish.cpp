/*
 * Expands a key into a schedule of subkeys and tables, then runs 64-bit blocks through it, singly
 * or chained. BlowfishSetKey has to fill a schedule before any other call uses it; after that the
 * block and CBC functions only read it. The CBC functions turn bytes into two 32-bit halves, call
 * the block functions and store the halves back, so the caller's iv is the only state that passes
 * between calls.
 */
#include "extractor/blowfish.h"

#include <cstring>
#include <strings.h>

namespace vc::extractor {
namespace {

std::uint32_t Round(const BlowfishSchedule& schedule, std::uint32_t x)
{
    // The sums wrap modulo 2^32, and the order of add, xor, add is part of the cipher. For x =
    // 0x01020304 the entries are s[0][1], s[1][2], s[2][3] and s[3][4].
    return ((schedule.s[0][x >> 24] + schedule.s[1][(x >> 16) & 0xFF]) ^ schedule.s[2][(x >> 8) & 0xFF]) +
           schedule.s[3][x & 0xFF];
}

std::uint32_t LoadBigEndian(const std::uint8_t* bytes)
{
    // Widened before the shift, since a byte of 0x80 or more shifted by 24 would overflow a signed
    // int.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
}

void StoreBigEndian(std::uint32_t value, std::uint8_t* bytes)
{
    bytes[0] = static_cast<std::uint8_t>(value >> 24);
    bytes[1] = static_cast<std::uint8_t>(value >> 16);
    bytes[2] = static_cast<std::uint8_t>(value >> 8);
    bytes[3] = static_cast<std::uint8_t>(value);
}

} // namespace

void WipeBytes(void* bytes, std::size_t length)
{
    explicit_bzero(bytes, length);
}

void BlowfishEncrypt(const BlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right)
{
    std::uint32_t l = left;
    std::uint32_t r = right;
    // Two rounds per pass with the halves in swapped roles, so nothing is exchanged until the
    // crossed assignment at the end.
    for (int i = 0; i < 16; i += 2) {
        l ^= schedule.p[i];
        r ^= Round(schedule, l);
        r ^= schedule.p[i + 1];
        l ^= Round(schedule, r);
    }
    left = r ^ schedule.p[17];
    right = l ^ schedule.p[16];
}

void BlowfishDecrypt(const BlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right)
{
    std::uint32_t l = left;
    std::uint32_t r = right;
    // The same rounds with the subkeys taken from p[17] down to p[2]; p[1] and p[0] are left for
    // the last step.
    for (int i = 17; i > 1; i -= 2) {
        l ^= schedule.p[i];
        r ^= Round(schedule, l);
        r ^= schedule.p[i - 1];
        l ^= Round(schedule, r);
    }
    left = r ^ schedule.p[0];
    right = l ^ schedule.p[1];
}

void BlowfishSetKey(BlowfishSchedule& schedule, const std::uint8_t* key, std::size_t length)
{
    if (length > 72)
        length = 72;
    std::memcpy(schedule.p, kBlowfishInitialP, sizeof schedule.p);
    std::memcpy(schedule.s, kBlowfishInitialS, sizeof schedule.s);
    std::size_t at = 0;
    for (std::uint32_t& word : schedule.p) {
        std::uint32_t mixed = 0;
        for (int i = 0; i < 4; ++i) {
            mixed = (mixed << 8) | key[at];
            // The key repeats over all 18 words: with 16 bytes, p[4] starts at key[0] again. A
            // length of 0 would divide by zero here.
            at = (at + 1) % length;
        }
        word ^= mixed;
    }
    std::uint32_t l = 0;
    std::uint32_t r = 0;
    for (int i = 0; i < 18; i += 2) {
        // Each result replaces subkeys that the next call already uses, so the order of these
        // steps is fixed; l and r run on into the tables.
        BlowfishEncrypt(schedule, l, r);
        schedule.p[i] = l;
        schedule.p[i + 1] = r;
    }
    for (auto& box : schedule.s) {
        for (int i = 0; i < 256; i += 2) {
            BlowfishEncrypt(schedule, l, r);
            box[i] = l;
            box[i + 1] = r;
        }
    }
}

void BlowfishCbcEncrypt(const BlowfishSchedule& schedule, std::uint8_t iv[8], const std::uint8_t* in,
                        std::uint8_t* out, std::size_t length)
{
    std::uint32_t l = LoadBigEndian(iv);
    std::uint32_t r = LoadBigEndian(iv + 4);
    for (std::size_t at = 0; at + 8 <= length; at += 8) {
        l ^= LoadBigEndian(in + at);
        r ^= LoadBigEndian(in + at + 4);
        BlowfishEncrypt(schedule, l, r);
        StoreBigEndian(l, out + at);
        StoreBigEndian(r, out + at + 4);
    }
    StoreBigEndian(l, iv);
    StoreBigEndian(r, iv + 4);
}

void BlowfishCbcDecrypt(const BlowfishSchedule& schedule, std::uint8_t iv[8], const std::uint8_t* in,
                        std::uint8_t* out, std::size_t length)
{
    std::uint32_t chain_l = LoadBigEndian(iv);
    std::uint32_t chain_r = LoadBigEndian(iv + 4);
    for (std::size_t at = 0; at + 8 <= length; at += 8) {
        // Kept before the output is written, because with in == out the store overwrites the
        // ciphertext that the next block is chained to.
        const std::uint32_t cipher_l = LoadBigEndian(in + at);
        const std::uint32_t cipher_r = LoadBigEndian(in + at + 4);
        std::uint32_t l = cipher_l;
        std::uint32_t r = cipher_r;
        BlowfishDecrypt(schedule, l, r);
        StoreBigEndian(l ^ chain_l, out + at);
        StoreBigEndian(r ^ chain_r, out + at + 4);
        chain_l = cipher_l;
        chain_r = cipher_r;
    }
    StoreBigEndian(chain_l, iv);
    StoreBigEndian(chain_r, iv + 4);
}

} // namespace vc::extractor
