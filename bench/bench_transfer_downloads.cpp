// Version downloads and rebuilds through the client engine: a version of
// N MiB (default 256) downloaded over loopback from a scripted office that
// serves its bytes in the client's budgeted requests, beside a plain TCP copy
// of as many bytes and (when openssl is installed) a TLS 1.3 copy through
// openssl s_server/s_client, in the same run; then the newest version of a
// document stored as a full version and 20 deltas rebuilt from the local
// store, first through all its passes and then from the cache the first
// rebuild left. Prints MB/s and the peak RSS of each phase (the peak is reset
// between phases), which the download budget and the reconstruction memory
// limit bound, not the version size.
//
// Usage: bench_transfer_downloads [download MiB, default 256] [MiB per rebuilt version, default 4]
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_socket.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/office_versions.h"
#include "support/sample_content.h"
#include "support/scripted_office.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_user_source.h"
#include "support/test_users.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <thread>

namespace {

using vc::test::ByteVector;
using vc::test::megabytes_per_second;
using vc::test::Stopwatch;

// Runs a client engine and the scripted office that answers it in one process, so the memory
// figures cover both ends. Session logs the client in with two objects; main then downloads the
// large one at two budgets, times a plain TCP copy, fetches the document's stored versions and
// rebuilds its newest one twice. The order matters: the rebuilds read what the document's download
// left in the local store, and the second one reads what the first left in the cache. The budget
// reaches the client through a global that the tuning callback reads.
constexpr const char* kPassphrase = "alice pass phrase";
constexpr std::uint64_t kLargeObject = 1;
constexpr std::uint64_t kDocument = 2;
constexpr std::size_t kDeltas = 20;

// In bytes. After a change main calls invalidate_transfer_parameters, so that the client asks
// tuning again instead of keeping the values it has.
std::uint32_t g_download_budget = 256 * 1024;

// The front end's transfer parameters with the download budget of the run.
void tuning(const vellumcrest_serialized_object& options, std::uint32_t& upload_chunk, double& delta_factor,
            std::uint32_t& window, std::uint32_t& windows, std::uint32_t& key_size,
            std::uint32_t& upload_memory, std::uint32_t& download_chunk, std::uint32_t& reconstruction_chunk,
            std::uint32_t& reconstruction_memory)
{
    // The test front end fills in every parameter, the download chunk included, so the override
    // has to come after this call.
    vc::test::front::callbacks(nullptr).transfer_tuning(options, upload_chunk, delta_factor, window, windows,
                                                        key_size, upload_memory, download_chunk,
                                                        reconstruction_chunk, reconstruction_memory);
    download_chunk = g_download_budget;
}

// Does not return, so callers go on without a check of their own. std::exit leaves local objects
// undestroyed: the destructor of main's Session does not run on this path. It is also called from
// the reader thread of plain_tcp_copy.
void fail(const char* what)
{
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
}

// The peak resident size since the last reset, from /proc (KiB).
long peak_rss_kib()
{
    // A line such as "VmHWM:    51200 kB" gives 51200: atol skips the blanks after the
    // six-character label and stops at the unit.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    // Reached when /proc has no such line; Linux reports ru_maxrss in KiB as well.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The peak restarts from the current resident size (KiB, returned), with
// the heap's free memory handed back first so that the phase's own use shows.
long reset_peak_rss()
{
    malloc_trim(0);
    // Writing 5 here makes the kernel set VmHWM back to the current resident size. The unnamed
    // stream closes at the end of the statement, so the reset has happened before the status is
    // read.
    std::ofstream("/proc/self/clear_refs") << "5";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return 0;
}

// Office-like text with small edits between versions.
ByteVector edited(const ByteVector& text, std::uint32_t seed)
{
    // The length never changes, so each version is as long as the first, and the size of the last
    // text serves as the expected size of the rebuild.
    ByteVector out = text;
    // The seed shifts the place of the edits: seed 1 starts at 7919, seed 20 at 158380 % 65536 =
    // 27308. From there 32 bytes change in every 200,000, which for seed 1 in a 4 MiB text makes
    // 21 edits, or 672 bytes.
    for (std::size_t at = seed * 7919 % 65536; at + 32 < out.size(); at += 200000)
        for (std::size_t i = 0; i < 32; ++i)
            out[at + i] = static_cast<std::uint8_t>('a' + (seed + i) % 26);
    return out;
}

// The reference rate: one connection over loopback, with a thread reading while the caller writes.
// Without a second thread the sender would fill the socket buffers and wait for ever.
double plain_tcp_copy(std::size_t total)
{
    vc::platform::TcpListener listener;
    int error = 0;
    vc::platform::TcpSocket sender = vc::platform::TcpSocket::create(error);
    // The address is 127.0.0.1. The connection is started before accept, as both ends are driven
    // by this one thread and the listener already holds a port.
    if (sender.start_connect({0x7F000001u, listener.port()}) != 0)
        fail("tcp connect");
    vc::platform::TcpSocket receiver = listener.accept();
    // Any result but a transfer ends the benchmark, so a full socket buffer has to make send wait
    // rather than report that it would block.
    sender.set_blocking(true);
    const ByteVector block(1u << 20, 0x61);
    Stopwatch watch;
    std::thread reader([&] {
        ByteVector buffer(1u << 20);
        std::size_t received = 0;
        // TCP keeps no message borders, so the end is told by the byte count and not by the number
        // of reads.
        while (received < total) {
            const auto result = receiver.receive(buffer.data(), buffer.size());
            if (result.kind != vc::platform::IoResult::Kind::transferred)
                fail("tcp receive");
            received += result.count;
        }
    });
    for (std::size_t sent = 0; sent < total;) {
        // A send may take less than it was offered. The next one starts at the front of the block
        // again, which is fine because all its bytes are equal.
        const auto result = sender.send(block.data(), std::min(block.size(), total - sent));
        if (result.kind != vc::platform::IoResult::Kind::transferred)
            fail("tcp send");
        sent += result.count;
    }
    // Joined before the clock is read, so the time runs until the last byte has been received.
    reader.join();
    return megabytes_per_second(static_cast<double>(total), watch.seconds());
}

// Holds everything the client needs to run: a key session, the user alice, the event recorder and
// the office. Call login once, after the objects are made with document and its accessors;
// download works only after that.
class Session
{
public:
    Session()
    {
        vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 20);
        // The client's pass phrase hashing reads this fake clock in place of real time.
        vc::test::FakeClock::start(0, 1000);
        client_.get_crypto_manager().set_passphrase_hash_clock(&vc::test::FakeClock::tick);
        // The test front end's callbacks with the tuning alone replaced. The client's events go to
        // target_, where login and finished look for them.
        vellumcrest_client_callbacks callbacks = vc::test::front::callbacks(&target_);
        callbacks.transfer_tuning = &tuning;
        client_.set_callbacks(callbacks);
        alice_ = vc::test::make_user_with_keys(keys_.crypto, "alice", kPassphrase);
        if (!alice_->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(kPassphrase)))
            fail("pass phrase");
        alice_->set_timestamp(vc::test::kOfficeKeysStamped);
        users_.add(*alice_);
    }
    // The client is stopped and its event thread waited for before any member goes, since its
    // callbacks write into target_.
    ~Session()
    {
        client_.unblock_notifications();
        client_.stop_online();
        target_.wait_for(0x03);
        client_.wait_for_event_thread();
    }

