// Version uploads against the stand-in office in process over loopback.
//
// 1. A version of 256 MiB (--mib) uploaded in full: content made on the fly,
//    compressed, encrypted, cut into chunks, sent, stored by the office and
//    stored locally, from the request to 0x16. Beside it in the same run a
//    plain TCP copy of as many bytes, and (when openssl is installed) the TLS
//    copy of bench_transport_openssl.sh.
// 2. A version of 100 MiB (--delta-mib) with 200 one-byte edits (--edits)
//    uploaded as a delta against the full previous version: bytes on the
//    wire beside the full upload, and MB/s of content.
// Peak resident memory at the end (client and office, whose store is a
// folder): bounded by the upload memory limit and the delta windows, not by
// the version size.
//
// Usage: bench_transfers [--mib N] [--delta-mib N] [--edits N]
#include "bench_office_session.h"
#include "bench_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/vellumcrest_engine.h"
#include "platform/vc_socket.h"
#include "server/net/office_server.h"
#include "server/store/office_store.h"
#include "support/generated_content.h"
#include "support/key_session.h"
#include "support/office_objects.h"
#include "support/share_list_samples.h"
#include "support/stopwatch.h"
#include "support/temp_dir.h"
#include "support/test_front_end.h"
#include "support/test_paths.h"
#include "support/test_users.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vc::bench;

namespace front = vc::test::front;

// The office store is created under this name in main, inside the temporary folder.
constexpr const char* kOffice = "office";
// Serves both as the kind of the created object and as the value of each version, so the two stay
// in step.
constexpr std::uint32_t kMessage = 2;
constexpr std::uint64_t kMiB = 1024 * 1024;

struct Options
{
    std::uint64_t mib = 256;
    std::uint64_t delta_mib = 100;
    int edits = 200;
};

// Reads name and value pairs. A last name without a value is ignored, and an unknown name is
// skipped together with its value.
Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        // atoi gives 0 for text that is no number, and max lifts it to 1. That keeps edits usable
        // as the divisor in bench_delta_upload. With "--mib 64 --edits 0" the result is mib 64,
        // delta_mib 100, edits 1.
        const std::uint64_t value = std::max(1, std::atoi(argv[i + 1]));
        if (std::strcmp(argv[i], "--mib") == 0)
            options.mib = value;
        else if (std::strcmp(argv[i], "--delta-mib") == 0)
            options.delta_mib = value;
        else if (std::strcmp(argv[i], "--edits") == 0)
            options.edits = static_cast<int>(value);
    }
    return options;
}

// The answers and transfer ends of one session: 0x11 answered, 0x16
// uploaded.
struct Events final : SessionAnswers
{
    Events() : SessionAnswers({0x11, 0x12, 0x16, 0x18}, std::chrono::minutes(30)) {}
};

// One signed-in user's session. The methods are used in a fixed order: create_locked_object,
// create_version, then upload, each blocking until its answer has come, so the next step can rely
// on the result.
struct Session : OfficeSession<Events>
{
    // Waits for the first synchronisation here, so a benchmark can send requests as soon as the
    // object exists.
    Session(std::uint16_t port, const std::string& user) : OfficeSession(port, user) { wait_synchronised(); }

    // A locked message of this user's.
    std::int64_t create_locked_object()
    {
        front::Header header("document");
        front::Metadata metadata("metadata");
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = vc::test::kOfficeKeyTimestamp;
        p.object_kind = kMessage;
        p.lock_after_creation = true;
        // Parameters hold plain pointers to these locals, which stay alive until the method
        // returns, after the answer.
        p.header = &header;
        p.metadata = &metadata;
        p.unique_id.reset();
        // The share list names alice, the user main registers, so this helper suits her session
        // alone.
        p.share_list = vc::test::make_share_list({{"alice", vc::share_permission::kManager}});
        p.first_version_value = kMessage;
        std::int32_t id = -1;
        // A request has two stages: the client accepts it and fills in id, then the answer for
        // that id arrives. Each stage is checked on its own, so the message tells which one
        // failed.
        require(client.enqueue_create_objects(parameters, id), "create refused");
        require(answers.wait_answer(id, 0x11), "create failed");
        std::unique_ptr<vellumcrest_client_request_data> data;
        // The new object's id is not returned by the request itself. It is fetched with the
        // last_data that came with the answer, and the unique_ptr owns what was fetched.
        require(client.pop_request_data(answers.last_data, data), "no request data");
        // One parameter set went in, so the first id is the one wanted; at() throws if the list is
        // empty.
        return data->object_ids.at(0);
    }
    // A parent of 0 is passed for an object's first version; a later one passes the number this
    // method returned before.
    std::uint32_t create_version(std::int64_t object_id, std::uint32_t parent)
    {
        front::VersionMetadata metadata("version");
        std::uint32_t version = 0;
        std::int32_t id = -1;
        // Both version and id are outputs. The number is handed on after the 0x11 answer, so an
        // upload does not start on a version whose creation has failed.
        require(client.request_create_object_version(object_id, true, kMessage, parent, &metadata, nullptr,
                                                     version, id),
                "create version refused");
        require(answers.wait_answer(id, 0x11), "create version failed");
        return version;
    }
    // Seconds from the request to 0x16.
    double upload(std::int64_t object_id, std::uint32_t version,
                  std::unique_ptr<ConstructorInputStream> content, bool no_delta)
    {
        std::int32_t id = -1;
        // Started before the request, so the time includes the client accepting it as well as the
        // transfer up to the last answer.
        const vc::test::Stopwatch watch;
        require(
            client.request_upload_object_version(object_id, true, version, no_delta, std::move(content), id),
            "upload refused");
        require(answers.wait_answer(id, 0x16), "upload failed");
        return watch.seconds();
    }
    // Total size of the object's versions as the client's object info reports it.
    // bench_delta_upload takes it before and after the second upload and subtracts.
    std::uint64_t versions_size(std::int64_t object_id)
    {
        vellumcrest_object_info info;
        require(client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info), "no info");
        return info.versions_size;
    }
};

