// A state stream of the user interface (256 MiB by default, bytes deflate
// cannot shrink) stored and read through the engine facade in an offline
// session, beside the AES stream alone over a plain file (the same deflate,
// AES and HMAC, the same disk, without the database, the record and the
// per-chunk client lock). Prints MB/s, the facade's ratio to the AES stream,
// and the peak memory, which the chunk size bounds, not the stream size.
// Options: --dir PATH (default the temporary folder), --mib N.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/stopwatch.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using vc::test::megabytes_per_second;
using vc::test::ratio;
using vc::test::Stopwatch;

constexpr const char* kOffice = "office";
// The owner and pass phrase are used both to write the office and to open it, so the two uses must
// agree.
constexpr const char* kOwner = "owner";
constexpr const char* kPassphrase = "owner pass phrase";
constexpr std::int32_t kKind = 1;

// On Linux ru_maxrss is in KiB and is a high-water mark that never falls, so where it is read in
// main decides what it covers.
long peak_kib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Pseudo-random bytes made chunk by chunk, never held whole.
class GeneratedSource : public ConstructorInputStream
{
public:
    explicit GeneratedSource(std::uint64_t size) : ConstructorInputStream(16, 0, 0, 0, nullptr), size_(size)
    {}

    // Makes one chunk per call, then needs one more call to end. With 100 bytes and chunks of 64,
    // the calls give 64, 36 and 0 bytes; only the third sets end_of_data_.
    bool ProcessNextChunk() override
    {
        chunk_valid_ = true;
        if (produced_ >= size_) {
            // The empty chunk is still pushed to the outputs, and its zero length makes
            // IsChunkValid false.
            length_ = 0;
            end_of_data_ = true;
            return PushChunkToOutputs();
        }
        // The minimum is taken in 64 bits and narrowed afterwards, so more than 4 GiB remaining is
        // not cut to a wrong length.
        length_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_size_, size_ - produced_));
        // The loop copies 8 bytes at a time and may run up to 7 past length_: for 36 bytes the
        // last copy fills 32 to 39. The 8 spare bytes hold that.
        buffer_.resize(chunk_size_ + 8);
        for (std::uint32_t at = 0; at < length_; at += 8) {
            // A xorshift step. The state must not start at zero, or it would stay zero. It carries
            // over between chunks, and each new source starts from the same value, so both sides
            // of the benchmark store the same bytes.
            state_ ^= state_ << 13;
            state_ ^= state_ >> 7;
            state_ ^= state_ << 17;
            std::memcpy(buffer_.data() + at, &state_, 8);
        }
        produced_ += length_;
        return PushChunkToOutputs();
    }
    bool IsChunkValid() const override { return chunk_valid_ && length_ > 0; }
    const std::uint8_t* GetChunk() const override { return buffer_.data(); }
    std::uint32_t GetChunkSize() const override { return length_; }
    bool IsEndOfData() const override { return end_of_data_; }
    // True as soon as the last bytes are made, one call before IsEndOfData; a loop that stopped
    // here would miss the closing empty chunk.
    bool IsLastChunk() const override { return produced_ >= size_; }
    void Abort() override { AbortOutputStreams(); }
    double GetProgress() const override
    {
        // An empty stream counts as complete, which avoids dividing zero by zero.
        return size_ == 0 ? 1.0 : static_cast<double>(produced_) / static_cast<double>(size_);
    }
    std::uint64_t GetTotalSize() const override { return size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override { return nullptr; }
    std::uint32_t GetMetadataSize() override { return 0; }

private:
    std::uint64_t size_;
    std::uint64_t produced_ = 0;
    std::uint64_t state_ = 0x9E3779B97F4A7C15ull;
    std::uint32_t length_ = 0;
    bool end_of_data_ = false;
    std::vector<std::uint8_t> buffer_;
};

// Counts what it is given.
class CountingSink : public OutputStream
{
public:
    // The counter belongs to the caller and must outlive the sink. The sink itself is moved into a
    // stream, so this pointer is how the caller gets the total.
    explicit CountingSink(std::uint64_t* count) : count_(count) {}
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

// Writes a plain file, flushed to disk at the end as the database does.
class PlainFileSink : public OutputStream
{
public:
    // A failed open leaves file_ null, which AppendData reports as a failed write.
    explicit PlainFileSink(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {}
    ~PlainFileSink() override
    {
        if (file_ != nullptr)
            std::fclose(file_);
    }
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        // A short write, as on a full disk, counts as failure.
        return file_ != nullptr && std::fwrite(data, 1, size, file_) == size;
    }
    // The order matters: fflush hands the buffered bytes to the system, then fsync forces them to
    // disk. The other way round, the buffered tail would miss the sync.
    bool SetEndOfData() override { return std::fflush(file_) == 0 && fsync(fileno(file_)) == 0; }
    void Abort() override {}

private:
    std::FILE* file_;
};

// Pulls the stream until it reports its end. The callers hold only the outermost stream, whose
// source and outputs are worked through it.
bool drive(InputStream& stream)
{
    while (!stream.IsEndOfData()) {
        if (!stream.ProcessNextChunk()) {
            std::fprintf(stderr, "stream failed: %s\n", stream.failure().reason().c_str());
            return false;
        }
    }
    return true;
}

// Wraps a single output in the array the stream constructors take, passing on its ownership.
std::unique_ptr<OutputStreamArray> outputs(std::unique_ptr<OutputStream> only)
{
    auto array = std::make_unique<OutputStreamArray>();
    array->push_back(std::move(only));
    return array;
}

// Creates the database with its one user, so that the client can open an offline session on it. It
// is closed before returning, as main then opens the same folder through the client.
void write_office(const std::string& base)
{
    vc::test::KeySession session;
    vellumcrest_database database;
    if (!database.create_database(base, 1, kOffice, kOwner))
        std::exit(1);
    auto owner = vc::test::make_user_with_keys(session.crypto, kOwner, kPassphrase);
    if (!owner->change_passphrase(session.crypto, -1, 0, ObfuscatedString(kPassphrase)))
        std::exit(1);
    owner->set_timestamp(10);
    database.begin_transaction();
    database.write_user(*owner);
    database.commit_transaction();
    database.close();
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    std::string dir = std::filesystem::temp_directory_path().string();
    std::uint64_t mib = 256;
    // Options are read in pairs: an unknown one is skipped with its value, and a last one without
    // a value is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--dir") == 0)
            dir = argv[i + 1];
        else if (std::strcmp(argv[i], "--mib") == 0)
            mib = std::strtoull(argv[i + 1], nullptr, 10);
    }
    const std::uint64_t size = mib * 1024 * 1024;
    // The process id keeps the folders of runs at the same time apart.
    const std::string base = dir + "/bench_persistent_state_" + std::to_string(getpid());
    std::filesystem::create_directories(base);
    write_office(base);
    // Taken after the office is written, so the memory used for making keys and the database is
    // not counted as growth from the stream.
    const long peak_before = peak_kib();