    // Gives an object that main does not log in as it stands: it is the base to which the
    // with_..._versions helpers add versions.
    std::unique_ptr<vellumcrest_object> document(std::uint64_t id)
    {
        return vc::test::make_office_object(keys_.crypto, *alice_, users_, {}, id, 3000 + id, "document");
    }
    vellumcrest_crypto_manager& crypto() { return keys_.crypto; }
    vellumcrest_user& alice() { return *alice_; }
    const vc::test::TestUserSource& users() const { return users_; }
    vellumcrest_client& client() { return client_; }
    // Valid only after login, which creates the office.
    vc::test::scripted_office& office() { return *office_; }

    // Takes over the objects and plays the office's side of the first synchronisation.
    void login(std::vector<std::unique_ptr<vellumcrest_object>> objects)
    {
        office_ = std::make_unique<vc::test::scripted_office>(kPassphrase);
        // The order is fixed and the chain stops at the first failure: the client needs the port
        // of the office made above, and the office can accept only once the client has gone
        // online.
        if (!client_.open(0, "", 0, "", "", "127.0.0.1", office_->port(), 30, temp_.path().string(), false,
                          "alice", "office", ObfuscatedString(kPassphrase)) ||
            !client_.start_online() || !office_->accept() || !office_->login(77))
            fail("login");
        msg_sr_sync_users users;
        users.success = true;
        users.complete = true;
        users.users.push_back(alice_->clone());
        msg_sr_sync_objects changed;
        changed.success = true;
        msg_sr_get_changed_objects batch;
        batch.success = true;
        batch.complete = true;
        for (auto& object : objects) {
            // The id list and the batch must name the same objects. Id and timestamp are read
            // before the object is moved into the batch, after which the pointer is null.
            changed.changed_object_ids.push_back(object->get_object_id());
            // Ends as the greatest timestamp in the batch, whatever the order of the objects.
            batch.last_known_object_timestamp =
                std::max(batch.last_known_object_timestamp, object->get_timestamp());
            batch.objects.push_back(std::move(object));
        }
        msg_sr_sync_object_private_data private_data;
        private_data.success = true;
        private_data.complete = true;
        // Each answer is tied to the type of request it replies to, so these lines follow the
        // order in which the client asks. The event is awaited last, once all four replies are
        // out.
        if (!office_->answer<msg_cr_sync_users>(users) || !office_->answer<msg_cr_sync_objects>(changed) ||
            !office_->answer<msg_cr_get_changed_objects>(batch) ||
            !office_->answer<msg_cr_sync_object_private_data>(private_data) || !target_.wait_for(0x0f))
            fail("synchronisation");
        client_.unblock_notifications();
    }

