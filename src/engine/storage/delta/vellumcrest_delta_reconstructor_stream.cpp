/*
 * Rebuilds a target in chunks from a base stream and a delta stream. Each ProcessNextChunk call
 * first retires the bytes presented last time, then either presents what output_ already holds or
 * advances by one window: base bytes into window_, one encoded window out of delta_buffer_, the
 * rebuilt bytes appended to output_. Window and chunk sizes are independent, so a call can succeed
 * with no valid chunk yet. The base read must precede the decode and the trim must follow it,
 * because the window header has to name exactly the reference size held.
 */
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>
#include <cstring>

namespace {

const ReconstructorInputStream* as_upstream(const InputStream* stream)
{
    return dynamic_cast<const ReconstructorInputStream*>(stream);
}

} // namespace

// The base class is initialised before delta_, so as_upstream still finds the stream in the
// parameter that is moved from next. The reconstructor is a borrowed raw pointer and must outlive
// this stream's use of it.
DeltaReconstructorInputStream::DeltaReconstructorInputStream(
    std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
    std::unique_ptr<OutputStreamArray> output_streams, const std::uint8_t* metadata,
    std::uint32_t metadata_size, std::unique_ptr<InputStream> delta, std::unique_ptr<InputStream> base,
    DeltaReconstructor* reconstructor)
    : ReconstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams),
                               metadata, metadata_size, as_upstream(delta.get())),
      delta_(std::move(delta)), base_(std::move(base)), reconstructor_(reconstructor)
{
    VC_CHECK(delta_ && base_ && reconstructor_ != nullptr, "DeltaReconstructorInputStream::DRISInitialize");
    if (const vc::Status parsed = ParseDeltaStreamMetadata(metadata_, &format_); !parsed) {
        failure_ = vc::refuse("DeltaReconstructorInputStream::DRISInitialize", parsed.reason());
        return;
    }
    metadata_valid_ = true;
    // Half a block is the step in which DeltaReferenceWindow::ReadNext reads the base; parsing has
    // already refused odd block sizes, so the halves are exact.
    base_->SetChunkSize(static_cast<std::uint32_t>(format_.block_size / 2));
    delta_->SetChunkSize(static_cast<std::uint32_t>(format_.block_size / 2));
}

bool DeltaReconstructorInputStream::IsChunkValid() const
{
    // A part-filled chunk counts only as the tail of the target. With chunks of 100 and a target
    // of 250, 60 buffered bytes after 100 handed out are not yet a chunk, while 50 after 200 are.
    return chunk_valid_ && (output_fill_ >= chunk_size_ ||
                            (output_fill_ > 0 && total_ + output_fill_ >= format_.target_size));
}

const std::uint8_t* DeltaReconstructorInputStream::GetChunk() const
{
    if (output_.empty())
        VC_FATAL_TEXT("DeltaReconstructorInputStream::GetChunk", "output buffer not yet initialized");
    return output_.data() + output_start_;
}

std::uint32_t DeltaReconstructorInputStream::GetChunkSize() const
{
    return static_cast<std::uint32_t>(std::min<std::size_t>(output_fill_, chunk_size_));
}

bool DeltaReconstructorInputStream::Present()
{
    // The bytes are only noted as presented and stay in output_ until the next ProcessNextChunk,
    // so GetChunk keeps pointing at them meanwhile. With no valid chunk the note is 0 and nothing
    // is retired later.
    presented_ = IsChunkValid() ? GetChunkSize() : 0;
    return PushChunkToOutputs();
}

bool DeltaReconstructorInputStream::Refuse(const char* reason)
{
    failed_ = true;
    return Fail(vc::refuse("DeltaReconstructorInputStream::ProcessNextChunk", reason));
}

