// Parked payloads, readiness, request ids and slots, the lazily loaded
// parameters and the frame of the response handlers.
#include "client_core_support.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using vc::test::TestCore;
using vc::test::front::Event;
using vc::test::front::RecordingTarget;
using core_t = vellumcrest_client_core;

TEST(ClientSession, ReadinessPerStateAndSubState)
{
    struct Case
    {
        std::int32_t state;
        std::int32_t substate;
        bool online, offline, ready;
    };
    // Offline is ready without any login, while online becomes ready at kAuthenticated and not at
    // the four steps before it. Closed and open are neither online, offline nor ready.
    const Case cases[] = {
        {core_t::kClosed, 5, false, false, false},
        {core_t::kOpen, 5, false, false, false},
        {core_t::kOffline, 1, false, true, true},
        {core_t::kOnline, core_t::kAwaitingInit, true, false, false},
        {core_t::kOnline, core_t::kInitAnswered, true, false, false},
        {core_t::kOnline, core_t::kLoginSent, true, false, false},
        {core_t::kOnline, core_t::kAuthenticationSent, true, false, false},
        {core_t::kOnline, core_t::kAuthenticated, true, false, true},
    };
    for (const Case& c : cases) {
        // A new core for each row, so that no state carries over from the row before.
        TestCore core;
        core.set_state(c.state);
        core.set_online_substate(c.substate);
        EXPECT_EQ(core.is_online(), c.online) << c.state << "/" << c.substate;
        EXPECT_EQ(core.is_offline(), c.offline) << c.state << "/" << c.substate;
        EXPECT_EQ(core.is_session_ready(), c.ready) << c.state << "/" << c.substate;
    }
}

TEST(ClientSession, ParkedIdsCountFromZeroPerKindAndPopOnlyWhenReady)
{
    TestCore core;
    // Online but not yet authenticated: payloads can be parked in this state, but not popped.
    core.set_state(core_t::kOnline);
    core.set_online_substate(core_t::kAuthenticationSent);
    auto first = std::make_unique<vellumcrest_client_request_data>();
    first->text = "first";
    EXPECT_EQ(core.store_request_data(std::move(first)), 0);
    EXPECT_EQ(core.store_request_data(std::make_unique<vellumcrest_client_request_data>()), 1);
    // Notifications have their own counter, so this is 0 again although two requests are already
    // parked. An id therefore means nothing without its kind.
    EXPECT_EQ(core.store_notification_data(std::make_unique<vellumcrest_client_notification_data>()), 0);

    std::unique_ptr<vellumcrest_client_request_data> out;
    // A pop that comes too early returns false and consumes nothing: out stays null and both
    // payloads remain, so the caller can ask again later.
    EXPECT_FALSE(core.pop_request_data(0, out)); // before authentication
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(core.parked_request_data_count(), 2u);

    // Offline counts as ready, so the id that was refused a moment ago can now be popped.
    core.set_state(core_t::kOffline);
    ASSERT_TRUE(core.pop_request_data(0, out));
    EXPECT_EQ(out->text, "first");
    std::unique_ptr<vellumcrest_client_notification_data> note;
    ASSERT_TRUE(core.pop_notification_data(0, note));
    EXPECT_EQ(core.parked_request_data_count(), 1u);

    // One request was not popped. The reset drops it and starts both counters at 0 again, so an id
    // kept from before the reset would name a different payload afterwards.
    core.reset_session(true);
    EXPECT_EQ(core.parked_request_data_count(), 0u);
    EXPECT_EQ(core.store_request_data(std::make_unique<vellumcrest_client_request_data>()), 0);
    EXPECT_EQ(core.store_notification_data(std::make_unique<vellumcrest_client_notification_data>()), 0);
}

TEST(ClientSession, NewRecordsHaveTheirDefaults)
{
    const vellumcrest_client_request_data request;
    // The trust level starts at 1 and not at 0, so code that leaves it alone reports 1.
    EXPECT_EQ(request.trust_level, 1);
    EXPECT_EQ(request.progress, 0.0);
    EXPECT_EQ(request.user, nullptr);
    EXPECT_TRUE(request.text.empty() && request.object_ids.empty() && request.further_ids.empty());
    const vellumcrest_client_notification_data notification;
    EXPECT_EQ(notification.trust_level, 1);
    EXPECT_EQ(notification.chat_message, nullptr);
    EXPECT_EQ(notification.last_known_object_timestamp, 0);
}

