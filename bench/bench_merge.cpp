// Merging server objects and version content in the local database:
//   (a) merging 10,000 new objects of 20 audits each into a fresh database in
//       one batch, with the signature checks and with them skipped:
//       objects/s and peak memory (the batch in memory included), beside
//       writing the same records unchecked;
//   (b) rebuilding a version of 100 MiB from a chain of 20 deltas through the
//       database streams (datastream file, AES, delta), cold and from a
//       cached rebuild of the same version: MB/s and peak memory, beside
//       reading the same content from a plain file;
//   (c) storing 100 MiB of downloads in 1 MiB chunks: MB/s beside a plain
//       loop that writes and fdatasyncs the same chunks.
// Each timed rebuild runs in a forked child, after the parent has let go of
// the contents it built, so that its peak memory is its own.
// Options: --dir PATH (default the temporary folder), --mib N (the version's
// size, default 100), --deltas N (default 20), --objects N (default 10000),
// --only LETTERS (default abc).
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_database_streams.h"
#include "engine/database/merge_test_support.h"
#include "engine/objects/object_model_test_support.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_file.h"
#include "support/key_session.h"
#include "support/log_to_stderr.h"
#include "support/sample_content.h"
#include "support/stopwatch.h"
#include "support/test_users.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using vc::test::megabytes_per_second;
using vc::test::Stopwatch;
using Bytes = std::vector<std::uint8_t>;
using symmetric_key = vellumcrest_database::symmetric_key;

constexpr const char* kOffice = "office";
constexpr const char* kOwner = "owner";
constexpr std::uint32_t kDatabaseType = 1;
// 1 MiB, used as the chunk size of the streams and as the size of one download. A delta block
// below is 128 KiB, an eighth of it.
constexpr std::uint32_t kChunk = 1 << 20;
constexpr std::uint32_t kDeltaBlock = 128 * 1024;
// Parts (b) and (c) both use this id; they do not collide because each makes its own Bench with a
// database of its own.
constexpr std::uint64_t kObjectId = 0x10001;

struct Options
{
    std::string dir = std::filesystem::temp_directory_path().string();
    std::uint64_t mib = 100;
    std::uint32_t deltas = 20;
    std::string only = "abc";
    std::uint32_t objects = 10000;
};

// Reads the arguments as pairs of name and value. An unknown name is skipped with its value, and a
// last name without a value is ignored: with "--mib 10 --only" the size becomes 10 and the parts
// stay "abc". A value that is not a number makes std::stoull or std::stoul throw.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--dir")
            options.dir = argv[i + 1];
        else if (name == "--mib")
            options.mib = std::stoull(argv[i + 1]);
        else if (name == "--deltas")
            options.deltas = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        else if (name == "--objects")
            options.objects = static_cast<std::uint32_t>(std::stoul(argv[i + 1]));
        else if (name == "--only")
            options.only = argv[i + 1];
    }
    return options;
}

double peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200 MiB.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Runs the work in a forked child and prints its line with the child's peak
// memory; the parent waits.
void in_child(const std::function<std::string()>& work)
{
    // Text still in the buffer would be copied into the child by fork and printed a second time by
    // its own flush.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        // The work returns its line and does not print it, so that the peak can be read after the
        // work is done and put behind it.
        const std::string line = work();
        std::printf("%s, peak %.0f MiB\n", line.c_str(), peak_mib());
        std::fflush(stdout);
        // The child must not return into the caller: its copy of Bench would be destroyed there
        // and delete the folder the parent still uses. _exit does not flush stdio, hence the flush
        // just before.
        _exit(0);
    }
    int status = 0;
    // Waiting keeps the measurements one after another, so they do not compete for the disk or
    // processor and their lines come out in order.
    waitpid(child, &status, 0);
}

// Appends what it is given to a version's range in the object's datastream.
class DatastreamAppender : public OutputStream
{
public:
    DatastreamAppender(vellumcrest_database& database, std::uint64_t start) : database_(database), at_(start)
    {}
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        // The position moves on only after the database has taken the chunk, so end() is always
        // the byte after the last one stored.
        if (!database_.append_version_datastream_chunk(kObjectId, at_, data, size))
            return Fail(vc::Status::refused("append failed"));
        at_ += size;
        return true;
    }
    bool SetEndOfData() override { return true; }
    void Abort() override {}
    // Gives store_chain the size of the version just written and the start of the next one.
    std::uint64_t end() const { return at_; }

