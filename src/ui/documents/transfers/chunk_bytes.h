#pragma once
// The chunk sizes the user's options give the streams, in bytes. The
// options keep them in KiB as the user typed them: a chunk of nothing would
// never end, so it is taken as 1 KiB, and one too large for 32 bits is
// taken as the largest whole number of KiB that fits.
#include <cstdint>

class COptions;

namespace vc::documents {

std::uint32_t ChunkBytesOfKiB(std::uint32_t kib);
// The chunk of the uploads.
std::uint32_t UploadChunkBytes(const COptions& options);
// The chunk of the work files packed at the session end.
std::uint32_t ReconstructionChunkBytes(const COptions& options);

} // namespace vc::documents
