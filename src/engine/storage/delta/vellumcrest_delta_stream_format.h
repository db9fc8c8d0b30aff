#pragma once
// What the delta constructor and reconstructor streams share: the metadata
// layout, the sliding reference window, and the limits a reader applies to a
// delta stream that came from another client.
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <cstdint>
#include <optional>

inline constexpr std::uint8_t kDeltaMetadataType = 1;
inline constexpr std::uint8_t kDeltaMetadataVersion = 0;

// Limits for delta streams read from outside. The engine's own parameters
// stay far below them (block size up to 1 MiB, window factor up to 10), so
// every delta this system writes is read back; larger values would only make
// the reader allocate what a hostile stream asks for.
inline constexpr std::uint64_t kMaxDeltaBlockSize = 4 * 1024 * 1024;
inline constexpr std::uint8_t kMaxDeltaWindowFactor = 16;
// An encoded window never needs more than this many bytes per target byte
// (plus its header); anything longer is refused before it is buffered.
inline constexpr std::uint64_t kMaxDeltaWindowBytesPerTargetByte = 4;
inline constexpr std::uint64_t kMaxDeltaWindowOverhead = 1024;

struct DeltaStreamMetadata
{
    std::uint8_t window_factor = 0;
    std::uint64_t target_size = 0;
    std::uint64_t block_size = 0;
    std::uint64_t window_count = 0;
    // Offset of the target stream's own metadata within the block.
    std::size_t target_metadata_offset = 0;
};

// Writes the metadata block: type, version, M, then target size, block size
// and window count as stream varints, then the target's own metadata.
vc::platform::SecureBytes BuildDeltaStreamMetadata(std::uint8_t window_factor, std::uint64_t target_size,
                                                   std::uint64_t block_size, std::uint64_t window_count,
                                                   const std::uint8_t* target_metadata,
                                                   std::uint32_t target_metadata_size);

// Parses and checks a metadata block. A refusal carries the reason, not yet
// logged: the caller logs it under its own name.
vc::Status ParseDeltaStreamMetadata(const vc::platform::SecureBytes& metadata, DeltaStreamMetadata* parsed);

// The reference bytes both sides hold for each window: first (M/2 + 1) x B
// bytes, then B more per window, trimmed to the last M x B after each window.
class DeltaReferenceWindow
{
public:
    // Sets the window's shape; `extra` bytes of room behind the reference (the
    // constructor puts the target there). Memory is taken as reference bytes
    // arrive, so a reader never holds more than the reference delivered.
    void Allocate(std::uint8_t window_factor, std::uint32_t block_size, std::uint32_t extra);
    // Makes room for `bytes` behind the bytes held.
    void EnsureRoom(std::uint32_t bytes);
    void Release()
    {
        buffer_.clear();
        start_ = 0;
        held_ = 0;
    }

    // Reads the next reference bytes from `reference`. False when the source
    // failed (its failure() says why). `identity` receives the position where
    // the target block lines up with the reference, when this read delivered
    // bytes.
    bool ReadNext(InputStream* reference, std::optional<std::uint32_t>* identity);
    // Keeps only the last M x B bytes.
    void Trim();

    std::uint8_t* data() { return buffer_.data() + start_; }
    std::uint32_t held() const { return held_; }
    std::uint64_t bytes_read() const { return bytes_read_; }

private:
    // The bytes held are buffer_[start_, start_ + held_). Trimming only moves
    // start_; the bytes are moved to the front when the room behind runs out,
    // which the doubled capacity makes rare.
    vc::platform::SecureBytes buffer_;
    std::size_t start_ = 0;
    std::uint32_t held_ = 0;
    std::size_t window_limit_ = 0;
    std::uint64_t bytes_read_ = 0;
    std::uint32_t block_size_ = 0;
    std::size_t capacity_limit_ = 0;
    std::uint8_t window_factor_ = 0;
    bool first_read_done_ = false;
};
