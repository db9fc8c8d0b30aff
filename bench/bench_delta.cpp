// Delta coding benchmark: delta size, encode and decode throughput and peak
// memory of our delta streams beside their peers on the same pairs, in the
// same run: xdelta3 -e at its defaults (its output compressed with its
// secondary compressor; compared with our delta deflated), xdelta3 -e -S none
// (raw; compared with our raw delta, and its decoder is the decode peer) and
// zstd --patch-from at its default level. All of them, ours included, are
// timed the same way: as whole processes that read their inputs from files
// and write their output to a file (ours through bench_delta_driver), best of
// a few runs, with the peak resident memory of each process. Ours runs at
// window factors 1, 2 and 4, and once more in process at the default factor
// (the codec alone, without process start and file output). Then the effect of the hash-chain bound, linear
// time on zeros and peak memory for a 1 GiB version (these in process).
//
// The pairs: generated text, binary and zeros, two real builds of a shared
// library and a program found on this machine when present, and two versions
// of a Debian library and program fetched by bench_delta_tools.sh (skipped
// when offline). The peers come from Debian's xdelta3 and zstd packages.
//
// usage: bench_delta [--peers-only] [--pair TEXT] [scratch folder] [block KiB] [window factor] [minimum copy]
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
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;

// Codec settings shared by the in-process runs and the driver's command line. main() fills them
// from the positional arguments, where the block size is given in KiB and multiplied by 1,024. The
// table of whole processes goes through its own window factors and takes the other two from here.
struct Params
{
    std::uint32_t block = 128 * 1024;
    std::uint8_t factor = 1;
    std::uint8_t minimum_copy = 5;
};

// Replaces the file if it exists, so scratch files from an earlier run are not appended to.
void write_file(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened comes back as an empty vector, not as an error.
Bytes read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the kernel's high-water mark for this process. It does not fall when memory is freed, so
// the difference between two calls is how far the peak rose in between. Returns -1 when the line
// is not there.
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
    // Both pointers are borrowed and must outlive the stream. A null keep means the bytes are
    // counted and dropped, which lets a large rebuild run without holding its output.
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

// Wraps one sink in the list of outputs that the codec streams take over.
std::unique_ptr<OutputStreamArray> sink(Bytes* keep, std::uint64_t* count)
{
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<SinkOutputStream>(keep, count));
    return outputs;
}

// Pulls chunks until the stream reports its end. A stream that is already at its end does no work
// and counts as success; the first failing chunk stops the loop.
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

// What a decoder needs to rebuild the target, apart from the reference: the delta bytes and the
// separate metadata. Sizes shown for our codec add the two.
struct Encoded
{
    Bytes delta;
    Bytes metadata;
    double seconds = 0;
};

// Encodes one pair in process, reading both files as streams and keeping the delta in memory. The
// two bounds default to the codec's own values; the table of hash-chain bounds passes others.
Encoded encode(const fs::path& reference, const fs::path& target, const Params& params,
               std::uint32_t max_chain = DeltaComputor::kDefaultMaxChainCandidates,
               std::uint32_t max_probes = DeltaComputor::kDefaultMaxProbes)
{
    Encoded result;
    // The stream gets the address of this object, so it is declared first and thereby destroyed
    // after the stream.
    DeltaComputor computor(max_chain, max_probes);
    std::uint64_t count = 0;
    // Started before the stream is built, so opening the inputs is part of the time.
    const Stopwatch watch;
    DeltaConstructorInputStream stream(65536, 0, 0, 0, sink(&result.delta, &count), params.block,
                                       file_stream(reference), file_stream(target), &computor, params.factor,
                                       params.minimum_copy);
    if (!drive(stream))
        std::fprintf(stderr, "encode failed\n");
    result.seconds = watch.seconds();
    // Taken once the stream has been driven to its end, and copied because the stream that hands
    // out the pointer is gone when this function returns.
    result.metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
    return result;
}

