#pragma once
// The stored form of a file iterator's path list: a u32, little-endian, with
// the length of the path block, followed by the zlib stream of that block.
// The block is every path followed by one zero byte, in order.
#include <cstdint>
#include <string>
#include <vector>

// Builds the block and compresses it at zlib's default level; a failure of
// zlib is fatal (the block is ours).
std::vector<std::uint8_t> EncodePathBlock(const std::vector<std::string>& paths);

// Inflates the stored form into exactly its stated length and splits it at
// the zero bytes. Stored bytes that are too short, do not inflate to their
// stated length or do not end a path with a zero byte are refused with the
// serializer's exception (logged); the state of this computer can be damaged.
std::vector<std::string> DecodePathBlock(const std::vector<std::uint8_t>& stored);