    // Downloads the object's missing bytes (total of them), each piece's
    // bytes made by serve(version id, offset, length, out). Every request
    // but the last fills the budget, so the bytes served tell when the
    // last answer went out.
    template <class Serve> void download(std::uint64_t object_id, std::uint64_t total, Serve&& serve)
    {
        // Filled in by the client; finished uses it to tell this download's end from that of
        // earlier ones.
        std::int32_t id = -1;
        if (!client_.request_download_object_versions(static_cast<std::int64_t>(object_id), id))
            fail("queueing the download");
        std::uint64_t served = 0;
        ByteVector bytes;
        // Counts bytes, not requests: 256 MiB takes 1024 requests of 256 KiB or 256 requests of 1
        // MiB.
        while (served < total) {
            auto request = office_->receive<msg_cr_download_object_version_chunks>();
            if (!request)
                fail("a download request");
            // Keeps its capacity, so after the first request the buffer rarely needs to grow and
            // the office adds little to the time measured.
            bytes.clear();
            // One request can ask for pieces of several versions. The answer is their bytes end to
            // end in the order asked, with nothing between them, so serve must append exactly the
            // length it is given.
            for (std::size_t i = 0; i < request->version_ids.size(); ++i)
                serve(request->version_ids[i], request->offsets[i], request->lengths[i], bytes);
            msg_sr_download_object_version_chunks answer;
            answer.success = true;
            answer.request_id = request->request_id;
            answer.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
            if (!office_->send(answer))
                fail("an answer");
            served += bytes.size();
        }
        // Sending the last answer does not mean the client has dealt with it. The wait allows
        // 100,000 naps of 100 microseconds, at least 10 seconds, and a nap is short enough to
        // hardly show in the rate.
        for (int i = 0; i < 100000 && !finished(id); ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (!finished(id))
            fail("the download's end");
    }

private:
    // Searches all events recorded so far. Those of earlier downloads are still among them, so the
    // code alone would not do and the id has to match too.
    bool finished(std::int32_t id) const
    {
        for (const auto& e : target_.events())
            if (e.code == 0x1d && e.a == id)
                return true;
        return false;
    }

    // Members are destroyed from the last to the first, so the client goes before the event
    // target, the users, the keys and the folder it was opened on. Keep client_ below them.
    vc::test::TempDir temp_;
    vc::test::KeySession keys_;
    vc::test::TestUserSource users_;
    std::unique_ptr<vellumcrest_user> alice_;
    vc::test::front::RecordingTarget target_;
    vellumcrest_client client_;
    std::unique_ptr<vc::test::scripted_office> office_;
};

// rebuild fills this by position, so the order of the fields must match its return statement.
struct rebuild_figures
{
    double mb_per_second = 0;
    int passes = 0;
    long start_kib = 0;
    long peak_kib = 0;
};

// A progress callback; data carries the address of a pair of the last step seen and the passes
// counted. A pass is a change of step, and -1 is passed over: from 0, the steps 1, 1, -1, 1, 2
// count as two passes.
void count_passes(std::int32_t, std::uintptr_t data, std::int32_t step, std::int32_t)
{
    auto* figures = reinterpret_cast<std::pair<std::int32_t, int>*>(data);
    if (step != -1 && step != figures->first) {
        figures->first = step;
        ++figures->second;
    }
}

// Rebuilds one version into a stream that only counts, so that neither disk writes nor a copy of
// the result weigh on the figures.
rebuild_figures rebuild(Session& session, std::uint32_t version_id, std::size_t expected_size)
{
    // Counts the bytes; keeps nothing.
    class counting_output : public OutputStream
    {
    public:
        // The count lives with the caller, because the stream itself is handed over to the engine
        // and cannot be asked afterwards.
        explicit counting_output(std::size_t* count) : count_(count) {}
        bool AppendData(const std::uint8_t*, std::uint32_t size, bool) override
        {
            *count_ += size;
            return true;
        }
        bool SetEndOfData() override { return true; }
        void Abort() override {}

    private:
        std::size_t* count_;
    };
    // Done before the stopwatch starts, so trimming the heap is not part of the rate.
    const long start_kib = reset_peak_rss();
    std::size_t produced = 0;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<counting_output>(&produced));
    // Starts at step 0, so a report of step 0 at the beginning is not counted as a pass.
    std::pair<std::int32_t, int> passes{0, 0};
    bool download_needed = false;
    Stopwatch watch;
    // Success alone is not enough: the byte count must match too, or a short result would pass for
    // a fast one.
    if (!session.client().reconstruct_version(
            static_cast<std::int64_t>(kDocument), version_id, false, std::move(outputs), &count_passes,
            reinterpret_cast<std::uintptr_t>(&passes), nullptr, download_needed) ||
        produced != expected_size)
        fail("the rebuild");
    // Values in braces are evaluated from left to right, so the clock is read before the peak is
    // looked up in /proc.
    return {megabytes_per_second(static_cast<double>(produced), watch.seconds()), passes.second, start_kib,
            peak_rss_kib()};
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    // A number below 1, or text that is no number, becomes 1 MiB.
    const std::size_t download_mib =
        argc > 1 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[1]))) : 256;
    const std::size_t version_mib = argc > 2 ? static_cast<std::size_t>(std::max(1, std::atoi(argv[2]))) : 4;
    const std::size_t download_bytes = download_mib << 20;

    Session session;
    // The rebuilt document: a full version and 20 deltas with small edits.
    std::vector<ByteVector> texts{vc::test::text_like(version_mib << 20, 5)};
    // Each text is edited from the one before, so the changes pile up and every delta has its own
    // small difference to store.
    for (std::uint32_t i = 1; i <= kDeltas; ++i)
        texts.push_back(edited(texts.back(), i));
    // Receives the bytes of each version as the office stores them, in version order; the
    // document's download is served from here.
    std::vector<ByteVector> stored;
    vc::test::office_version_format format;
    format.chunk_size = 256 * 1024;
    format.block_size = 128 * 1024;
    format.window_factor = 1;
    format.minimum_copy = 5;
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    // Only the size of this version is given, as a signed 32-bit number, so the download argument
    // has to stay at 2047 MiB or less.
    objects.push_back(vc::test::with_sized_office_versions(session.crypto(), session.alice(), session.users(),
                                                           *session.document(kLargeObject),
                                                           {static_cast<std::int32_t>(download_bytes)}));
    auto document = vc::test::with_office_versions(session.crypto(), session.alice(), session.users(),
                                                   *session.document(kDocument), texts, true, stored, format);
    // Ids and sizes are taken now, as the document is moved into the object list below.
    const std::uint32_t first_id = document->versions().front()->get_version_id();
    const std::uint32_t newest_id = document->versions().back()->get_version_id();
    std::uint64_t stored_total = 0;
    for (const ByteVector& bytes : stored)
        stored_total += bytes.size();
    objects.push_back(std::move(document));
    const std::size_t version_size = texts.back().size();
    // With the default 4 MiB, the 21 texts hold 84 MiB that would otherwise sit in every resident
    // size printed later. clear alone would keep the outer buffer.
    texts.clear();
    texts.shrink_to_fit();
    session.login(std::move(objects));

    // The download, its pieces served from a 1 MiB pattern, at the default
    // budget and at the largest.
    // Stored datastreams are ciphertext: the pattern is random bytes.
    ByteVector pattern(1u << 20);
    // A fixed start gives the same bytes in every run. It must not be zero, since the shifts and
    // exclusive-ors below would then yield zeros for ever.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::uint8_t& byte : pattern) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const auto serve_pattern = [&](std::uint32_t, std::uint64_t offset, std::uint32_t length,
                                   ByteVector& out) {
        // A piece may run past the end of the pattern and goes on at its start: offset 1,048,000
        // with length 1,000 copies 576 bytes, then 424 from the front.
        for (std::uint32_t done = 0; done < length;) {
            const std::size_t at = (offset + done) % pattern.size();
            const auto count =
                static_cast<std::uint32_t>(std::min<std::size_t>(length - done, pattern.size() - at));
            out.insert(out.end(), pattern.begin() + static_cast<long>(at),
                       pattern.begin() + static_cast<long>(at + count));
            done += count;
        }
    };
    struct download_figures
    {
        std::uint32_t budget_kib;
        double mb_per_second;
        long start_kib;
        long peak_kib;
    };
    std::vector<download_figures> downloads;
    for (const std::uint32_t budget_kib : {256u, 1024u}) {
        g_download_budget = budget_kib * 1024;
        session.client().invalidate_transfer_parameters();
        // Without this the second round would find the bytes of the first in the local store and
        // have nothing to request.
        if (!session.client().desynchronize_object_versions(static_cast<std::int64_t>(kLargeObject)))
            fail("dropping the local copy");
        const long start_kib = reset_peak_rss();
        Stopwatch watch;
        session.download(kLargeObject, download_bytes, serve_pattern);
        downloads.push_back({budget_kib,
                             megabytes_per_second(static_cast<double>(download_bytes), watch.seconds()),
                             start_kib, peak_rss_kib()});
    }
    // Back to the default for the document's download, which is not timed.
    g_download_budget = 256 * 1024;
    session.client().invalidate_transfer_parameters();
    const double tcp_rate = plain_tcp_copy(download_bytes);

    session.download(kDocument, stored_total,
                     [&](std::uint32_t version, std::uint64_t offset, std::uint32_t length, ByteVector& out) {
                         // Takes the version ids to run on without gaps: with a first id of 10,
                         // version 12 is the third entry. at() throws for an id outside the list.
                         const ByteVector& bytes = stored.at(version - first_id);
                         out.insert(out.end(), bytes.begin() + static_cast<long>(offset),
                                    bytes.begin() + static_cast<long>(offset + length));
                     });
    // This must be the first rebuild of the version, as it leaves the cache that the next call
    // measures.
    const rebuild_figures chain = rebuild(session, newest_id, version_size);
    const rebuild_figures cached = rebuild(session, newest_id, version_size);

    std::printf("version download over loopback, %zu MiB, one request in flight\n", download_mib);
    for (const download_figures& d : downloads)
        std::printf("  client engine, %4u KiB requests %14.1f MB/s  (%.2f of TCP)  RSS %ld -> peak %ld KiB\n",
                    d.budget_kib, d.mb_per_second, vc::test::ratio(d.mb_per_second, tcp_rate), d.start_kib,
                    d.peak_kib);
    std::printf("  %-40s %9.1f MB/s\n", "plain TCP copy", tcp_rate);
    // The script writes to the same output from its own process. Text still in this program's
    // buffer would appear after the script's lines when the output is a file or a pipe.
    std::fflush(stdout);
    // __FILE__ is relative to the build folder, two levels above the program.
    std::filesystem::path source(__FILE__);
    // For a program at /b/bench/prog the two parent steps give /b, to which the relative path is
    // added.
    if (source.is_relative())
        source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / source;
    const std::string script = (source.parent_path() / "bench_transport_openssl.sh").string();
    if (std::system("command -v openssl > /dev/null 2>&1") == 0) {
        std::printf("  ");
        // Puts out the two blanks first, so that they indent the line the script prints.
        std::fflush(stdout);
        if (std::system(("sh " + script + " " + std::to_string(download_mib) + " 48447").c_str()) != 0)
            std::printf("(the openssl copy did not run)\n");
    } else {
        std::printf("  (no openssl installed: no TLS reference)\n");
    }
    std::printf("rebuild of a full version and %zu deltas, %zu MiB per version (%.1f MiB stored in all)\n",
                kDeltas, version_size >> 20, static_cast<double>(stored_total) / (1 << 20));
    for (const auto& [name, figures] :
         {std::pair{"through the chain", chain}, std::pair{"from the cache", cached}})
        std::printf("  %-24s %9.1f MB/s  %d passes  RSS %ld -> peak %ld KiB\n", name, figures.mb_per_second,
                    figures.passes, figures.start_kib, figures.peak_kib);
    return 0;
}
