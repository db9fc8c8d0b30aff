// AesReconstructorInputStream: protected form in, content out. The HMAC is
// checked when the source's last chunk arrives, before that chunk is inflated;
// a refusal at any point aborts the outputs, so no output is ever completed
// with content that did not authenticate.
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>
#include <cstring>

using namespace vc::aes_streams;

namespace {
constexpr const char* kInitialize = "AesReconstructorInputStream::ARISInitialize";
constexpr const char* kReconstructorProcess = "AesReconstructorInputStream::ProcessNextChunk";
// Up to this many decrypted bytes may be pad; they are held back until more
// data shows they are not.
constexpr std::uint32_t kMaximumPad = kBlockSize - 1;
constexpr std::uint32_t kFirstBlockSize = 16 * 1024;
// Text inflates to a few times its stored size: an output block this many
// times the stored stream holds most contents whole.
constexpr std::uint64_t kExpectedInflation = 4;
constexpr std::uint64_t kSmallestOutputBlock = 4 * 1024;

// The first sizes of the two blocks: no larger than a chunk, than
// kFirstBlockSize, or than the stored stream needs (the input) or is likely to
// inflate to (the output). A stream longer than it said, or content that
// inflates further, makes them grow.
std::uint32_t first_input_block(std::uint32_t source_chunk, std::uint64_t stored)
{
    const std::uint64_t chunk = std::max<std::uint32_t>(source_chunk, kBlockSize);
    return static_cast<std::uint32_t>(
        std::min({chunk, std::uint64_t{kFirstBlockSize}, std::max<std::uint64_t>(stored, kBlockSize)}));
}

std::uint32_t first_output_block(std::uint32_t chunk_size, std::uint64_t stored)
{
    const std::uint64_t likely =
        std::max(kSmallestOutputBlock, std::min<std::uint64_t>(stored, kFirstBlockSize) * kExpectedInflation);
    return static_cast<std::uint32_t>(
        std::min({std::uint64_t{chunk_size}, std::uint64_t{kFirstBlockSize}, likely}));
}
} // namespace

AesReconstructorInputStream::AesReconstructorInputStream(
    std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id, std::uint32_t version,
    std::unique_ptr<OutputStreamArray> output_streams, const std::uint8_t* metadata,
    std::uint32_t metadata_size, std::unique_ptr<InputStream> source, vellumcrest_crypto_manager* crypto,
    const symmetric_ref& key, const ClearBuffer& iv)
    : ReconstructorInputStream(
          chunk_size, resume_offset, object_id, version, std::move(output_streams), metadata, metadata_size,
          metadata != nullptr ? nullptr : dynamic_cast<const ReconstructorInputStream*>(source.get())),
      source_(std::move(source)), crypto_(crypto), key_(key), iv_(iv)
{
    if (!source_ || crypto_ == nullptr || chunk_size == 0)
        VC_FATAL(kInitialize);
    // The metadata and the IV come from the stored version: faults in them are
    // refusals, reported when the stream is first asked for data.
    ParsedMetadata parsed;
    const vc::Status checked =
        iv_.GetSize() != Z_AES_IV_LENGTH
            ? vc::Status::refused("invalid initialization vector")
            : parse_metadata(*crypto_, key_, metadata_.data(), metadata_.size(), parsed);
    if (!checked) {
        failure_ = vc::refuse(kInitialize, checked.reason());
        failed_ = true;
        return;
    }
    expected_hmac_ = parsed.expected_hmac;
    pad_count_ = parsed.pad_count;
    source_->SetChunkSize(chunk_size);
    SetOutputStreamsMetadata(std::move(parsed.content_metadata));
}

AesReconstructorInputStream::~AesReconstructorInputStream()
{
    release();
}

vc::platform::SecureBytes AesReconstructorInputStream::GetSlaveMetadata() const
{
    if (failed_ || !key_.is_set())
        return vc::platform::SecureBytes();
    ParsedMetadata parsed;
    if (!parse_metadata(*crypto_, key_, metadata_.data(), metadata_.size(), parsed))
        return vc::platform::SecureBytes();
    return std::move(parsed.content_metadata);
}

