// Encrypted packages per second (wrap and open) at 128 B, 1 KiB and 8 KiB, and
// the AES stream's throughput on 256 MiB of text and of random data, beside
// the two limits the stream is built from, measured in the same run on the
// same bytes: zlib deflate alone (level -1, window 15, memory level 8, same
// chunking) and OpenSSL's AES-128-CTR plus HMAC-SHA256 (what a curve 0 key
// uses). Goal: the stream at least 0.85 of the slower limit, with peak memory
// independent of the content size (the content is generated chunk by chunk).
//
// Usage: bench_packages [MiB of stream content, default 256]
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <zlib.h>

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using bytes = std::vector<std::uint8_t>;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;

namespace {

// Both the streams and the two limits work in pieces of this size. The pool is 32 such chunks, so
// reading from the start of the pool in whole chunks meets its end on a chunk boundary, and the
// only short piece is the last one of the content.
constexpr std::uint32_t kChunk = 256 * 1024;
constexpr std::size_t kPool = 8u << 20;

// On Linux ru_maxrss is in KiB and is the high-water mark of the whole process. It does not fall
// again, so the figure of a later row includes whatever an earlier row needed.
long peak_rss_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Does not return, so callers go straight on after it without an error path of their own.
void fail(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

// Text from a vocabulary, word by word: compresses to about a third.
bytes make_text(std::size_t n)
{
    static const char* const words[] = {
        "the",         "document", "version", "of",     "encrypted", "office",        "share",   "and",
        "user",        "key",      "a",       "to",     "signed",    "with",          "local",   "record",
        "chunk",       "stream",   "server",  "is",     "in",        "collaboration", "message", "for",
        "Vellumcrest", "draft",    "review",  "budget", "meeting",   "notes",         "2026"};
    bytes out;
    // The loop stops at the first word that reaches n. That word starts below n and adds at most
    // 13 letters and a separator, so 32 spare bytes are enough to keep the vector from being
    // reallocated.
    out.reserve(n + 32);
    // A fixed seed gives the same bytes in each run, which keeps the stored sizes comparable from
    // one run to the next.
    std::uint64_t state = 42;
    while (out.size() < n) {
        // A linear congruential generator modulo 2^64, by unsigned wrap-around. Its lowest bits
        // repeat after short periods, so the word is taken from bit 33 upwards and the separator
        // from bit 20 upwards.
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const char* word = words[(state >> 33) % (sizeof words / sizeof *words)];
        out.insert(out.end(), word, word + std::strlen(word));
        out.push_back((state >> 20) % 17 == 0 ? '\n' : ' ');
    }
    // Cuts the overshoot, if need be in the middle of a word, so that callers get exactly n bytes.
    out.resize(n);
    return out;
}

bytes make_random(std::size_t n)
{
    bytes out(n);
    std::uint64_t state = 7;
    for (std::size_t i = 0; i < n; i += 8) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // Folds the high bits into the weak low ones, because here all eight bytes of the state
        // are used, not just its upper part.
        const std::uint64_t value = state ^ (state >> 29);
        // The last step may copy less than a full value: with n = 10 the second step starts at 8
        // and copies 2 bytes.
        std::memcpy(out.data() + i, &value, std::min<std::size_t>(8, n - i));
    }
    return out;
}

// Serves `size` bytes chunk by chunk from a fixed pool (the pool is larger
// than deflate's window, so repetition does not help compression): the
// content is never held whole.
class PoolStream : public ConstructorInputStream
{
public:
    // The pool is borrowed and must outlive the stream, since chunks are handed out as pointers
    // into it. It must not be empty, because the offset is taken modulo its size.
    PoolStream(const bytes* pool, std::uint64_t size)
        : ConstructorInputStream(kChunk, 0, 1, 1, nullptr), pool_(pool), size_(size)
    {}
    bool ProcessNextChunk() override
    {
        chunk_valid_ = true;
        // position_ is the start of the current chunk, so a chunk is added to it only on the next
        // call. With 600 KiB of content the calls serve 256, 256 and 88 KiB. The fourth finds 512
        // + 88 >= 600, moves position_ to the end, clears length_ and so falls into the branch
        // that reports the end.
        if (position_ + length_ >= size_ && length_ > 0) {
            position_ += length_;
            length_ = 0;
        }
        if (position_ >= size_) {
            end_ = true;
            return PushChunkToOutputs();
        }
        if (length_ > 0)
            position_ += length_;
        const std::uint64_t offset = position_ % pool_->size();
        // Bounded by the chunk size, by what is left of the content and by the distance to the end
        // of the pool, so that the chunk is one contiguous range and never runs past the pool.
        length_ = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({chunk_size_, size_ - position_, pool_->size() - offset}));
        // No copy is made, which keeps the cost of the source itself out of the measured construct
        // rate.
        chunk_ = pool_->data() + offset;
        return PushChunkToOutputs();
    }
    bool IsChunkValid() const override { return chunk_valid_ && length_ > 0; }
    const std::uint8_t* GetChunk() const override { return chunk_; }
    std::uint32_t GetChunkSize() const override { return length_; }
    bool IsEndOfData() const override { return end_; }
    // Already true while the last chunk is the current one, one call before IsEndOfData becomes
    // true.
    bool IsLastChunk() const override { return position_ + length_ >= size_; }
    void Abort() override { AbortOutputStreams(); }
    double GetProgress() const override { return end_ ? 1.0 : StreamProgress(position_, size_); }
    std::uint64_t GetTotalSize() const override { return size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override { return nullptr; }
    std::uint32_t GetMetadataSize() override { return 0; }

private:
    const bytes* pool_;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::uint32_t length_ = 0;
    const std::uint8_t* chunk_ = nullptr;
    bool end_ = false;
};

// Writes the protected form to a file (so that the rebuild can read it back
// without holding it in memory) and counts it.
class FileSink : public OutputStream
{
public:
    // Neither pointer is owned. The counter must outlive the sink, and the caller closes the file.
    // With a null file the sink merely counts.
    explicit FileSink(std::FILE* file, std::uint64_t* written) : file_(file), written_(written) {}
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        *written_ += size;
        // A short write, as on a full disk, is reported as false to the stream that feeds the
        // sink.
        return file_ == nullptr || std::fwrite(data, 1, size, file_) == size;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}

private:
    std::FILE* file_;
    std::uint64_t* written_;
};

