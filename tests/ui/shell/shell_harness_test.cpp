/*
 * Exercises the test doubles the shell tests stand on: a scripted engine, a frame, and fakes for
 * documents, chat, dialogs, folders, secrets and the wait cursor. Each test makes a fresh
 * ShellHarness, starts an offline or online session, sets fields of the engine's script or of a
 * fake, and checks what comes back. Answers and notifications reach the window as codes, and a
 * code's b field is the key with which parked data is fetched, so the tests wait for the codes
 * before they read them. Session state lives in the engine and separately in the frame, and the
 * last test lets the two disagree.
 */
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_summary.h"
#include "support/object_summary_text.h"
#include "support/shell/shell_harness.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

std::unique_ptr<vellumcrest_client_request_data> RequestData(std::int64_t object_id)
{
    // Only the object id is set; it is enough for a test to recognise the record when it comes
    // back out of the engine.
    auto record = std::make_unique<vellumcrest_client_request_data>();
    record->object_id = object_id;
    return record;
}

TEST(FakeEngine, RequestIdsCountFromOneInEverySessionAndRefusalsLeaveTheIdAlone)
{
    ShellHarness shell;
    // A starting value that no request here would hand out, so that a refused call writing to the
    // id would show.
    std::int32_t id = 77;
    // Not online: refused, the id untouched.
    EXPECT_FALSE(shell.engine.request_change_user_status("Busy", id));
    ASSERT_TRUE(shell.StartOffline());
    // An offline session is not enough for a lock request: it is refused just as it is with no
    // session.
    EXPECT_FALSE(shell.engine.request_lock_objects({5}, id));
    EXPECT_EQ(id, 77);
    shell.engine.stop_offline();

    // The second pass expects ids 1 and 2 again, which shows that the count belongs to the session
    // and not to the engine object.
    for (int session = 0; session < 2; ++session) {
        ASSERT_TRUE(shell.StartOnline());
        EXPECT_TRUE(shell.engine.request_change_user_status("Busy", id));
        EXPECT_EQ(id, 1);
        EXPECT_TRUE(shell.engine.request_lock_objects({5, 6}, id));
        EXPECT_EQ(id, 2);
        // The refusal comes while online, after id 2 was given out; the id must still read 2 and
        // not 3 or 0.
        shell.engine.script.refuse_requests = true;
        EXPECT_FALSE(shell.engine.request_unlock_objects({5}, id));
        EXPECT_EQ(id, 2);
        shell.engine.script.refuse_requests = false;
        shell.engine.EndOnlineSession(false, false);
    }
    // Two accepted requests in each of two sessions make four entries: refused ones are not
    // recorded, and the list outlives a session's end. Entry 1 is the first session's lock; entry
    // 2 is the second session's status change, whose id is 1 again.
    const std::vector<FakeRequest>& requests = shell.engine.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].name, "request_lock_objects");
    EXPECT_EQ(requests[1].object_ids, (std::vector<std::int64_t>{5, 6}));
    EXPECT_EQ(requests[2].request_id, 1);
}

TEST(FakeEngine, PostsCodesToTheWindowAndHandsParkedDataOverOnce)
{
    ShellHarness shell;
    ASSERT_TRUE(shell.StartOnline());
    std::int32_t id = 0;
    ASSERT_TRUE(shell.engine.request_lock_objects({9}, id));
    // The same request is answered twice to compare the two forms: success with a record gives
    // code 0x11 and a key of 0 in b, failure without one gives 0x12 and -1, meaning that nothing
    // was parked.
    shell.engine.AnswerRequest(id, true, RequestData(9));
    shell.engine.AnswerRequest(id, false);
    auto summary = std::make_unique<vellumcrest_client_notification_data>();
    summary->object_ids = {3, 4};
    shell.engine.Notify(15, std::move(summary));
    // Three codes are due: two answers and one notification. The size check below then guards the
    // indexing into the list.
    ASSERT_TRUE(shell.WaitForEngineCodes(3));

    const std::vector<EngineCode> codes = shell.EngineCodes();
    ASSERT_EQ(codes.size(), 3u);
    EXPECT_EQ(codes[0].code, 0x11);
    EXPECT_EQ(codes[0].a, id);
    EXPECT_EQ(codes[0].b, 0);
    EXPECT_EQ(codes[1].code, 0x12);
    EXPECT_EQ(codes[1].b, -1);
    EXPECT_EQ(codes[2].code, 15);

    // The b of a code is passed back unchanged to fetch the data. Requests and notifications have
    // a pop call each, so a key must go to the call that matches its code.
    std::unique_ptr<vellumcrest_client_request_data> record;
    ASSERT_TRUE(shell.engine.pop_request_data(codes[0].b, record));
    EXPECT_EQ(record->object_id, 9);
    std::unique_ptr<vellumcrest_client_notification_data> notification;
    ASSERT_TRUE(shell.engine.pop_notification_data(codes[2].b, notification));
    EXPECT_EQ(notification->object_ids, (std::vector<std::int64_t>{3, 4}));
    // Popping removes what it returns. Both counts are unsigned, so a sum of zero means that each
    // of them is zero.
    EXPECT_EQ(shell.engine.parked_request_count() + shell.engine.parked_notification_count(), 0u);
}

