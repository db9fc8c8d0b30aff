// What the office serves again between logins cannot take a client back or
// in any part replace what it verified: an older signed copy of alice's
// message (before she took bob off, before carol joined, before version 1)
// is refused by the author and by the reader, and a copy nobody signed (bob
// made manager) is refused by both, whose verified copies stay readable;
// the newest copy with the share list and keys of an older one changes
// nothing. bob, taken off the list, cannot rebuild the version alice makes
// next. A change alice makes while her upload has a chunk in flight reaches
// every client, renumbered after the chunk and signed again.
#include "end_to_end_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "support/generated_content.h"
#include "support/log_capture.h"
#include "support/office_versions.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace vc::test::replayed_and_unsigned_copies_test {
namespace {

constexpr std::uint32_t kMessage = 2;
constexpr std::uint64_t kVersionSize = 32 * 1024;

using front::Event;
namespace permission = share_permission;

const share_entries kWithBob{{"alice", permission::kManager}, {"bob", permission::kReader}};
const share_entries kWithoutBob{{"alice", permission::kManager}};
const share_entries kWithCarol{
    {"alice", permission::kManager}, {"bob", permission::kReader}, {"carol", permission::kReader}};

// Holds the office's answer to the first upload chunk after arm() until
// release(), so that a test acts while the client has that chunk in flight.
// A hold never outlasts 10 s, so a failing test cannot hang the office.
class ChunkAnswerGate
{
public:
    void arm()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        armed_ = true;
    }
    // On the office's thread.
    void hold()
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (!armed_)
            return;
        armed_ = false;
        held_ = true;
        changed_.notify_all();
        changed_.wait_for(hold, kLongest, [this] { return released_; });
    }
    bool wait_held()
    {
        std::unique_lock<std::mutex> hold(lock_);
        return changed_.wait_for(hold, kLongest, [this] { return held_; });
    }
    void release()
    {
        const std::lock_guard<std::mutex> hold(lock_);
        released_ = true;
        changed_.notify_all();
    }

private:
    static constexpr std::chrono::seconds kLongest{10};
    std::mutex lock_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool held_ = false;
    bool released_ = false;
};

class ReplayedAndUnsignedCopies : public EndToEnd
{
protected:
    void login_again(Engine& engine, const std::string& name)
    {
        engine.end();
        ASSERT_TRUE(engine.login(port(), name)) << name;
        engine.client.unblock_notifications();
    }