// Reads the file from its current position, so the caller must rewind it first, and needs the
// exact number of bytes written. The file is borrowed and not closed here.
class FileSource : public InputStream
{
public:
    FileSource(std::FILE* file, std::uint64_t size)
        : InputStream(kChunk, 0, 1, 1, nullptr), file_(file), size_(size)
    {}
    bool ProcessNextChunk() override
    {
        chunk_valid_ = true;
        // The end is found by the byte count, not by the end-of-file mark. After the last data
        // chunk one more call is needed to set end_.
        if (read_ >= size_) {
            end_ = true;
            length_ = 0;
            return PushChunkToOutputs();
        }
        buffer_.resize(chunk_size_);
        length_ = static_cast<std::uint32_t>(
            std::fread(buffer_.data(), 1, std::min<std::uint64_t>(chunk_size_, size_ - read_), file_));
        // Nothing read although bytes are still due means a read error or a file shorter than
        // announced. Returning false stops the run; a read that is merely short just gives a
        // smaller chunk.
        if (length_ == 0)
            return false;
        read_ += length_;
        return PushChunkToOutputs();
    }
    bool IsChunkValid() const override { return chunk_valid_ && length_ > 0; }
    const std::uint8_t* GetChunk() const override { return buffer_.data(); }
    std::uint32_t GetChunkSize() const override { return length_; }
    bool IsEndOfData() const override { return end_; }
    // read_ already includes the current chunk, unlike position_ in PoolStream, so no length is
    // added here.
    bool IsLastChunk() const override { return read_ >= size_; }
    void Abort() override { AbortOutputStreams(); }
    double GetProgress() const override { return end_ ? 1.0 : StreamProgress(read_, size_); }
    std::uint64_t GetTotalSize() const override { return size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }

private:
    std::FILE* file_;
    std::uint64_t size_;
    std::uint64_t read_ = 0;
    std::uint32_t length_ = 0;
    bytes buffer_;
    bool end_ = false;
};