// Kept at namespace scope because the callback that sets it captures nothing. It keeps its value
// between sessions, so the test clears it before each session whose end it checks.
bool g_session_ended = false;

TEST(FakeEngine, SessionEndsRunTheSessionEndCallback)
{
    ShellHarness shell;
    // The harness's callbacks are read, changed in one member and set again, so the others stay as
    // the harness installed them.
    vellumcrest_client_callbacks callbacks = shell.engine.callbacks();
    callbacks.session_end = [](bool) { g_session_ended = true; };
    shell.engine.set_callbacks(callbacks);

    g_session_ended = false;
    ASSERT_TRUE(shell.StartOffline());
    EXPECT_EQ(shell.engine.get_state(), vc::shell::EnginePort::kOffline);
    shell.engine.stop_offline();
    EXPECT_TRUE(g_session_ended);
    EXPECT_EQ(shell.engine.get_state(), vc::shell::EnginePort::kClosed);

    // A wrong pass phrase offline: back to closed.
    shell.engine.script.offline_passphrase_matches = false;
    EXPECT_FALSE(shell.StartOffline());
    EXPECT_EQ(shell.engine.get_state(), vc::shell::EnginePort::kClosed);

    g_session_ended = false;
    ASSERT_TRUE(shell.StartOnline());
    // Besides running the callback, this end posts code 3 to the window, with 1 in a. The code has
    // to be waited for, whereas the flag is checked directly after the call.
    shell.engine.EndOnlineSession(true, true);
    EXPECT_TRUE(g_session_ended);
    ASSERT_TRUE(shell.WaitForEngineCodes(1));
    EXPECT_EQ(shell.EngineCodes().back().code, 3);
    EXPECT_EQ(shell.EngineCodes().back().a, 1);
}

// Asks for the same four objects in two ways, all at once as summaries and one by one as
// snapshots, and compares their text forms. The expected value is derived from the engine's own
// snapshot, so the test holds the two paths to each other and not to fixed numbers.
TEST(FakeEngine, SummariesAgreeWithTheSnapshotsOfTheirObjects)
{
    constexpr std::uint32_t kSummaryFlags =
        vellumcrest_object_info::kLock | vellumcrest_object_info::kVersionSummary;
    const std::vector<std::int64_t> ids = {1, 2, 3, 4};
    // Each object's lock and versions from the scripted maps, then from a
    // scripted answer of get_object_info; object 3 is not known either way.
    for (const bool answered : {false, true}) {
        // The harness is made inside the loop, so the second pass starts without anything scripted
        // in the first.
        SCOPED_TRACE(answered ? "scripted answer" : "scripted maps");
        ShellHarness shell;
        FakeEngineScript& script = shell.engine.script;
        std::vector<vellumcrest_object_summary> summaries;
        EXPECT_FALSE(shell.engine.get_unverified_object_summaries(ids, summaries)) << "no session";
        ASSERT_TRUE(shell.StartOffline());
        // Each known object covers another case: 1 is locked locally, 2 is locked by another user
        // and has a current version 4 past its last complete version 3, and 4 is unsynchronized
        // with a timestamp of 40.
        script.known_objects = {1, 2, 4};
        script.locally_locked_objects = {1};
        script.remote_lock_users = {{2, "bob"}};
        script.last_complete_versions = {{2, 3}};
        script.current_versions = {{2, 4}};
        script.incomplete_version_objects = {2};
        script.unsynchronized_objects = {4};
        script.object_timestamps = {{4, 40}};
        script.object_kinds = {{1, 1}, {2, 1}, {4, 2}};
        if (answered) {
            // The values follow from the id: object 1 is locked with version 1 and timestamp 10,
            // object 4 is unlocked with version 4 and timestamp 40. The maps above remain set, so
            // summaries still built from them would differ from the snapshots.
            script.object_info = [](std::int64_t id, std::uint32_t, vellumcrest_object_info& info) {
                if (id == 3)
                    return false;
                info.is_locked = info.is_locked_locally = id == 1;
                info.last_complete_version_id = static_cast<std::uint32_t>(id);
                info.timestamp = static_cast<std::uint64_t>(id) * 10;
                return true;
            };
        }
        ASSERT_TRUE(shell.engine.get_unverified_object_summaries(ids, summaries));
        ASSERT_EQ(summaries.size(), ids.size());
        for (std::size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids[i]);
            vellumcrest_object_info info;
            // Stays default-constructed when the engine gives no snapshot, as for object 3. The id
            // is filled in afterwards in both cases, because a summary names its object even when
            // nothing is stored for it.
            vellumcrest_object_summary expected;
            if (shell.engine.get_object_info(ids[i], kSummaryFlags, info))
                expected = vellumcrest_object_summary::of(info);
            expected.object_id = ids[i];
            EXPECT_EQ(describe(summaries[i]), describe(expected));
        }
        // Comparison alone would also pass if both paths returned nothing, so two results are
        // pinned: index 0 is object 1, stored and locked, and index 2 is object 3, not stored.
        EXPECT_TRUE(summaries[0].stored && summaries[0].is_locked_locally);
        EXPECT_FALSE(summaries[2].stored);
    }
}