private:
    vellumcrest_database& database_;
    std::uint64_t at_;
};

// Counts what it is given.
class CountingOutput : public OutputStream
{
public:
    // The count lives with the caller, because the output itself is handed over to the stream that
    // writes to it.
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

// The size is passed as 32 bits, so a version has to stay below 4096 MiB.
std::unique_ptr<MemoryConstructorInputStream> memory(const Bytes& bytes)
{
    return std::make_unique<MemoryConstructorInputStream>(kChunk, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

// A few small edits, as between two saves of a large document.
void edit(Bytes& text, std::uint32_t seed)
{
    // Overwrites runs of 64 bytes, a sixteenth of the text apart, without changing its length. For
    // 100 MiB and seed 2 the first run is at 15838 and the step is 6553600, which gives 16 runs or
    // 1024 changed bytes. A text of 64 bytes or fewer is left as it is, so the step is never 0
    // while the loop runs.
    for (std::size_t at = (seed * 7919u) % 100000; at + 64 < text.size(); at += text.size() / 16)
        for (std::size_t i = 0; i < 64; ++i)
            text[at + i] = static_cast<std::uint8_t>('a' + (seed + i) % 26);
}

// A database in a folder of its own, with one local user who has keys. The session is declared
// before the user because the user's keys are made with its crypto manager.
struct Bench
{
    explicit Bench(const Options& options) : options(options)
    {
        // The process id in the name keeps two runs in the same --dir apart.
        base = options.dir + "/vc-bench-merge-" + std::to_string(getpid());
        std::filesystem::create_directories(base);
        if (!database.create_database(base, kDatabaseType, kOffice, kOwner))
            std::abort();
        // The database gets a copy; the user kept here still supplies the local key and its index
        // in store_chain.
        database.set_current_local_user(user->clone());
    }
    ~Bench()
    {
        // Closed before the folder goes, since the database's own destructor runs only after this
        // body, when its files would already be deleted.
        database.close();
        std::filesystem::remove_all(base);
    }

    Options options;
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> user =
        vc::test::make_user_with_keys(crypto, kOwner, "owner's pass phrase");
    std::string base;
    vellumcrest_database database;
};

// The stored form of the version chain: a full version and its deltas, each
// protected under its own key, appended to the object's datastream file.
void store_chain(Bench& bench, Bytes& newest)
{
    auto& crypto = bench.crypto;
    auto object = std::make_unique<vellumcrest_object>();
    object->set_object_id(kObjectId);
    // Keys are nested: the user's local database key encrypts the object key, and the object key
    // protects the datastream key of every version. The plain object key is needed throughout the
    // loop below, while the object keeps its encrypted form and the index of the local key that
    // opens it.
    const auto& local_key = bench.user->get_local_database_symmetric_key(crypto, bench.user->get_key_index());
    symmetric_key object_key;
    crypto.make_symmetric_key(local_key, object_key);
    crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key, object->local_object_key());
    object->set_local_key_index(bench.user->get_key_index());

    Bytes previous;
    // The caller's buffer serves as the working text. When the loop ends it holds the newest
    // version, which run_rebuilds writes to the plain file for comparison.
    newest = vc::test::text_like(static_cast<std::size_t>(bench.options.mib << 20), 5);
    DeltaComputor computor;
    std::uint64_t offset = 0;
    // One more version than deltas: with 20 deltas the ids run from 1 to 21, where 1 is stored in
    // full and the others as the difference from the one before.
    for (std::uint32_t id = 1; id <= bench.options.deltas + 1; ++id) {
        if (id > 1) {
            // The old text has to be copied before the edit, since the delta is computed from
            // both. Two full versions are in memory from here on.
            previous = newest;
            edit(newest, id);
        }
        auto version = std::make_unique<vellumcrest_object_version>();
        version->set_version_id(id);
        // Version 1 gets parent 0, as it has none; each later version names the one its delta
        // builds on.
        version->set_parent_version_id(id - 1);
        version->generate_datastream_key(crypto, object_key);
        ClearBuffer iv;
        crypto.make_iv(iv);
        version->set_datastream_iv(iv);
        symmetric_key key;
        // Fetches the plain form of the key just generated, which the AES stream below needs; the
        // version itself was given the object key to protect it with.
        if (!version->get_datastream_key(crypto, object_key, key))
            std::abort();
        std::unique_ptr<ConstructorInputStream> content = memory(newest);
        // From version 2 on, the delta stream takes the place of the full text and becomes what is
        // encrypted.
        if (id > 1)
            content = std::make_unique<DeltaConstructorInputStream>(
                kChunk, 0, 0, 0, nullptr, kDeltaBlock, memory(previous), memory(newest), &computor, 1, 5);
        auto outputs = std::make_unique<OutputStreamArray>();
        auto appender = std::make_unique<DatastreamAppender>(bench.database, offset);
        // The array takes ownership of the appender, so a plain pointer is kept to ask for its
        // end. It stays valid as long as the stream, to the end of this round of the loop.
        DatastreamAppender* written = appender.get();
        outputs->push_back(std::move(appender));
        AesConstructorInputStream stream(kChunk, 0, kObjectId, id, std::move(outputs), std::move(content),
                                         &crypto, key, iv);
        // Each step pulls a piece of the text or delta, encrypts it and passes it to the appender,
        // which writes it behind the previous version.
        while (!stream.IsEndOfData())
            if (!stream.ProcessNextChunk())
                std::abort();
        // Here offset is still the start of this version, so it must not move on until the size is
        // taken. If version 1 ended at 1000 and version 2 at 1300, version 2 gets offset 1000 and
        // size 300.
        version->set_datastream_offset(static_cast<std::int64_t>(offset));
        version->set_datastream_size(static_cast<std::int64_t>(written->end() - offset));
        version->set_synchronized_datastream_size(version->get_datastream_size());
        version->set_complete(true);
        // The metadata is taken once the stream has ended. stored_version gets it back from the
        // database as check_a and hands it to the stream that reads the datastream.
        version->set_datastream_check_a(ClearBuffer(stream.GetMetadataSize(), stream.GetMetadata()));
        offset = written->end();
        object->versions().push_back(std::move(version));
    }
    object->set_next_version_id(bench.options.deltas + 2);
    // The record follows the bytes it describes: offsets, sizes and check values are known only
    // after the loop. Readers look up the keys through this record, so it must be committed before
    // the first rebuild.
    bench.database.begin_transaction();
    bench.database.write_object(*object);
    bench.database.commit_transaction();
    std::printf("  stored %u versions: %.1f MB of datastreams\n", bench.options.deltas + 1,
                static_cast<double>(offset) / 1e6);
}

// Opens one link of the chain as stored: the database stream delivers the encrypted bytes and the
// AES stream around it decrypts them. For version 1 the result is the full text, for later ones a
// delta. The check value goes to the inner stream, the key and iv to the outer one.
std::unique_ptr<InputStream> stored_version(Bench& bench, std::uint32_t id)
{
    ClearBuffer check_a;
    ClearBuffer iv;
    symmetric_key key;
    if (!bench.database.get_version_datastream_key(kObjectId, id, bench.crypto, check_a, key, iv))
        std::abort();
    auto raw = std::make_unique<DatabaseReconstructorInputStream>(
        kChunk, 0, kObjectId, id, nullptr, check_a.GetData(), check_a.GetSize(), nullptr, bench.database,
        DatabaseStreamKind::version_datastream, DatabaseReconstructorInputStream::kAskDatabase);
    return std::make_unique<AesReconstructorInputStream>(kChunk, 0, kObjectId, id, nullptr, nullptr, 0,
                                                         std::move(raw), &bench.crypto, key, iv);
}

// Built like stored_version, but over the cached rebuild, so the result is the whole text and no
// delta has to be applied. The cache must have been filled first; without its key the run aborts.
std::unique_ptr<InputStream> cached_version(Bench& bench, std::uint32_t id)
{
    ClearBuffer closing;
    ClearBuffer iv;
    symmetric_key key;
    if (!bench.database.get_cached_reconstructed_version_datastream_key(kObjectId, id, bench.crypto, closing,
                                                                        key, iv))
        std::abort();
    auto raw = std::make_unique<DatabaseReconstructorInputStream>(
        kChunk, 0, kObjectId, id, nullptr, closing.GetData(), closing.GetSize(), nullptr, bench.database,
        DatabaseStreamKind::cached_reconstructed_version, DatabaseReconstructorInputStream::kAskDatabase);
    return std::make_unique<AesReconstructorInputStream>(kChunk, 0, kObjectId, id, nullptr, nullptr, 0,
                                                         std::move(raw), &bench.crypto, key, iv);
}

// Nests one delta stream per version around the full first one. For newest 3 the result is delta 3
// applied to (delta 2 applied to version 1), and reading the outermost stream pulls through all of
// them. The streams hold plain pointers to the reconstructors, so the caller must keep the vector
// longer than the stream. Its elements are unique_ptrs, so their targets stay in place when the
// vector grows.
std::unique_ptr<InputStream> rebuilt_chain(Bench& bench, std::uint32_t newest,
                                           std::vector<std::unique_ptr<DeltaReconstructor>>& reconstructors)
{
    std::unique_ptr<InputStream> stream = stored_version(bench, 1);
    for (std::uint32_t id = 2; id <= newest; ++id) {
        reconstructors.push_back(std::make_unique<DeltaReconstructor>());
        stream = std::make_unique<DeltaReconstructorInputStream>(
            kChunk, 0, kObjectId, id, nullptr, nullptr, 0, stored_version(bench, id), std::move(stream),
            reconstructors.back().get());
    }
    return stream;
}

// Runs a stream to its end and returns how many bytes came out. Nothing is kept, so neither the
// time nor the peak memory includes storing the result.
std::uint64_t drain(InputStream& stream)
{
    std::uint64_t count = 0;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<CountingOutput>(&count));
    stream.SetOutputStreams(std::move(outputs));
    while (!stream.IsEndOfData())
        if (!stream.ProcessNextChunk())
            std::abort();
    return count;
}

// --- (a) merging server objects --------------------------------------------------

// A new object of 20 audits as the server hands it to bob: ann creates it
// with a first version and a lock, uploads it, and adds eight more versions,
// each uploaded; the change from nothing carries the key records of the
// Create.
std::unique_ptr<vellumcrest_object> twenty_audit_object(vc::test::ActionUsers& users)
{
    std::int64_t clock = 10000;
    vc::test::ServedObject served(users, 1, clock);
    auto created = served.create("benchmark object", true);
    served.step("ann", [&](vellumcrest_object& o) { vc::test::upload_newest(users, o, *users.ann, 1); });
    for (int i = 0; i < 8; ++i)
        served.step("ann", [&](vellumcrest_object& o) {
            auto metadata = vc::test::object_metadata("benchmark version");
            std::uint32_t id = 0;
            if (!o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, id))
                std::abort();
            vc::test::upload_newest(users, o, *users.ann, 1);
        });
    auto whole = served.of("ann").clone();
    // The keys have to be in place before the change is taken, since the change is drawn from this
    // copy.
    whole->copy_object_keys(*created);
    auto change = whole->get_change(0);
    // Cleared in the change, so the copies made from it go into the batch without a lock token.
    change->set_lock_token(0);
    return change;
}