// Reference for the upload figure: size bytes from one socket to another in this process, in MB/s.
// Connecting and filling the block happen before the clock starts.
double plain_tcp_copy(std::uint64_t size)
{
    vc::platform::TcpListener listener;
    int error = 0;
    vc::platform::TcpSocket sender = vc::platform::TcpSocket::create(error);
    // 0x7F000001 is 127.0.0.1. The connection is started before accept is called because one
    // thread does both.
    require(sender.start_connect({0x7F000001u, listener.port()}) == 0, "tcp connect");
    vc::platform::TcpSocket receiver = listener.accept();
    // With a blocking socket a full send buffer makes send wait; the loop below accepts no result
    // other than transferred.
    sender.set_blocking(true);
    // One block is filled once and sent over and over, so making content costs nothing inside the
    // timed part.
    std::vector<std::uint8_t> block(256 * 1024);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = vc::test::generated_byte(1, i);
    const vc::test::Stopwatch watch;
    // Reading needs its own thread: if one thread did both, the socket buffers would fill and send
    // would wait for a reader that never runs.
    std::thread reader([&] {
        std::vector<std::uint8_t> buffer(256 * 1024);
        // A receive may return fewer bytes than the buffer holds, so the loop counts bytes, not
        // calls.
        for (std::uint64_t total = 0; total < size;) {
            const auto result = receiver.receive(buffer.data(), buffer.size());
            require(result.kind == vc::platform::IoResult::Kind::transferred, "tcp receive");
            total += result.count;
        }
    });
    for (std::uint64_t sent = 0; sent < size;) {
        // The last piece is cut to what remains; 600 KiB would go as 256, 256 and 88 KiB. After a
        // short send the next one starts at the block's beginning again, which is fine because the
        // reader counts bytes and does not compare them.
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), size - sent));
        const auto result = sender.send(block.data(), count);
        require(result.kind == vc::platform::IoResult::Kind::transferred, "tcp send");
        sent += result.count;
    }
    // The clock is read after the join, so the time runs until the last byte is received, not
    // merely handed to the socket.
    reader.join();
    return vc::test::megabytes_per_second(static_cast<double>(size), watch.seconds());
}

// An optional comparison: without openssl or the script it prints a note, and a failing script is
// reported without ending the benchmark.
void tls_copy(std::uint64_t mib)
{
    const std::string script = (vc::test::source_dir() / "bench/bench_transport_openssl.sh").string();
    if (std::system("command -v openssl > /dev/null 2>&1") != 0 || !std::ifstream(script)) {
        std::printf("%-44s (openssl or the script not found)\n", "TLS copy (openssl s_server/s_client)");
        return;
    }
    std::printf("%-44s ", "TLS copy (openssl s_server/s_client)");
    // The script writes to the same standard output from another process. Without the flush the
    // label could still sit in this process's buffer and appear after the script's figures.
    std::fflush(stdout);
    // The quotes keep a path with spaces together as one shell argument.
    const std::string command = "sh '" + script + "' " + std::to_string(mib);
    if (std::system(command.c_str()) != 0)
        std::printf("(failed)\n");
}