TEST(ClientSession, RequestIdsStartAtOneInEverySessionAndResetEmptiesTheSlots)
{
    TestCore core;
    EXPECT_EQ(core.get_next_request_id(), 1);
    EXPECT_EQ(core.get_next_request_id(), 2);
    core.set_outstanding_request(std::make_unique<msg_cr_delete_objects>());
    core.set_deferred_request(std::make_unique<msg_cr_delete_objects>());
    EXPECT_TRUE(core.has_outstanding_request());
    // Taking the deferred request hands its ownership to the caller and empties that slot. The
    // outstanding request sits in a slot of its own and is not touched.
    auto deferred = core.take_deferred_request();
    ASSERT_NE(deferred, nullptr);
    EXPECT_FALSE(core.has_deferred_request());
    EXPECT_TRUE(core.has_outstanding_request());
    // Put back so that clear_outstanding_requests() has both slots to empty.
    core.set_deferred_request(std::move(deferred));
    core.clear_outstanding_requests();
    EXPECT_FALSE(core.has_outstanding_request());
    EXPECT_FALSE(core.has_deferred_request());

    // Both slots were just emptied, so this is allowed; setting a second outstanding request over
    // an existing one is fatal, as the death test shows.
    core.set_outstanding_request(std::make_unique<msg_cr_delete_objects>());
    core.mark_changed_object(42);
    core.reset_session(true);
    EXPECT_FALSE(core.has_outstanding_request());
    EXPECT_EQ(core.changed_object_count(), 0u);
    // Two ids were handed out above, so without the reset the next would be 3.
    EXPECT_EQ(core.get_next_request_id(), 1);
}

TEST(ClientSession, OfficeDataParametersLoadOnceAndFollowAStaleMark)
{
    TestCore core;
    core.security_level = 2;
    core.policy->key_expiry_months = 24;
    EXPECT_EQ(core.get_office_data_parameters().key_expiry_months, 24);
    EXPECT_EQ(core.get_office_data_parameters().office_security_level, 2);
    // Changed behind the loaded values: the next call must still give 24, and office_reads stays
    // at 1 after three calls. A change to the stored policy is not seen until the values are
    // marked stale.
    core.policy->key_expiry_months = 6;
    EXPECT_EQ(core.get_office_data_parameters().key_expiry_months, 24);
    EXPECT_EQ(core.office_reads, 1);

    // Marking the values stale does not hand out new ones by itself; the next call reads again,
    // which brings 6 and the second read.
    core.invalidate_office_data_parameters();
    EXPECT_EQ(core.get_office_data_parameters().key_expiry_months, 6);
    EXPECT_EQ(core.office_reads, 2);

    // Resetting the parameters has the same effect on the next call as the stale mark: a third
    // read.
    core.reset_parameters();
    EXPECT_TRUE(core.get_office_data_parameters().valid);
    EXPECT_EQ(core.office_reads, 3);
}

TEST(ClientSession, StoredOfficeDataThatDoesNotReadEndsTheSessionOnceAndTrustsNoKey)
{
    TestCore core;
    core.make_ready_online();
    // Without a policy the read fails, and the core has to be online and ready beforehand for a
    // session to be there to end.
    core.policy.reset();
    LogCapture log;
    for (int call = 0; call < 2; ++call) {
        const vellumcrest_office_data_parameters p = core.get_office_data_parameters();
        EXPECT_FALSE(p.valid);
        EXPECT_EQ(p.office_security_level, -1);
        // A failed read gives 0 months, the strict end of the scale. It must not be confused with
        // -1, which means that keys do not expire and is what a missing callback yields in the
        // next test.
        EXPECT_EQ(p.key_expiry_months, 0) << "every key counts as expired";
    }
    // Both calls return the invalid values, but the first has already ended the session, so the
    // second must not disconnect again.
    EXPECT_EQ(core.disconnects, 1) << "one end, however often the values are asked for";
    EXPECT_EQ(core.get_session_end_reason(),
              "the stored office data does not read: the policy does not read");
    EXPECT_TRUE(log.contains(
        "vellumcrest_client::end_session: the stored office data does not read: the policy does not read"));

    // The next session reads a policy that is there again.
    core.reset_session(true);
    // The policy is put back before the values are asked for; the failed result of the last
    // session must not survive the reset.
    core.policy = std::make_unique<vc::test::front::OfficePolicy>();
    EXPECT_TRUE(core.get_office_data_parameters().valid);
}