// Drops the rebuilt bytes and keeps their number, so the rebuild rate carries no cost of writing
// the content anywhere.
class CountingOutput : public OutputStream
{
public:
    explicit CountingOutput(std::uint64_t* count) : count_(count) {}
    bool AppendData(const std::uint8_t*, std::uint32_t size, bool) override
    {
        *count_ += size;
        return true;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}

private:
    std::uint64_t* count_;
};

// Pulls a stream to its end. The content passes through as a side effect of ProcessNextChunk,
// which takes from the source and hands on to the outputs. A false result ends the program under
// the name given in what.
template <class Stream> void drive(Stream& stream, const char* what)
{
    while (!stream.IsEndOfData())
        if (!stream.ProcessNextChunk())
            fail(what);
}

// zlib alone: the same data, chunk by chunk, into a chunk-sized buffer.
double deflate_limit(const bytes& pool, std::uint64_t size, std::uint64_t* compressed)
{
    // The zeroed structure matters: zlib reads zalloc, zfree and opaque during initialisation, and
    // null there selects its default allocator.
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        fail("deflateInit2");
    bytes out(kChunk);
    *compressed = 0;
    // Started after the set-up and the buffer allocation, so that the time covers compression
    // alone.
    const Stopwatch watch;
    std::uint64_t position = 0;
    int result = Z_OK;
    do {
        const std::uint64_t offset = position % pool.size();
        const auto length = static_cast<std::uint32_t>(
            std::min<std::uint64_t>({kChunk, size - position, pool.size() - offset}));
        // The cast is needed where zlib declares next_in without const; deflate does not write to
        // its input.
        z.next_in = const_cast<Bytef*>(pool.data() + offset);
        z.avail_in = length;
        // Advanced before the flush mode is chosen, so that the piece that reaches size is the one
        // compressed with Z_FINISH. The outer loop tests at its end, so a size of 0 still gets one
        // pass and a properly finished empty stream.
        position += length;
        const int flush = position >= size ? Z_FINISH : Z_NO_FLUSH;
        // A full output buffer may mean that more is pending, so deflate is called again until it
        // leaves room. On the last piece the loop also waits for Z_STREAM_END. If the output
        // fitted exactly, the extra call writes nothing, leaves the buffer empty and ends the
        // loop.
        do {
            z.next_out = out.data();
            z.avail_out = kChunk;
            result = deflate(&z, flush);
            *compressed += kChunk - z.avail_out;
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    } while (position < size);
    const double elapsed = watch.seconds();
    deflateEnd(&z);
    return megabytes_per_second(static_cast<double>(size), elapsed);
}

// OpenSSL alone: AES-128-CTR and HMAC-SHA256 over the same bytes.
double crypto_limit(const bytes& pool, std::uint64_t size)
{
    std::uint8_t key[16] = {1, 2, 3}, iv[16] = {4, 5, 6}, mac_key[32] = {7, 8, 9};
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    EVP_MAC_CTX* hmac = EVP_MAC_CTX_new(mac);
    // A writable array, because the parameter constructor takes a plain char pointer. The length 0
    // passed with it makes OpenSSL measure the string itself.
    char digest_name[] = "SHA256";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
                           OSSL_PARAM_construct_end()};
    if (EVP_EncryptInit_ex(cipher, EVP_aes_128_ctr(), nullptr, key, iv) != 1 ||
        EVP_MAC_init(hmac, mac_key, sizeof mac_key, params) != 1)
        fail("OpenSSL init");
    bytes out(kChunk);
    const Stopwatch watch;
    for (std::uint64_t position = 0; position < size;) {
        const std::uint64_t offset = position % pool.size();
        const auto length =
            static_cast<int>(std::min<std::uint64_t>({kChunk, size - position, pool.size() - offset}));
        int written = 0;
        // Encrypt, then authenticate the ciphertext, piece by piece. Counter mode gives as many
        // bytes as it takes, so a chunk-sized buffer is enough and written equals length.
        if (EVP_EncryptUpdate(cipher, out.data(), &written, pool.data() + offset, length) != 1 ||
            EVP_MAC_update(hmac, out.data(), static_cast<std::size_t>(written)) != 1)
            fail("OpenSSL update");
        position += static_cast<std::uint64_t>(length);
    }
    std::uint8_t tag[64];
    std::size_t tag_length = 0;
    EVP_MAC_final(hmac, tag, &tag_length, sizeof tag);
    const double elapsed = watch.seconds();
    EVP_MAC_CTX_free(hmac);
    EVP_MAC_free(mac);
    EVP_CIPHER_CTX_free(cipher);
    return megabytes_per_second(static_cast<double>(size), elapsed);
}

