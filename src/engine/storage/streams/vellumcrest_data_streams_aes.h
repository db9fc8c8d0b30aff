#pragma once
// The protected form of every stored or sent document version: the content
// compressed with zlib, padded with 0..15 random bytes to whole 16-byte
// blocks, encrypted chunk by chunk with one AES state on a datastream key and
// IV, authenticated by one HMAC over all encrypted bytes, with a metadata block
// (the HMAC and an encrypted package of the pad count and the content
// stream's metadata) produced with the last chunk.
//
// AesConstructorInputStream pulls content from a source and produces the
// protected form; AesConstructorOutputStream does the same in push form for a
// slave output; AesReconstructorInputStream reads the protected form back.
//
// The protected form comes back from disk or the server, so the reconstructor
// treats every fault in it (metadata, HMAC, compressed data) as a refusal: it
// logs the reason, keeps it as its failure(), aborts its outputs (a partly
// written file is discarded) and returns false. Nothing it reads ends the
// process.
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes_common.h"

#include <memory>

class AesConstructorInputStream : public ConstructorInputStream
{
public:
    using symmetric_ref = vc::aes_streams::symmetric_ref;

    // The chunk size must be a multiple of 16. The source takes this stream's
    // chunk size. The IV must be 16 bytes.
    AesConstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset, std::uint64_t object_id,
                              std::uint32_t version, std::unique_ptr<OutputStreamArray> output_streams,
                              std::unique_ptr<ConstructorInputStream> source,
                              vellumcrest_crypto_manager* crypto, const symmetric_ref& key,
                              const ClearBuffer& iv);
    ~AesConstructorInputStream() override;

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override { return chunk_valid_ && chunk_length_ > 0; }
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override { return chunk_length_; }
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override { return deflate_finished_; }
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override;
    std::uint32_t GetMemoryUsage() const override;
    std::uint32_t GetCostWeight() const override;
    // Complete once the last chunk has been produced (fatal before).
    const std::uint8_t* GetMetadata() override;
    std::uint32_t GetMetadataSize() override;
    virtual const std::uint8_t* GetHmac();
    virtual std::uint32_t GetHmacSize();

private:
    void start();
    bool compress(int flush);
    void release();

    std::unique_ptr<ConstructorInputStream> source_;
    bool end_of_data_ = false;
    bool deflate_finished_ = false;
    bool started_ = false;
    bool source_ended_ = false;
    double source_progress_ = 0.0;
    std::uint32_t source_chunk_length_ = 0;
    vc::platform::SecureBytes chunk_;
    std::uint32_t chunk_length_ = 0;
    vc::aes_streams::ZlibStream deflater_;
    vc::aes_streams::StreamEncryptor encryptor_;
    vc::platform::SecureBytes metadata_;
};

class AesReconstructorInputStream : public ReconstructorInputStream
{
public:
    using symmetric_ref = vc::aes_streams::symmetric_ref;

    // The metadata block comes from the caller, or (when metadata is null)
    // from the source acting as upstream reconstructor. A block that does not
    // check out makes the first ProcessNextChunk fail (logged).
    AesReconstructorInputStream(std::uint32_t chunk_size, std::uint64_t resume_offset,
                                std::uint64_t object_id, std::uint32_t version,
                                std::unique_ptr<OutputStreamArray> output_streams,
                                const std::uint8_t* metadata, std::uint32_t metadata_size,
                                std::unique_ptr<InputStream> source, vellumcrest_crypto_manager* crypto,
                                const symmetric_ref& key, const ClearBuffer& iv);
    ~AesReconstructorInputStream() override;

    bool ProcessNextChunk() override;
    bool IsChunkValid() const override;
    const std::uint8_t* GetChunk() const override;
    std::uint32_t GetChunkSize() const override;
    bool IsEndOfData() const override { return end_of_data_; }
    bool IsLastChunk() const override { return stream_end_; }
    void Abort() override;
    double GetProgress() const override;
    std::uint64_t GetTotalSize() const override;
    std::uint32_t GetMemoryUsage() const override;
    std::uint32_t GetCostWeight() const override;
    void AbortOutputStreams() override;
    // The content stream's metadata (empty when it has none or when the
    // metadata block was refused).
    vc::platform::SecureBytes GetSlaveMetadata() const override;

    // True once the stream has refused its input.
    bool HasFailed() const { return failed_; }
    // Decrypts and authenticates the source's first chunk now, before any
    // content is asked for; when that chunk is the last, lets go of every
    // crypto handle, so that what is left (inflating the content) can run on
    // another thread with no call into the crypto manager. False, refused
    // and logged as ProcessNextChunk would, when the source or the HMAC
    // does not check.
    bool AuthenticateAhead();

private:
    void start();
    // The source's next chunk, decrypted and fed to the inflater (nothing
    // while the source's chunk is pending); false when refused.
    bool take_next_source_chunk();
    bool take_source_chunk();
    bool refuse(const char* function, const std::string& reason);
    void release_working_state();
    void release();

    std::unique_ptr<InputStream> source_;
    bool end_of_data_ = false;
    bool failed_ = false;
    bool started_ = false;
    bool outputs_aborted_ = false;
    bool last_taken_ = false; // the source's last chunk was taken and authenticated
    bool stream_end_ = false; // the compressed stream ended: all content produced
    bool chunk_complete_ = false;
    double source_progress_ = 0.0;
    std::uint32_t taken_length_ = 0;
    vc::platform::SecureBytes output_;
    std::uint32_t output_length_ = 0;
    // Decrypted bytes; the last up to 15 of them are held back (they may be
    // pad) until the next chunk shows they are not.
    vc::platform::SecureBytes input_;
    std::uint32_t held_back_ = 0;
    vc::aes_streams::ZlibStream inflater_;
    vellumcrest_crypto_manager* crypto_;
    symmetric_ref key_;
    vc::aes_streams::aes_ref aes_;
    vc::aes_streams::hmac_ref hmac_;
    ClearBuffer iv_;
    ClearBuffer expected_hmac_;
    std::uint8_t pad_count_ = 0;
};

class AesConstructorOutputStream : public OutputStream
{
public:
    using symmetric_ref = vc::aes_streams::symmetric_ref;

    AesConstructorOutputStream(std::unique_ptr<OutputStream> slave, vellumcrest_crypto_manager* crypto,
                               const symmetric_ref& key, const ClearBuffer& iv);
    ~AesConstructorOutputStream() override;

    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool is_last_chunk) override;
    bool SetEndOfData() override;
    void Abort() override;

private:
    void start(std::uint32_t first_size);
    void release();

    std::unique_ptr<OutputStream> slave_;
    vc::aes_streams::ZlibStream deflater_;
    vc::aes_streams::StreamEncryptor encryptor_;
    vc::platform::SecureBytes work_;
    std::uint32_t work_fill_ = 0;
    bool started_ = false;
    bool last_chunk_seen_ = false;
};
