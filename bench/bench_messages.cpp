// Wire messages encoded (msg::send into a sink) and decoded (msg::recv with
// the engine object builder) per second, for the three heaviest messages a
// client receives:
//   (a) the changed-objects response with 1,000 realistic objects (audits,
//       versions, signed share lists), cloned from one object the actions built;
//   (b) the user-synchronisation response with 10,000 users with public keys;
//   (c) the download-chunks response carrying 1 MiB of version bytes.
// Beside each, the serializer alone over the same records or buffer in one
// envelope, read with a known class instead of the object builder: the bound
// a message cannot beat, since it is that plus its request id, success and
// error text. (c) also prints zlib's adler32 over the 1 MiB, the floor of any
// envelope. Goal: every message at 0.9 of its bound or better.
//
// Each case runs in a child process so that its peak memory (records, the
// envelope and one decoded copy) is its own. Figures are the best of
// --runs rounds (default 7).
//
// Usage: bench_messages [--runs N] [--no-fork]
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/objects/object_model_test_support.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/vellumcrest_engine.h"
#include "support/key_session.h"
#include "support/sample_content.h"
#include "support/stopwatch.h"
#include "support/test_users.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

volatile std::uint64_t g_sink = 0;

// Keeps the first message it is given; counts the rest.
class KeepingSink : public msg_sink
{
public:
    void send_message(const std::uint8_t* bytes, std::uint32_t length) override
    {
        if (kept.empty())
            kept.assign(bytes, bytes + length);
        g_sink = g_sink + length;
    }
    Bytes kept;
};

// The bound of a record list: the list coding alone in one envelope.
template <class E> class RecordsAlone : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 0x7FFF0201; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override { s.bufferize(records); }
    std::vector<std::unique_ptr<E>> records;
};

// The bound of the user synchronisation: its two record lists alone.
class UsersAlone : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 0x7FFF0203; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(users);
        s.bufferize(activities);
    }
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
};

// The bound of a buffer: the buffer alone in one envelope.
class BufferAlone : public vellumcrest_serialized_object
{
public:
    std::uint32_t get_class_tag() const override { return 0x7FFF0202; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        s.bufferize(static_cast<vellumcrest_serialized_object&>(bytes));
    }
    ClearBuffer bytes;
};

struct Figures
{
    double encode_seconds = 0;
    double decode_seconds = 0;
    std::size_t bytes = 0;
};

Figures measure_message(msg& message, int runs)
{
    Figures figures;
    KeepingSink sink;
    figures.encode_seconds = vc::test::best_seconds(runs, [&] { msg::send(message, sink); });
    figures.bytes = sink.kept.size();
    figures.decode_seconds = vc::test::best_seconds(runs, [&] {
        std::unique_ptr<vellumcrest_serialized_object> read;
        if (!msg::recv(static_cast<std::uint32_t>(sink.kept.size()), sink.kept.data(), read))
            std::abort();
        g_sink = g_sink + read->get_class_tag();
    });
    return figures;
}

template <class Bound> Figures measure_bound(Bound& bound, int runs)
{
    Figures figures;
    Bytes kept;
    figures.encode_seconds = vc::test::best_seconds(runs, [&] {
        vellumcrest_serialization_buffer buffer;
        vellumcrest_serializer(&buffer).serialize(&bound);
        if (kept.empty())
            kept.assign(buffer.data(), buffer.data() + buffer.used_length());
    });
    figures.bytes = kept.size();
    figures.decode_seconds = vc::test::best_seconds(runs, [&] {
        vellumcrest_serialization_buffer buffer;
        buffer.append(kept.data(), static_cast<std::uint32_t>(kept.size()));
        vellumcrest_serializer serializer(&buffer);
        serializer.deserialize();
        Bound copy;
        serializer.bufferize(static_cast<vellumcrest_serialized_object&>(copy));
        g_sink = g_sink + copy.version;
    });
    return figures;
}

Figures faster(const Figures& a, const Figures& b)
{
    return {std::min(a.encode_seconds, b.encode_seconds), std::min(a.decode_seconds, b.decode_seconds),
            a.bytes};
}

// Message and bound take turns, round by round, so that a busy moment of the
// machine does not fall on one of them only; the best round of each counts.
template <class Bound>
void compare(msg& message, Bound& bound, int runs, Figures& message_figures, Figures& bound_figures)
{
    bound_figures = measure_bound(bound, 1);
    message_figures = measure_message(message, 1);
    for (int i = 1; i < runs; ++i) {
        bound_figures = faster(bound_figures, measure_bound(bound, 1));
        message_figures = faster(message_figures, measure_message(message, 1));
    }
}

double peak_mib()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void print_pair(const char* title, const Figures& message, const Figures& bound)
{
    const auto line = [](const char* what, double bytes, double seconds, double bound_mbs) {
        const double mbs = vc::test::megabytes_per_second(bytes, seconds);
        std::printf("    %-22s %9.1f msg/s %9.1f MB/s", what, vc::test::rate_per_second(1, seconds), mbs);
        if (bound_mbs > 0)
            std::printf("  ratio to bound %.2f", vc::test::ratio(mbs, bound_mbs));
        std::printf("\n");
        return mbs;
    };
    std::printf("%s (message %zu bytes, bound %zu bytes)\n", title, message.bytes, bound.bytes);
    const double bound_encode =
        line("bound encode", static_cast<double>(bound.bytes), bound.encode_seconds, 0);
    line("message encode", static_cast<double>(message.bytes), message.encode_seconds, bound_encode);
    const double bound_decode =
        line("bound decode", static_cast<double>(bound.bytes), bound.decode_seconds, 0);
    line("message decode", static_cast<double>(message.bytes), message.decode_seconds, bound_decode);
}

