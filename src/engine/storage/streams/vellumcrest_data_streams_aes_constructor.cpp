// AesConstructorInputStream: content in, protected form out, one chunk per
// call; the HMAC and the metadata block are complete with the last chunk.
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

using namespace vc::aes_streams;

namespace {
constexpr const char* kProcess = "AesConstructorInputStream::ProcessNextChunk";

// The output block's first size. The whole compressed form of a source
// smaller than a chunk fits in deflateBound's bytes (the stream flushes only
// to finish), so a small source's block stays small: a block is zeroed whole
// when it goes, and most sources are small files. The margin keeps the block
// from filling just as the input ends; a source longer than it said makes the
// block grow to a full chunk's before its first chunk is complete.
std::uint32_t first_capacity(z_stream& z, std::uint64_t total, std::uint32_t chunk_size)
{
    if (total >= chunk_size)
        return chunk_size;
    const std::uint64_t bound = deflateBound(&z, static_cast<uLong>(total)) + 2 * kBlockSize;
    const std::uint64_t whole_blocks = (bound + kBlockSize - 1) / kBlockSize * kBlockSize;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(whole_blocks, chunk_size));
}
} // namespace

AesConstructorInputStream::AesConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                                     std::uint64_t object_id, std::uint32_t version,
                                                     std::unique_ptr<OutputStreamArray> output_streams,
                                                     std::unique_ptr<ConstructorInputStream> source,
                                                     vellumcrest_crypto_manager* crypto,
                                                     const symmetric_ref& key, const ClearBuffer& iv)
    : ConstructorInputStream(chunk_size, resume_offset, object_id, version, std::move(output_streams)),
      source_(std::move(source)), encryptor_(crypto, key, iv)
{
    if (chunk_size == 0 || chunk_size % kBlockSize != 0 || !source_ || encryptor_.crypto() == nullptr)
        VC_FATAL("AesConstructorInputStream::ACISInitialize");
    source_->SetChunkSize(chunk_size);
}

AesConstructorInputStream::~AesConstructorInputStream()
{
    release();
}

void AesConstructorInputStream::start()
{
    if (chunk_size_ == 0 || chunk_size_ % kBlockSize != 0)
        VC_FATAL(kProcess);
    encryptor_.start();
    if (!deflater_.begin_deflate())
        VC_FATAL_TEXT(kProcess, "deflateInit failed");
    z_stream& z = deflater_.get();
    chunk_ = vc::platform::SecureBytes(first_capacity(z, source_->GetTotalSize(), chunk_size_));
    z.next_out = chunk_.data();
    z.avail_out = static_cast<uInt>(chunk_.size());
    started_ = true;
}

bool AesConstructorInputStream::compress(int flush)
{
    const int result = deflate(&deflater_.get(), flush);
    if (result == Z_STREAM_END) {
        if (flush != Z_FINISH)
            VC_FATAL_TEXT(kProcess, "deflate failed");
        return true;
    }
    // Z_BUF_ERROR only says that no progress was possible this time.
    if (result != Z_OK && result != Z_BUF_ERROR)
        VC_FATAL_TEXT(kProcess, "deflate failed");
    return false;
}