TEST(ClientSession, WithoutTheKeyExpiryCallbackKeysNeverExpire)
{
    TestCore core;
    vellumcrest_client_callbacks callbacks = core.get_callbacks();
    callbacks.key_expiry_months = nullptr;
    // The callbacks are changed in a copy and set back before the first use of the parameters.
    // Once loaded, the values are kept, so a later change would not show until they are marked
    // stale.
    core.set_callbacks(callbacks);
    EXPECT_EQ(core.get_office_data_parameters().key_expiry_months, -1);
}

TEST(ClientSession, TransferParametersComeFromTheOptionsOrTheirDefaultsAndFollowAStaleMark)
{
    TestCore core;
    // No options have been assigned yet, so these are the defaults. The results are in bytes,
    // while the options are given in KiB and MiB: 256 KiB reads as 256 * 1024.
    const vellumcrest_transfer_parameters p = core.get_transfer_parameters();
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.upload_chunk_size, 256u * 1024);
    EXPECT_EQ(p.delta_factor, 0.5);
    EXPECT_EQ(p.delta_window_size, 128u * 1024);
    EXPECT_EQ(p.delta_windows, 1u);
    EXPECT_EQ(p.delta_key_size, 5u);
    EXPECT_EQ(p.upload_memory_limit, 4u * 1024 * 1024);
    EXPECT_EQ(p.download_chunk_size, 256u * 1024);
    EXPECT_EQ(p.reconstruction_chunk_size, 256u * 1024);
    EXPECT_EQ(p.reconstruction_memory_limit, 16u * 1024 * 1024);

    core.options = std::make_unique<vc::test::front::UserOptions>();
    core.options->download_chunk_kib = 64;
    core.options->delta_candidate_percent = 100; // the whole file may be a delta candidate
    // The new options are not seen yet, because the values loaded above are still kept.
    EXPECT_EQ(core.get_transfer_parameters().download_chunk_size, 256u * 1024);
    core.invalidate_transfer_parameters();
    EXPECT_EQ(core.get_transfer_parameters().download_chunk_size, 64u * 1024);
    // The percentage becomes a fraction: 100 gives 1.0, as the default of 0.5 stands for 50.
    EXPECT_EQ(core.get_transfer_parameters().delta_factor, 1.0);

    // The session's end forgets them: the next use reads the options again.
    core.options->download_chunk_kib = 32;
    core.reset_parameters();
    EXPECT_EQ(core.get_transfer_parameters().download_chunk_size, 32u * 1024);
}

