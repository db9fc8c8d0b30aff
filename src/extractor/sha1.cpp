#include "extractor/sha1.h"

#include "extractor/blowfish.h"

#include <cstring>

namespace vc::extractor {
namespace {

std::uint32_t Rotate(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

} // namespace

Sha1Context::~Sha1Context()
{
    WipeBytes(this, sizeof *this);
}

HmacSha1Context::~HmacSha1Context()
{
    WipeBytes(outer_pad, sizeof outer_pad);
}

void Sha1Transform(std::uint32_t state[5], const std::uint8_t block[64])
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t{block[4 * i]} << 24) | (std::uint32_t{block[4 * i + 1]} << 16) |
               (std::uint32_t{block[4 * i + 2]} << 8) | block[4 * i + 3];
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f;
        std::uint32_t k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t next = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    WipeBytes(w, sizeof w);
}

void Sha1Init(Sha1Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xEFCDAB89;
    context.state[2] = 0x98BADCFE;
    context.state[3] = 0x10325476;
    context.state[4] = 0xC3D2E1F0;
    context.length = 0;
    context.buffered = 0;
}

void Sha1Update(Sha1Context& context, const void* data, std::size_t length)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    context.length += length;
    while (length > 0) {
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
    const std::uint64_t bits = context.length * 8;
    const std::uint8_t pad = 0x80;
    Sha1Update(context, &pad, 1);
    const std::uint8_t zero = 0;
    while (context.buffered != 56)
        Sha1Update(context, &zero, 1);
    std::uint8_t length_bytes[8];
    for (int i = 0; i < 8; ++i)
        length_bytes[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    Sha1Update(context, length_bytes, 8);
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<std::uint8_t>(context.state[i] >> 24);
        digest[4 * i + 1] = static_cast<std::uint8_t>(context.state[i] >> 16);
        digest[4 * i + 2] = static_cast<std::uint8_t>(context.state[i] >> 8);
        digest[4 * i + 3] = static_cast<std::uint8_t>(context.state[i]);
    }
    WipeBytes(&context, sizeof context);
}

void HmacSha1Init(HmacSha1Context& context, const std::uint8_t* key, std::size_t key_length)
{
    std::uint8_t block[64] = {};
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
    WipeBytes(context.outer_pad, sizeof context.outer_pad);
}

bool DigestsEqual(const std::uint8_t* a, const std::uint8_t* b)
{
    std::uint8_t difference = 0;
    for (std::size_t i = 0; i < kSha1DigestSize; ++i)
        difference |= static_cast<std::uint8_t>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace vc::extractor