// --- the records ---------------------------------------------------------------

// The objects may keep references into the users' crypto manager: the users
// must outlive them.
std::vector<std::unique_ptr<vellumcrest_object>> realistic_objects(vc::test::ActionUsers& users,
                                                                   std::size_t count)
{
    vc::test::Replicas replicas(users);
    replicas.create(true);
    replicas.step("ann", [&](vellumcrest_object& o) { vc::test::upload_newest(users, o, *users.ann, 1); });
    // Three more versions, as a document that was saved a few times.
    replicas.step("ann", [&](vellumcrest_object& o) {
        for (int i = 0; i < 3; ++i) {
            auto metadata = vc::test::object_metadata("saved again");
            std::uint32_t id = 0;
            if (!o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, id))
                std::abort();
            vc::test::upload_newest(users, o, *users.ann, 1);
        }
    });
    const vellumcrest_object& model = replicas.of("ann");
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto object = model.clone();
        object->set_object_id(1000 + i);
        objects.push_back(std::move(object));
    }
    return objects;
}

// The users keep references into the session's crypto manager: it must outlive them.
std::vector<std::unique_ptr<vellumcrest_user>> users_with_public_keys(vc::test::KeySession& session,
                                                                      std::size_t count)
{
    const auto model = vc::test::make_user_with_keys(session.crypto, "model user", "model pass phrase");
    std::vector<std::unique_ptr<vellumcrest_user>> users;
    users.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto user = model->clone_public();
        user->set_username("user" + std::to_string(i) + "@office");
        users.push_back(std::move(user));
    }
    return users;
}

std::vector<std::unique_ptr<vellumcrest_user_activity>>
activities_of(const std::vector<std::unique_ptr<vellumcrest_user>>& users)
{
    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
    for (const auto& user : users) {
        auto activity = std::make_unique<vellumcrest_user_activity>();
        activity->username = user->get_username();
        activity->last_login = 1700000000;
        activity->online = true;
        activities.push_back(std::move(activity));
    }
    return activities;
}

template <class E> std::vector<std::unique_ptr<E>> clones(const std::vector<std::unique_ptr<E>>& records)
{
    std::vector<std::unique_ptr<E>> copies;
    for (const auto& record : records)
        copies.push_back(record->clone());
    return copies;
}

// --- the cases -------------------------------------------------------------------

void changed_objects_case(int runs)
{
    vc::test::ActionUsers users;
    RecordsAlone<vellumcrest_object> bound;
    bound.records = realistic_objects(users, 1000);
    msg_sr_get_changed_objects message;
    message.request_id = 41;
    message.success = true;
    message.objects = clones(bound.records);
    message.last_known_object_timestamp = 1700000000;
    Figures message_figures, bound_figures;
    compare(message, bound, runs, message_figures, bound_figures);
    print_pair("(a) changed objects, 1000 objects", message_figures, bound_figures);
}

void sync_users_case(int runs)
{
    vc::test::KeySession session;
    UsersAlone bound;
    bound.users = users_with_public_keys(session, 10000);
    bound.activities = activities_of(bound.users);
    msg_sr_sync_users message;
    message.request_id = 42;
    message.success = true;
    message.complete = true;
    message.users = clones(bound.users);
    message.user_activities = clones(bound.activities);
    Figures message_figures, bound_figures;
    compare(message, bound, runs, message_figures, bound_figures);
    print_pair("(b) user synchronisation, 10000 users", message_figures, bound_figures);
}

void download_chunks_case(int runs)
{
    constexpr std::size_t kSize = 1u << 20;
    const Bytes content = vc::test::text_like(kSize);
    BufferAlone bound;
    bound.bytes.Set(static_cast<std::uint32_t>(content.size()), content.data());
    const double adler_seconds = vc::test::best_seconds(
        runs * 4, [&] { g_sink = g_sink + adler32_z(1, content.data(), content.size()); });
    msg_sr_download_object_version_chunks message;
    message.request_id = 43;
    message.success = true;
    message.pieces.Set(static_cast<std::uint32_t>(content.size()), content.data());
    Figures message_figures, bound_figures;
    compare(message, bound, runs * 8, message_figures, bound_figures);
    print_pair("(c) download chunks, 1 MiB", message_figures, bound_figures);
    const double adler_mbs = vc::test::print_rate("  adler32 1 MiB", kSize, adler_seconds);
    std::printf("    message decode to adler32: %.2f\n",
                vc::test::ratio(vc::test::megabytes_per_second(static_cast<double>(message_figures.bytes),
                                                               message_figures.decode_seconds),
                                adler_mbs));
}

bool g_fork = true;

void in_child(const std::function<void()>& run)
{
    if (!g_fork) {
        run();
        return;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        run();
        std::printf("    peak memory %.1f MiB\n", peak_mib());
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::printf("    (the case failed)\n");
}

} // namespace

int main(int argc, char** argv)
{
    int runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--no-fork") == 0)
            g_fork = false; // for profilers; peak memory is then not printed
    }
    vellumcrest_engine_init();
    // Keep freed blocks in the heap between rounds: first-touch page faults
    // would otherwise measure the machine rather than the coding.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);

    in_child([&] { changed_objects_case(runs); });
    in_child([&] { sync_users_case(runs); });
    in_child([&] { download_chunks_case(runs); });
    return 0;
}
