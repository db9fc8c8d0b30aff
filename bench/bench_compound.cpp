// Compound and search stream benchmark: the search stream over 100 MiB of
// text for a 12-byte pattern beside glibc memmem over the same bytes, and a
// compound stream of 10,000 files of 4 KiB beside `tar -cf - folder | cat`
// (both read from a warm page cache), plus the restore of that stream.
//
// usage: bench_compound [scratch folder]
#include "engine/storage/compound/vellumcrest_compound_input.h"
#include "engine/storage/compound/vellumcrest_compound_output.h"
#include "engine/storage/streams/vellumcrest_data_streams_search.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using vc::test::best_measured_seconds;
using vc::test::best_seconds;
using vc::test::print_rate;
using vc::test::rate_per_second;

// Must stay a multiple of kChunk: 100 MiB gives exactly 100 chunks, and the search loop passes a
// full kChunk each time without checking what is left.
constexpr std::size_t kSearchBytes = 100u << 20;
constexpr std::uint32_t kChunk = 1u << 20;
constexpr int kFiles = 10000;
// With kFiles this gives 40,960,000 bytes of content, about 39 MiB.
constexpr std::size_t kFileSize = 4096;

// Collects what a stream produces: its bytes, or only their count.
class SinkOutputStream : public OutputStream
{
public:
    // Neither pointer is owned, and both must outlive the stream. A null keep means count only;
    // count is dereferenced on each append and must not be null.
    SinkOutputStream(Bytes* keep, std::uint64_t* count) : keep_(keep), count_(count) {}
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        if (keep_)
            keep_->insert(keep_->end(), data, data + size);
        *count_ += size;
        return true;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}

private:
    Bytes* keep_;
    std::uint64_t* count_;
};

// Lower-case words and spaces: the shift table sees a realistic spread of bytes.
Bytes text_like(std::size_t size)
{
    // The fixed seed makes the text the same in each run, so figures from different runs compare.
    std::mt19937 random(147);
    Bytes text(size);
    for (std::uint8_t& c : text) {
        // Values 0 to 25 become letters (2 gives 'c') and 26 to 31 become spaces, so about 6 bytes
        // in 32 are spaces.
        const auto r = random() % 32;
        c = r < 26 ? static_cast<std::uint8_t>('a' + r) : ' ';
    }
    return text;
}

void bench_search()
{
    std::printf("search of %zu MiB for a 12-byte pattern (absent), chunks of 1 MiB:\n", kSearchBytes >> 20);
    const Bytes text = text_like(kSearchBytes);
    // Uses only bytes that occur in the text, so partial matches come up, and its length must
    // equal the 12 passed to the stream below.
    const std::string pattern = "quarterly rq";
    const auto run = [&](bool case_sensitive) {
        bool found = false;
        // A new stream and flag for each run, so no search state carries over from the run before.
        SearchOutputStream stream(12, reinterpret_cast<const std::uint8_t*>(pattern.data()), case_sensitive,
                                  &found);
        for (std::size_t at = 0; at < text.size(); at += kChunk)
            stream.AppendData(text.data() + at, kChunk, at + kChunk >= text.size());
        // A match would mean the pattern is not absent, and the rate would no longer stand for a
        // search through the whole text.
        if (found)
            std::abort();
    };
    const double memmem_seconds = best_seconds(3, [&] {
        if (::memmem(text.data(), text.size(), pattern.data(), pattern.size()) != nullptr)
            std::abort();
    });
    const double reference = print_rate("glibc memmem", static_cast<double>(text.size()), memmem_seconds);
    print_rate("search stream, case-sensitive", static_cast<double>(text.size()),
               best_seconds(3, [&] { run(true); }), "memmem", reference);
    print_rate("search stream, ignoring case", static_cast<double>(text.size()),
               best_seconds(3, [&] { run(false); }), "memmem", reference);
}

