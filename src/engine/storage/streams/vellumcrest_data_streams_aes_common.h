#pragma once
// What the three AES streams share: the zlib states with the stored form's
// parameters, the metadata block that travels with the last chunk, and the
// encrypting side of the two constructors.
//
// Metadata block (bytes only):
//   0      1  type, 0
//   1      1  version, 0
//   2      h  HMAC over all encrypted bytes (h = the key's HMAC size)
//   2 + h  .. an encrypted package under the same key (compressed, salted,
//             sequence number 0) holding the pad count (1 byte, 0..15) and
//             then the content stream's metadata (may be empty)
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "platform/vc_secure_bytes.h"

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
vc::platform::SecureBytes build_metadata(manager& crypto, const symmetric_ref& key, const ClearBuffer& hmac,
                                         std::uint8_t pad_count, const std::uint8_t* content_metadata,
                                         std::uint32_t content_metadata_size);

// The checked parts of a metadata block read from outside.
struct ParsedMetadata
{
    ClearBuffer expected_hmac;
    std::uint8_t pad_count = 0;
    vc::platform::SecureBytes content_metadata;
};

// The encrypting side of both constructor streams: one AES state and one
// HMAC over all encrypted bytes on a datastream key and IV, padding of the
// last bytes, and the metadata block that closes the protected form.
class StreamEncryptor
{
public:
    StreamEncryptor(manager* crypto, const symmetric_ref& key, const ClearBuffer& iv)
        : crypto_(crypto), key_(key), iv_(iv)
    {}

    manager* crypto() const { return crypto_; }
    void start();
    // Random pad bytes after the last length bytes of the content, up to a
    // whole number of blocks (data must have room); returns the padded length.
    std::uint32_t pad(std::uint8_t* data, std::uint32_t length);
    // Encrypts in place and takes the encrypted bytes into the HMAC.
    void encrypt(std::uint8_t* data, std::uint32_t length);
    // Finishes the HMAC; returns the metadata block.
    vc::platform::SecureBytes finish(const std::uint8_t* content_metadata,
                                     std::uint32_t content_metadata_size);
    const ClearBuffer& hmac_value() const { return hmac_value_; }
    // Lets go of the AES and HMAC states once the last chunk is out.
    void end_states();
    // Lets go of everything, the key included.
    void release();

private:
    manager* crypto_;
    symmetric_ref key_;
    aes_ref aes_;
    hmac_ref hmac_;
    ClearBuffer iv_;
    ClearBuffer hmac_value_;
    std::uint8_t pad_count_ = 0;
};

// Checks and opens a metadata block. A refusal carries the reason, not yet
// logged (the caller logs it under its own name), and leaves `out`
// unspecified.
vc::Status parse_metadata(manager& crypto, const symmetric_ref& key, const std::uint8_t* metadata,
                          std::size_t size, ParsedMetadata& out);

// The number of random pad bytes that bring size to a whole number of blocks.
inline std::uint32_t pad_count_for(std::uint64_t size)
{
    return static_cast<std::uint32_t>((kBlockSize - size % kBlockSize) % kBlockSize);
}

} // namespace vc::aes_streams