TEST(ShellHarness, FramesFollowTheEngineAndFakesRecordTheirCalls)
{
    ShellHarness shell;
    EXPECT_TRUE(shell.frame.IsDisconnected(true));
    ASSERT_TRUE(shell.StartOnline());
    EXPECT_TRUE(shell.frame.IsOnline(true));
    // The window's state without the engine's agreement is not enough.
    shell.engine.EndOnlineSession(false, false);
    // With false the frame answers from its own state alone; with true the engine must agree. The
    // session's end changed only the engine, so the two answers differ until the frame is reset.
    EXPECT_TRUE(shell.frame.IsOnline(false));
    EXPECT_FALSE(shell.frame.IsOnline(true));
    shell.frame.ResetToDisconnected();
    EXPECT_TRUE(shell.frame.IsDisconnected(false));

    shell.documents.enabled_commands = {15, 20};
    EXPECT_TRUE(shell.documents.IsCommandEnabled(20));
    EXPECT_FALSE(shell.documents.IsCommandEnabled(21));
    // Answers are scripted under the method's name. Start has no entry here and returns true.
    shell.chat.answers["WarnOpenChats"] = false;
    EXPECT_FALSE(shell.chat.WarnOpenChats());
    EXPECT_TRUE(shell.chat.Start());

    // Scripts the result in advance; the dialog call below returns it and is recorded under its
    // method name.
    shell.security_dialogs.Then(vc::shell::kResultKilled);
    vellumcrest_user user;
    COfficeOptions policy;
    vellumcrest_digital_signature signature;
    EXPECT_EQ(shell.security_dialogs.ChangePassword(1, user, policy, signature), vc::shell::kResultKilled);
    EXPECT_TRUE(shell.security_dialogs.Called("ChangePassword"));

    EXPECT_TRUE(shell.folders.GetSecureDeleteTempFolder().endsWith("alice - office/wipe/"));
    EXPECT_TRUE(QDir(shell.folders.GetSecureDeleteTempFolder()).exists());

    ASSERT_TRUE(shell.secrets.Store("alice@office", ObfuscatedString("secret")));
    ObfuscatedString loaded("x");
    EXPECT_TRUE(shell.secrets.Load("alice@office", loaded));
    {
        // The guard raises the depth for as long as it lives, so the inner block is what brings
        // the count back to 0 before the next check.
        WaitCursor wait(shell.waits);
        EXPECT_EQ(shell.waits.depth, 1);
    }
    EXPECT_EQ(shell.waits.depth, 0);
    // The secret stored above is still there, so this failure comes from the store being
    // unavailable and not from a missing entry.
    shell.secrets.available = false;
    EXPECT_FALSE(shell.secrets.Load("alice@office", loaded));
}

} // namespace
} // namespace vc::test