bool AesConstructorInputStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    if (end_of_data_)
        VC_FATAL_TEXT(kProcess, "invalid state");
    if (!started_)
        start();
    chunk_length_ = 0;
    if (deflate_finished_) {
        end_of_data_ = true;
        return PushChunkToOutputs();
    }

    z_stream& z = deflater_.get();
    bool finished = false;
    if (z.avail_in > 0)
        finished = compress(source_ended_ ? Z_FINISH : Z_NO_FLUSH);
    if (!finished && z.avail_in == 0 && z.avail_out > 0) {
        if (!source_ended_) {
            source_progress_ = source_->GetProgress();
            switch (GetNextStreamChunk(source_.get(), false)) {
            case StreamChunkResult::failed:
                return Fail(source_->failure());
            case StreamChunkResult::pending:
                return PushChunkToOutputs();
            case StreamChunkResult::chunk:
                // The source's chunk stays valid until it is asked for the next.
                source_chunk_length_ = source_->GetChunkSize();
                z.next_in = const_cast<Bytef*>(source_->GetChunk());
                z.avail_in = source_chunk_length_;
                break;
            case StreamChunkResult::end_of_data:
                source_ended_ = true;
                source_chunk_length_ = 0;
                break;
            }
        }
        finished = compress(source_ended_ ? Z_FINISH : Z_NO_FLUSH);
    }
    deflate_finished_ = finished;
    if (!finished && z.avail_out == 0 && chunk_.size() < chunk_size_) {
        // More came than the source's size promised: the block becomes a
        // full chunk's, keeping what it holds, and the chunk goes on.
        const std::size_t held = chunk_.size();
        chunk_.resize(chunk_size_, held);
        z.next_out = chunk_.data() + held;
        z.avail_out = static_cast<uInt>(chunk_.size() - held);
    }
    if (z.avail_out > 0 && !finished)
        return PushChunkToOutputs(); // no complete chunk yet

    const auto capacity = static_cast<std::uint32_t>(chunk_.size());
    chunk_length_ = capacity - z.avail_out;
    if (!finished) {
        z.next_out = chunk_.data();
        z.avail_out = capacity;
    } else {
        chunk_length_ = encryptor_.pad(chunk_.data(), chunk_length_);
    }
    encryptor_.encrypt(chunk_.data(), chunk_length_);
    if (finished) {
        metadata_ = encryptor_.finish(source_->GetMetadata(), source_->GetMetadataSize());
        deflater_.end();
        encryptor_.end_states();
    }
    return PushChunkToOutputs();
}

const std::uint8_t* AesConstructorInputStream::GetChunk() const
{
    if (chunk_.empty())
        VC_FATAL_TEXT("AesConstructorInputStream::GetChunk", "output buffer not yet initialized");
    return chunk_.data();
}

void AesConstructorInputStream::Abort()
{
    AbortOutputStreams();
    source_->Abort();
    release();
}

double AesConstructorInputStream::GetProgress() const
{
    if (end_of_data_)
        return 1.0;
    if (!started_)
        return source_->GetProgress();
    const double consumed =
        source_chunk_length_ == 0
            ? 1.0
            : static_cast<double>(source_chunk_length_ - deflater_.get().avail_in) / source_chunk_length_;
    const double progress = source_progress_ + (source_->GetProgress() - source_progress_) * consumed;
    return progress >= 1.0 ? 0.9999999 : progress;
}

std::uint64_t AesConstructorInputStream::GetTotalSize() const
{
    return source_->GetTotalSize();
}

std::uint32_t AesConstructorInputStream::GetMemoryUsage() const
{
    return chunk_size_ + source_->GetMemoryUsage();
}

std::uint32_t AesConstructorInputStream::GetCostWeight() const
{
    return source_->GetCostWeight() + 100;
}

const std::uint8_t* AesConstructorInputStream::GetMetadata()
{
    if (!deflate_finished_)
        VC_FATAL("AesConstructorInputStream::GetMetadata");
    return metadata_.data();
}

std::uint32_t AesConstructorInputStream::GetMetadataSize()
{
    if (!deflate_finished_)
        VC_FATAL("AesConstructorInputStream::GetMetadataSize");
    return static_cast<std::uint32_t>(metadata_.size());
}

const std::uint8_t* AesConstructorInputStream::GetHmac()
{
    if (!deflate_finished_)
        VC_FATAL("AesConstructorInputStream::GetHmac");
    return encryptor_.hmac_value().GetData();
}

std::uint32_t AesConstructorInputStream::GetHmacSize()
{
    if (!deflate_finished_)
        VC_FATAL("AesConstructorInputStream::GetHmacSize");
    return encryptor_.hmac_value().GetSize();
}

void AesConstructorInputStream::release()
{
    chunk_.clear();
    chunk_length_ = 0;
    deflater_.end();
    encryptor_.release();
    metadata_.clear();
}