// The four rates are in megabytes of plain content per second, so they can be divided by one
// another. The two counts are bytes of output.
struct StreamFigures
{
    double construct = 0, rebuild = 0, deflate = 0, crypto = 0;
    std::uint64_t stored = 0, compressed = 0;
};

StreamFigures stream_figures(manager& crypto, const symmetric_ref& key, const bytes& pool, std::uint64_t size)
{
    StreamFigures figures;
    ClearBuffer iv;
    crypto.make_iv(iv);
    // An unnamed temporary file that disappears when it is closed or when the program exits
    // normally, so the failure paths need no clean-up.
    std::FILE* file = std::tmpfile();
    if (file == nullptr)
        fail("tmpfile");

    figures.deflate = deflate_limit(pool, size, &figures.compressed);
    figures.crypto = crypto_limit(pool, size);

    // Lives outside the blocks because the reconstructor needs the metadata after the constructing
    // stream is gone.
    bytes metadata;
    {
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<FileSink>(file, &figures.stored));
        // Chunks go from PoolStream through the AES stream to FileSink. The construct rate thus
        // includes writing to the temporary file, which neither limit has to pay for.
        AesConstructorInputStream stream(kChunk, 0, 1, 1, std::move(outputs),
                                         std::make_unique<PoolStream>(&pool, size), &crypto, key, iv);
        const Stopwatch watch;
        drive(stream, "AES constructor");
        figures.construct = megabytes_per_second(static_cast<double>(size), watch.seconds());
        // Copied before the closing brace destroys the stream that the pointer comes from.
        metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
    }
    // The same FILE is now read after being written, and C requires a flush or a repositioning in
    // between. The rewind also puts the source at the first byte.
    std::fflush(file);
    std::rewind(file);
    {
        std::uint64_t rebuilt = 0;
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<CountingOutput>(&rebuilt));
        // Takes the same key and iv as the constructor, and as its source length the byte count
        // that FileSink kept.
        AesReconstructorInputStream stream(
            kChunk, 0, 1, 1, std::move(outputs), metadata.data(), static_cast<std::uint32_t>(metadata.size()),
            std::make_unique<FileSource>(file, figures.stored), &crypto, key, iv);
        const Stopwatch watch;
        drive(stream, "AES reconstructor");
        figures.rebuild = megabytes_per_second(static_cast<double>(size), watch.seconds());
        // The rate above is worked out from size, so it holds only if that many bytes came back.
        if (rebuilt != size)
            fail("rebuilt size");
    }
    std::fclose(file);
    return figures;
}

