/*
 * Writes and checks the metadata block of a delta stream, and holds the sliding stretch of
 * reference content that its windows are decoded against. Allocate only sets limits; for each
 * window the user then calls ReadNext, decodes against the bytes held, and calls Trim. The live
 * bytes are the held_ bytes from start_ on, and the rest of the buffer is slack that is reclaimed
 * when room runs out.
 */
#include "engine/storage/delta/vellumcrest_delta_stream_format.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

#include <algorithm>
#include <cstring>

vc::platform::SecureBytes BuildDeltaStreamMetadata(std::uint8_t window_factor, std::uint64_t target_size,
                                                   std::uint64_t block_size, std::uint64_t window_count,
                                                   const std::uint8_t* target_metadata,
                                                   std::uint32_t target_metadata_size)
{
    // Must equal what the encoders below write, as they are given no bound. Target size 300, block
    // size 100 and 3 windows take 2 + 1 + 1 varint bytes, so 7 with the three fixed bytes.
    const std::size_t size = 3 + StreamVarintSize(target_size) + StreamVarintSize(block_size) +
                             StreamVarintSize(window_count) + target_metadata_size;
    vc::platform::SecureBytes metadata(size);
    std::uint8_t* out = metadata.data();
    *out++ = kDeltaMetadataType;
    *out++ = kDeltaMetadataVersion;
    *out++ = window_factor;
    out += EncodeStreamVarint(target_size, out);
    out += EncodeStreamVarint(block_size, out);
    out += EncodeStreamVarint(window_count, out);
    if (target_metadata_size > 0)
        std::memcpy(out, target_metadata, target_metadata_size);
    return metadata;
}

vc::Status ParseDeltaStreamMetadata(const vc::platform::SecureBytes& metadata, DeltaStreamMetadata* parsed)
{
    using vc::Status;
    if (metadata.empty())
        return Status::refused("metadata is required");
    if (metadata.size() < 3)
        return Status::refused("metadata is incomplete");
    const std::uint8_t* bytes = metadata.data();
    if (bytes[0] != kDeltaMetadataType)
        return Status::refused("invalid metadata type");
    if (bytes[1] != kDeltaMetadataVersion)
        return Status::refused("invalid metadata version");
    parsed->window_factor = bytes[2];
    std::size_t at = 3;
    for (std::uint64_t* field : {&parsed->target_size, &parsed->block_size, &parsed->window_count}) {
        const std::size_t used = DecodeStreamVarint(bytes + at, metadata.size() - at, field);
        if (used == 0)
            return Status::refused("metadata is incomplete");
        at += used;
    }
    parsed->target_metadata_offset = at;
    // Zero would break the division below, and an odd size the halving in ReadNext.
    if (parsed->block_size == 0 || parsed->block_size % 2 != 0 || parsed->block_size > kMaxDeltaBlockSize)
        return Status::refused("illegal block size");
    if (parsed->window_factor == 0 || parsed->window_factor > kMaxDeltaWindowFactor)
        return Status::refused("illegal window factor");
    // One window per target block, so the count is fixed by the two sizes.
    const std::uint64_t expected_windows =
        parsed->target_size / parsed->block_size + (parsed->target_size % parsed->block_size != 0 ? 1 : 0);
    // 250 bytes in blocks of 100 need 2 + 1 = 3 windows. Adding the remainder's window separately
    // avoids the overflow that rounding up by addition could cause near the 64-bit limit.
    if (parsed->window_count != expected_windows)
        return Status::refused("window count does not match the target size");
    return Status::ok();
}

void DeltaReferenceWindow::Allocate(std::uint8_t window_factor, std::uint32_t block_size, std::uint32_t extra)
{
    window_factor_ = window_factor;
    block_size_ = block_size;
    window_limit_ = std::size_t{window_factor} * block_size + block_size + extra;
    // At twice the limit, live bytes move only once start_ has passed a full window_limit_, so
    // moves are rare and source and destination do not overlap.
    capacity_limit_ = 2 * window_limit_;
    buffer_.clear();
    start_ = 0;
    held_ = 0;
    bytes_read_ = 0;
    first_read_done_ = false;
}

void DeltaReferenceWindow::EnsureRoom(std::uint32_t bytes)
{
    VC_CHECK(std::size_t{held_} + bytes <= window_limit_, "DeltaReferenceWindow::EnsureRoom");
    if (start_ + held_ + bytes > capacity_limit_) {
        std::memmove(buffer_.data(), buffer_.data() + start_, held_);
        start_ = 0;
    }
    const std::size_t needed = start_ + held_ + bytes;
    if (needed > buffer_.size())
        buffer_.resize(std::min(capacity_limit_, std::max(needed, 2 * buffer_.size())), start_ + held_);
}

bool DeltaReferenceWindow::ReadNext(InputStream* reference, std::optional<std::uint32_t>* identity)
{
    const std::uint32_t half_window = window_factor_ * (block_size_ / 2);
    // Reads half a window ahead at first, then one block per call. Factor 2 and blocks of 100 read
    // 200, then 100 each time; with Trim keeping 200, the third window sees reference bytes 100 to
    // 399 around target bytes 200 to 299.
    const std::uint32_t wanted = first_read_done_ ? block_size_ : half_window + block_size_;
    const std::uint32_t identity_position = first_read_done_ ? half_window : 0;
    first_read_done_ = true;
    identity->reset();
    // Read in steps of the source's chunk size (B / 2), growing the buffer only
    // as bytes arrive.
    const std::uint32_t step = block_size_ / 2;
    std::uint64_t delivered = 0;
    // The amount wanted is a whole number of steps because the block size is even, so the unsigned
    // counter lands exactly on 0 instead of wrapping.
    for (std::uint32_t left = wanted; left > 0; left -= step) {
        EnsureRoom(step);
        std::uint64_t count = 0;
        const StreamFillResult result = GetUnbufferedStreamData(reference, data() + held_, step, &count);
        held_ += static_cast<std::uint32_t>(count);
        bytes_read_ += count;
        delivered += count;
        if (result == StreamFillResult::failed)
            return false;
        if (result == StreamFillResult::end_of_data)
            break;
    }
    // Running out of reference is not a failure; identity just stays empty when nothing arrived.
    if (delivered > 0)
        *identity = identity_position;
    return true;
}

void DeltaReferenceWindow::Trim()
{
    const std::uint32_t keep = window_factor_ * block_size_;
    // The early return keeps the unsigned subtraction below from wrapping. With 300 held and 200
    // to keep, start_ advances by 100 and nothing is copied; EnsureRoom reclaims the gap later.
    if (held_ <= keep)
        return;
    // The dropped bytes stay in the buffer until they are overwritten or the
    // buffer is wiped when it is freed.
    start_ += held_ - keep;
    held_ = keep;
}