TEST(ClientSession, OutOfRangeOptionsFallBackToTheirDefaultsWithALogLine)
{
    using Options = vc::test::front::UserOptions;
    struct Case
    {
        const char* field;
        // A plain function pointer, which the lambdas in the table convert to because they capture
        // nothing.
        void (*set)(Options&);
        bool replaced;
    };
    // Most rows sit at or just past a limit. For the upload chunk 15 and 1025 are replaced and
    // 1024 is kept, so the upper limit is inclusive; for the percentage 0 and 101 are replaced and
    // 1 is kept. Whoever moves a limit has to move the rows on both sides of it.
    const Case cases[] = {
        {"upload chunk size", [](Options& o) { o.upload_chunk_kib = 15; }, true},
        {"upload chunk size", [](Options& o) { o.upload_chunk_kib = 1024; }, false},
        {"upload chunk size", [](Options& o) { o.upload_chunk_kib = 1025; }, true},
        {"delta factor", [](Options& o) { o.delta_candidate_percent = 0; }, true},
        {"delta factor", [](Options& o) { o.delta_candidate_percent = 1; }, false},
        {"delta factor", [](Options& o) { o.delta_candidate_percent = 101; }, true},
        {"delta window size", [](Options& o) { o.delta_window_kib = 31; }, true},
        {"delta windows", [](Options& o) { o.delta_windows = 0; }, true},
        {"delta windows", [](Options& o) { o.delta_windows = 11; }, true},
        {"delta key size", [](Options& o) { o.delta_key_size = 3; }, true},
        {"delta key size", [](Options& o) { o.delta_key_size = 10; }, false},
        {"upload memory limit", [](Options& o) { o.upload_memory_mib = 0; }, true},
        {"upload memory limit", [](Options& o) { o.upload_memory_mib = 65; }, true},
        {"download chunk size", [](Options& o) { o.download_chunk_kib = 16; }, false},
        {"download chunk size", [](Options& o) { o.download_chunk_kib = 2048; }, true},
        {"reconstruction chunk size", [](Options& o) { o.reconstruction_chunk_kib = 8; }, true},
        {"reconstruction memory limit", [](Options& o) { o.reconstruction_memory_mib = 64; }, false},
        {"reconstruction memory limit", [](Options& o) { o.reconstruction_memory_mib = 100; }, true},
    };
    const vellumcrest_transfer_parameters defaults = vellumcrest_transfer_parameters::defaults();
    for (const Case& c : cases) {
        TestCore core;
        core.options = std::make_unique<Options>();
        c.set(*core.options);
        // Has to exist before the parameters are read, since the line is logged while they load.
        vc::test::LogCapture log;
        const vellumcrest_transfer_parameters p = core.get_transfer_parameters();
        const std::vector<std::string> expected_log =
            c.replaced
                ? std::vector<std::string>{std::string("vellumcrest_client::get_transfer_parameters: ") +
                                           c.field + " out of range, default used"}
                : std::vector<std::string>{};
        // The whole log is compared: an option out of range gives exactly one line, which names
        // that field, and an option at its limit gives none.
        EXPECT_EQ(log.messages(), expected_log) << c.field;
        // The setter changed one option and the rest kept their defaults, so after the fallback
        // the fields compared here must equal the default set.
        if (c.replaced) {
            EXPECT_EQ(p.upload_chunk_size, defaults.upload_chunk_size) << c.field;
            EXPECT_EQ(p.delta_factor, defaults.delta_factor) << c.field;
            EXPECT_EQ(p.delta_windows, defaults.delta_windows) << c.field;
            EXPECT_EQ(p.download_chunk_size, defaults.download_chunk_size) << c.field;
            EXPECT_EQ(p.reconstruction_memory_limit, defaults.reconstruction_memory_limit) << c.field;
        }
    }
}

TEST(ClientSession, UserActivitiesFillOncePerSession)
{
    TestCore core;
    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
    activities.push_back(std::make_unique<vellumcrest_user_activity>());
    activities.back()->username = "ann";
    activities.back()->status_text = "away";
    activities.push_back(std::make_unique<vellumcrest_user_activity>());
    activities.back()->username = "bob";
    core.update_user_activity(activities);
    EXPECT_EQ(core.user_activity_count(), 2u);
    ASSERT_NE(core.find_user_activity("ann"), nullptr);
    EXPECT_EQ(core.find_user_activity("ann")->status_text, "away");
    EXPECT_EQ(core.find_user_activity("carol"), nullptr);
    // The activities may be filled once per session and a second fill is fatal, so the reset has
    // to come before the next update. Passing the same vector again relies on the first call
    // having left its records in place.
    core.reset_session(true);
    EXPECT_EQ(core.user_activity_count(), 0u);
    core.update_user_activity(activities);
    EXPECT_EQ(core.user_activity_count(), 2u);
}