void AesReconstructorInputStream::start()
{
    crypto_->initialize_aes_decrypt(key_, iv_, aes_);
    crypto_->initialize_hmac(key_, hmac_);
    if (!inflater_.begin_inflate())
        VC_FATAL_TEXT(kReconstructorProcess, "inflateInit failed");
    // Both blocks start small and grow up to a chunk as the content needs:
    // most contents are far smaller than a chunk, and every block is made
    // zeroed and wiped when it goes, whatever part of it was used.
    const std::uint64_t stored = source_->GetTotalSize();
    output_ = vc::platform::SecureBytes(first_output_block(chunk_size_, stored));
    output_length_ = 0;
    input_ = vc::platform::SecureBytes(first_input_block(source_->chunk_size(), stored) + kMaximumPad);
    held_back_ = 0;
    started_ = true;
}

bool AesReconstructorInputStream::refuse(const char* function, const std::string& reason)
{
    failure_ = vc::refuse(function, reason);
    failed_ = true;
    chunk_complete_ = false;
    output_length_ = 0;
    AbortOutputStreams();
    release();
    return false;
}

bool AesReconstructorInputStream::take_source_chunk()
{
    const std::uint32_t length = source_->GetChunkSize();
    const std::uint8_t* chunk = source_->GetChunk();
    const bool last = source_->IsLastChunk();
    taken_length_ = length;

    // The held-back bytes sit behind what was fed last time: move them to the
    // front, then decrypt the new chunk behind them.
    z_stream& z = inflater_.get();
    const std::uint8_t* held = z.next_in;
    if (held_back_ > 0 && held != input_.data())
        std::memmove(input_.data(), held, held_back_);
    const std::uint32_t available = held_back_ + length;
    if (input_.size() < available)
        input_.resize(available, held_back_);
    crypto_->hmac_chunk(hmac_, chunk, length);
    crypto_->decrypt_aes_chunk(aes_, chunk, length, input_.data() + held_back_);

    std::uint32_t feed = 0;
    if (last) {
        ClearBuffer actual;
        crypto_->finalize_hmac(hmac_, actual);
        if (actual.GetSize() != expected_hmac_.GetSize() ||
            !vellumcrest_crypto_manager::digests_equal(actual.GetData(), expected_hmac_.GetData(),
                                                       actual.GetSize()))
            return refuse(kReconstructorProcess, "invalid HMAC");
        if (pad_count_ > available)
            return refuse(kReconstructorProcess, "illegal pad size");
        feed = available - pad_count_;
        held_back_ = 0;
        last_taken_ = true;
    } else {
        held_back_ = std::min(available, kMaximumPad);
        feed = available - held_back_;
    }
    z.next_in = input_.data();
    z.avail_in = feed;
    return true;
}

bool AesReconstructorInputStream::AuthenticateAhead()
{
    if (failed_)
        return false;
    if (end_of_data_ || stream_end_ || last_taken_ || inflater_.get().avail_in != 0 || held_back_ != 0)
        VC_FATAL_TEXT("AesReconstructorInputStream::AuthenticateAhead", "illegal state");
    if (!started_)
        start();
    if (!take_next_source_chunk())
        return false;
    if (last_taken_) {
        aes_.reset();
        hmac_.reset();
        key_.reset();
    }
    return true;
}

bool AesReconstructorInputStream::take_next_source_chunk()
{
    source_progress_ = source_->GetProgress();
    switch (GetNextStreamChunk(source_.get(), false)) {
    case StreamChunkResult::failed:
        return Fail(source_->failure()); // the source logged its own failure
    case StreamChunkResult::pending:
        return true;
    case StreamChunkResult::end_of_data:
        return refuse(kReconstructorProcess, "missing last chunk"); // never authenticated
    case StreamChunkResult::chunk:
        break;
    }
    return take_source_chunk();
}

