#pragma once
// The instruction code table of the delta format: the well-known default VCDIFF
// table, with the COPY size base replaced by the window's minimum copy W and a
// same-address cache of 763 slots.
#include <array>
#include <cstdint>

inline constexpr int kDeltaNearCacheSize = 4;
inline constexpr int kDeltaSameCacheSize = 763;
inline constexpr int kDeltaModeSelf = 0;
inline constexpr int kDeltaModeHere = 1;
inline constexpr int kDeltaFirstNearMode = 2;
inline constexpr int kDeltaFirstSameMode = 6;
inline constexpr int kDeltaModeCount = 9;
inline constexpr int kDeltaMinimumCopy = 4;

// Codes the encoder produces.
inline constexpr std::uint8_t kDeltaCodeAddExplicit = 1;
inline constexpr std::uint8_t kDeltaCodeCopyExplicit = 19;      // + 16 x mode
inline constexpr std::uint8_t kDeltaCodeAddCopyNearModes = 163; // modes 0 to 5
inline constexpr std::uint8_t kDeltaCodeAddCopySameModes = 235; // modes 6 to 8
inline constexpr std::uint8_t kDeltaCodeCopyAdd = 247;

enum class DeltaOp : std::uint8_t { None, Add, Copy, Run };

// One half of a code: what it does and with what size. A size of 0 means the
// size follows the code byte as a varint; COPY sizes are offsets from W.
struct DeltaCodeHalf
{
    DeltaOp op = DeltaOp::None;
    std::uint8_t mode = 0;
    std::uint8_t size = 0;
    bool explicit_size = false;
};

struct DeltaCode
{
    DeltaCodeHalf first;
    DeltaCodeHalf second;
};

// The 256 codes, decoded once.
const std::array<DeltaCode, 256>& DeltaCodeTable();
