// Delta coding benchmark: delta size and encode/decode throughput of the
// delta streams against xdelta3 and zstd --patch-from (run by
// bench_delta_tools.sh) on four reference/target pairs, the effect of the
// hash-chain bound, linear time on zeros and peak memory for a 1 GiB version.
//
// usage: bench_delta [scratch folder] [block KiB] [window factor] [minimum copy]
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_file_input.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "engine/vellumcrest_engine.h"
#include "support/stopwatch.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;

struct Params
{
    std::uint32_t block = 128 * 1024;
    std::uint8_t factor = 1;
    std::uint8_t minimum_copy = 5;
};

void write_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

long peak_rss_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

// Collects or counts what a stream produces.
class SinkOutputStream : public OutputStream
{
public:
    explicit SinkOutputStream(Bytes* keep, std::uint64_t* count) : keep_(keep), count_(count) {}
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

// Compares what a stream produces with the expected bytes, without keeping it.
class CompareOutputStream : public OutputStream
{
public:
    CompareOutputStream(const Bytes* expected, bool* same) : expected_(expected), same_(same)
    {
        *same_ = true;
    }
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        if (position_ + size > expected_->size() ||
            std::memcmp(expected_->data() + position_, data, size) != 0)
            *same_ = false;
        position_ += size;
        return true;
    }
    bool SetEndOfData() override
    {
        if (position_ != expected_->size())
            *same_ = false;
        return true;
    }
    void Abort() override { *same_ = false; }

private:
    const Bytes* expected_;
    bool* same_;
    std::size_t position_ = 0;
};

std::unique_ptr<OutputStreamArray> sink(Bytes* keep, std::uint64_t* count)
{
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<SinkOutputStream>(keep, count));
    return outputs;
}

bool drive(InputStream& stream)
{
    while (!stream.IsEndOfData())
        if (!stream.ProcessNextChunk())
            return false;
    return true;
}

std::unique_ptr<FileConstructorInputStream> file_stream(const fs::path& path)
{
    return std::make_unique<FileConstructorInputStream>(65536, 0, 0, 0, nullptr, path.string(),
                                                        vc::platform::File(), false);
}

struct Encoded
{
    Bytes delta;
    Bytes metadata;
    double seconds = 0;
};

Encoded encode(const fs::path& reference, const fs::path& target, const Params& params,
               std::uint32_t max_chain = DeltaComputor::kDefaultMaxChainCandidates,
               std::uint32_t max_probes = DeltaComputor::kDefaultMaxProbes)
{
    Encoded result;
    DeltaComputor computor(max_chain, max_probes);
    std::uint64_t count = 0;
    const Stopwatch watch;
    DeltaConstructorInputStream stream(65536, 0, 0, 0, sink(&result.delta, &count), params.block,
                                       file_stream(reference), file_stream(target), &computor, params.factor,
                                       params.minimum_copy);
    if (!drive(stream))
        std::fprintf(stderr, "encode failed\n");
    result.seconds = watch.seconds();
    result.metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
    return result;
}

// Rebuilds the target, compares it with `expected` and returns the seconds taken.
double decode(const fs::path& reference, const Encoded& encoded, const Bytes& expected, bool* same)
{
    DeltaReconstructor reconstructor;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<CompareOutputStream>(&expected, same));
    const Stopwatch watch;
    DeltaReconstructorInputStream stream(
        65536, 0, 0, 0, std::move(outputs), encoded.metadata.data(),
        static_cast<std::uint32_t>(encoded.metadata.size()),
        std::make_unique<MemoryConstructorInputStream>(65536, 0, 0, 0, nullptr, encoded.delta.data(),
                                                       static_cast<std::uint32_t>(encoded.delta.size())),
        file_stream(reference), &reconstructor);
    if (!drive(stream))
        std::fprintf(stderr, "decode failed\n");
    return watch.seconds();
}

std::size_t deflated_size(const Bytes& bytes)
{
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION);
    return size;
}

struct ToolResult
{
    std::string name;
    std::uint64_t size = 0;
    double encode_seconds = 0;
    double decode_seconds = 0;
    bool ok = false;
};

