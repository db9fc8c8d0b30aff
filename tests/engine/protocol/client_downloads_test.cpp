// Downloads of version contents against a scripted office: how objects take
// turns within the byte budget, what each answer stores and reports, aborts,
// answers the client refuses, dropping the local contents again, and a
// rebuild refused while the object's download is queued.
#include "client_download_support.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"

namespace vc::test {
namespace {

// Object 1 has no versions, so its download has nothing to fetch; object 2 has one version of 10
// KiB and needs a request.
TEST_F(ClientDownloads, AnObjectWithNothingMissingFinishesAtOnceWithoutARequest)
{
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(sized_object(1, {}));
    objects.push_back(sized_object(2, {10 * kKiB}));
    login_with(std::move(objects));

    std::int32_t complete_id = -1;
    ASSERT_TRUE(client_.request_download_object_versions(1, complete_id));
    // Read without waiting: both events must already be posted when the request call returns.
    const std::vector<Event> events = download_events();
    ASSERT_EQ(events.size(), 2u);
    // The queued event carries the download's id and no record, hence the -1; the finished event
    // does have a record, which names the object.
    EXPECT_EQ(events[0], (Event{0x1c, complete_id, -1}));
    EXPECT_EQ(events[1].code, 0x1d);
    EXPECT_EQ(record_of(events[1])->object_id, 1);
    EXPECT_FALSE(is_synchronizing(1));

    // The first request the office sees is the second object's.
    std::int32_t second_id = -1;
    // Had the empty object caused a request, answer_download below would receive that one first
    // and the check for object 2 would fail.
    ASSERT_TRUE(client_.request_download_object_versions(2, second_id));
    EXPECT_TRUE(is_synchronizing(2));
    const auto request = answer_download();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->object_id, 2u);
    EXPECT_EQ(pieces_of(*request), (std::vector<piece>{{1, 0, 10 * kKiB}}));
    // The finish is posted after the answer has been processed, so the state may be checked only
    // after this wait.
    ASSERT_EQ(wait_for_event(0x1d, second_id).code, 0x1d);
    EXPECT_FALSE(is_synchronizing(2));
    EXPECT_FALSE(client_.request_download_object_versions(99, second_id)) << "an unknown object";
}

// Each object has 600 KiB against a budget of 256 KiB, so it takes three requests: 256, 256 and 88
// KiB. The two objects alternate after each request instead of one being completed first.
TEST_F(ClientDownloads, TwoObjectsTakeTurnsWithinTheBudgetAndFinishInThePassAfterTheirLastPiece)
{
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(sized_object(1, {600 * kKiB}));
    objects.push_back(sized_object(2, {600 * kKiB}));
    login_with(std::move(objects));

    std::int32_t first = -1;
    std::int32_t second = -1;
    ASSERT_TRUE(client_.request_download_object_versions(1, first));
    ASSERT_TRUE(client_.request_download_object_versions(2, second));
    // One request in flight at a time: the first is queued before the second.
    std::vector<std::pair<std::uint64_t, std::vector<piece>>> asked;
    // Two objects with three requests each. Answering is what lets the next request go out, so the
    // order collected here is the client's own choice of turns.
    for (int i = 0; i < 6; ++i) {
        const auto request = answer_download();
        ASSERT_NE(request, nullptr);
        asked.emplace_back(request->object_id, pieces_of(*request));
    }
    // Offsets continue where the object's last piece ended: 0, then 256 KiB, then 512 KiB, where
    // 88 KiB are left.
    const std::vector<std::pair<std::uint64_t, std::vector<piece>>> expected = {
        {1, {{1, 0, 256 * kKiB}}},          {2, {{1, 0, 256 * kKiB}}},
        {1, {{1, 256 * kKiB, 256 * kKiB}}}, {2, {{1, 256 * kKiB, 256 * kKiB}}},
        {1, {{1, 512 * kKiB, 88 * kKiB}}},  {2, {{1, 512 * kKiB, 88 * kKiB}}},
    };
    EXPECT_EQ(asked, expected);
    // The wait is for both ends, so the event list examined below is complete for both downloads.
    ASSERT_EQ(wait_for_event(0x1d, first).code, 0x1d);
    ASSERT_EQ(wait_for_event(0x1d, second).code, 0x1d);

    // Per object: queued, three pieces stored with growing fractions, finished.
    for (const std::int32_t id : {first, second}) {
        std::vector<std::int32_t> codes;
        std::vector<double> fractions;
        for (const Event& e : download_events()) {
            // The events of the two downloads are interleaved in one list; the id in the first
            // value separates them.
            if (e.a != id)
                continue;
            codes.push_back(e.code);
            if (e.code == 0x1f)
                fractions.push_back(record_of(e)->progress);
        }
        EXPECT_EQ(codes, (std::vector<std::int32_t>{0x1c, 0x1f, 0x1f, 0x1f, 0x1d}));
        ASSERT_EQ(fractions.size(), 3u);
        // The fraction counts the bytes stored so far: 256 of 600 KiB gives about 0.427 after the
        // first piece, and the third piece brings it to 1.
        EXPECT_NEAR(fractions[0], 256.0 / 600.0, 1e-6);
        EXPECT_NEAR(fractions[2], 1.0, 1e-9);
    }
}

// The budget limits a request as a whole, not each version: small versions are packed together,
// and one that does not fit completely is split.
TEST_F(ClientDownloads, PiecesOfSeveralVersionsShareOneRequestUpToTheBudget)
{
    // A budget and the requests it must lead to, each request being the list of its pieces.
    struct budget_case
    {
        std::uint32_t budget_kib;
        std::vector<std::vector<piece>> requests;
    };
    // The object has three versions of 100 KiB. A budget of 300 takes them all in one request.
    // With 256, versions 1 and 2 use 200, so 56 KiB of version 3 fit and the remaining 44 KiB
    // follow from offset 56 KiB.
    const std::vector<budget_case> cases = {
        {300, {{{1, 0, 100 * kKiB}, {2, 0, 100 * kKiB}, {3, 0, 100 * kKiB}}}},
        {256, {{{1, 0, 100 * kKiB}, {2, 0, 100 * kKiB}, {3, 0, 56 * kKiB}}, {{3, 56 * kKiB, 44 * kKiB}}}},
    };
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(sized_object(1, {100 * kKiB, 100 * kKiB, 100 * kKiB}));
    login_with(std::move(objects));
    for (const budget_case& c : cases) {
        SCOPED_TRACE("budget " + std::to_string(c.budget_kib) + " KiB");
        // Drops the contents stored by the round before, without which the second round would find
        // nothing missing. It also succeeds in the first round, when nothing has been stored yet.
        ASSERT_TRUE(client_.desynchronize_object_versions(1));
        // The budget is loaded per session; a new value counts from the next
        // load, which a merge of office data or users would also cause.
        g_download_budget = c.budget_kib * kKiB;
        // Must come after the new budget is set and before the request, so that the load for this
        // download reads the new value.
        client_.invalidate_transfer_parameters();
        std::int32_t id = -1;
        ASSERT_TRUE(client_.request_download_object_versions(1, id));
        for (const auto& expected : c.requests) {
            const auto request = answer_download();
            ASSERT_NE(request, nullptr);
            // Compares versions, offsets and lengths in order, so a different packing fails even
            // if the total is right.
            EXPECT_EQ(pieces_of(*request), expected);
        }
        ASSERT_EQ(wait_for_event(0x1d, id).code, 0x1d);
    }
}

// The first object's request may already be on its way when the abort comes; the abort cannot
// recall it, so the office still answers it and the client has to discard the bytes.
TEST_F(ClientDownloads, AnAbortDropsTheAnswerInFlightAndTheNextObjectFollows)
{
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(sized_object(1, {300 * kKiB}));
    objects.push_back(sized_object(2, {20 * kKiB}));
    login_with(std::move(objects));
    std::int32_t first = -1;
    std::int32_t second = -1;
    ASSERT_TRUE(client_.request_download_object_versions(1, first));
    ASSERT_TRUE(client_.request_download_object_versions(2, second));
    EXPECT_FALSE(client_.request_download_object_versions(2, second)) << "queued already";
    // No object 3 was handed over at login, so there is nothing to drop.
    EXPECT_FALSE(client_.desynchronize_object_versions(3));

    ASSERT_TRUE(client_.abort_request_download_object_versions(1));
    // The first abort took the download out of the queue, so a second one finds nothing to abort.
    EXPECT_FALSE(client_.abort_request_download_object_versions(1));
    // Read without waiting: the abort itself posts the event before it returns, with the id of the
    // download and no record.
    EXPECT_EQ(download_events().back(), (Event{0x1e, first, -1}));
    EXPECT_FALSE(is_synchronizing(1));

    // The first object's answer is dropped; the second object's request follows.
    const auto dropped = answer_download();
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(dropped->object_id, 1u);
    const auto next = answer_download();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->object_id, 2u);
    // Once the second download has finished, the answer to the first has been handled as well, so
    // the absence of a 0x1f event is conclusive.
    ASSERT_EQ(wait_for_event(0x1d, second).code, 0x1d);
    for (const Event& e : download_events())
        EXPECT_FALSE(e.a == first && e.code == 0x1f) << "nothing of the aborted download is stored";

