/*
 * Turns a target stream into encoded delta windows, one block at a time, and hands the encoding
 * out in chunks. ProcessNextChunk first drops the bytes presented by the call before, then serves
 * what is still buffered, and encodes another block only when the buffer holds too little.
 * Encodings are appended to output_ without regard to chunk borders, so a chunk can span several
 * windows. output_fill_ counts the buffered bytes and presented_ the part of them to drop next.
 */
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>
#include <cstring>
#include <limits>

// The two input streams are owned; the computor is only borrowed and has to stay alive for as long
// as ProcessNextChunk is called.
DeltaConstructorInputStream::DeltaConstructorInputStream(
    std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
    std::unique_ptr<OutputStreamArray> output_streams, std::uint32_t block_size,
    std::unique_ptr<InputStream> reference, std::unique_ptr<ConstructorInputStream> target,
    DeltaComputor* computor, std::uint8_t window_factor, std::uint8_t minimum_copy)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams)),
      reference_(std::move(reference)), target_(std::move(target)), computor_(computor),
      block_size_(block_size), window_factor_(window_factor), minimum_copy_(minimum_copy)
{
    constexpr const char* kFunction = "DeltaConstructorInputStream::DCISInitialize";
    VC_CHECK(block_size_ != 0 && block_size_ % 2 == 0 && window_factor_ != 0 && reference_ && target_ &&
                 computor_ != nullptr,
             kFunction);
    // The window and the target block must fit the computor's 31-bit positions.
    VC_CHECK((std::uint64_t{window_factor_} + 2) * block_size_ <=
                 static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()),
             kFunction);
    reference_->SetChunkSize(block_size_ / 2);
    target_->SetChunkSize(block_size_);
}

// With a chunk size of 100 and 60 bytes buffered there is no chunk until the target has ended;
// then the 60 bytes form a short last one.
bool DeltaConstructorInputStream::IsChunkValid() const
{
    return chunk_valid_ && (output_fill_ >= chunk_size_ || (target_ended_ && output_fill_ > 0));
}

const std::uint8_t* DeltaConstructorInputStream::GetChunk() const
{
    if (output_.empty())
        VC_FATAL_TEXT("DeltaConstructorInputStream::GetChunk", "output buffer not yet initialized");
    return output_.data();
}

std::uint32_t DeltaConstructorInputStream::GetChunkSize() const
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(output_fill_, chunk_size_));
}

bool DeltaConstructorInputStream::IsLastChunk() const
{
    // The current chunk is the last when it empties the buffer after the
    // target has ended, so an output can store the metadata with it.
    return target_ended_ && output_fill_ <= chunk_size_;
}

bool DeltaConstructorInputStream::Present()
{
    // With no valid chunk this is 0, so the next call drops nothing and a rest that is too short
    // stays buffered.
    presented_ = IsChunkValid() ? GetChunkSize() : 0;
    return PushChunkToOutputs();
}

