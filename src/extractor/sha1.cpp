/*
 * Computes SHA-1 digests, HMACs built on them and repeated hashes of a digest. All hashing ends in
 * Sha1Transform, which folds one 64-byte block into five state words: Sha1Update gathers input
 * into blocks, Sha1Final pads the last one, and Sha1Repeat lays out its single block itself. A
 * context goes through Init, Updates and Final in that order; Final wipes it, so it needs Init
 * before it is used again.
 */
#include "extractor/sha1.h"

#include "extractor/blowfish.h"

#include <cstring>

namespace vc::extractor {
namespace {

// bits must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for a
// 32-bit value.
std::uint32_t Rotate(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

constexpr std::uint32_t kInitialState[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// Writes the high byte first whatever the host's byte order: 0x67452301 becomes 67 45 23 01.
void StoreState(const std::uint32_t state[5], std::uint8_t digest[kSha1DigestSize])
{
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<std::uint8_t>(state[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(state[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(state[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(state[i]);
    }
}

} // namespace

Sha1Context::~Sha1Context()
{
    WipeBytes(this, sizeof *this);
}

// Only the pad is wiped here; the destructor of inner runs after this body and wipes the rest.
HmacSha1Context::~HmacSha1Context()
{
    WipeBytes(outer_pad, sizeof outer_pad);
}

void Sha1Transform(std::uint32_t state[5], const std::uint8_t block[64])
{
    // Four loops of twenty steps, one per step function, so that no step
    // branches; the schedule is kept as its last sixteen words.
    std::uint32_t w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | block[4 * i + 3];
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    // Each new word comes from those 3, 8, 14 and 16 places back, which modulo 16 are i + 13, i +
    // 8, i + 2 and i. For i = 16 these are words 13, 8, 2 and 0, and the result replaces word 0,
    // which no later step needs. The calls must therefore run through i in order.
    const auto word = [&w](int i) {
        const std::uint32_t next =
            Rotate(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        w[i & 15] = next;
        return next;
    };
    // next is computed before anything moves, and the moves run from e back to a, so that each
    // value is copied before it is overwritten.
    const auto step = [&](std::uint32_t f, std::uint32_t k, std::uint32_t x) {
        const std::uint32_t next = Rotate(a, 5) + f + e + k + x;
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = next;
    };
    for (int i = 0; i < 16; ++i)
        step(d ^ (b & (c ^ d)), 0x5A827999, w[i]);
    for (int i = 16; i < 20; ++i)
        step(d ^ (b & (c ^ d)), 0x5A827999, word(i));
    for (int i = 20; i < 40; ++i)
        step(b ^ c ^ d, 0x6ED9EBA1, word(i));
    for (int i = 40; i < 60; ++i)
        step((b & c) | (d & (b | c)), 0x8F1BBCDC, word(i));
    for (int i = 60; i < 80; ++i)
        step(b ^ c ^ d, 0xCA62C1D6, word(i));
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    WipeBytes(w, sizeof w);
}

void Sha1Init(Sha1Context& context)
{
    std::memcpy(context.state, kInitialState, sizeof context.state);
    context.length = 0;
    context.buffered = 0;
}

void Sha1Update(Sha1Context& context, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    context.length += length;
    while (length > 0) {
        // With an empty buffer, 100 bytes are taken as 64, which are compressed, and 36, which
        // wait. A full block is compressed at once, so buffered is below 64 on return and
        // Sha1Final has room for its 0x80.
        const std::size_t take = length < 64 - context.buffered ? length : 64 - context.buffered;
        std::memcpy(context.buffer + context.buffered, bytes, take);
        context.buffered += take;
        bytes += take;
        length -= take;
        if (context.buffered == 64) {
            Sha1Transform(context.state, context.buffer);
            context.buffered = 0;
        }
    }
}

void Sha1Final(std::uint8_t digest[kSha1DigestSize], Sha1Context& context)
{
    // The padding is written into the block in place rather than fed a byte
    // at a time: the key stretching finishes a hash at every round.
    const std::uint64_t bits = context.length * 8;
    context.buffer[context.buffered++] = 0x80;
    // The bit length needs the last eight bytes. With 55 bytes buffered the marker still fits
    // before it; with 56 the length moves to a further block.
    if (context.buffered > 56) {
        std::memset(context.buffer + context.buffered, 0, 64 - context.buffered);
        Sha1Transform(context.state, context.buffer);
        context.buffered = 0;
    }
    std::memset(context.buffer + context.buffered, 0, 56 - context.buffered);
    for (int i = 0; i < 8; ++i)
        context.buffer[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Sha1Transform(context.state, context.buffer);
    StoreState(context.state, digest);
    WipeBytes(&context, sizeof context);
}

void Sha1Repeat(std::uint8_t digest[kSha1DigestSize], std::uint32_t rounds)
{
    // A 20-byte message fits one block whose padding never changes: each
    // round copies the digest in and compresses that block from the start.
    std::uint8_t block[64] = {};
    block[kSha1DigestSize] = 0x80;
    // The length is 160 bits, 0x00A0 in big-endian order: byte 62 is 0 and byte 63 is 0xA0.
    block[62] = (kSha1DigestSize * 8) >> 8;
    block[63] = (kSha1DigestSize * 8) & 0xFF;
    std::uint32_t state[5];
    for (std::uint32_t round = 0; round < rounds; ++round) {
        std::memcpy(block, digest, kSha1DigestSize);
        std::memcpy(state, kInitialState, sizeof state);
        Sha1Transform(state, block);
        StoreState(state, digest);
    }
    WipeBytes(block, sizeof block);
    WipeBytes(state, sizeof state);
}

void HmacSha1Init(HmacSha1Context& context, const std::uint8_t* key, std::size_t key_length)
{
    std::uint8_t block[64] = {};
    // A key longer than a block is replaced by its 20-byte digest, a shorter one is filled up with
    // zeros. An empty key may be null, since nothing is copied then.
    if (key_length > 64) {
        Sha1Context hashed;
        Sha1Init(hashed);
        Sha1Update(hashed, key, key_length);
        Sha1Final(block, hashed);
    } else if (key_length > 0) {
        std::memcpy(block, key, key_length);
    }
    std::uint8_t inner_pad[64];
    for (int i = 0; i < 64; ++i) {
        inner_pad[i] = block[i] ^ 0x36;
        context.outer_pad[i] = block[i] ^ 0x5C;
    }
    Sha1Init(context.inner);
    Sha1Update(context.inner, inner_pad, 64);
    WipeBytes(block, sizeof block);
    WipeBytes(inner_pad, sizeof inner_pad);
}

void HmacSha1Update(HmacSha1Context& context, const void* data, std::size_t length)
{
    Sha1Update(context.inner, data, length);
}

void HmacSha1Final(std::uint8_t mac[kSha1DigestSize], HmacSha1Context& context)
{
    std::uint8_t inner_digest[kSha1DigestSize];
    Sha1Final(inner_digest, context.inner);
    Sha1Context outer;
    Sha1Init(outer);
    Sha1Update(outer, context.outer_pad, 64);
    Sha1Update(outer, inner_digest, sizeof inner_digest);
    Sha1Final(mac, outer);
    WipeBytes(inner_digest, sizeof inner_digest);
    // Sha1Final has already wiped inner, so the context needs HmacSha1Init before another MAC.
    WipeBytes(context.outer_pad, sizeof context.outer_pad);
}

bool DigestsEqual(const std::uint8_t* a, const std::uint8_t* b)
{
    // Collects the differing bits of all 20 bytes without an early exit; one set bit is enough to
    // make the result false.
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < kSha1DigestSize; ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace vc::extractor