bool DeltaReconstructorInputStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    if (end_of_data_)
        VC_FATAL_TEXT("DeltaReconstructorInputStream::ProcessNextChunk", "invalid state");
    if (!metadata_valid_ || failed_)
        return false;
    if (presented_ > 0) {
        output_fill_ -= presented_;
        output_start_ = output_fill_ == 0 ? 0 : output_start_ + presented_;
        presented_ = 0;
    }
    if (output_fill_ >= chunk_size_ || (output_fill_ > 0 && total_ + output_fill_ >= format_.target_size))
        return Present();
    // No bytes are buffered here, since the check above would have presented them. An empty target
    // ends on its first call, before either input is read.
    if (total_ == format_.target_size) {
        end_of_data_ = true;
        return Present();
    }

    const std::uint32_t block_size = static_cast<std::uint32_t>(format_.block_size);
    if (!allocated_) {
        VC_CHECK(chunk_size_ > 0, "DeltaReconstructorInputStream::ProcessNextChunk");
        // The output grows to what the windows rebuild (at most one block at a
        // time), not to what the metadata announces.
        output_ = vc::platform::SecureBytes(std::size_t{chunk_size_} * 3 / 2);
        window_.Allocate(format_.window_factor, block_size, 0);
        allocated_ = true;
    }
    std::optional<std::uint32_t> identity;
    if (!window_.ReadNext(base_.get(), &identity))
        return Fail(base_->failure());

    const std::uint8_t* encoded = nullptr;
    std::uint64_t encoded_size = 0;
    if (!TakeNextWindow(&encoded, &encoded_size))
        return false;
    if (encoded == nullptr)
        return Refuse("delta stream ends before the target is complete");
    // Bounds the work for a delta stream whose windows rebuild 0 bytes and so bring the target no
    // closer.
    if (windows_done_ >= format_.window_count)
        return Refuse("more windows than the metadata names");
    std::uint64_t reference_size = 0;
    std::uint64_t target_size = 0;
    if (!DeltaReconstructor::GetReconstructionInfo(encoded, encoded_size, &reference_size, &target_size))
        return Refuse("unreadable window header");
    if (reference_size != window_.held())
        return Refuse("window reference size does not match the reference held");
    // The room left counts buffered bytes as well: with a target of 250, 100 handed out and 100
    // buffered, a window may rebuild at most 50.
    if (target_size > block_size || target_size > format_.target_size - total_ - output_fill_)
        return Refuse("window target size out of range");

    // Compacts only when the tail is too short. In a 150-byte buffer with 20 bytes at offset 100,
    // a 100-byte window would end at 220; after the move it ends at 120. The buffer therefore
    // grows below only with output_start_ at 0.
    if (output_start_ + output_fill_ + target_size > output_.size() && output_start_ > 0) {
        std::memmove(output_.data(), output_.data() + output_start_, output_fill_);
        output_start_ = 0;
    }
    if (output_fill_ + target_size > output_.size())
        output_.resize(output_fill_ + target_size, output_fill_);
    if (!reconstructor_->ReconstructTarget(encoded, encoded_size, window_.data(), reference_size,
                                           output_.data() + output_start_ + output_fill_, target_size))
        return Refuse("window does not decode");
    // Raised only after a successful decode, so partial output of a refused window is not counted
    // or presented.
    output_fill_ += target_size;
    ++windows_done_;
    window_.Trim();
    return Present();
}

bool DeltaReconstructorInputStream::PullDeltaChunk(StreamChunkResult* result)
{
    *result = GetNextStreamChunk(delta_.get(), true);
    if (*result == StreamChunkResult::failed)
        return Fail(delta_->failure());
    if (*result != StreamChunkResult::chunk)
        return true;
    const std::uint32_t size = delta_->GetChunkSize();
    if (delta_fill_ + size > delta_buffer_.size())
        delta_buffer_.resize(delta_fill_ + size, delta_fill_);
    std::memcpy(delta_buffer_.data() + delta_fill_, delta_->GetChunk(), size);
    delta_fill_ += size;
    return true;
}