// The batch: copies of the object under ids 1 to count. The signatures do not
// cover the id, so every copy checks; all share one unique id.
vc::test::object_list batch_of_copies(const vellumcrest_object& object, std::uint32_t count)
{
    vc::test::object_list out;
    out.reserve(count);
    for (std::uint32_t i = 1; i <= count; ++i) {
        auto copy = object.clone();
        copy->set_object_id(i);
        out.push_back(std::move(copy));
    }
    return out;
}

// Measures the three ways in turn. The users and the model object are made once in the parent and
// inherited by the children, while each child makes its own database, so that no run finds the
// objects of an earlier one.
void run_object_merges(const Options& options)
{
    const std::uint32_t count = options.objects;
    vc::test::ActionUsers users;
    const auto object = twenty_audit_object(users);
    std::printf("(a) merging %u new objects of %zu audits each into a fresh database (one batch)\n", count,
                object->audits().size());
    const char* names[3] = {
        "signatures checked:      ", "signature checks skipped:", "records written unchecked:"};
    for (int kind = 0; kind < 3; ++kind) {
        in_child([&] {
            vc::test::MergeDatabase database(users);
            // Copied before the watch starts: the batch counts towards the peak memory but not
            // towards the time.
            const auto objects = batch_of_copies(*object, count);
            Stopwatch watch;
            if (kind < 2) {
                auto request = database.request(objects, 1);
                // Kind 0 leaves the checks on, kind 1 skips them; kind 2 does not merge at all and
                // takes the other branch.
                request.skip_signature_check = kind == 1;
                vellumcrest_object_merge_outcome outcome;
                // Both are checked, as a merge that succeeds may still list refused objects. Those
                // would be counted in the objects per second without having been merged.
                if (!database->merge_local_objects(request, outcome) || !outcome.refused_object_ids.empty()) {
                    std::fprintf(stderr, "merge refused objects\n");
                    std::exit(1);
                }
            } else {
                // The floor: the merged records written as they are.
                database->begin_transaction();
                for (const auto& change : objects)
                    database->write_object(*change);
                database->commit_transaction();
            }
            // Read once, before the formatting, so that the rate and the seconds printed belong to
            // the same measurement.
            const double seconds = watch.seconds();
            char line[160];
            std::snprintf(line, sizeof line, "  %s %9.0f objects/s (%.2f s)", names[kind],
                          vc::test::rate_per_second(count, seconds), seconds);
            return std::string(line);
        });
    }
}