// Rebuilds the target in process, counting its bytes; the seconds taken.
double decode_in_process(const fs::path& reference, const Encoded& encoded, std::uint64_t* rebuilt)
{
    DeltaReconstructor reconstructor;
    *rebuilt = 0;
    const Stopwatch watch;
    // The delta comes from memory and the reference is read again from its file. The sink has no
    // buffer, so the caller learns the rebuilt length but not the content.
    DeltaReconstructorInputStream stream(
        65536, 0, 0, 0, sink(nullptr, rebuilt), encoded.metadata.data(),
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
    // compressBound gives the largest size the output can need. The same variable tells compress2
    // the capacity and comes back holding the size actually used.
    uLongf size = compressBound(bytes.size());
    Bytes out(size);
    compress2(out.data(), &size, bytes.data(), bytes.size(), Z_DEFAULT_COMPRESSION);
    return size;
}

// --- whole processes -------------------------------------------------------

struct ProcessRun
{
    // The launcher sends this struct through a pipe as raw bytes, so its fields have to stay plain
    // values, with no strings or pointers.
    double seconds = 0;
    long peak_kib = 0;
    // Starts as false, so a default-made result stands for a failed run.
    bool ok = false;
};

// Programs are started by a small launcher process forked when this program
// starts. A child reports as its peak memory at least what it had when it
// was forked (a copy of its parent), so it must come from a process that is
// still small, not from this one once it holds the corpus.
class Launcher
{
public:
    Launcher()
    {
        int to_launcher[2];
        int from_launcher[2];
        // Leaves pid_ at -1, and run() then returns a failed result without touching the pipes.
        if (pipe(to_launcher) != 0 || pipe(from_launcher) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // The child has to give up its copy of the write end. If it kept it, its own read
            // would not see the end of input after the parent closes, and it would wait forever.
            close(to_launcher[1]);
            close(from_launcher[0]);
            serve(to_launcher[0], from_launcher[1]);
            // Leaves without running static destructors or flushing stdio buffers copied from the
            // parent.
            _exit(0);
        }
        close(to_launcher[0]);
        // With the parent's copy closed, a read of the replies ends if the launcher dies instead
        // of blocking.
        close(from_launcher[1]);
        requests_ = to_launcher[1];
        replies_ = from_launcher[0];
    }
    ~Launcher()
    {
        if (pid_ > 0) {
            // Closing the request pipe is the signal to stop: read_all() in serve() sees the end
            // of input and the loop ends. This has to come before waitpid, which would otherwise
            // wait for a process that is itself waiting.
            close(requests_);
            close(replies_);
            waitpid(pid_, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and wait for the same child a second time.
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // Runs a program (found on PATH) with its output thrown away; the wall
    // time from start to exit and the process's peak resident memory.
    ProcessRun run(const std::vector<std::string>& args)
    {
        ProcessRun run;
        std::string request;
        // Ends each argument with a zero byte, so {"ls", "-l"} becomes six bytes. The length sent
        // ahead tells the launcher how much to read.
        for (const std::string& arg : args)
            request.append(arg).push_back('\0');
        const std::uint32_t length = static_cast<std::uint32_t>(request.size());
        // The tests run in order, so a failure to send skips the wait for an answer. One reply is
        // read for one request before run() returns, which keeps the two pipes in step.
        if (pid_ <= 0 || !write_all(requests_, &length, sizeof length) ||
            !write_all(requests_, request.data(), length) || !read_all(replies_, &run, sizeof run))
            return {};
        return run;
    }

private:
    // A write to a pipe may take fewer bytes than asked for, so it goes on from where the last one
    // stopped.
    static bool write_all(int fd, const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t written = write(fd, bytes, size);
            if (written <= 0)
                return false;
            bytes += written;
            size -= static_cast<std::size_t>(written);
        }
        return true;
    }
    // False also means that the other side closed the pipe before all bytes came; serve() uses
    // this to notice that it should end.
    static bool read_all(int fd, void* data, std::size_t size)
    {
        auto* bytes = static_cast<char*>(data);
        while (size > 0) {
            const ssize_t got = read(fd, bytes, size);
            if (got <= 0)
                return false;
            bytes += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    // The launcher's loop: take a request, run the program, send back one ProcessRun. It returns
    // when the request pipe closes or a transfer fails.
    static void serve(int requests, int replies)
    {
        std::uint32_t length = 0;
        std::vector<char> request;
        while (read_all(requests, &length, sizeof length)) {
            request.assign(length, 0);
            if (!read_all(requests, request.data(), length))
                return;
            std::vector<char*> argv;
            // Builds argv as pointers into the request buffer, stepping over one string and its
            // zero byte at a time. They stay valid until the buffer is filled by the next request.
            for (std::size_t at = 0; at < length; at += std::strlen(request.data() + at) + 1)
                argv.push_back(request.data() + at);
            // execvp finds the end of the arguments by this null pointer.
            argv.push_back(nullptr);
            ProcessRun run;
            // Started before the fork, so the time includes creating the process, loading the
            // program and its exit.
            const Stopwatch watch;
            const pid_t pid = fork();
            if (pid == 0) {
                // Sends both output streams to /dev/null so that messages from the tools do not
                // mix with the tables. A program whose output is wanted has to write it to a file
                // itself.
                const int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                dup2(null, 2);
                execvp(argv[0], argv.data());
                // Reached only when execvp fails. The non-zero code makes the run count as failed,
                // and _exit keeps the child from continuing in the launcher's loop.
                _exit(127);
            }
            int status = 0;
            rusage usage{};
            // wait4 returns the usage of this child, whereas RUSAGE_CHILDREN would give the
            // largest peak of all the children so far.
            if (pid > 0 && wait4(pid, &status, 0, &usage) == pid) {
                run.seconds = watch.seconds();
                run.peak_kib = usage.ru_maxrss;
                // A program ended by a signal is a failure too, not just one with a non-zero exit
                // code.
                run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }
            // A reply goes out even when the fork or the wait failed, because the parent is
            // blocked reading one.
            if (!write_all(replies, &run, sizeof run))
                return;
        }
    }

    pid_t pid_ = -1;
    int requests_ = -1;
    int replies_ = -1;
};

// The launcher is forked at the first call and stopped when the static is destroyed at exit.
// Calling this late would fork from a process that has already grown.
Launcher& launcher()
{
    static Launcher instance;
    return instance;
}

ProcessRun run_process(const std::vector<std::string>& args)
{
    return launcher().run(args);
}

// The best (shortest) of `runs` runs; a failed run fails the whole.
ProcessRun best_of(int runs, const std::vector<std::string>& args)
{
    ProcessRun best;
    for (int i = 0; i < runs; ++i) {
        const ProcessRun run = run_process(args);
        if (!run.ok)
            return run;
        // The first run is taken without comparing, since best.seconds starts at zero and no run
        // would be shorter.
        if (i == 0 || run.seconds < best.seconds)
            best.seconds = run.seconds;
        // Time takes the minimum but memory the maximum. Runs of 1.2 s with 900 KiB and 1.0 s with
        // 950 KiB give 1.0 s and 950 KiB, and so would 1.0 s with 900 KiB and 1.2 s with 950 KiB.
        best.peak_kib = std::max(best.peak_kib, run.peak_kib);
        best.ok = true;
    }
    return best;
}

// One encoder and its decoder on one pair.
struct ToolResult
{
    std::string name;
    std::uint64_t size = 0;
    ProcessRun encode;
    ProcessRun decode;
    // True when both programs succeeded and the rebuilt file equals the target byte for byte;
    // otherwise the row is marked as failed.
    bool same = false;
};

// Existence is tested first because file_size throws for a missing file. Comparing the sizes next
// avoids loading two large files that cannot match.
bool same_file(const fs::path& a, const fs::path& b)
{
    return fs::exists(a) && fs::exists(b) && fs::file_size(a) == fs::file_size(b) &&
           read_file(a) == read_file(b);
}

// Measures a peer on one pair: encode, add up the delta files, decode, compare, clean up. A failed
// encoder leaves the decoder unrun and its result marked as failed.
ToolResult run_tool(const std::string& name, const std::vector<std::string>& encode_args,
                    const std::vector<std::string>& decode_args, const std::vector<fs::path>& delta_files,
                    const fs::path& rebuilt, const fs::path& target, int runs)
{
    ToolResult result;
    result.name = name;
    result.encode = best_of(runs, encode_args);
    for (const fs::path& file : delta_files)
        if (fs::exists(file))
            result.size += fs::file_size(file);
    if (result.encode.ok)
        result.decode = best_of(runs, decode_args);
    result.same = result.encode.ok && result.decode.ok && same_file(rebuilt, target);
    // The tools share the same scratch names, so leftovers are removed. Otherwise a later tool
    // that wrote nothing could be credited with this one's files.
    for (const fs::path& file : delta_files)
        fs::remove(file);
    fs::remove(rebuilt);
    return result;
}

// The peer tools that bench_delta_tools.sh finds installed.
std::vector<std::string> installed_peers(const fs::path& script, const fs::path& scratch)
{
    // The launcher discards standard output, so bash redirects the script's list to a file which
    // is read back here. If the script cannot run, the list is empty and the peers are left out.
    const fs::path report = scratch / "peers.txt";
    run_process({"bash", "-c", "bash '" + script.string() + "' peers > '" + report.string() + "'"});
    std::ifstream in(report);
    std::vector<std::string> peers;
    for (std::string name; in >> name;)
        peers.push_back(name);
    return peers;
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
    // Counts words, not lines: every twelfth word ends a line, and about one line in four then
    // starts with a number below 100,000.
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
    // The loop stops after the word that reaches the size, so the surplus is cut off to give the
    // exact length.
    text.resize(size);
    return text;
}

// Applies the edits one after another to its own copy, so a later position refers to the data as
// already changed. An edit overwrites, inserts or deletes 1 to 20 bytes. The data must not be
// empty, because the position is taken modulo its size.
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
            // The end of the deletion is held to the end of the data, which an edit near the end
            // would otherwise pass.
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
    // One 16-byte record per step: a counter in bytes 0 to 3, a number below 1,000 in 4 to 7 and
    // random payload in 8 to 15. A size that is not a multiple of 16 leaves zeros at the end.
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
            // Random filler has no counterpart in the reference, so an encoder has to carry these
            // bytes in the delta itself.
            for (auto& b : insert)
                b = static_cast<std::uint8_t>(rng());
            data.insert(data.begin() + at, insert.begin(), insert.end());
        } else {
            data.erase(data.begin() + at, data.begin() + std::min(data.size(), at + length));
        }
    }
    return data;
}

// Names two files on disk. They may be generated in the scratch folder or used where they are
// installed, so nothing here should write to or delete them.
struct Pair
{
    std::string name;
    fs::path reference;
    fs::path target;
};

std::vector<Pair> make_corpus(const fs::path& dir, const fs::path& script)
{
    // The fixed seed makes the generated pairs the same in every run. The generators share this
    // one sequence, so changing the draws of one pair changes the pairs made after it.
    std::mt19937 rng(20261212);
    std::vector<Pair> pairs;
    // Writes both versions to the scratch folder and records their paths, so the data need not
    // stay in memory; the encoders read the files.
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
        // The new value is between 1 and 255, so the chosen byte really differs from zero.
        for (int i = 0; i < 8; ++i)
            changed[rng() % changed.size()] = static_cast<std::uint8_t>(1 + rng() % 255);
        add("c_zeros_64MiB_8_bytes", zeros, changed);
    }
    const fs::path old_python =
        "/usr/lib/google-cloud-sdk/platform/bundledpythonunix/lib/libpython3.12.so.1.0";
    const fs::path new_python = "/root/.pyenv/versions/3.12.1/lib/libpython3.12.so.1.0";
    const fs::path old_kubectl = "/usr/lib/google-cloud-sdk/bin/kubectl.1.32";
    const fs::path new_kubectl = "/usr/lib/google-cloud-sdk/bin/kubectl.1.33";
    // Both versions have to be present; with just one of them the pair is left out.
    if (fs::exists(old_python) && fs::exists(new_python))
        pairs.push_back({"d_libpython3.12_two_builds", old_python, new_python});
    if (fs::exists(old_kubectl) && fs::exists(new_kubectl))
        pairs.push_back({"d_kubectl_1.32_to_1.33", old_kubectl, new_kubectl});
    // Two versions each of a Debian library and program, fetched into a cache
    // folder by the script (which skips them when it cannot).
    const fs::path report = dir / "debian_pairs.txt";
    run_process({"bash", "-c",
                 "bash '" + script.string() + "' pairs '" + (dir / "debian").string() + "' > '" +
                     report.string() + "'"});
    std::ifstream in(report);
    // The report holds three fields per pair, separated by white space. Reading into a path
    // accepts quotes, which a path containing blanks would need. The loop ends at the first
    // incomplete entry.
    for (Pair pair; in >> pair.name >> pair.reference >> pair.target;)
        pairs.push_back(pair);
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
    // Produces the next stretch of bytes and pushes it to the outputs. The end takes one call more
    // than the data: the call that finds position_ at the size yields an empty chunk and sets
    // end_.
    bool ProcessNextChunk() override
    {
        chunk_valid_ = true;
        current_ = 0;
        if (position_ >= size_) {
            end_ = true;
            return PushChunkToOutputs();
        }
        buffer_.resize(chunk_size_);
        // The minimum is taken in 64 bits before narrowing, so a remainder above 4 GiB is not cut
        // short.
        current_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk_size_, size_ - position_));
        for (std::uint32_t i = 0; i < current_; ++i) {
            const std::uint64_t at = position_ + i;
            // The byte depends on its position alone, so two streams agree without sharing data.
            // Eight neighbouring positions take their bytes from one mixed word: position 17 uses
            // word 2 and shifts it by 8 bits.
            std::uint64_t x = (at / 8) * 0x9E3779B97F4A7C15ull;
            x ^= x >> 29;
            buffer_[i] = static_cast<std::uint8_t>(x >> (8 * (at % 8)));
            // Hits positions 12,345, then 67,121,209 and so on, which makes 16 changed bytes in 1
            // GiB. Flipping all the bits guarantees a different value.
            if (changed_ && at % (64u << 20) == 12345)
                buffer_[i] ^= 0xFF;
        }
        position_ += current_;
        return PushChunkToOutputs();
    }
    // False for the empty chunk of the final call, so a reader does not take it for data.
    bool IsChunkValid() const override { return chunk_valid_ && current_ > 0; }
    // Points into the buffer that the next ProcessNextChunk() fills again.
    const std::uint8_t* GetChunk() const override { return buffer_.data(); }
    std::uint32_t GetChunkSize() const override { return current_; }
    bool IsEndOfData() const override { return end_; }
    // True from the chunk that holds the last bytes, one call before IsEndOfData().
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