// The returned window points into delta_buffer_ and holds only until the next call, which is when
// its bytes are dropped; closing the gap earlier would overwrite the window before it is decoded.
bool DeltaReconstructorInputStream::TakeNextWindow(const std::uint8_t** window, std::uint64_t* size)
{
    *window = nullptr;
    if (delta_buffer_.empty()) {
        delta_buffer_ =
            vc::platform::SecureBytes(std::max<std::size_t>(delta_->chunk_size() * std::size_t{3} / 2, 16));
    } else if (last_window_size_ > 0) {
        VC_CHECK(delta_fill_ >= last_window_size_, "DeltaReconstructorInputStream::TakeNextWindow");
        delta_fill_ -= last_window_size_;
        std::memmove(delta_buffer_.data(), delta_buffer_.data() + last_window_size_, delta_fill_);
        last_window_size_ = 0;
    }
    if (delta_->IsEndOfData() && delta_fill_ == 0)
        return true;

    StreamChunkResult result = StreamChunkResult::chunk;
    while (delta_fill_ < 4) {
        if (!PullDeltaChunk(&result))
            return false;
        if (result == StreamChunkResult::end_of_data) {
            if (delta_fill_ == 0)
                return true;
            return Refuse("delta stream ends inside a window");
        }
    }
    std::uint64_t window_size = 0;
    if (!DeltaReconstructor::GetDeltaWindowSize(delta_buffer_.data(), delta_fill_, &window_size))
        return Refuse("unreadable window length");
    // The 32-bit length field can announce about 4 GiB, so the limit is applied before the loop
    // below grows the buffer to fit.
    const std::uint64_t limit =
        kMaxDeltaWindowBytesPerTargetByte * format_.block_size + kMaxDeltaWindowOverhead;
    if (window_size > limit)
        return Refuse("window longer than a block can need");
    while (delta_fill_ < window_size) {
        if (!PullDeltaChunk(&result))
            return false;
        if (result == StreamChunkResult::end_of_data)
            return Refuse("delta stream ends inside a window");
    }
    *window = delta_buffer_.data();
    *size = window_size;
    last_window_size_ = window_size;
    return true;
}

void DeltaReconstructorInputStream::Release()
{
    output_.clear();
    output_start_ = 0;
    output_fill_ = 0;
    presented_ = 0;
    window_.Release();
    delta_buffer_.clear();
    delta_fill_ = 0;
    last_window_size_ = 0;
}

void DeltaReconstructorInputStream::Abort()
{
    AbortOutputStreams();
    base_->Abort();
    delta_->Abort();
    Release();
}

double DeltaReconstructorInputStream::GetProgress() const
{
    if (end_of_data_ || format_.target_size == 0)
        return 1.0;
    return StreamProgress(total_, format_.target_size);
}

std::uint64_t DeltaReconstructorInputStream::GetTotalSize() const
{
    return base_->GetTotalSize() + delta_->GetTotalSize();
}

std::uint32_t DeltaReconstructorInputStream::GetMemoryUsage() const
{
    const double block = static_cast<double>(format_.block_size);
    // An estimate from the metadata and chunk size, not from the buffers' present sizes. Factor 2,
    // blocks of 1000 and chunks of 2000 give 2000 + 3500 + 3000 = 8500 bytes, on top of what both
    // inputs report.
    const double buffers = format_.window_factor * block + 3.5 * block +
                           std::max(1.5 * block, 1.5 * static_cast<double>(chunk_size_));
    return base_->GetMemoryUsage() + delta_->GetMemoryUsage() + static_cast<std::uint32_t>(buffers);
}

std::uint32_t DeltaReconstructorInputStream::GetCostWeight() const
{
    return base_->GetCostWeight() + delta_->GetCostWeight() + 50;
}

vc::platform::SecureBytes DeltaReconstructorInputStream::GetSlaveMetadata() const
{
    // An offset equal to the size means that no target metadata followed the counts, and the
    // result is empty.
    if (!metadata_valid_ || format_.target_metadata_offset >= metadata_.size())
        return vc::platform::SecureBytes();
    return vc::platform::SecureBytes(metadata_.data() + format_.target_metadata_offset,
                                     metadata_.size() - format_.target_metadata_offset);
}