bool DeltaConstructorInputStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    if (end_of_data_)
        VC_FATAL_TEXT("DeltaConstructorInputStream::ProcessNextChunk", "illegal state");
    if (presented_ > 0) {
        output_fill_ -= presented_;
        // After 100 of 250 bytes are dropped, the remaining 150 overlap their new place, which
        // memmove allows and memcpy does not.
        std::memmove(output_.data(), output_.data() + presented_, output_fill_);
        presented_ = 0;
    }
    if (output_fill_ >= chunk_size_ || (output_fill_ > 0 && target_ended_))
        return Present();
    if (target_ended_) {
        end_of_data_ = true;
        return Present();
    }

    if (!allocated_) {
        window_.Allocate(window_factor_, block_size_, block_size_);
        output_ = vc::platform::SecureBytes(block_size_);
        allocated_ = true;
    }
    std::optional<std::uint32_t> identity;
    if (!window_.ReadNext(reference_.get(), &identity))
        return Fail(reference_->failure());

    target_progress_at_window_ = target_->GetProgress();
    window_.EnsureRoom(block_size_);
    std::uint64_t target_count = 0;
    // The block goes directly behind the held reference bytes, the layout CreateDelta expects.
    const StreamFillResult target_result =
        GetUnbufferedStreamData(target_.get(), window_.data() + window_.held(), block_size_, &target_count);
    if (target_result == StreamFillResult::failed)
        return Fail(target_->failure());
    target_read_ += target_count;
    // The end can arrive together with bytes. They are still encoded below, and a later call sets
    // end_of_data_ once the buffer is drained.
    if (target_result == StreamFillResult::end_of_data)
        target_ended_ = true;
    if (target_count == 0) {
        if (!target_ended_)
            return false;
        // The target ended without another byte, so a rest that was too short for a chunk has just
        // become valid.
        if (output_fill_ > 0)
            return Present();
        end_of_data_ = true;
        return Present();
    }

    if (!computor_->CreateDelta(window_.data(), window_.held(), identity,
                                static_cast<std::uint32_t>(target_count), minimum_copy_))
        return false;
    // The size has to be asked for first: it fixes the section lengths and tells how far output_
    // must grow behind the rest still buffered.
    const std::size_t encoded = computor_->GetEncodedDeltaSize();
    if (output_fill_ + encoded > output_.size())
        output_.resize(output_fill_ + encoded, output_fill_);
    computor_->GetEncodedDelta(output_.data() + output_fill_);
    output_fill_ += encoded;
    last_encoding_start_ = bytes_encoded_;
    last_encoding_size_ = encoded;
    bytes_encoded_ += encoded;

    window_.Trim();
    ++window_count_;
    return Present();
}

void DeltaConstructorInputStream::Release()
{
    window_.Release();
    output_.clear();
    output_fill_ = 0;
    presented_ = 0;
}

void DeltaConstructorInputStream::Abort()
{
    AbortOutputStreams();
    reference_->Abort();
    target_->Abort();
    Release();
}

double DeltaConstructorInputStream::GetProgress() const
{
    const double target_progress = target_->GetProgress();
    if (output_fill_ == 0)
        return target_progress;
    // Interpolates between the target's progress when the last window was read
    // and its progress now by the part of that window's encoding handed out.
    double handed_fraction = 1.0;
    // If the last encoding starts at 1000 with 400 bytes and total_ is 1100, the fraction is 0.25;
    // target progress going from 0.5 to 0.6 then gives 0.525.
    if (last_encoding_size_ > 0) {
        const std::uint64_t handed_out =
            total_ > last_encoding_start_ ? std::min(total_ - last_encoding_start_, last_encoding_size_) : 0;
        handed_fraction = static_cast<double>(handed_out) / static_cast<double>(last_encoding_size_);
    }
    const double progress =
        target_progress_at_window_ + (target_progress - target_progress_at_window_) * handed_fraction;
    // Full progress is held back until the target is done, its last encoding is handed out and
    // nothing beyond the presented chunk is buffered.
    if (progress >= 1.0 && !(target_progress >= 1.0 && handed_fraction >= 1.0 && output_fill_ <= presented_))
        return 0.9999999;
    return progress;
}

std::uint64_t DeltaConstructorInputStream::GetTotalSize() const
{
    return reference_->GetTotalSize() + target_->GetTotalSize();
}

std::uint32_t DeltaConstructorInputStream::GetMemoryUsage() const
{
    return reference_->GetMemoryUsage() + target_->GetMemoryUsage() + (window_factor_ + 3u) * block_size_;
}

std::uint32_t DeltaConstructorInputStream::GetCostWeight() const
{
    return reference_->GetCostWeight() + target_->GetCostWeight() + 200;
}

const std::uint8_t* DeltaConstructorInputStream::GetMetadata()
{
    // The byte and window counts still change until the target has ended, so until then the
    // metadata is rebuilt on every call, and a pointer from an earlier call should not be kept.
    if (!metadata_final_) {
        metadata_ = BuildDeltaStreamMetadata(window_factor_, target_read_, block_size_, window_count_,
                                             target_->GetMetadata(), target_->GetMetadataSize());
        metadata_final_ = target_ended_;
    }
    return metadata_.data();
}

std::uint32_t DeltaConstructorInputStream::GetMetadataSize()
{
    // Brings metadata_ up to date first, so the size matches the current counts.
    GetMetadata();
    return static_cast<std::uint32_t>(metadata_.size());
}
