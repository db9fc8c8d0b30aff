// Share-list changes reach the members who are online, without a new login:
// a reader alice adds receives the whole object (its header opens and its
// versions download), a reader she takes off loses it, and one she adds
// again receives it once more.
#include "end_to_end_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/generated_content.h"
#include "support/log_capture.h"
#include "support/office_versions.h"
#include "support/share_list_samples.h"

#include <algorithm>
#include <set>
#include <thread>

namespace vc::test::share_list_changes_online_test {
namespace {

constexpr std::uint32_t kMessage = 2;
// The upload stream and content() both use this seed, so the expected bytes are computed again
// instead of being stored.
constexpr std::uint64_t kSeed = 11;
constexpr std::uint64_t kVersionSize = 96 * 1024;

using front::Event;

// alice's requests are waited for by their request id, while bob's side changes at its own time
// and is polled with eventually. An answer to alice therefore does not yet mean that bob has the
// change.
class ShareListChangesOnline : public EndToEnd
{
protected:
    // True once the condition holds, false when it did not within 10 s.
    template <typename Condition> static bool eventually(Condition condition)
    {
        // 400 rounds of 25 ms make the 10 seconds; the condition's own running time comes on top.
        for (int i = 0; i < 400; ++i) {
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        // One more look after the last sleep, so that a change arriving during it still counts.
        return condition();
    }

    // Counts over all codes the engine has recorded so far, not just those since the last call, so
    // the tests compare with running totals.
    static std::size_t posted(Engine& engine, std::int32_t code)
    {
        const std::vector<std::int32_t> codes = engine.codes();
        return static_cast<std::size_t>(std::count(codes.begin(), codes.end(), code));
    }

    // The ids named by the notices of the code that alice's changes brought.
    static std::vector<std::int64_t> noticed(Engine& engine, std::int32_t code)
    {
        // The code and index are tested before the pop, so asking for one code leaves the data of
        // the other codes alone. The user name can be tested only afterwards, so data from other
        // users is popped too and then dropped.
        std::vector<std::int64_t> ids;
        for (const Event& e : engine.target.events()) {
            std::unique_ptr<vellumcrest_client_notification_data> data;
            if (e.code != code || e.b < 0 || !engine.client.pop_notification_data(e.b, data))
                continue;
            if (data->user_name == "alice")
                ids.insert(ids.end(), data->object_ids.begin(), data->object_ids.end());
        }
        return ids;
    }

    // A full version of generated content uploaded by its locker; its id.
    static std::uint32_t upload_version(Engine& alice, std::int64_t object_id)
    {
        front::VersionMetadata metadata("version");
        std::uint32_t version = 0;
        std::int32_t id = -1;
        // The call fills in both version and id. The id picks out the matching answer, which is
        // awaited before the upload that names this version.
        EXPECT_TRUE(alice.client.request_create_object_version(object_id, true, kMessage, 0, &metadata,
                                                               nullptr, version, id));
        EXPECT_NE(wait_request_event(alice, 0x11, id), nullptr);
        EXPECT_TRUE(alice.client.request_upload_object_version(
            object_id, true, version, true,
            std::make_unique<GeneratedContentStream>(64 * 1024, kVersionSize, kSeed,
                                                     std::set<std::uint64_t>{}),
            id));
        EXPECT_NE(wait_request_event(alice, 0x16, id), nullptr);
        return version;
    }

    // alice's new share lists, one request for all; the answer's code.
    static std::int32_t share(Engine& alice, const std::vector<std::pair<std::int64_t, share_entries>>& lists)
    {
        // One entry per object, all sent in a single request, so one answer covers every list.
        vellumcrest_client::share_list_parameters sharing(lists.size());
        for (std::size_t i = 0; i < lists.size(); ++i) {
            sharing[i].user_directory_timestamp = kOfficeKeyTimestamp;
            sharing[i].object_id = lists[i].first;
            // The tests call share repeatedly on one object without locking it again in between,
            // so the lock has to outlast each request.
            sharing[i].keep_locked = true;
            sharing[i].share_list = make_share_list(lists[i].second);
        }
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.enqueue_modify_object_share_lists(sharing, id));
        return answer_to(alice, id).code;
    }

    static bool holds(Engine& engine, std::int64_t object_id)
    {
        // A failed query also gives false, so a false result alone does not prove that the object
        // is gone.
        std::vector<std::int64_t> ids;
        return engine.client.get_object_ids(kMessage, ids) &&
               std::find(ids.begin(), ids.end(), object_id) != ids.end();
    }

    // The header's text as the engine opens it ("" when it does not).
    static std::string header_of(Engine& engine, std::int64_t object_id)
    {
        vellumcrest_object_info info;
        if (!engine.client.get_object_info(object_id, vellumcrest_object_info::kHeaderObject, info))
            return "";
        // The cast gives null both for a missing header and for one of another type, and either
        // ends as "". The text is copied into the result before info, which holds the header, goes
        // away.
        const auto* header = dynamic_cast<const front::Header*>(info.get_header_object());
        return header != nullptr ? header->text : "";
    }