    // True once the condition holds, false when it did not within 10 s.
    template <typename Condition> static bool eventually(Condition condition)
    {
        for (int i = 0; i < 400; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return condition();
    }

    // The office's stored copy of the object.
    std::unique_ptr<vellumcrest_object> office_copy(std::int64_t id)
    {
        std::unique_ptr<vellumcrest_object> copy;
        EXPECT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), copy)));
        return copy;
    }

    // The office serves the copy from now on, as the newest change.
    void serve(const vellumcrest_object& copy)
    {
        auto served = copy.clone();
        ASSERT_TRUE(IsOk(server_->store().put_object(*served)));
    }

    // A full version of generated content uploaded by its locker; its id.
    static std::uint32_t upload_version(Engine& alice, std::int64_t object_id, std::uint64_t seed)
    {
        front::VersionMetadata metadata("version");
        std::uint32_t version = 0;
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.request_create_object_version(object_id, true, kMessage, 0, &metadata,
                                                               nullptr, version, id));
        EXPECT_NE(wait_request_event(alice, 0x11, id), nullptr);
        EXPECT_TRUE(alice.client.request_upload_object_version(
            object_id, true, version, true,
            std::make_unique<GeneratedContentStream>(8 * 1024, kVersionSize, seed, std::set<std::uint64_t>{}),
            id));
        EXPECT_NE(wait_request_event(alice, 0x16, id), nullptr);
        return version;
    }

    static ByteVector content(std::uint64_t seed)
    {
        ByteVector out(kVersionSize);
        for (std::uint64_t i = 0; i < kVersionSize; ++i)
            out[i] = generated_byte(seed, i);
        return out;
    }

    // alice's new share list; the answer's code (0 when none came).
    static std::int32_t share(Engine& alice, std::int64_t object_id, const share_entries& members)
    {
        vellumcrest_client::share_list_parameters sharing(1);
        sharing[0].user_directory_timestamp = kOfficeKeyTimestamp;
        sharing[0].object_id = object_id;
        sharing[0].keep_locked = true;
        sharing[0].share_list = make_share_list(members);
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.enqueue_modify_object_share_lists(sharing, id));
        std::int32_t code = 0;
        eventually([&] {
            for (const Event& e : alice.target.events())
                if ((e.code == 0x11 || e.code == 0x12) && e.a == id)
                    code = e.code;
            return code != 0;
        });
        return code;
    }

    static bool holds(Engine& engine, std::int64_t object_id)
    {
        std::vector<std::int64_t> ids;
        return engine.client.get_object_ids(kMessage, ids) &&
               std::find(ids.begin(), ids.end(), object_id) != ids.end();
    }

    // The object read as the user interface reads it, signatures checked:
    // its share list and versions; false when the read is refused.
    static bool read(Engine& engine, std::int64_t object_id, vellumcrest_object_info& info)
    {
        return engine.client.get_object_info(
            object_id, vellumcrest_object_info::kShareList | vellumcrest_object_info::kVersions, info);
    }

    static bool reads_member(Engine& engine, std::int64_t object_id, const std::string& name)
    {
        vellumcrest_object_info info;
        return read(engine, object_id, info) && info.share_list.can_read(name);
    }

    // The engine downloads the object's versions and rebuilds the one given;
    // empty when either fails.
    static ByteVector rebuilt(Engine& engine, std::int64_t object_id, std::uint32_t version)
    {
        std::int32_t id = -1;
        if (!engine.client.request_download_object_versions(object_id, id))
            return {};
        std::int32_t code = 0;
        eventually([&] {
            for (const Event& e : engine.target.events())
                if ((e.code == 0x1d || e.code == 0x1e) && e.a == id)
                    code = e.code;
            return code != 0;
        });
        CollectingOutputStream::record output;
        bool download_needed = true;
        if (code != 0x1d ||
            !engine.client.reconstruct_version(object_id, version, false, collecting_outputs(&output),
                                               nullptr, 0, nullptr, download_needed))
            return {};
        return output.bytes;
    }

    // alice's message shared with bob, the office's copy of it taken, then bob
    // taken off the list; both clients logged out.
    void take_bob_off_after_a_copy(Engine& alice, Engine& bob, std::int64_t& plan,
                                   std::unique_ptr<vellumcrest_object>& with_bob)
    {
        plan = create_locked_message(alice, "plan", kWithBob);
        ASSERT_NE(plan, 0);
        ASSERT_TRUE(eventually([&] { return holds(bob, plan); }));
        with_bob = office_copy(plan);
        ASSERT_NE(with_bob, nullptr);
        ASSERT_EQ(share(alice, plan, kWithoutBob), 0x11);
        ASSERT_TRUE(eventually([&] { return !holds(bob, plan); }));
        alice.end();
        bob.end();
    }

    // alice's next version, made on the copy she kept, is for her readers
    // only: bob, whom a replaying office may still count as one, cannot
    // rebuild it.
    void expect_next_version_for_alice_only(Engine& alice, Engine& bob, std::int64_t plan)
    {
        constexpr std::uint64_t kSeed = 21;
        const std::uint32_t next = upload_version(alice, plan, kSeed);
        EXPECT_EQ(rebuilt(alice, plan, next), content(kSeed));
        login_again(bob, "bob");
        EXPECT_NE(rebuilt(bob, plan, next), content(kSeed));
    }

    static bool refused(const LogCapture& log, std::int64_t object_id, const std::string& reason)
    {
        const std::string line = "object " + std::to_string(object_id) + " refused: " + reason;
        const std::vector<std::string> messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(line) != std::string::npos; });
    }
};