// Encodes and rebuilds a version that exists only as a formula, so the growth of the peak shows
// what the codec holds and not the input. It has to run before the corpus is made: a peak raised
// by that earlier work would hide the codec's own.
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
    // Copied out for the reconstructor, which is given a plain pointer and a size.
    const Bytes metadata(constructor.GetMetadata(),
                         constructor.GetMetadata() + constructor.GetMetadataSize());
    const long after_encode = peak_rss_kib();

    DeltaReconstructor reconstructor;
    std::uint64_t rebuilt = 0;
    // Restarted here so that copying the metadata is not counted as decoding.
    watch.restart();
    // Uses a fresh unchanged pattern as the reference, because the one given to the encoder has
    // been read to its end.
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
    // The growth spans encoding and decoding together. The formula at the end gives a size to hold
    // it against: with factor 1 and blocks of 128 KiB, (1 + 3) x 128 = 512 KiB.
    std::printf("  peak RSS: %ld KiB before, %ld KiB after encoding, %ld KiB after decoding "
                "(growth %ld KiB; window sizes: (M + 3) x B = %u KiB)\n",
                before, after_encode, after_decode, after_decode - before,
                (params.factor + 3u) * params.block / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    launcher(); // first, while this process is small
    vellumcrest_engine_init();
    // Options first: --peers-only skips the in-process sections, --pair TEXT
    // keeps only the pairs whose name contains TEXT.
    bool peers_only = false;
    std::string pair_filter;
    // Drops each option by moving argv forward, so the positional arguments end up at 1 to 4
    // whatever came before them. After "--pair text out 64", argv[1] is "out" and argv[2] is "64".
    // Options that are not known are passed over.
    while (argc > 1 && std::strncmp(argv[1], "--", 2) == 0) {
        if (std::strcmp(argv[1], "--peers-only") == 0) {
            peers_only = true;
        } else if (std::strcmp(argv[1], "--pair") == 0 && argc > 2) {
            pair_filter = argv[2];
            // The value of --pair is consumed here and its name by the common step below.
            --argc;
            ++argv;
        }
        --argc;
        ++argv;
    }
    const fs::path scratch = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "vc_bench_delta";
    Params params;
    if (argc > 2)
        params.block = static_cast<std::uint32_t>(std::stoul(argv[2])) * 1024;
    if (argc > 3)
        params.factor = static_cast<std::uint8_t>(std::stoul(argv[3]));
    if (argc > 4)
        params.minimum_copy = static_cast<std::uint8_t>(std::stoul(argv[4]));
    fs::create_directories(scratch);
    // The compiler may record this file's path relative to the build folder.
    const fs::path exe_folder = fs::canonical("/proc/self/exe").parent_path();
    fs::path script = fs::path(__FILE__).parent_path() / "bench_delta_tools.sh";
    // A relative path that does not lead to the script from the current folder is tried again from
    // the folder above the one holding the program.
    if (script.is_relative() && !fs::exists(script))
        script = exe_folder.parent_path() / script;

    std::printf("delta parameters: block %u KiB, window factor %u, minimum copy %u, chain bound %u x %u\n\n",
                params.block / 1024, params.factor, params.minimum_copy,
                DeltaComputor::kDefaultMaxChainCandidates, DeltaComputor::kDefaultMaxProbes);
    if (!peers_only)
        one_gibibyte(params);

    const std::vector<Pair> pairs = make_corpus(scratch, script);
    const std::vector<std::string> peers = installed_peers(script, scratch);
    const auto has_peer = [&](const char* name) {
        return std::find(peers.begin(), peers.end(), name) != peers.end();
    };
    const fs::path driver = exe_folder / "bench_delta_driver";
    constexpr int kRuns = 3;

    std::printf("\nwhole processes, best of %d runs; MB/s of target bytes; size ratio: ours raw and zstd to "
                "xd3-raw, ours+z to xd3 (default);\nspeed ratios to xd3-raw (its encoder; its decoder, the "
                "fastest of the peers' decoders here); peak KiB of the encoding and the decoding process\n",
                kRuns);
    if (!has_peer("xdelta3"))
        std::printf("(xdelta3 not installed: no ratios; apt-get install xdelta3 zstd)\n");
    std::printf("%-27s %-12s %11s %6s %8s %8s %6s %6s %9s %9s\n", "pair", "tool", "delta bytes", "size",
                "enc MB/s", "dec MB/s", "enc", "dec", "enc KiB", "dec KiB");
    for (const Pair& pair : pairs) {
        if (pair.name.find(pair_filter) == std::string::npos)
            continue;
        const auto target_bytes = static_cast<double>(fs::file_size(pair.target));
        // Every tool writes to these same two files, which is why they are removed after each one.
        const fs::path delta = scratch / "tool.delta";
        const fs::path rebuilt = scratch / "tool.out";
        const std::string ref = pair.reference.string();
        const std::string target = pair.target.string();
        std::vector<ToolResult> results;
        std::vector<std::uint64_t> deflated;
        // The three results go in first and in this order; the row loops below count on indices 0
        // to 2 being ours and on deflated matching them.
        for (const int factor : {1, 2, 4}) {
            ToolResult ours;
            ours.name = "ours M=" + std::to_string(factor);
            ours.encode = best_of(kRuns, {driver.string(), "encode", ref, target, delta.string(),
                                          std::to_string(params.block / 1024), std::to_string(factor),
                                          std::to_string(params.minimum_copy)});
            // The driver is expected to leave its metadata beside the delta under this name, and
            // its size is counted as part of the delta.
            const fs::path metadata = delta.string() + ".meta";
            if (ours.encode.ok)
                ours.size = fs::file_size(delta) + fs::file_size(metadata);
            // Deflates the delta bytes alone and adds the metadata at its plain size. A failed
            // encoding puts a zero here to keep the indices aligned.
            deflated.push_back(ours.encode.ok ? deflated_size(read_file(delta)) + fs::file_size(metadata)
                                              : 0);
            if (ours.encode.ok)
                ours.decode =
                    best_of(kRuns, {driver.string(), "decode", ref, delta.string(), rebuilt.string()});
            ours.same = ours.encode.ok && ours.decode.ok && same_file(rebuilt, pair.target);
            fs::remove(delta);
            fs::remove(metadata);
            fs::remove(rebuilt);
            results.push_back(ours);
        }
        const ToolResult* raw_peer = nullptr;
        const ToolResult* default_peer = nullptr;
        if (has_peer("xdelta3")) {
            results.push_back(run_tool("xd3", {"xdelta3", "-e", "-f", "-s", ref, target, delta.string()},
                                       {"xdelta3", "-d", "-f", "-s", ref, delta.string(), rebuilt.string()},
                                       {delta}, rebuilt, pair.target, kRuns));
            results.push_back(
                run_tool("xd3-raw", {"xdelta3", "-e", "-S", "none", "-f", "-s", ref, target, delta.string()},
                         {"xdelta3", "-d", "-f", "-s", ref, delta.string(), rebuilt.string()}, {delta},
                         rebuilt, pair.target, kRuns));
            default_peer = &results[results.size() - 2];
            raw_peer = &results.back();
        }
        if (has_peer("zstd"))
            results.push_back(run_tool(
                "zstd", {"zstd", "-q", "-f", "--patch-from=" + ref, target, "-o", delta.string()},
                {"zstd", "-q", "-f", "-d", "--patch-from=" + ref, delta.string(), "-o", rebuilt.string()},
                {delta}, rebuilt, pair.target, kRuns));
        // Encoding and decoding are both rated by the size of the target, so the two columns can
        // be compared. A failed run shows as 0.
        const auto speed = [&](const ProcessRun& run) {
            return run.ok ? megabytes_per_second(target_bytes, run.seconds) : 0.0;
        };
        // The size is passed apart from the result so that a "+z" row can show the deflated size
        // with the timings of the plain run. The peer for the size ratio varies by row, while the
        // speed ratios use the raw peer.
        const auto row = [&](const std::string& tool, std::uint64_t size, const ToolResult& r,
                             const ToolResult* size_peer) {
            std::printf("%-27s %-12s %11llu %6.3f %8.1f %8.1f %6.2f %6.2f %9ld %9ld%s\n", pair.name.c_str(),
                        tool.c_str(), static_cast<unsigned long long>(size),
                        vc::test::ratio(static_cast<double>(size),
                                        size_peer ? static_cast<double>(size_peer->size) : 0),
                        speed(r.encode), speed(r.decode),
                        vc::test::ratio(speed(r.encode), raw_peer ? speed(raw_peer->encode) : 0),
                        vc::test::ratio(speed(r.decode), raw_peer ? speed(raw_peer->decode) : 0),
                        r.encode.peak_kib, r.decode.peak_kib, r.same ? "" : "  ROUND TRIP FAILED");
        };
        // Ours at the default factor in process as well (best of kRuns): the
        // codec without process start and file output.
        {
            ToolResult in_process;
            Encoded encoded;
            for (int run = 0; run < kRuns; ++run) {
                Encoded again = encode(pair.reference, pair.target, params);
                // Keeps the fastest run together with its delta, which is then the one decoded.
                if (run == 0 || again.seconds < encoded.seconds)
                    encoded = std::move(again);
            }
            double decode_seconds = 0;
            std::uint64_t rebuilt_bytes = 0;
            for (int run = 0; run < kRuns; ++run) {
                const double seconds = decode_in_process(pair.reference, encoded, &rebuilt_bytes);
                decode_seconds = run == 0 ? seconds : std::min(decode_seconds, seconds);
            }
            // The peak is given as 0 because it is not measured here: this process already holds
            // other data.
            in_process.encode = {encoded.seconds, 0, true};
            in_process.decode = {decode_seconds, 0, true};
            // Compares lengths only, since the in-process decoder counts the bytes without keeping
            // them.
            in_process.same = rebuilt_bytes == fs::file_size(pair.target);
            row("ours in-proc", encoded.delta.size() + encoded.metadata.size(), in_process, raw_peer);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            row(results[i].name, results[i].size, results[i], raw_peer);
            row(results[i].name + "+z", deflated[i], results[i], default_peer);
        }
        // The remaining results are the peers. The default xdelta3 row is set against itself for
        // size; the others go against the raw variant.
        for (std::size_t i = 3; i < results.size(); ++i)
            row(results[i].name, results[i].size, results[i],
                results[i].name == "xd3" ? default_peer : raw_peer);
        // Shows the finished pair at once even when the output goes to a file or a pipe.
        std::fflush(stdout);
    }
    if (peers_only)
        return 0;

    std::printf("\nhash-chain bound: delta bytes and encode seconds per bound (candidates per probe x probes "
                "per position)\n");
    std::vector<Pair> bound_pairs = pairs;
    {
        // A generator of its own, so these two pairs do not depend on how many numbers the corpus
        // has drawn.
        std::mt19937 rng(5);
        Bytes low(8u << 20);
        // With just two byte values, short sequences recur all over the data, which fills the hash
        // chains and makes the bound matter.
        for (auto& b : low)
            b = static_cast<std::uint8_t>(rng() % 2);
        Bytes periodic;
        // Repeats the first 4,099 bytes until 8 MiB is reached: 2,047 copies, 8,390,653 bytes.
        // Each position then has matches one period apart throughout the file.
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
    // The row marked as used takes its numbers from the codec's constants while its label is fixed
    // text, so the label has to be changed by hand when the defaults change.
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
            // The columns are recognised by their number of candidates, so another bound with the
            // default count would overwrite the value kept here.
            if (bound.candidates == DeltaComputor::kDefaultMaxChainCandidates)
                used = encoded.delta.size();
            if (bound.candidates == DeltaComputor::kUnbounded)
                unbounded = encoded.delta.size();
        }
        // The size the bound costs, relative to the unbounded search: 1,010 bytes against 1,000
        // gives +1.000%. The lower limit of 1 avoids dividing by zero when the unbounded delta is
        // empty.
        std::printf(" %+9.3f%%\n",
                    100.0 * (static_cast<double>(used) - unbounded) / std::max<double>(1, unbounded));
        std::fflush(stdout);
    }

    std::printf("\nlinear time on zeros:\n");
    // The size doubles at each step, so with linear time the seconds double as well and the MB/s
    // stay about level.
    for (const std::uint32_t mib : {16u, 32u, 64u}) {
        Bytes zeros(std::size_t{mib} << 20, 0);
        write_file(scratch / "zeros.ref", zeros);
        // One changed byte a third of the way in splits the zeros into two long runs, so the
        // versions are not identical.
        zeros[zeros.size() / 3] = 7;
        write_file(scratch / "zeros.new", zeros);
        const Encoded encoded = encode(scratch / "zeros.ref", scratch / "zeros.new", params);
        std::printf("  %2u MiB: encode %.3f s (%.0f MB/s), delta %zu bytes\n", mib, encoded.seconds,
                    megabytes_per_second(std::size_t{mib} << 20, encoded.seconds), encoded.delta.size());
    }
    return 0;
}