void package_figures(manager& crypto, const symmetric_ref& key)
{
    std::printf("Encrypted packages (curve 0 key), packages per second:\n");
    std::printf("  %-6s  %-22s  %12s  %12s  %8s\n", "plain", "form", "wrap/s", "open/s", "size");
    // One text serves all three sizes; the smaller ones use its first bytes.
    const bytes text = make_text(8192);
    struct Form
    {
        const char* name;
        bool compress, salt;
    };
    const Form forms[] = {{"transport (compressed)", true, false},
                          {"buffer (compr.+salt)", true, true},
                          {"uncompressed", false, false}};
    for (std::uint32_t size : {128u, 1024u, 8192u}) {
        for (const Form& form : forms) {
            ClearBuffer package;
            std::uint64_t sequence = 0;
            const double wrap_rate = vc::test::operations_per_second(
                0.5,
                [&] {
                    // Each wrap gets the next sequence number, counted from 0 again for each form
                    // and size.
                    crypto.wrap_package(key, form.compress, form.salt, sequence++, text.data(), size,
                                        package);
                },
                64);
            // Wrapped once more under the fixed number 9, because the open loop below passes 9 on
            // each call. The size column also shows this package.
            crypto.wrap_package(key, form.compress, form.salt, 9, text.data(), size, package);
            ClearBuffer opened;
            const double open_rate = vc::test::operations_per_second(
                0.5,
                [&] {
                    if (const vc::Status status =
                            crypto.unwrap_package(key, 9, package.GetData(), package.GetSize(), opened);
                        !status)
                        fail(status.reason().c_str());
                },
                64);
            std::printf("  %-6u  %-22s  %12.0f  %12.0f  %8u\n", size, form.name, wrap_rate, open_rate,
                        package.GetSize());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const std::uint64_t size = mib << 20;
    manager crypto(0);
    // Comes before the key is built, since the key reference takes its session id from the
    // manager.
    crypto.initialize_session();
    manager::reference<manager::asymmetric_key_data> parent;
    crypto.get_common_asymmetric_key(0, parent);
    ZHandle handle = Z_INVALID_HANDLE;
    if (Z_Generate_Symmetric_Key(parent.get_data()->context, 32, &handle) != Z_OK)
        fail("Z_Generate_Symmetric_Key");
    const symmetric_ref key(crypto.new_symmetric_key_data(parent, handle), &crypto, crypto.get_session_id());

    package_figures(crypto, key);

    const bytes text = make_text(kPool);
    const bytes random = make_random(kPool);
    // Both pools exist by now, so the peak printed here already contains their 16 MiB. A later
    // peak that stays close to it shows that the streams do not hold the content.
    std::printf(
        "\nAES stream, %llu MiB of content in %u KiB chunks (MB/s of content; peak RSS %ld KiB before)\n",
        static_cast<unsigned long long>(mib), kChunk / 1024, peak_rss_kib());
    std::printf("  %-7s  %9s  %9s  %9s  %9s  %9s  %8s  %9s\n", "data", "stored %", "construct", "rebuild",
                "zlib", "aes+hmac", "ratio", "peak KiB");
    // Starts above any ratio to be expected, so that the first row replaces it.
    double worst_ratio = 1e9;
    // Pairs with pointers, so that the loop does not copy the 8 MiB pools.
    for (const auto& [name, pool] :
         {std::pair<const char*, const bytes*>{"text", &text}, {"random", &random}}) {
        const StreamFigures f = stream_figures(crypto, key, *pool, size);
        // The slower stage bounds the whole. If zlib ran at 60 MB/s and the cipher at 900, the
        // limit would be 60, and a construct rate of 54 would give a ratio of 0.9.
        const double limit = std::min(f.deflate, f.crypto);
        const double ratio = vc::test::ratio(f.construct, limit);
        worst_ratio = std::min(worst_ratio, ratio);
        std::printf("  %-7s  %9.1f  %9.1f  %9.1f  %9.1f  %9.1f  %8.3f  %9ld\n", name,
                    100.0 * static_cast<double>(f.stored) / static_cast<double>(size), f.construct, f.rebuild,
                    f.deflate, f.crypto, ratio, peak_rss_kib());
    }
    // The worst row decides. Missing the goal changes the printed word and not the exit code, so a
    // script has to read the output.
    std::printf("ratio = construct / min(zlib, aes+hmac); goal >= 0.85: %s (worst %.3f)\n",
                worst_ratio >= 0.85 ? "met" : "NOT met", worst_ratio);
    return 0;
}