bool AesReconstructorInputStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    if (failed_) {
        AbortOutputStreams();
        return false;
    }
    if (end_of_data_)
        VC_FATAL_TEXT(kReconstructorProcess, "illegal state");
    if (!started_)
        start();
    if (chunk_complete_) {
        output_length_ = 0;
        chunk_complete_ = false;
    }
    if (stream_end_) {
        // The last chunk went out on the previous call.
        end_of_data_ = true;
        return PushChunkToOutputs();
    }

    z_stream& z = inflater_.get();
    if (z.avail_in == 0 && !last_taken_) {
        if (!take_next_source_chunk())
            return false;
        // A chunk still to come, or one of held-back bytes only: nothing to
        // inflate yet.
        if (z.avail_in == 0 && !last_taken_)
            return PushChunkToOutputs();
    }

    if (output_length_ == output_.size() && output_.size() < chunk_size_)
        output_.resize(std::min<std::size_t>(chunk_size_, 2 * output_.size()), output_length_);
    const auto capacity = static_cast<std::uint32_t>(output_.size());
    z.next_out = output_.data() + output_length_;
    z.avail_out = capacity - output_length_;
    // Once the last chunk is in, a finishing call lets zlib skip its 32 KiB
    // window (allocated, filled and wiped per version) whenever the content
    // comes out in one call, as every small version does; a call that does
    // not finish still keeps the window, so the next call goes on from it.
    const int result = inflate(&z, last_taken_ ? Z_FINISH : Z_SYNC_FLUSH);
    const std::uint32_t produced = capacity - output_length_ - z.avail_out;
    output_length_ += produced;
    if (result == Z_STREAM_END) {
        // Data behind the end of the compressed stream, or an end before the
        // last chunk, is not a stored form this program makes.
        if (!last_taken_ || z.avail_in != 0)
            return refuse(kReconstructorProcess, "inflate failed");
        stream_end_ = true;
    } else if (result == Z_BUF_ERROR) {
        if (last_taken_ && z.avail_in == 0 && produced == 0)
            return refuse(kReconstructorProcess, "inflate failed"); // the compressed stream is cut short
    } else if (result != Z_OK) {
        return refuse(kReconstructorProcess, "inflate failed");
    }

    chunk_complete_ = output_length_ == chunk_size_ || (stream_end_ && output_length_ > 0);
    if (stream_end_ && output_length_ == 0)
        end_of_data_ = true; // empty content, or the content ended on a chunk boundary
    if (end_of_data_)
        release_working_state();
    return PushChunkToOutputs();
}

bool AesReconstructorInputStream::IsChunkValid() const
{
    return chunk_valid_ && chunk_complete_;
}

std::uint32_t AesReconstructorInputStream::GetChunkSize() const
{
    if (!IsChunkValid())
        return 0;
    if (output_length_ < chunk_size_ && !stream_end_)
        VC_FATAL_TEXT("AesReconstructorInputStream::GetChunkSize", "illegal chunk size");
    return output_length_;
}

const std::uint8_t* AesReconstructorInputStream::GetChunk() const
{
    if (output_.empty())
        VC_FATAL_TEXT("AesReconstructorInputStream::GetChunk", "output buffer not yet initialized");
    return output_.data();
}

void AesReconstructorInputStream::AbortOutputStreams()
{
    // A refusal aborts the outputs at once; a later Abort of the stream must
    // not abort them a second time.
    if (outputs_aborted_)
        return;
    outputs_aborted_ = true;
    InputStream::AbortOutputStreams();
}

void AesReconstructorInputStream::Abort()
{
    AbortOutputStreams();
    source_->Abort();
    release();
}

double AesReconstructorInputStream::GetProgress() const
{
    if (end_of_data_ || stream_end_)
        return 1.0;
    if (!started_ || failed_)
        return 0.0;
    const double inflated =
        taken_length_ == 0
            ? 1.0
            : 1.0 - std::min(1.0, static_cast<double>(inflater_.get().avail_in) / taken_length_);
    const double progress = source_progress_ + (source_->GetProgress() - source_progress_) * inflated;
    return progress >= 1.0 ? 0.9999999 : progress;
}

std::uint64_t AesReconstructorInputStream::GetTotalSize() const
{
    return source_->GetTotalSize();
}

std::uint32_t AesReconstructorInputStream::GetMemoryUsage() const
{
    return chunk_size_ + source_->GetMemoryUsage() + source_->chunk_size();
}

std::uint32_t AesReconstructorInputStream::GetCostWeight() const
{
    return source_->GetCostWeight() + 100;
}

void AesReconstructorInputStream::release_working_state()
{
    input_.clear();
    held_back_ = 0;
    inflater_.end();
    aes_.reset();
    hmac_.reset();
}

void AesReconstructorInputStream::release()
{
    release_working_state();
    output_.clear();
    key_.reset();
    iv_.Empty();
    expected_hmac_.Empty();
}