    // A new download of the first object starts where nothing was stored.
    ASSERT_TRUE(client_.request_download_object_versions(1, first));
    // Received but not answered, as the request alone shows where the download begins. The object
    // has 300 KiB, so the first piece is the full budget from offset 0, not the rest from 256 KiB.
    const auto again = office_->receive<msg_cr_download_object_version_chunks>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pieces_of(*again), (std::vector<piece>{{1, 0, 256 * kKiB}}));
}

// A refusal by the office ends just the one download, whereas an answer with a wrong number of
// bytes ends the whole session.
TEST_F(ClientDownloads, AnswersThatCannotBeStoredEndTheDownloadOrTheSession)
{
    struct fault_case
    {
        const char* name;
        bool success;
        // Used only when success is true: with 40960 bytes asked, -1 sends 40959 and 1 sends
        // 40961.
        std::int32_t byte_difference; // from the sum of the lengths asked
        bool session_ends;
    };
    const fault_case cases[] = {
        {"refused by the office", false, 0, false},
        {"one byte short", true, -1, true},
        {"one byte too many", true, 1, true},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round signs in again with a newly built object, so the rounds do not depend on each
        // other's session.
        std::vector<std::unique_ptr<vellumcrest_object>> objects;
        objects.push_back(sized_object(1, {40 * kKiB}));
        login_with(std::move(objects));
        LogCapture log;
        std::int32_t id = -1;
        ASSERT_TRUE(client_.request_download_object_versions(1, id));
        // Received directly and not through answer_download, which would always send a matching,
        // successful answer.
        auto request = office_->receive<msg_cr_download_object_version_chunks>();
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(pieces_of(*request), (std::vector<piece>{{1, 0, 40 * kKiB}})) << "nothing stored before";
        msg_sr_download_object_version_chunks answer;
        // The request id is right in all cases, so the client's reaction comes from the refusal or
        // the byte count and not from an unknown answer.
        answer.request_id = request->request_id;
        answer.success = c.success;
        answer.error_text = "no such version";
        // A refused answer carries no bytes at all, just the error text that the log check below
        // looks for.
        if (c.success) {
            const ByteVector bytes(static_cast<std::size_t>(40 * kKiB + c.byte_difference), 1);
            answer.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
        }
        ASSERT_TRUE(office_->send(answer));
        if (c.session_ends) {
            // The reason is read after the session has ended; the check uses a fragment of the
            // text, so the byte counts in it may vary.
            ASSERT_TRUE(wait_for_end());
            EXPECT_NE(client_.get_session_end_reason().find("were asked for"), std::string::npos)
                << client_.get_session_end_reason();
        } else {
            ASSERT_EQ(wait_for_event(0x1e, id).code, 0x1e);
            EXPECT_TRUE(log.contains(
                "vellumcrest_client::handle_download_object_version_chunk_response: no such version"));
            EXPECT_FALSE(is_synchronizing(1));
            // This session is still running after the refusal and must be ended before the next
            // round can sign in.
            end();
        }
        for (const Event& e : download_events())
            EXPECT_NE(e.code, 0x1f) << "nothing stored";
        // Removes this round's events, which the next round's checks would otherwise read as their
        // own.
        target_.clear();
    }
}

