// Block checksum lists of a 1 GiB work file (computed, and verified against
// the computed list), beside zlib's adler32 over the same bytes in memory and
// over the same file read in the same 256 KiB chunks. The file is written
// just before, so it is read from the page cache; the figures are the best of
// three. The computed list must equal the one ChecksumOutputStream records
// while the same bytes are written. The temporary file is removed at the end.
// Environment: VC_BENCH_CHECKSUM_MIB (file size in MiB, default 1024) for a
// machine short of disk or memory; VC_BENCH_DIR (default the temporary folder).
#include "engine/foundation/utilities/vellumcrest_file_checksum.h"
#include "engine/storage/streams/vellumcrest_data_streams_checksum.h"
#include "support/log_to_stderr.h"
#include "support/stopwatch.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using vc::test::best_seconds;
using vc::test::print_rate;

constexpr int kRepetitions = 3;

// Counts progress messages as a user interface would receive them.
class CountingWindow : public MessageTarget
{
public:
    bool post_message(std::uint32_t, std::uintptr_t, std::intptr_t) override
    {
        ++count;
        return true;
    }
    long count = 0;
};

class TemporaryFile
{
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    ~TemporaryFile()
    {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::vector<unsigned char> sample_bytes(std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t i = 0; i + 8 <= size; i += 8) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        for (int b = 0; b < 8; ++b)
            bytes[i + b] = static_cast<unsigned char>(state >> (8 * b));
    }
    return bytes;
}

std::size_t size_from_environment()
{
    const char* mib = std::getenv("VC_BENCH_CHECKSUM_MIB");
    const long value = mib ? std::atol(mib) : 1024;
    return static_cast<std::size_t>(value > 0 ? value : 1024) * 1024 * 1024;
}

} // namespace

int main()
{
    vc::test::log_to_stderr();
    const std::size_t size = size_from_environment();
    const char* dir = std::getenv("VC_BENCH_DIR");
    const TemporaryFile file(
        std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) /
        ("vc-bench-checksum-" + std::to_string(::getpid())));

    const auto bytes = sample_bytes(size);
    {
        const int out = ::open(file.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0) {
            std::perror("create");
            return 1;
        }
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote =
                ::write(out, bytes.data() + done, std::min<std::size_t>(size - done, 8 << 20));
            if (wrote <= 0) {
                std::perror("write");
                ::close(out);
                return 1;
            }
            done += static_cast<std::size_t>(wrote);
        }
        ::close(out);
    }
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }

    std::printf("file_checksum of %zu MiB (page cache warm), best of %d\n", size >> 20, kRepetitions);
    const auto total = static_cast<double>(size);

    uLong in_memory = 0;
    const double memory_seconds = best_seconds(kRepetitions, [&] {
        in_memory = adler32(adler32(0, Z_NULL, 0), bytes.data(), 0);
        for (std::size_t done = 0; done < size; done += kChecksumChunkSize)
            in_memory = adler32(in_memory, bytes.data() + done,
                                static_cast<uInt>(std::min<std::size_t>(kChecksumChunkSize, size - done)));
    });
    const double memory_rate = print_rate("zlib adler32 in memory", total, memory_seconds);

    uLong from_file = 0;
    auto buffer = std::make_unique<unsigned char[]>(kChecksumChunkSize);
    const double read_seconds = best_seconds(kRepetitions, [&] {
        from_file = adler32(0, Z_NULL, 0);
        for (off_t offset = 0;;) {
            const ssize_t got = ::pread(fd, buffer.get(), kChecksumChunkSize, offset);
            if (got <= 0)
                break;
            from_file = adler32(from_file, buffer.get(), static_cast<uInt>(got));
            offset += got;
        }
    });
    const double read_rate = print_rate("zlib adler32 read from the file", total, read_seconds);

    std::vector<std::uint32_t> list;
    CountingWindow window;
    const std::atomic<bool> cancel{false};
    bool mismatch = false;
    bool completed = true;
    const double compute_seconds = best_seconds(kRepetitions, [&] {
        list.clear();
        completed = file_checksum(fd, list, false, &window, cancel, mismatch) && completed;
    });
    print_rate("file_checksum (compute)", total, compute_seconds, "adler32 read from the file", read_rate);
    const double verify_seconds = best_seconds(kRepetitions, [&] {
        completed = file_checksum(fd, list, true, &window, cancel, mismatch) && !mismatch && completed;
    });
    print_rate("file_checksum (verify)", total, verify_seconds, "adler32 read from the file", read_rate);
    std::printf("    ratio of file_checksum (compute) to adler32 in memory %.2f\n",
                vc::test::ratio(total / compute_seconds / 1e6, memory_rate));

    ::close(fd);
    // The list a written version records, in the writer's 256 KiB chunks.
    std::vector<std::uint32_t> recorded;
    ChecksumOutputStream recorder(&recorded);
    for (std::size_t done = 0; done < size; done += kChecksumChunkSize) {
        const std::size_t chunk = std::min<std::size_t>(kChecksumChunkSize, size - done);
        recorder.AppendData(bytes.data() + done, static_cast<std::uint32_t>(chunk), done + chunk == size);
    }
    recorder.SetEndOfData();
    const bool agrees = completed && in_memory == from_file &&
                        list.back() == static_cast<std::uint32_t>(from_file) && list == recorded;
    std::printf("    %zu list entries, %ld progress messages, checksums %s\n", list.size(), window.count,
                agrees ? "agree" : "DISAGREE");
    return agrees ? 0 : 1;
}
