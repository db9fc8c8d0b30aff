// AesConstructorOutputStream: the protected form in push form. Content comes
// in through AppendData; whole 16-byte blocks go out to the slave as soon as
// they are encrypted, the last ones with the metadata block.
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <cstring>

using namespace vc::aes_streams;

namespace {
constexpr const char* kAppend = "AesConstructorOutputStream::AppendData";
constexpr std::uint32_t kWorkSlack = 1024;
} // namespace

AesConstructorOutputStream::AesConstructorOutputStream(std::unique_ptr<OutputStream> slave,
                                                       vellumcrest_crypto_manager* crypto,
                                                       const symmetric_ref& key, const ClearBuffer& iv)
    : slave_(std::move(slave)), encryptor_(crypto, key, iv)
{
    if (!slave_ || encryptor_.crypto() == nullptr)
        VC_FATAL("AesConstructorOutputStream::AesConstructorOutputStream");
}

AesConstructorOutputStream::~AesConstructorOutputStream()
{
    release();
}

void AesConstructorOutputStream::start(std::uint32_t first_size)
{
    encryptor_.start();
    if (!deflater_.begin_deflate())
        VC_FATAL_TEXT(kAppend, "deflateInit failed");
    // Whole blocks, so that the pad of the last piece always fits.
    const std::uint64_t capacity =
        (std::uint64_t{first_size} + kWorkSlack + kBlockSize - 1) / kBlockSize * kBlockSize;
    work_ = vc::platform::SecureBytes(static_cast<std::size_t>(capacity));
    work_fill_ = 0;
    started_ = true;
}

bool AesConstructorOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk)
{
    if (last_chunk_seen_)
        VC_FATAL_TEXT(kAppend, "invalid state");
    last_chunk_seen_ = is_last_chunk;
    if (!started_) {
        if (!is_last_chunk && size % kBlockSize != 0)
            VC_FATAL(kAppend);
        start(size);
    }

    z_stream& z = deflater_.get();
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = size;
    const int flush = is_last_chunk ? Z_FINISH : Z_SYNC_FLUSH;
    const auto capacity = static_cast<std::uint32_t>(work_.size());
    for (;;) {
        z.next_out = work_.data() + work_fill_;
        z.avail_out = capacity - work_fill_;
        const int result = deflate(&z, flush);
        const bool finished = result == Z_STREAM_END;
        if ((finished && !is_last_chunk) || (!finished && result != Z_OK && result != Z_BUF_ERROR))
            VC_FATAL_TEXT(kAppend, "deflate failed");
        work_fill_ = capacity - z.avail_out;
        // A sync flush is complete once deflate leaves output room unused.
        const bool input_done = z.avail_in == 0 && (is_last_chunk ? finished : z.avail_out > 0);
        const bool final_piece = input_done && is_last_chunk;
        if (final_piece)
            work_fill_ = encryptor_.pad(work_.data(), work_fill_);
        const std::uint32_t whole = work_fill_ / kBlockSize * kBlockSize;
        encryptor_.encrypt(work_.data(), whole);
        if (final_piece) {
            if (work_fill_ != whole)
                VC_FATAL_TEXT(kAppend, "error padding data");
            slave_->SetMetadata(
                encryptor_.finish(metadata_.data(), static_cast<std::uint32_t>(metadata_.size())));
        }
        if (whole > 0 || final_piece) {
            if (!slave_->AppendData(work_.data(), whole, final_piece))
                return Fail(slave_->failure());
        }
        const std::uint32_t left = work_fill_ - whole;
        if (left >= kBlockSize)
            VC_FATAL_TEXT(kAppend, "invalid state");
        if (left > 0)
            std::memmove(work_.data(), work_.data() + whole, left);
        work_fill_ = left;
        if (input_done)
            break;
    }
    if (is_last_chunk) {
        deflater_.end();
        encryptor_.end_states();
    }
    return true;
}

bool AesConstructorOutputStream::SetEndOfData()
{
    if (!last_chunk_seen_) {
        if (started_)
            VC_FATAL_TEXT("AesConstructorOutputStream::SetEndOfData", "invalid state");
        // No content came: the protected form of empty content. A slave that
        // cannot take it (a full disk) is a failure to report, not a fault of
        // the program.
        if (!AppendData(nullptr, 0, true))
            return false;
    }
    if (!slave_->SetEndOfData())
        return Fail(slave_->failure());
    return true;
}

void AesConstructorOutputStream::Abort()
{
    slave_->Abort();
    release();
}

void AesConstructorOutputStream::release()
{
    work_.clear();
    work_fill_ = 0;
    deflater_.end();
    encryptor_.release();
}
