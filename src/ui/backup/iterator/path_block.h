#pragma once
// The stored form of a file iterator's path list: a u32, little-endian, with
// the length of the path block, followed by the zlib stream of that block.
// The block is every path followed by one zero byte, in order.
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest stored form that reads back: the serializer refuses longer
// byte arrays, and with them the whole state that holds the list.
inline constexpr std::size_t kMaxStoredPathListLength = vellumcrest_serializer::kMaxPlainLength;

// The longest path block a stored list may state. Path lists compress by a
// few to a few dozen times, so a list whose stored form fits stays well
// within 64 times that; the writer refuses longer blocks too, and a stated
// length above this is damage, refused before anything is allocated for it.
inline constexpr std::uint32_t kMaxPathBlockLength = 64 * kMaxStoredPathListLength;

// The length of the block of these paths (their lengths plus one each).
std::size_t PathBlockLength(const std::vector<std::string>& paths);

// Builds the block and compresses it at zlib's default level; a failure of
// zlib, or a block above kMaxPathBlockLength, is fatal (the block is ours).
std::vector<std::uint8_t> EncodePathBlock(const std::vector<std::string>& paths);

// Inflates the stored form into exactly its stated length and splits it at
// the zero bytes. Stored bytes that are too short, state a length above
// kMaxPathBlockLength or beyond what their stream can inflate to, do not
// inflate to their stated length or do not end a path with a zero byte are
// refused with the serializer's exception (logged); the state of this
// computer can be damaged.
std::vector<std::string> DecodePathBlock(const std::vector<std::uint8_t>& stored);