void bench_compound(const fs::path& scratch)
{
    const fs::path folder = scratch / "folder";
    // Deletes what an earlier run left here, so a scratch folder given by the caller must not hold
    // anything of value under this name.
    fs::remove_all(folder);
    std::vector<std::string> paths;
    Bytes content(kFileSize);
    for (int i = 0; i < kFiles; ++i) {
        // Spreads the files over 100 folders of 100: file 1234 goes to d12/f1234.
        const fs::path path = folder / ("d" + std::to_string(i / 100)) / ("f" + std::to_string(i));
        fs::create_directories(path.parent_path());
        // The bytes count upwards from the file's number and wrap at 256, so file 300 starts with
        // 44. Neighbouring files therefore differ.
        for (std::size_t k = 0; k < content.size(); ++k)
            content[k] = static_cast<std::uint8_t>(i + k);
        // The temporary stream is closed at the end of this statement, so each file is complete
        // before anything reads it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), kFileSize);
        paths.push_back(path.string());
    }
    // Counts file content only, without tar headers or compound metadata, so that all the rates
    // below share one basis.
    const double bytes = static_cast<double>(kFiles) * kFileSize;
    std::printf("compound stream of %d files of %zu KiB (chunks of 1 MiB):\n", kFiles, kFileSize >> 10);

    // The pipe through cat matters: GNU tar skips reading file contents when its archive is
    // /dev/null itself.
    const std::string tar = "tar -cf - -C '" + scratch.string() + "' folder | cat >/dev/null";
    // This untimed run reads the files once, so the timed runs find them in the page cache.
    if (std::system(tar.c_str()) != 0)
        std::printf("    tar failed\n");
    const double tar_seconds = best_seconds(3, [&] { (void)std::system(tar.c_str()); });
    const double tar_rate = print_rate("tar -cf - folder | cat", bytes, tar_seconds);
    std::printf("    %-34s %10.0f files/s\n", "tar", rate_per_second(kFiles, tar_seconds));

    Bytes stream_bytes;
    Bytes metadata;
    // The lambda returns its own time, which leaves clearing, the sink's setup and the metadata
    // copy out of the figure.
    const double read_seconds = best_measured_seconds(3, [&] {
        stream_bytes.clear();
        std::uint64_t count = 0;
        auto outputs = std::make_unique<OutputStreamArray>();
        // The sink only counts here, so storing the output does not slow the measured stream.
        outputs->push_back(std::make_unique<SinkOutputStream>(nullptr, &count));
        const vc::test::Stopwatch watch;
        CompoundFileConstructorInputStream stream(kChunk, 0, 0, 0, std::move(outputs), paths, {},
                                                  folder.string());
        while (!stream.IsEndOfData())
            if (!stream.ProcessNextChunk())
                std::abort();
        const double seconds = watch.seconds();
        // Copied after the end of data and while the stream still exists, because the restore
        // below needs it after the stream is gone.
        metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
        return seconds;
    });
    print_rate("compound constructor stream", bytes, read_seconds, "tar", tar_rate);
    std::printf("    %-34s %10.0f files/s  (metadata %zu bytes)\n", "compound constructor stream",
                rate_per_second(kFiles, read_seconds), metadata.size());

    // The restore, fed from memory into fresh folders each time.
    const Bytes all = [&] {
        // This untimed pass keeps the bytes. They go with the metadata from the timed runs because
        // the paths, files and chunk size are the same.
        Bytes kept;
        std::uint64_t count = 0;
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<SinkOutputStream>(&kept, &count));
        CompoundFileConstructorInputStream stream(kChunk, 0, 0, 0, std::move(outputs), paths, {},
                                                  folder.string());
        while (!stream.IsEndOfData())
            stream.ProcessNextChunk();
        return kept;
    }();
    int round = 0;
    const double restore_seconds = best_measured_seconds(3, [&] {
        const fs::path target = scratch / ("restored" + std::to_string(round++));
        const vc::test::Stopwatch watch;
        {
            // The inner block destroys the output stream before the time is read, so its cleanup
            // counts as part of the restore.
            CompoundFileOutputStream output(false, {}, target.string());
            // The metadata is handed over before the first data.
            output.SetMetadata(vc::platform::SecureBytes(metadata.data(), metadata.size()));
            for (std::size_t at = 0; at < all.size(); at += kChunk) {
                // The last chunk may be short: 40,960,000 bytes would make 39 full chunks and one
                // of 65,536 bytes.
                const std::size_t size = std::min<std::size_t>(kChunk, all.size() - at);
                if (!output.AppendData(all.data() + at, static_cast<std::uint32_t>(size),
                                       at + size == all.size()))
                    std::abort();
            }
            if (!output.SetEndOfData())
                std::abort();
        }
        // Taken before the restored folder is deleted, so the deletion is not timed.
        const double seconds = watch.seconds();
        fs::remove_all(target);
        return seconds;
    });
    print_rate("compound restore (create + write)", bytes, restore_seconds);
    std::printf("    %-34s %10.0f files/s\n", "compound restore", rate_per_second(kFiles, restore_seconds));
    fs::remove_all(folder);
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const fs::path scratch =
        argc > 1 ? fs::path(argv[1])
                 : fs::temp_directory_path() / ("vc-bench-compound-" + std::to_string(::getpid()));
    fs::create_directories(scratch);
    bench_search();
    bench_compound(scratch);
    // Only the folder named after the process is removed whole; one given as an argument stays,
    // along with whatever else it holds.
    if (argc <= 1)
        fs::remove_all(scratch);
    return 0;
}