std::vector<ToolResult> run_tools(const fs::path& script, const fs::path& reference, const fs::path& target,
                                  const fs::path& scratch)
{
    std::vector<ToolResult> results;
    const fs::path report = scratch / "tools.txt";
    const std::string out_path = report.string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> args{"bash", script.string(), reference.string(), target.string(),
                                  scratch.string()};
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, "bash", &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
    }
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(report);
    ToolResult r;
    int ok = 0;
    while (in >> r.name >> r.size >> r.encode_seconds >> r.decode_seconds >> ok) {
        r.ok = ok == 1;
        results.push_back(r);
    }
    return results;
}

// --- the corpus ------------------------------------------------------------

Bytes make_text(std::mt19937& rng, std::size_t size)
{
    static const char* words[] = {"version", "document",  "the",    "of",     "encrypted", "stream",
                                  "delta",   "window",    "office", "share",  "a",         "to",
                                  "and",     "reference", "target", "block",  "key",       "user",
                                  "chunk",   "metadata",  "server", "client", "folder",    "copy"};
    Bytes text;
    text.reserve(size + 64);
    std::size_t line = 0;
    while (text.size() < size) {
        const char* word = words[rng() % (sizeof words / sizeof *words)];
        text.insert(text.end(), word, word + std::strlen(word));
        if (++line % 12 == 0) {
            text.push_back('\n');
            if (rng() % 4 == 0) {
                const std::string number = std::to_string(rng() % 100000);
                text.insert(text.end(), number.begin(), number.end());
            }
        } else {
            text.push_back(' ');
        }
    }
    text.resize(size);
    return text;
}

Bytes small_edits(std::mt19937& rng, Bytes data, int edits)
{
    for (int i = 0; i < edits; ++i) {
        const std::size_t at = rng() % data.size();
        const std::size_t length = 1 + rng() % 20;
        switch (rng() % 3) {
        case 0:
            for (std::size_t k = 0; k < length && at + k < data.size(); ++k)
                data[at + k] = static_cast<std::uint8_t>('A' + rng() % 26);
            break;
        case 1: {
            Bytes insert(length);
            for (auto& b : insert)
                b = static_cast<std::uint8_t>('a' + rng() % 26);
            data.insert(data.begin() + at, insert.begin(), insert.end());
            break;
        }
        default:
            data.erase(data.begin() + at, data.begin() + std::min(data.size(), at + length));
        }
    }
    return data;
}

Bytes make_binary(std::mt19937& rng, std::size_t size)
{
    // Structured binary: records with counters, small integers and random
    // payload, like a database or an object file rather than pure noise.
    Bytes data(size);
    std::uint32_t counter = 0;
    for (std::size_t i = 0; i + 16 <= size; i += 16) {
        std::memcpy(&data[i], &counter, 4);
        ++counter;
        const std::uint32_t small = rng() % 1000;
        std::memcpy(&data[i + 4], &small, 4);
        const std::uint64_t payload = (std::uint64_t{rng()} << 32) | rng();
        std::memcpy(&data[i + 8], &payload, 8);
    }
    return data;
}

Bytes block_edits(std::mt19937& rng, Bytes data, int inserts, int deletes, std::size_t max_block)
{
    for (int i = 0; i < inserts + deletes; ++i) {
        const std::size_t at = rng() % data.size();
        const std::size_t length = 1 + rng() % max_block;
        if (i % 2 == 0 && inserts-- > 0) {
            Bytes insert(length);
            for (auto& b : insert)
                b = static_cast<std::uint8_t>(rng());
            data.insert(data.begin() + at, insert.begin(), insert.end());
        } else {
            data.erase(data.begin() + at, data.begin() + std::min(data.size(), at + length));
        }
    }
    return data;
}

struct Pair
{
    std::string name;
    fs::path reference;
    fs::path target;
};

