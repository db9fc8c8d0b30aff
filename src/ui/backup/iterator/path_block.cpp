/*
 * Packs a list of paths into one compressed block and unpacks it again. A block is a 4-byte length
 * of the plain text followed by a zlib stream, and in the plain text a zero byte ends each path.
 * Encoding failures are fatal, while decoding takes its input as possibly damaged and tests the
 * stated length before allocating by it. The decoder relies on fail not returning.
 */
#include "ui/backup/iterator/path_block.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"

#include <zlib.h>

#include <memory>
#include <new>

namespace {

constexpr std::size_t kLengthBytes = 4;
// Deflate cannot inflate a stream to more than 1032 times its length, so a
// stated length beyond that is damage whatever the stream holds.
constexpr std::uint64_t kMaxInflateRatio = 1032;

// Shifting fixes the byte order whatever the host's: 300 is stored as 44, 1, 0, 0.
void StoreLittleEndian32(std::uint32_t value, std::uint8_t* out)
{
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t LoadLittleEndian32(const std::uint8_t* in)
{
    std::uint32_t value = 0;
    // The cast comes before the shift, as a byte of 128 or more shifted by 24 would not fit a
    // signed int.
    for (std::size_t i = 0; i < kLengthBytes; ++i)
        value |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    return value;
}

} // namespace

std::size_t PathBlockLength(const std::vector<std::string>& paths)
{
    std::size_t block_length = 0;
    // The extra 1 is the ending zero byte: "a" and "bc" give 2 + 3 = 5.
    for (const std::string& path : paths)
        block_length += path.size() + 1;
    return block_length;
}

// A path must hold no zero byte, or it would decode as two.
std::vector<std::uint8_t> EncodePathBlock(const std::vector<std::string>& paths)
{
    constexpr const char* kFunction = "VellumcrestFileIterator::bufferize";
    const std::size_t block_length = PathBlockLength(paths);
    if (block_length > kMaxPathBlockLength)
        VC_FATAL(kFunction);
    std::string block;
    block.reserve(block_length);
    for (const std::string& path : paths) {
        block.append(path);
        block.push_back('\0');
    }

    // The buffer is sized for the worst case; compress2 puts the real length in compressed_length,
    // and the resize trims to it.
    uLongf compressed_length = compressBound(static_cast<uLong>(block_length));
    std::vector<std::uint8_t> stored(kLengthBytes + compressed_length);
    StoreLittleEndian32(static_cast<std::uint32_t>(block_length), stored.data());
    if (compress2(stored.data() + kLengthBytes, &compressed_length,
                  reinterpret_cast<const Bytef*>(block.data()), static_cast<uLong>(block_length),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        VC_FATAL(kFunction);
    stored.resize(kLengthBytes + compressed_length);
    return stored;
}

std::vector<std::string> DecodePathBlock(const std::vector<std::uint8_t>& stored)
{
    // Also keeps the subtraction below from wrapping.
    if (stored.size() < kLengthBytes)
        vellumcrest_serializer::fail("VellumcrestFileIterator::bufferize: path block too short");
    const std::uint32_t block_length = LoadLittleEndian32(stored.data());
    const std::size_t stream_length = stored.size() - kLengthBytes;
    if (block_length > kMaxPathBlockLength)
        vellumcrest_serializer::fail(
            "VellumcrestFileIterator::bufferize: path block longer than a path list may be");
    // A 10-byte stream can give at most 10320 bytes, so a stated 10321 is refused before any
    // memory is taken.
    if (block_length > stream_length * kMaxInflateRatio)
        vellumcrest_serializer::fail(
            "VellumcrestFileIterator::bufferize: path block longer than its stream can inflate to");

    // Left uninitialised: a damaged length must not touch memory that the
    // stream never fills.
    std::unique_ptr<Bytef[]> block;
    try {
        block.reset(new Bytef[block_length == 0 ? 1 : block_length]);
    } catch (const std::bad_alloc&) {
        vellumcrest_serializer::fail("VellumcrestFileIterator::bufferize: path block length out of reach");
    }
    // Passes the room in and gets the length written back; the comparison below catches a stream
    // that ends short.
    uLongf inflated = block_length;
    const int result =
        uncompress(block.get(), &inflated, stored.data() + kLengthBytes, static_cast<uLong>(stream_length));
    if (result != Z_OK || inflated != block_length)
        vellumcrest_serializer::fail(
            "VellumcrestFileIterator::bufferize: path block does not inflate to its length");
    // With a final zero byte assured, the loop below leaves no text over.
    if (block_length != 0 && block[block_length - 1] != 0)
        vellumcrest_serializer::fail("VellumcrestFileIterator::bufferize: path block does not end a path");

    std::vector<std::string> paths;
    std::size_t start = 0;
    // For "a" and "bc", the zero at 1 yields "a" and moves start to 2, and the zero at 4 yields
    // "bc". Two zeros in a row yield an empty path.
    for (std::size_t i = 0; i < block_length; ++i) {
        if (block[i] != 0)
            continue;
        paths.emplace_back(reinterpret_cast<const char*>(block.get()) + start, i - start);
        start = i + 1;
    }
    return paths;
}