TEST(ClientSession, ResponseFrameReportsRefusalsAndParksWhatSuccessBuilds)
{
    RecordingTarget target;
    TestCore core(&target);
    core.make_ready_online();

    // An outstanding request is set first so that the test can see the frame clear it, on a
    // refusal here and on a success further down.
    core.set_outstanding_request(std::make_unique<msg_cr_delete_objects>());
    {
        vc::test::LogCapture log;
        bool worked = false;
        // Success is false, so the builder must not run. The error text is logged behind the
        // prefix, and the event is 0x12 with the request's id and -1 for no payload.
        core.handle_response("vellumcrest_client::handle_test_response",
                             "vellumcrest_client::handle_test: ", 7, false, "no such object", [&] {
                                 worked = true;
                                 return std::unique_ptr<vellumcrest_client_request_data>();
                             });
        EXPECT_FALSE(worked);
        EXPECT_EQ(log.messages(),
                  (std::vector<std::string>{"vellumcrest_client::handle_test: no such object"}));
    }
    EXPECT_FALSE(core.has_outstanding_request());

    auto request = std::make_unique<msg_cr_delete_objects>();
    // Request and response carry the same id, 8, as an answer does in a session.
    request->request_id = 8;
    msg_sr_delete_objects response;
    response.request_id = 8;
    response.success = true;
    // The reference is taken before the unique_ptr is moved. The move changes the owner and not
    // the object, so it stays good while the request sits in the outstanding slot, and no longer
    // than that.
    const msg& sent = *request;
    core.set_outstanding_request(std::move(request));
    core.handle_response("h", "h: ", response, sent, [] {
        // What the builder returns is parked, and the id it gets goes into the event: this is the
        // first payload, so the event is {0x11, 8, 0}.
        auto record = std::make_unique<vellumcrest_client_request_data>();
        record->last_known_object_timestamp = 99;
        return record;
    });
    EXPECT_FALSE(core.has_outstanding_request());
    // An empty builder is allowed on success: nothing is parked and the event carries -1. No
    // request is outstanding at this point either, and the frame accepts that.
    core.handle_response("h", "h: ", 9, true, "", {});

    EXPECT_EQ(target.events(), (std::vector<Event>{{0x12, 7, -1}, {0x11, 8, 0}, {0x11, 9, -1}}));
    std::unique_ptr<vellumcrest_client_request_data> record;
    // Id 0 is the second value of the event for request 8. Popping it yields the record built
    // there, recognised by its 99.
    ASSERT_TRUE(core.pop_request_data(0, record));
    EXPECT_EQ(record->last_known_object_timestamp, 99);
}

TEST(ClientSessionDeathTest, BrokenInvariantsAreFatal)
{
    // Each entry pairs a lambda that breaks one rule on a core of its own with the name of the
    // method expected in the fatal message.
    static const vc::test::FatalCase cases[] = {
        {"pop of an id that is not parked",
         [] {
             TestCore core;
             // Offline makes the session ready. Without it the pop would just return false, and
             // the missing id would not be reached.
             core.set_state(core_t::kOffline);
             std::unique_ptr<vellumcrest_client_request_data> out;
             core.pop_request_data(3, out);
         },
         "vellumcrest_client::pop_request_data"},
        {"pop of a notification id that is not parked",
         [] {
             TestCore core;
             core.set_state(core_t::kOffline);
             std::unique_ptr<vellumcrest_client_notification_data> out;
             core.pop_notification_data(0, out);
         },
         "vellumcrest_client::pop_notification_data"},
        {"activities filled twice in a session",
         [] {
             TestCore core;
             std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
             activities.push_back(std::make_unique<vellumcrest_user_activity>());
             core.update_user_activity(activities);
             // The same session and no reset in between, so this second fill is the fatal one.
             core.update_user_activity(activities);
         },
         "vellumcrest_client::update_user_activity"},
        {"a second outstanding request",
         [] {
             TestCore core;
             core.set_outstanding_request(std::make_unique<msg_cr_delete_objects>());
             core.set_outstanding_request(std::make_unique<msg_cr_delete_objects>());
         },
         "vellumcrest_client::set_outstanding_request"},
        {"a response while offline",
         [] {
             TestCore core;
             // Offline counts as ready for popping payloads, but a response also needs a
             // connection, so readiness alone must not let it through.
             core.set_state(core_t::kOffline);
             core.handle_response("vellumcrest_client::handle_create_objects_response", "p: ", 1, true, "",
                                  {});
         },
         "vellumcrest_client::handle_create_objects_response"},
        {"a response before authentication",
         [] {
             TestCore core;
             core.set_state(core_t::kOnline);
             core.set_online_substate(core_t::kAuthenticationSent);
             // One step short of authentication. The response is a refusal, which shows that the
             // check does not depend on success.
             core.handle_response("vellumcrest_client::handle_delete_objects_response", "p: ", 1, false, "",
                                  {});
         },
         "vellumcrest_client::handle_delete_objects_response"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
