#pragma once
// SHA-1 and HMAC-SHA1 (64-byte blocks) for the extractor, carried in the
// program so that it needs nothing beyond libc and zlib. Contexts hold key
// material: their destructors wipe them.
#include <cstddef>
#include <cstdint>

namespace vc::extractor {

inline constexpr std::size_t kSha1DigestSize = 20;

struct Sha1Context
{
    std::uint32_t state[5];
    std::uint64_t length;
    std::uint8_t buffer[64];
    std::size_t buffered;

    ~Sha1Context();
};

void Sha1Init(Sha1Context& context);
void Sha1Update(Sha1Context& context, const void* data, std::size_t length);
void Sha1Final(std::uint8_t digest[kSha1DigestSize], Sha1Context& context);
void Sha1Transform(std::uint32_t state[5], const std::uint8_t block[64]);
// digest = SHA-1(digest), rounds times: the key stretching's loop, a block
// per round.
void Sha1Repeat(std::uint8_t digest[kSha1DigestSize], std::uint32_t rounds);

struct HmacSha1Context
{
    Sha1Context inner;
    std::uint8_t outer_pad[64];

    ~HmacSha1Context();
};

void HmacSha1Init(HmacSha1Context& context, const std::uint8_t* key, std::size_t key_length);
void HmacSha1Update(HmacSha1Context& context, const void* data, std::size_t length);
void HmacSha1Final(std::uint8_t mac[kSha1DigestSize], HmacSha1Context& context);

// True when both 20-byte values agree, in time that does not depend on where
// they differ.
bool DigestsEqual(const std::uint8_t* a, const std::uint8_t* b);

} // namespace vc::extractor
