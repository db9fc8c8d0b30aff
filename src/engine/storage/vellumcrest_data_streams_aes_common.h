#pragma once
// What the three AES streams share: the zlib states with the stored form's
// parameters, and the metadata block that travels with the last chunk.
//
// Metadata block (bytes only):
//   0      1  type, 0
//   1      1  version, 0
//   2      h  HMAC over all encrypted bytes (h = the key's HMAC size)
//   2 + h  .. an encrypted package under the same key (compressed, salted,
//             sequence number 0) holding the pad count (1 byte, 0..15) and
//             then the content stream's metadata (may be empty)
#include "engine/crypto/vellumcrest_crypto_manager.h"
#include "engine/storage/vellumcrest_wiped_bytes.h"

#include <cstdint>
#include <zlib.h>

namespace vc::aes_streams {

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using aes_ref = manager::reference<manager::aes_context_data>;
using hmac_ref = manager::reference<manager::hmac_context_data>;

// zlib parameters of the stored form.
inline constexpr int kCompressionLevel = Z_DEFAULT_COMPRESSION;
inline constexpr int kWindowBits = 15;
inline constexpr int kMemoryLevel = 8;
inline constexpr std::uint32_t kBlockSize = 16;

// A deflate or inflate state that is ended and wiped (it holds content) when
// released.
class ZlibStream
{
public:
    ZlibStream() = default;
    ZlibStream(const ZlibStream&) = delete;
    ZlibStream& operator=(const ZlibStream&) = delete;
    ~ZlibStream() { end(); }

    bool begin_deflate();
    bool begin_inflate();
    void end();
    bool active() const { return active_; }
    z_stream& get() { return stream_; }
    const z_stream& get() const { return stream_; }

private:
    z_stream stream_{};
    bool active_ = false;
    bool deflating_ = false;
};

// 0, 0, the HMAC, then the package of (pad count, content metadata).
WipedBytes build_metadata(manager& crypto, const symmetric_ref& key, const ClearBuffer& hmac,
                          std::uint8_t pad_count, const std::uint8_t* content_metadata,
                          std::uint32_t content_metadata_size);

// The checked parts of a metadata block read from outside.
struct ParsedMetadata
{
    ClearBuffer expected_hmac;
    std::uint8_t pad_count = 0;
    WipedBytes content_metadata;
};

// Checks and opens a metadata block. On refusal returns the reason (a static
// text) and leaves `out` unspecified; on success returns null.
const char* parse_metadata(manager& crypto, const symmetric_ref& key, const std::uint8_t* metadata,
                           std::size_t size, ParsedMetadata& out);

// The number of random pad bytes that bring size to a whole number of blocks.
inline std::uint32_t pad_count_for(std::uint64_t size)
{
    return static_cast<std::uint32_t>((kBlockSize - size % kBlockSize) % kBlockSize);
}

} // namespace vc::aes_streams