TEST_F(ReplayedAndUnsignedCopies, ACopyFromBeforeBobWasTakenOffKeysNeitherAliceNorBobBack)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    std::int64_t plan = 0;
    std::unique_ptr<vellumcrest_object> with_bob;
    ASSERT_NO_FATAL_FAILURE(take_bob_off_after_a_copy(alice, bob, plan, with_bob));

    serve(*with_bob);
    const LogCapture log;
    login_again(alice, "alice");
    EXPECT_TRUE(refused(log, plan, "older than the stored copy"));
    EXPECT_TRUE(holds(alice, plan));
    EXPECT_FALSE(reads_member(alice, plan, "bob"));

    expect_next_version_for_alice_only(alice, bob, plan);
}

TEST_F(ReplayedAndUnsignedCopies, AnOlderSignedCopyIsRefusedByTheAuthorAndTheReader)
{
    struct Case
    {
        const char* name;
        // What alice does after the copy the office serves again was taken.
        std::function<void(ReplayedAndUnsignedCopies&, Engine& alice, std::int64_t plan)> after;
        // What both clients still show.
        std::function<bool(Engine&, std::int64_t plan)> kept;
    };
    constexpr std::uint64_t kSeed = 5;
    const Case cases[] = {
        {"the share list from before carol joined",
         [](ReplayedAndUnsignedCopies&, Engine& alice, std::int64_t plan) {
             ASSERT_EQ(share(alice, plan, kWithCarol), 0x11);
         },
         [](Engine& engine, std::int64_t plan) { return reads_member(engine, plan, "carol"); }},
        {"the object from before its version 1",
         [](ReplayedAndUnsignedCopies&, Engine& alice, std::int64_t plan) {
             upload_version(alice, plan, kSeed);
         },
         [](Engine& engine, std::int64_t plan) {
             vellumcrest_object_info info;
             return read(engine, plan, info) && info.versions.GetSize() == 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine& alice = logged_in("alice");
        Engine& bob = logged_in("bob");
        const std::int64_t plan = create_locked_message(alice, c.name, kWithBob);
        ASSERT_NE(plan, 0);
        ASSERT_TRUE(eventually([&] { return holds(bob, plan); }));
        const auto before = office_copy(plan);
        ASSERT_NE(before, nullptr);
        c.after(*this, alice, plan);
        ASSERT_TRUE(eventually([&] { return c.kept(alice, plan) && c.kept(bob, plan); }));
        alice.end();
        bob.end();

        serve(*before);
        for (const auto& [engine, name] : {std::pair<Engine*, const char*>{&alice, "alice"}, {&bob, "bob"}}) {
            SCOPED_TRACE(name);
            const LogCapture log;
            login_again(*engine, name);
            EXPECT_TRUE(refused(log, plan, "older than the stored copy"));
            EXPECT_TRUE(c.kept(*engine, plan));
        }
    }
}

TEST_F(ReplayedAndUnsignedCopies, AnUnsignedChangeOfBobsEntryReplacesNoVerifiedCopy)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    const std::int64_t plan = create_locked_message(alice, "plan", kWithBob);
    ASSERT_NE(plan, 0);
    ASSERT_TRUE(eventually([&] { return reads_member(bob, plan, "bob"); }));
    ASSERT_TRUE(reads_member(alice, plan, "bob"));
    alice.end();
    bob.end();

    auto forged = office_copy(plan);
    ASSERT_NE(forged, nullptr);
    forged->share_list().set_share("bob", permission::kManager);
    serve(*forged);
    for (const auto& [engine, name] : {std::pair<Engine*, const char*>{&alice, "alice"}, {&bob, "bob"}}) {
        SCOPED_TRACE(name);
        const LogCapture log;
        login_again(*engine, name);
        EXPECT_TRUE(refused(log, plan, "invalid signature"));
        vellumcrest_object_info info;
        ASSERT_TRUE(read(*engine, plan, info));
        EXPECT_FALSE(info.share_list.can_modify_share_list("bob"));
        bool allowed = true;
        ASSERT_TRUE(engine->client.can_modify_object_share_list(plan, allowed));
        EXPECT_EQ(allowed, std::string(name) == "alice");
    }
}

// The newest trail (bob taken off) served with the share list, the key
// records and the key wraps of the copy from before, all of which alice
// signed or which nothing signs: the trail continues the stored one and
// the list is alice's, but no audit newer than the stored copy changed it.
TEST_F(ReplayedAndUnsignedCopies, AnOlderShareListUnderTheNewestTrailKeysNeitherAliceNorBobBack)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    std::int64_t plan = 0;
    std::unique_ptr<vellumcrest_object> with_bob;
    ASSERT_NO_FATAL_FAILURE(take_bob_off_after_a_copy(alice, bob, plan, with_bob));

    auto spliced = office_copy(plan);
    ASSERT_NE(spliced, nullptr);
    spliced->share_list() = with_bob->share_list();
    spliced->share_list_signature() = with_bob->share_list_signature();
    spliced->copy_object_keys(*with_bob);
    spliced->header_key() = with_bob->header_key();
    for (const auto& old : with_bob->versions())
        if (auto* now = spliced->fetch_version(old->get_version_id(), nullptr, true))
            old->copy_keys(*now);
    serve(*spliced);
    login_again(alice, "alice");
    EXPECT_FALSE(reads_member(alice, plan, "bob"));

    expect_next_version_for_alice_only(alice, bob, plan);
}

