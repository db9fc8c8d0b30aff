#pragma once
// A compact Blowfish (16 rounds, the reference key schedule) for the extractor,
// which carries its own cryptography so that it needs nothing beyond libc and
// zlib on the recipient's machine. Blocks are read as two big-endian halves.
#include <cstddef>
#include <cstdint>

namespace vc::extractor {

struct BlowfishSchedule
{
    std::uint32_t p[18];
    std::uint32_t s[4][256];
};

// Keys longer than 72 bytes are cut to 72; an empty key is the caller's bug.
void BlowfishSetKey(BlowfishSchedule& schedule, const std::uint8_t* key, std::size_t length);
void BlowfishEncrypt(const BlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right);
void BlowfishDecrypt(const BlowfishSchedule& schedule, std::uint32_t& left, std::uint32_t& right);

// CBC over length bytes (a multiple of 8); iv holds the chain and is updated,
// so that consecutive calls continue it. in and out may be the same.
void BlowfishCbcEncrypt(const BlowfishSchedule& schedule, std::uint8_t iv[8], const std::uint8_t* in,
                        std::uint8_t* out, std::size_t length);
void BlowfishCbcDecrypt(const BlowfishSchedule& schedule, std::uint8_t iv[8], const std::uint8_t* in,
                        std::uint8_t* out, std::size_t length);

// Overwrites bytes with zeros in a way the compiler keeps.
void WipeBytes(void* bytes, std::size_t length);

extern const std::uint32_t kBlowfishInitialP[18];
extern const std::uint32_t kBlowfishInitialS[1024];

} // namespace vc::extractor