// Stores the chain, then times the rebuild from the deltas, the rebuild that also fills the cache,
// the read from that cache and the read of a plain file. The order matters: the third needs what
// the second stored.
void run_rebuilds(const Options& options)
{
    std::printf("(b) rebuilding a %llu MiB version from %u deltas\n",
                static_cast<unsigned long long>(options.mib), options.deltas);
    Bench bench(options);
    const std::uint32_t newest = options.deltas + 1;
    const std::string plain = bench.base + "/plain.dat";
    {
        // The block ends the life of the content before the first fork; a child would otherwise
        // start with it in its memory.
        Bytes content;
        Stopwatch build;
        store_chain(bench, content);
        std::printf("  built and stored in %.1f s\n", build.seconds());
        // Lies in the folder of the bench, so the destructor of Bench removes it with the rest.
        const int fd = ::open(plain.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        vc::platform::write_fully(fd, content.data(), content.size());
        ::close(fd);
    }
    // The rates use the nominal size, 104857600 bytes for 100 MiB. The byte count printed beside
    // them shows whether the rebuild really had that length.
    const double bytes = static_cast<double>(options.mib << 20);
    in_child([&] {
        std::vector<std::unique_ptr<DeltaReconstructor>> reconstructors;
        // Started before the streams are built, so looking up the keys of every version counts as
        // part of the rebuild.
        Stopwatch watch;
        const auto stream = rebuilt_chain(bench, newest, reconstructors);
        const std::uint64_t count = drain(*stream);
        char line[160];
        std::snprintf(line, sizeof line, "  cold from the chain:     %8.1f MB/s (%.2f s, %llu bytes)",
                      megabytes_per_second(bytes, watch.seconds()), watch.seconds(),
                      static_cast<unsigned long long>(count));
        return std::string(line);
    });
    {
        symmetric_key key;
        ClearBuffer iv;
        // Registers the cached version and hands back the key and iv its content must be encrypted
        // with, so it has to come before the output stream that uses them. It runs in the parent:
        // the child forked next inherits the database with the cache in it, and the line has no
        // peak memory.
        if (!bench.database.store_cached_reconstructed_version(kObjectId, newest, bench.crypto, key, iv))
            std::abort();
        std::vector<std::unique_ptr<DeltaReconstructor>> reconstructors;
        auto outputs = std::make_unique<OutputStreamArray>();
        // The rebuilt text passes through AES first and then into the database, the reverse of the
        // way cached_version reads it.
        outputs->push_back(std::make_unique<AesConstructorOutputStream>(
            std::make_unique<DatabaseOutputStream>(kObjectId, newest, bench.database,
                                                   DatabaseStreamKind::cached_reconstructed_version),
            &bench.crypto, key, iv));
        Stopwatch watch;
        const auto stream = rebuilt_chain(bench, newest, reconstructors);
        stream->SetOutputStreams(std::move(outputs));
        while (!stream->IsEndOfData())
            if (!stream->ProcessNextChunk())
                std::abort();
        std::printf("  rebuilt and cached:      %8.1f MB/s\n", megabytes_per_second(bytes, watch.seconds()));
    }
    in_child([&] {
        Stopwatch watch;
        const auto stream = cached_version(bench, newest);
        const std::uint64_t count = drain(*stream);
        char line[160];
        std::snprintf(line, sizeof line, "  from the cached rebuild: %8.1f MB/s (%.2f s, %llu bytes)",
                      megabytes_per_second(bytes, watch.seconds()), watch.seconds(),
                      static_cast<unsigned long long>(count));
        return std::string(line);
    });
    in_child([&] {
        Stopwatch watch;
        const int fd = ::open(plain.c_str(), O_RDONLY);
        Bytes buffer(kChunk);
        std::uint64_t count = 0;
        for (;;) {
            std::size_t got = 0;
            vc::platform::read_fully(fd, buffer.data(), buffer.size(), got);
            count += got;
            // A read that does not fill the buffer marks the end. For 100 MiB there are 100 full
            // reads, then one that gets 0 bytes and leaves the loop.
            if (got < buffer.size())
                break;
        }
        ::close(fd);
        char line[160];
        std::snprintf(line, sizeof line, "  plain file read (floor): %8.1f MB/s (%llu bytes)",
                      megabytes_per_second(static_cast<double>(count), watch.seconds()),
                      static_cast<unsigned long long>(count));
        return std::string(line);
    });
}

// Writes an object with one version of the full size first, then fills that version's range chunk
// by chunk. The version gets no key here and nothing is read back; just the storing is timed.
void run_downloads(const Options& options)
{
    const std::uint64_t total = options.mib << 20;
    std::printf("(c) storing %llu MiB of downloads in 1 MiB chunks\n",
                static_cast<unsigned long long>(options.mib));
    Bench bench(options);
    auto object = std::make_unique<vellumcrest_object>();
    object->set_object_id(kObjectId);
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_version_id(1);
    version->set_datastream_offset(0);
    version->set_datastream_size(static_cast<std::int64_t>(total));
    object->versions().push_back(std::move(version));
    bench.database.begin_transaction();
    bench.database.write_object(*object);
    bench.database.commit_transaction();
    // One chunk of text serves for every position, so that making the content costs no time in the
    // loops and memory stays small.
    const Bytes chunk = vc::test::text_like(kChunk, 9);
    const std::string plain = bench.base + "/plain.dat";

    // Alternating rounds, the best of each, so that a slow moment of the
    // disk does not fall on one side only.
    double stored = 0;
    double floor = 0;
    for (int round = 0; round < 3; ++round) {
        // Puts the datastream back to where no chunk is stored, so that each round stores the same
        // amount anew. It is called in the first round as well, and before the watch starts.
        if (!bench.database.rollback_local_version_datastream(kObjectId))
            std::abort();
        Stopwatch watch;
        double fraction = 0;
        // The total is a whole number of MiB, so the last chunk is full too: 100 MiB takes 100
        // calls, at 0, 1048576 and so on.
        for (std::uint64_t at = 0; at < total; at += kChunk)
            if (!bench.database.store_local_object_version_download_chunks(
                    kObjectId, {1}, {static_cast<std::int64_t>(at)}, {kChunk}, chunk.data(), kChunk,
                    fraction))
                std::abort();
        stored = std::max(stored, megabytes_per_second(static_cast<double>(total), watch.seconds()));

        watch.restart();
        // O_TRUNC empties the file of the round before, so every round grows it from nothing.
        // Opening and closing it are within the measured time.
        const int fd = ::open(plain.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        for (std::uint64_t at = 0; at < total; at += kChunk) {
            vc::platform::write_fully(fd, chunk.data(), chunk.size());
            ::fdatasync(fd);
        }
        ::close(fd);
        floor = std::max(floor, megabytes_per_second(static_cast<double>(total), watch.seconds()));
    }
    std::printf("  database chunks:         %8.1f MB/s\n", stored);
    // The two figures are the best of their side and may come from different rounds.
    std::printf("  write + fdatasync loop:  %8.1f MB/s (ratio %.2f)\n", floor,
                vc::test::ratio(stored, floor));
}

} // namespace

// The parts run in the order a, b, c whatever the order of the letters: "--only cb" runs (b) and
// then (c). They share nothing but the options, so each can run alone.
int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    vc::test::log_to_stderr();
    const Options options = parse(argc, argv);
    if (options.only.find('a') != std::string::npos)
        run_object_merges(options);
    if (options.only.find('b') != std::string::npos)
        run_rebuilds(options);
    if (options.only.find('c') != std::string::npos)
        run_downloads(options);
    return 0;
}