    // The engine downloads the object's versions and rebuilds the one given.
    static ByteVector downloaded(Engine& engine, std::int64_t object_id, std::uint32_t version)
    {
        std::int32_t id = -1;
        EXPECT_TRUE(engine.client.request_download_object_versions(object_id, id));
        if (wait_request_event(engine, 0x1d, id) == nullptr)
            return {};
        // The rebuilt bytes are collected here through the pointer handed to collecting_outputs. A
        // download that brings no event returns an empty vector instead, which can never equal the
        // 98304 bytes of content().
        CollectingOutputStream::record output;
        // Starts as true so that the check below passes only if the call itself cleared it.
        bool download_needed = true;
        EXPECT_TRUE(engine.client.reconstruct_version(object_id, version, false, collecting_outputs(&output),
                                                      nullptr, 0, nullptr, download_needed));
        EXPECT_FALSE(download_needed);
        return output.bytes;
    }

    static ByteVector content()
    {
        ByteVector out(kVersionSize);
        for (std::uint64_t i = 0; i < kVersionSize; ++i)
            out[i] = generated_byte(kSeed, i);
        return out;
    }

    static bool mentions(const LogCapture& log, const std::string& text)
    {
        const std::vector<std::string> messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
};

TEST_F(ShareListChangesOnline, AReaderAddedWhileOnlineReceivesTheWholeObjectAndItsVersions)
{
    // Created before the logins, so the check for "missing object" at the end covers both whole
    // sessions.
    LogCapture log;
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    const std::int64_t hers =
        create_locked_message(alice, "alice's plan", {{"alice", share_permission::kManager}});
    const std::int64_t shared = create_locked_message(
        alice, "team plan", {{"alice", share_permission::kManager}, {"bob", share_permission::kReader}});
    ASSERT_NE(hers, 0);
    ASSERT_NE(shared, 0);
    // Uploaded while bob is not yet on the list, so his later download shows that a new reader
    // also gets versions older than his access.
    const std::uint32_t version = upload_version(alice, hers);
    // Once the shared object has arrived, relaying to bob is known to work, and the absence of the
    // other one means more than a slow delivery.
    ASSERT_TRUE(eventually([&] { return holds(bob, shared); }));
    ASSERT_FALSE(holds(bob, hers));

    // One request: bob joins the one and carol the other.
    ASSERT_EQ(
        share(alice, {{hers, {{"alice", share_permission::kManager}, {"bob", share_permission::kReader}}},
                      {shared,
                       {{"alice", share_permission::kManager},
                        {"bob", share_permission::kReader},
                        {"carol", share_permission::kReader}}}}),
        0x11);

    ASSERT_TRUE(eventually([&] { return holds(bob, hers); })) << "the object never reached bob";
    EXPECT_EQ(header_of(bob, hers), "alice's plan");
    EXPECT_EQ(downloaded(bob, hers, version), content());
    // New to bob it comes as created; the one he had as changed.
    EXPECT_TRUE(eventually([&] { return posted(bob, 0x26) == 2 && posted(bob, 0x29) == 1; }));
    // The order follows the events: the shared object came when it was created, alice's own only
    // with the later share request.
    EXPECT_EQ(noticed(bob, 0x26), (std::vector<std::int64_t>{shared, hers}));
    EXPECT_EQ(noticed(bob, 0x29), std::vector<std::int64_t>{shared});
    vellumcrest_object_info info;
    // The notice alone does not show what changed; the stored list must now name carol as well.
    ASSERT_TRUE(bob.client.get_object_info(shared, vellumcrest_object_info::kShareList, info));
    EXPECT_TRUE(info.share_list.contains("carol"));
    EXPECT_FALSE(mentions(log, "missing object"));
    EXPECT_EQ(bob.client.get_state(), vellumcrest_client::kOnline);
}

TEST_F(ShareListChangesOnline, AReaderTakenOffWhileOnlineLosesTheObjectAndGetsItBackWhenAddedAgain)
{
    Engine& alice = logged_in("alice");
    Engine& bob = logged_in("bob");
    const share_entries with_bob{{"alice", share_permission::kManager}, {"bob", share_permission::kReader}};
    const share_entries without_bob{{"alice", share_permission::kManager}};
    const std::int64_t plan = create_locked_message(alice, "plan", with_bob);
    ASSERT_NE(plan, 0);
    const std::uint32_t version = upload_version(alice, plan);
    ASSERT_TRUE(eventually([&] { return holds(bob, plan); }));

    // The list member is a reference, so with_bob and without_bob must outlive the table.
    const struct
    {
        const char* step;
        const share_entries& list;
        bool bob_holds;
    } steps[] = {
        {"taken off", without_bob, false},
        {"added again", with_bob, true},
        {"taken off again", without_bob, false},
    };
    // Every step starts from the state the one before it left, so the order counts: the second
    // removal checks that an object bob got back can be taken away again.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        ASSERT_EQ(share(alice, {{plan, step.list}}), 0x11);
        EXPECT_TRUE(eventually([&] { return holds(bob, plan) == step.bob_holds; }));
        // Without the object there is no header to open, so header_of gives "".
        EXPECT_EQ(header_of(bob, plan), step.bob_holds ? "plan" : "");
    }
    // bob has now lost the object twice and downloads its version for the first time, so the
    // content must be obtainable after removals and not only after a first sharing.
    ASSERT_EQ(share(alice, {{plan, with_bob}}), 0x11);
    ASSERT_TRUE(eventually([&] { return holds(bob, plan); }));
    EXPECT_EQ(downloaded(bob, plan, version), content());
}

} // namespace
} // namespace vc::test::share_list_changes_online_test