std::vector<Pair> make_corpus(const fs::path& dir)
{
    std::mt19937 rng(20261212);
    std::vector<Pair> pairs;
    const auto add = [&](const std::string& name, const Bytes& reference, const Bytes& target) {
        pairs.push_back({name, dir / (name + ".ref"), dir / (name + ".new")});
        write_file(pairs.back().reference, reference);
        write_file(pairs.back().target, target);
    };
    {
        const Bytes text = make_text(rng, 10u << 20);
        add("a_text_10MiB_200_edits", text, small_edits(rng, text, 200));
    }
    {
        const Bytes binary = make_binary(rng, 50u << 20);
        add("b_binary_50MiB_blocks", binary, block_edits(rng, binary, 10, 10, 32 * 1024));
    }
    {
        Bytes zeros(64u << 20, 0);
        Bytes changed = zeros;
        for (int i = 0; i < 8; ++i)
            changed[rng() % changed.size()] = static_cast<std::uint8_t>(1 + rng() % 255);
        add("c_zeros_64MiB_8_bytes", zeros, changed);
    }
    const fs::path old_python =
        "/usr/lib/google-cloud-sdk/platform/bundledpythonunix/lib/libpython3.12.so.1.0";
    const fs::path new_python = "/root/.pyenv/versions/3.12.1/lib/libpython3.12.so.1.0";
    const fs::path old_kubectl = "/usr/lib/google-cloud-sdk/bin/kubectl.1.32";
    const fs::path new_kubectl = "/usr/lib/google-cloud-sdk/bin/kubectl.1.33";
    if (fs::exists(old_python) && fs::exists(new_python))
        pairs.push_back({"d_libpython3.12_two_builds", old_python, new_python});
    if (fs::exists(old_kubectl) && fs::exists(new_kubectl))
        pairs.push_back({"d_kubectl_1.32_to_1.33", old_kubectl, new_kubectl});
    return pairs;
}

// --- 1 GiB in bounded memory -----------------------------------------------

// A generated version: pseudo-random bytes by position; the "new" variant
// changes one byte every 64 MiB.
class PatternInputStream : public ConstructorInputStream
{
public:
    PatternInputStream(std::uint64_t size, bool changed)
        : ConstructorInputStream(65536, 0, 0, 0, nullptr), size_(size), changed_(changed)
    {}
    bool ProcessNextChunk() override
    {
        chunk_valid_ = true;
        current_ = 0;
        if (position_ >= size_) {
            end_ = true;
            return PushChunkToOutputs();
        }
        buffer_.resize(chunk_size_);
        current_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_size_, size_ - position_));
        for (std::uint32_t i = 0; i < current_; ++i) {
            const std::uint64_t at = position_ + i;
            std::uint64_t x = (at / 8) * 0x9E3779B97F4A7C15ull;
            x ^= x >> 29;
            buffer_[i] = static_cast<std::uint8_t>(x >> (8 * (at % 8)));
            if (changed_ && at % (64u << 20) == 12345)
                buffer_[i] ^= 0xFF;
        }
        position_ += current_;
        return PushChunkToOutputs();
    }
    bool IsChunkValid() const override { return chunk_valid_ && current_ > 0; }
    const std::uint8_t* GetChunk() const override { return buffer_.data(); }
    std::uint32_t GetChunkSize() const override { return current_; }
    bool IsEndOfData() const override { return end_; }
    bool IsLastChunk() const override { return position_ == size_; }
    void Abort() override {}
    double GetProgress() const override { return StreamProgress(position_, size_); }
    std::uint64_t GetTotalSize() const override { return size_; }
    std::uint32_t GetMemoryUsage() const override { return chunk_size_; }
    std::uint32_t GetCostWeight() const override { return 100; }
    const std::uint8_t* GetMetadata() override { return nullptr; }
    std::uint32_t GetMetadataSize() override { return 0; }

private:
    std::uint64_t size_;
    bool changed_;
    std::uint64_t position_ = 0;
    std::uint32_t current_ = 0;
    bool end_ = false;
    Bytes buffer_;
};