// A caller checks that no transfer is queued, then rebuilds: the download
// may be queued in between (on another thread, or in a prompt's loop).
TEST_F(ClientDownloads, RebuildingAnObjectWhoseDownloadIsQueuedIsRefusedAndTheDownloadGoesOn)
{
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(sized_object(1, {40 * kKiB}));
    login_with(std::move(objects));
    std::int32_t id = -1;
    // No answer is sent yet, so the download stays queued while the rebuild is tried.
    ASSERT_TRUE(client_.request_download_object_versions(1, id));

    const LogCapture log;
    // Starts as true so that the check below proves the call set it to false: the refusal must not
    // tell the caller to start a download that already exists.
    bool download_needed = true;
    EXPECT_FALSE(client_.reconstruct_version(1, 1, false, nullptr, nullptr, 0, nullptr, download_needed));
    EXPECT_FALSE(download_needed);
    EXPECT_TRUE(
        log.contains("vellumcrest_client::reconstruct_version: object 1 has a transfer queued, not rebuilt"));
    // The refusal concerns the one call; the session goes on.
    EXPECT_TRUE(client_.is_online());

    // The download's request is still waiting at the office and can be answered as usual, which
    // shows that the refused rebuild did not disturb the queue.
    ASSERT_NE(answer_download(), nullptr);
    EXPECT_EQ(wait_for_event(0x1d, id).code, 0x1d);
    EXPECT_FALSE(is_synchronizing(1));
}

// The fatal cases are lambdas without captures, so they reach the fixture's client through this
// pointer.
vellumcrest_client* g_queued_client = nullptr;

TEST_F(ClientDownloads, DroppingTheContentsOfAnObjectBeingDownloadedIsFatal)
{
    // The client's network thread may hold the engine's lock when a forked
    // child starts; the child must start afresh instead of inheriting it held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    objects.push_back(sized_object(1, {40 * kKiB}));
    login_with(std::move(objects));
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_download_object_versions(1, id));
    // Waits until the request has reached the office and leaves it unanswered, so the download is
    // certainly still in progress when the contents are dropped.
    ASSERT_NE(office_->receive<msg_cr_download_object_version_chunks>(), nullptr);
    // With the threadsafe style the child process runs this test again from its start, so it signs
    // in itself and sets its own pointer here before it reaches the fatal call.
    g_queued_client = &client_;
    static const FatalCase cases[] = {
        {"dropping the local contents", [] { g_queued_client->desynchronize_object_versions(1); },
         "vellumcrest_client::desynchronize_object_versions"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
