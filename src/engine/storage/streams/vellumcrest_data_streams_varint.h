#pragma once
// The stream varint: 7-bit groups, most significant group first, bit 7 set on
// every byte but the last. Values of 0x10000000 and more always take 10 bytes
// (leading groups of zero), so a size can be computed before the value is known
// exactly. The serializer's varint is a different format (least significant
// group first).
#include <cstddef>
#include <cstdint>

// The longest encoding; the decoder refuses anything longer.
inline constexpr std::size_t kMaxStreamVarintSize = 10;

// 1, 2, 3, 4 or 10.
std::size_t StreamVarintSize(std::uint64_t value);

// Writes StreamVarintSize(value) bytes and returns their count.
std::size_t EncodeStreamVarint(std::uint64_t value, std::uint8_t* buffer);

// Decodes one varint from at most `available` bytes. Returns the bytes consumed,
// or 0 when the encoding runs past `available` or past the longest encoding
// (the input may come from another user's client).
std::size_t DecodeStreamVarint(const std::uint8_t* buffer, std::size_t available, std::uint64_t* value);
// As above, storing the low 32 bits of the decoded value.
std::size_t DecodeStreamVarint(const std::uint8_t* buffer, std::size_t available, std::uint32_t* value);