void one_gibibyte(const Params& params)
{
    constexpr std::uint64_t size = 1ull << 30;
    const long before = peak_rss_kib();
    DeltaComputor computor;
    Bytes delta;
    std::uint64_t count = 0;
    Stopwatch watch;
    DeltaConstructorInputStream constructor(
        65536, 0, 0, 0, sink(&delta, &count), params.block, std::make_unique<PatternInputStream>(size, false),
        std::make_unique<PatternInputStream>(size, true), &computor, params.factor, params.minimum_copy);
    drive(constructor);
    const double encode_seconds = watch.seconds();
    const Bytes metadata(constructor.GetMetadata(),
                         constructor.GetMetadata() + constructor.GetMetadataSize());
    const long after_encode = peak_rss_kib();

    DeltaReconstructor reconstructor;
    std::uint64_t rebuilt = 0;
    watch.restart();
    DeltaReconstructorInputStream reconstructed(
        65536, 0, 0, 0, sink(nullptr, &rebuilt), metadata.data(), static_cast<std::uint32_t>(metadata.size()),
        std::make_unique<MemoryConstructorInputStream>(65536, 0, 0, 0, nullptr, delta.data(),
                                                       static_cast<std::uint32_t>(delta.size())),
        std::make_unique<PatternInputStream>(size, false), &reconstructor);
    drive(reconstructed);
    const double decode_seconds = watch.seconds();
    const long after_decode = peak_rss_kib();
    std::printf("1 GiB version (generated, 1 byte changed per 64 MiB): delta %zu bytes, encode %.0f MB/s, "
                "decode %.0f MB/s, rebuilt %llu bytes\n",
                delta.size(), megabytes_per_second(size, encode_seconds),
                megabytes_per_second(size, decode_seconds), static_cast<unsigned long long>(rebuilt));
    std::printf("  peak RSS: %ld KiB before, %ld KiB after encoding, %ld KiB after decoding "
                "(growth %ld KiB; window sizes: (M + 3) x B = %u KiB)\n",
                before, after_encode, after_decode, after_decode - before,
                (params.factor + 3u) * params.block / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const fs::path scratch = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vc_bench_delta";
    Params params;
    if (argc > 2)
        params.block = static_cast<std::uint32_t>(std::stoul(argv[2])) * 1024;
    if (argc > 3)
        params.factor = static_cast<std::uint8_t>(std::stoul(argv[3]));
    if (argc > 4)
        params.minimum_copy = static_cast<std::uint8_t>(std::stoul(argv[4]));
    fs::create_directories(scratch);
    const fs::path script = fs::path(__FILE__).parent_path() / "bench_delta_tools.sh";

    std::printf("delta parameters: block %u KiB, window factor %u, minimum copy %u, chain bound %u x %u\n\n",
                params.block / 1024, params.factor, params.minimum_copy,
                DeltaComputor::kDefaultMaxChainCandidates, DeltaComputor::kDefaultMaxProbes);
    one_gibibyte(params);

    const std::vector<Pair> pairs = make_corpus(scratch);
    std::printf("\n%-28s %-8s %12s %10s %10s %9s %9s\n", "pair", "tool", "delta bytes", "enc MB/s",
                "dec MB/s", "size/xd3", "enc/xd3");
    for (const Pair& pair : pairs) {
        const auto target_bytes = static_cast<double>(fs::file_size(pair.target));
        const Encoded ours = encode(pair.reference, pair.target, params);
        const Bytes expected = read_file(pair.target);
        bool ok = false;
        const double decode_seconds = decode(pair.reference, ours, expected, &ok);
        const std::vector<ToolResult> tools = run_tools(script, pair.reference, pair.target, scratch);
        const ToolResult* xdelta = nullptr;
        for (const auto& tool : tools)
            if (tool.name == "xdelta3")
                xdelta = &tool;
        const double xd_size = xdelta ? static_cast<double>(xdelta->size) : 0;
        const double xd_speed = xdelta ? megabytes_per_second(target_bytes, xdelta->encode_seconds) : 0;
        const auto row = [&](const char* tool, std::uint64_t size, double encode_s, double decode_s,
                             bool good) {
            std::printf("%-28s %-8s %12llu %10.1f %10.1f %9.3f %9.2f%s\n", pair.name.c_str(), tool,
                        static_cast<unsigned long long>(size), megabytes_per_second(target_bytes, encode_s),
                        megabytes_per_second(target_bytes, decode_s),
                        vc::test::ratio(static_cast<double>(size), xd_size),
                        vc::test::ratio(megabytes_per_second(target_bytes, encode_s), xd_speed),
                        good ? "" : "  ROUND TRIP FAILED");
            std::fflush(stdout);
        };
        row("ours", ours.delta.size(), ours.seconds, decode_seconds, ok);
        row("ours+z", deflated_size(ours.delta), ours.seconds, decode_seconds, ok);
        for (const auto& tool : tools)
            row(tool.name.c_str(), tool.size, tool.encode_seconds, tool.decode_seconds, tool.ok);
    }

    std::printf("\nhash-chain bound: delta bytes and encode seconds per bound (candidates per probe x probes "
                "per position)\n");
    std::vector<Pair> bound_pairs = pairs;
    {
        std::mt19937 rng(5);
        Bytes low(8u << 20);
        for (auto& b : low)
            b = static_cast<std::uint8_t>(rng() % 2);
        Bytes periodic;
        while (periodic.size() < (8u << 20))
            periodic.insert(periodic.end(), low.begin(), low.begin() + 4099);
        write_file(scratch / "e_low_entropy.ref", low);
        write_file(scratch / "e_low_entropy.new", small_edits(rng, low, 50));
        write_file(scratch / "f_periodic.ref", periodic);
        write_file(scratch / "f_periodic.new", small_edits(rng, periodic, 50));
        bound_pairs.push_back(
            {"e_two_symbols_8MiB", scratch / "e_low_entropy.ref", scratch / "e_low_entropy.new"});
        bound_pairs.push_back({"f_period_4099_8MiB", scratch / "f_periodic.ref", scratch / "f_periodic.new"});
    }
    struct Bound
    {
        const char* name;
        std::uint32_t candidates;
        std::uint32_t probes;
    };
    const Bound bounds[] = {
        {"32x9", 32, 9},
        {"64x9 (used)", DeltaComputor::kDefaultMaxChainCandidates, DeltaComputor::kDefaultMaxProbes},
        {"256x9", 256, 9},
        {"unbounded", DeltaComputor::kUnbounded, DeltaComputor::kUnbounded}};
    std::printf("%-28s", "pair");
    for (const Bound& bound : bounds)
        std::printf(" %22s", bound.name);
    std::printf(" %10s\n", "used/unb.");
    for (const Pair& pair : bound_pairs) {
        std::printf("%-28s", pair.name.c_str());
        std::size_t used = 0;
        std::size_t unbounded = 0;
        for (const Bound& bound : bounds) {
            const Encoded encoded =
                encode(pair.reference, pair.target, params, bound.candidates, bound.probes);
            std::printf(" %14zu %6.2fs", encoded.delta.size(), encoded.seconds);
            if (bound.candidates == DeltaComputor::kDefaultMaxChainCandidates)
                used = encoded.delta.size();
            if (bound.candidates == DeltaComputor::kUnbounded)
                unbounded = encoded.delta.size();
        }
        std::printf(" %+9.3f%%\n",
                    100.0 * (static_cast<double>(used) - unbounded) / std::max<double>(1, unbounded));
        std::fflush(stdout);
    }

    std::printf("\nlinear time on zeros:\n");
    for (const std::uint32_t mib : {16u, 32u, 64u}) {
        Bytes zeros(std::size_t{mib} << 20, 0);
        write_file(scratch / "zeros.ref", zeros);
        zeros[zeros.size() / 3] = 7;
        write_file(scratch / "zeros.new", zeros);
        const Encoded encoded = encode(scratch / "zeros.ref", scratch / "zeros.new", params);
        std::printf("  %2u MiB: encode %.3f s (%.0f MB/s), delta %zu bytes\n", mib, encoded.seconds,
                    megabytes_per_second(std::size_t{mib} << 20, encoded.seconds), encoded.delta.size());
    }
    return 0;
}