    // Through the facade: an offline session, default chunk sizes (256 KiB).
    double facade_store = 0;
    double facade_read = 0;
    {
        vellumcrest_client client;
        client.set_callbacks(vc::test::front::callbacks(nullptr));
        if (!client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, base, false, kOwner, kOffice,
                         ObfuscatedString(kPassphrase)) ||
            !client.start_offline())
            return 1;
        vc::test::front::State state;
        state.kind = kKind;
        bool dropped = false;
        std::string error;
        // Started once the session is open, so opening and logging in are not timed.
        Stopwatch store_clock;
        // A true result is not enough: if the state was dropped, the time would not be that of a
        // store.
        if (!client.set_local_persistent_state(kKind, state, true, std::make_unique<GeneratedSource>(size),
                                               nullptr, nullptr, 0, dropped, error) ||
            dropped)
            return 1;
        facade_store = store_clock.seconds();
        std::uint64_t received = 0;
        std::unique_ptr<vellumcrest_serialized_object> back;
        Stopwatch read_clock;
        // The byte count shows that the whole stream came back; the contents are not compared.
        if (!client.get_local_persistent_state(kKind, back, std::make_unique<CountingSink>(&received),
                                               nullptr, 0, error) ||
            received != size)
            return 1;
        facade_read = read_clock.seconds();
        client.stop_offline();
    }
    // Read before the AES part, whose own memory could otherwise raise the mark and be taken for
    // the facade's.
    const long peak_facade = peak_kib();

    // The AES stream alone over a plain file.
    double alone_store = 0;
    double alone_read = 0;
    {
        vc::test::KeySession session;
        auto user = vc::test::make_user_with_keys(session.crypto, kOwner, kPassphrase);
        vellumcrest_database::symmetric_key key;
        session.crypto.make_symmetric_key(user->get_local_database_symmetric_key(session.crypto), key);
        ClearBuffer iv;
        session.crypto.make_iv(iv);
        const std::string path = base + "/alone.aes";
        constexpr std::uint32_t kChunk = 256 * 1024;
        Stopwatch store_clock;
        // Bytes go from the generated source through the AES stream into the plain file. The
        // reader below runs the path backwards, from the file to the counter, and needs the same
        // key and IV.
        AesConstructorInputStream writer(kChunk, 0, 1, 0, outputs(std::make_unique<PlainFileSink>(path)),
                                         std::make_unique<GeneratedSource>(size), &session.crypto, key, iv);
        if (!drive(writer))
            return 1;
        alone_store = store_clock.seconds();
        // Taken only once the writer has run to its end; the reader is built from it.
        const ClearBuffer metadata(writer.GetMetadataSize(), writer.GetMetadata());
        std::uint64_t received = 0;
        Stopwatch read_clock;
        AesReconstructorInputStream reader(kChunk, 0, 1, 0,
                                           outputs(std::make_unique<CountingSink>(&received)),
                                           metadata.GetData(), metadata.GetSize(),
                                           std::make_unique<FileConstructorInputStream>(
                                               kChunk, 0, 1, 0, nullptr, path, vc::platform::File(), false),
                                           &session.crypto, key, iv);
        if (!drive(reader) || received != size)
            return 1;
        alone_read = read_clock.seconds();
    }
    // The database and alone.aes both lie in this folder, so it goes only after both measurements.
    std::filesystem::remove_all(base);

    const double bytes = static_cast<double>(size);
    std::printf("persistent-state stream of %llu MiB (incompressible), chunks of 256 KiB\n",
                static_cast<unsigned long long>(mib));
    std::printf("%-8s %14s %14s %13s\n", "", "facade MB/s", "AES alone MB/s", "facade/alone");
    // The times are passed in reverse because speed is the inverse of time: 2 s alone against 2.5
    // s through the facade gives 0.80, the facade at 80% of the speed.
    std::printf("%-8s %14.1f %14.1f %13.2f\n", "store", megabytes_per_second(bytes, facade_store),
                megabytes_per_second(bytes, alone_store), ratio(alone_store, facade_store));
    std::printf("%-8s %14.1f %14.1f %13.2f\n", "read", megabytes_per_second(bytes, facade_read),
                megabytes_per_second(bytes, alone_read), ratio(alone_read, facade_read));
    std::printf(
        "peak memory: %ld KiB before the stream, %ld KiB after the facade's store and read (+%ld KiB)\n",
        peak_before, peak_facade, peak_facade - peak_before);
    return 0;
}