// Uploads one new version with no_delta set, then measures the references for the same number of
// bytes, so the ratio compares equal amounts.
void bench_full_upload(Session& alice, const Options& options)
{
    const std::uint64_t size = options.mib * kMiB;
    const std::int64_t object_id = alice.create_locked_object();
    const std::uint32_t version = alice.create_version(object_id, 0);
    const double seconds = alice.upload(
        object_id, version, std::make_unique<vc::test::GeneratedContentStream>(256 * 1024, size, 1), true);
    const double upload = vc::test::megabytes_per_second(static_cast<double>(size), seconds);
    const double tcp = plain_tcp_copy(size);
    std::printf("%-44s %10.1f MB/s (%llu MiB in %.2f s)\n", "version upload (full)", upload,
                static_cast<unsigned long long>(options.mib), seconds);
    std::printf("%-44s %10.1f MB/s; upload ratio %.2f\n", "plain TCP copy", tcp,
                vc::test::ratio(upload, tcp));
    tls_copy(options.mib);
}

void bench_delta_upload(Session& alice, const Options& options)
{
    const std::uint64_t size = options.delta_mib * kMiB;
    // Edit positions are spread evenly. For 100 MiB and 200 edits the stride is 104857600 / 200 =
    // 524288, giving 4711, 528999 and so on up to 104338023, inside the content. A set keeps equal
    // positions once.
    std::set<std::uint64_t> edits;
    for (int i = 0; i < options.edits; ++i)
        edits.insert(static_cast<std::uint64_t>(i) * (size / static_cast<std::uint64_t>(options.edits)) +
                     4711);
    const std::int64_t object_id = alice.create_locked_object();
    // The first version is uploaded in full because the second needs a finished parent to differ
    // from.
    const std::uint32_t first = alice.create_version(object_id, 0);
    const double full_seconds = alice.upload(
        object_id, first, std::make_unique<vc::test::GeneratedContentStream>(256 * 1024, size, 2), true);
    // Must be read between the two uploads: afterwards the reported size covers both versions and
    // the full share could not be told apart.
    const std::uint64_t full_bytes = alice.versions_size(object_id);
    const std::uint32_t second = alice.create_version(object_id, first);
    // Same generator arguments as the first version plus the edits, so the contents differ at
    // those positions. Passing false for no_delta lets the upload go as a delta.
    const double delta_seconds =
        alice.upload(object_id, second,
                     std::make_unique<vc::test::GeneratedContentStream>(256 * 1024, size, 2, edits), false);
    const std::uint64_t delta_bytes = alice.versions_size(object_id) - full_bytes;
    std::printf("%-44s %10.1f MB/s, %llu bytes on the wire\n", "full upload of the first version",
                vc::test::megabytes_per_second(static_cast<double>(size), full_seconds),
                static_cast<unsigned long long>(full_bytes));
    // The rate divides the whole content size by the time, not the bytes sent, so it compares
    // directly with the full upload. With 100,000,000 bytes for the full upload and 250,000 for
    // the delta, the share printed is 0.250 %.
    std::printf("%-44s %10.1f MB/s of content, %llu bytes on the wire (%.3f %% of the full upload)\n",
                ("delta upload, " + std::to_string(options.edits) + " edits").c_str(),
                vc::test::megabytes_per_second(static_cast<double>(size), delta_seconds),
                static_cast<unsigned long long>(delta_bytes),
                100.0 * static_cast<double>(delta_bytes) / static_cast<double>(full_bytes));
}

} // namespace

int main(int argc, char** argv)
{
    vellumcrest_engine_init();
    const Options options = parse(argc, argv);
    // 1u << 22 is 4194304 rounds. The ceiling is set before KeySession and the user's keys are
    // made.
    vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 22);
    vc::test::FakeClock::start(0, 1000);

    vc::test::KeySession keys;
    // The office keeps the versions' bytes in files, as it does in use, so
    // the process's memory is the transfer's own.
    vc::test::TempDir office_folder;
    // The store is created here, then moved into the server, which owns it from then on; later
    // code reaches it through server->store(). The folder is declared earlier, so it is destroyed
    // after the server.
    std::unique_ptr<vc::office::office_store> store;
    require(
        static_cast<bool>(vc::office::office_store::create(office_folder.path() / "office", kOffice, store)),
        "no office store");
    std::unique_ptr<vc::office::office_server> server;
    require(static_cast<bool>(vc::office::office_server::start(std::move(store), {}, server)), "no office");
    // The user has to exist in the office before the session below signs in under the same name.
    add_office_user(keys.crypto, server->store(), "alice");
    {
        // The block ends the session before the server is stopped, so the client does not outlive
        // its office. Both benchmarks share this session but create their own objects.
        Session alice(server->port(), "alice");
        bench_full_upload(alice, options);
        bench_delta_upload(alice, options);
    }
    std::printf("peak resident memory: %.1f MB\n", peak_rss_mb());
    server->stop();
    return 0;
}