// A share-list change made while a chunk of the same object is in flight
// waits for the chunk's answer and goes out renumbered after it: alice's
// client takes the office's answer and her upload ends, and bob takes the
// change by notice and by a synchronisation.
TEST_F(ReplayedAndUnsignedCopies, AShareListChangeMadeDuringAnUploadReachesBob)
{
    const auto gate = std::make_shared<ChunkAnswerGate>();
    vc::office::office_session_settings settings = server_->settings();
    settings.before_upload_answer = [gate] { gate->hold(); };
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    const LogCapture log;
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    const std::int64_t plan = create_locked_message(alice, "plan", kWithBob);
    ASSERT_NE(plan, 0);
    ASSERT_TRUE(eventually([&] { return holds(bob, plan); }));
    front::VersionMetadata metadata("version");
    std::uint32_t version = 0;
    std::int32_t id = -1;
    ASSERT_TRUE(
        alice.client.request_create_object_version(plan, true, kMessage, 0, &metadata, nullptr, version, id));
    ASSERT_NE(wait_request_event(alice, 0x11, id), nullptr);
    gate->arm();
    std::int32_t upload = -1;
    ASSERT_TRUE(alice.client.request_upload_object_version(
        plan, true, version, true,
        std::make_unique<GeneratedContentStream>(8 * 1024, kVersionSize, 3, std::set<std::uint64_t>{}),
        upload));
    ASSERT_TRUE(gate->wait_held());
    vellumcrest_client::share_list_parameters sharing(1);
    sharing[0].user_directory_timestamp = kOfficeKeyTimestamp;
    sharing[0].object_id = plan;
    sharing[0].keep_locked = true;
    sharing[0].share_list = make_share_list(kWithCarol);
    std::int32_t shared = -1;
    ASSERT_TRUE(alice.client.enqueue_modify_object_share_lists(sharing, shared));
    const bool deferred = eventually([&] { return alice.client.has_deferred_request(); });
    gate->release();
    ASSERT_TRUE(deferred) << "the change did not wait for the chunk's answer";
    EXPECT_NE(wait_request_event(alice, 0x11, shared), nullptr);
    EXPECT_NE(wait_request_event(alice, 0x16, upload), nullptr);
    EXPECT_TRUE(reads_member(alice, plan, "carol"));
    EXPECT_TRUE(eventually([&] { return reads_member(bob, plan, "carol"); })) << "by notice";
    login_again(bob, "bob");
    EXPECT_TRUE(eventually([&] { return reads_member(bob, plan, "carol"); })) << "by synchronisation";
    for (const std::string& m : log.messages())
        if (m.find("refused") != std::string::npos)
            ADD_FAILURE() << m;
}

} // namespace
} // namespace vc::test::replayed_and_unsigned_copies_test
