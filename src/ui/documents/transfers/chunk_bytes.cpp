/*
 * Turns the KiB settings in the user's options into byte counts; both option readers go through
 * ChunkBytesOfKiB, so neither returns zero or a wrapped product.
 */
#include "ui/documents/transfers/chunk_bytes.h"

#include "ui/shell/options/user_options.h"

#include <algorithm>
#include <limits>

namespace vc::documents {

namespace {

constexpr std::uint32_t kBytesPerKiB = 1024;

} // namespace

std::uint32_t ChunkBytesOfKiB(std::uint32_t kib)
{
    constexpr std::uint32_t kLargestKiB = std::numeric_limits<std::uint32_t>::max() / kBytesPerKiB;
    // The clamp must come before the 32-bit multiplication: 4194304 KiB would wrap to 0, but is
    // cut to 4194303 and gives 4294966272 bytes.
    return std::clamp<std::uint32_t>(kib, 1, kLargestKiB) * kBytesPerKiB;
}

std::uint32_t UploadChunkBytes(const COptions& options)
{
    return ChunkBytesOfKiB(options.Items().upload_chunk_kb);
}

std::uint32_t ReconstructionChunkBytes(const COptions& options)
{
    return ChunkBytesOfKiB(options.Items().reconstruction_chunk_kb);
}

} // namespace vc::documents
