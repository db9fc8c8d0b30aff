// The requests on users, office data and share groups against a scripted
// office: what each sends, what its answer changes locally and how a
// refusal, a malformed answer or a stopping session is reported.
#include "client_login_support.h"
#include "engine/database/core/vellumcrest_database.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"

#include <cstdlib>
#include <thread>

#include <functional>

namespace vc::test {
namespace {

using front::Event;

// Every test starts online as alice with the first login completed and no request outstanding. The
// tests call client_, read or answer the message through office_, and look for the outcome among
// the events in target_. An outcome event carries the request id in its second field.
class ClientUserRequests : public ClientOnScriptedOffice
{
protected:
    // The base SetUp has to run before the login. A failed ASSERT here makes gtest skip the test
    // body, so no test runs on a session that never came up.
    void SetUp() override
    {
        ClientOnScriptedOffice::SetUp();
        if (std::getenv("VC_DEBUG_LOG"))
            log_to_stderr();
        // alice signs office data: she is the office's security officer.
        ASSERT_TRUE(first_login_ready(true));
    }
    // Takes the second field of each 0x30 event received so far, in order of arrival. It is a
    // snapshot: reports that arrive after the call are not in it.
    std::vector<std::int32_t> progress() const
    {
        std::vector<std::int32_t> out;
        for (const Event& e : target_.events())
            if (e.code == 0x30)
                out.push_back(e.a);
        return out;
    }
    // Fetches the record anew on each call, so a test that wants to see the effect of an answer
    // must call it again. EXPECT is used because the ASSERT macros only compile in functions
    // returning void.
    std::unique_ptr<vellumcrest_user> current_user()
    {
        std::unique_ptr<vellumcrest_user> user;
        EXPECT_TRUE(client_.get_current_user(user));
        return user;
    }
};

// One short request: how to send it and which message the office answers
// it with.
struct short_request
{
    const char* name;
    // Returns false when the client refuses to send; on true the reference holds the id under
    // which the outcome is reported.
    std::function<bool(vellumcrest_client&, std::int32_t&)> send;
    // Builds an empty answer of the matching class. The base pointer lets one loop fill in success
    // and error_text for each kind of request.
    std::function<std::unique_ptr<msg_response>()> refusal;
};

// The order of the entries matters: the test below pairs them by position with its list of log
// prefixes, so an entry added here needs its prefix at the same place there.
std::vector<short_request> refusable_requests()
{
    return {
        {"change status",
         [](vellumcrest_client& c, std::int32_t& id) { return c.request_change_user_status("away", id); },
         [] { return std::make_unique<msg_sr_change_user_status>(); }},
        {"get recovery material",
         [](vellumcrest_client& c, std::int32_t& id) {
             return c.request_get_user_key_recovery_material("bob", 5, id);
         },
         [] { return std::make_unique<msg_sr_get_user_key_recovery_material>(); }},
        {"set office data",
         [](vellumcrest_client& c, std::int32_t& id) {
             front::OfficePolicy policy;
             return c.request_set_office_data(0, policy, id);
         },
         [] { return std::make_unique<msg_sr_set_office_data>(); }},
    };
}

// The requests share one session, so each must be ended by its refusal before the next can be
// sent.
TEST_F(ClientUserRequests, ARefusalIsReported0x12WithTheServersTextLoggedAfterThePrefix)
{
    const char* prefixes[] = {"vellumcrest_client::handle_change_user_status_response: ",
                              "vellumcrest_client::handle_get_user_key_recovery_material_response: ",
                              "vellumcrest_client::handle_set_office_data_response: "};
    int index = 0;
    for (const short_request& request : refusable_requests()) {
        SCOPED_TRACE(request.name);
        // The capture has to exist before the request goes out, and a new one per round keeps
        // lines of an earlier request from satisfying the check.
        LogCapture log;
        std::int32_t id = -1;
        ASSERT_TRUE(request.send(client_, id));
        std::unique_ptr<msg_response> refusal = request.refusal();
        refusal->success = false;
        refusal->error_text = "not allowed";
        // The base class msg is asked for because the loop handles several request classes. The
        // request id is not set by hand here, unlike in the tests that pass their answer to send.
        ASSERT_NE(office_->answer<msg>(*refusal), nullptr);
        // The last field is -1 because no request data comes with this outcome; compare the 0x14
        // event further down, where it is handed to pop_request_data.
        EXPECT_EQ(wait_for_event(0x12, id), (Event{0x12, id, -1}));
        EXPECT_TRUE(log.contains(std::string(prefixes[index++]) + "not allowed"));
    }
}

// The rule under test is one request at a time. The refused calls leave both the caller's id and
// the client's id counter alone.
TEST_F(ClientUserRequests, ARequestNeedsAnOnlineSessionWithNothingOutstandingAndTakesNoIdOtherwise)
{
    std::int32_t first = -1;
    ASSERT_TRUE(client_.request_change_user_status("busy", first));
    // Received without being answered, which keeps the request outstanding for the calls that
    // follow.
    auto status = office_->receive<msg_cr_change_user_status>();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->status_text, "busy");

    // While the first is outstanding every request is refused, none takes an id.
    std::int32_t id = -1;
    EXPECT_FALSE(client_.request_change_user_status("away", id));
    EXPECT_FALSE(client_.request_get_user_key_recovery_material("bob", 1, id));
    std::vector<ObfuscatedString> passphrases;
    vellumcrest_client::user_records users;
    EXPECT_FALSE(client_.enqueue_manage_users(users, &passphrases, id));
    EXPECT_EQ(id, -1);

    msg_sr_change_user_status done;
    done.success = true;
    done.request_id = status->request_id;
    ASSERT_TRUE(office_->send(done));
    EXPECT_EQ(wait_for_event(0x11, first), (Event{0x11, first, -1}));
    ASSERT_TRUE(client_.request_change_user_status("back", id));
    // Three calls were refused in between, yet the next id is first + 1, so none of them used one
    // up.
    EXPECT_EQ(id, first + 1);
}

TEST_F(ClientUserRequests, ModifyUserWithOfficeDataCarriesTheStoredHashAndStoresThePolicyOnceAccepted)
{
    std::unique_ptr<vellumcrest_user> alice = current_user();
    front::OfficePolicy policy;
    policy.key_expiry_months = 7;
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_modify_current_user_and_office_data(*alice, 0, policy, id));
    // The request is read before it is answered, so that its content can be checked and its id
    // copied into the answer.
    auto request = office_->receive<msg_cr_modify_user>();
    ASSERT_NE(request, nullptr);
    EXPECT_TRUE(request->office_data_included);
    EXPECT_TRUE(request->office_data.is_present());
    EXPECT_EQ(request->office_data.get_policy_number(), 0);
    EXPECT_FALSE(request->office_data_hash.GetSize() == 0);
    EXPECT_EQ(request->user->get_username(), "alice");

    msg_sr_modify_user accepted;
    accepted.success = true;
    accepted.request_id = request->request_id;
    accepted.user_timestamp = 20;
    ASSERT_TRUE(office_->send(accepted));
    EXPECT_EQ(wait_for_event(0x11, id), (Event{0x11, id, -1}));
    std::int32_t level = -1;
    std::unique_ptr<vellumcrest_serialized_object> stored;
    vellumcrest_digital_signature signature;
    ASSERT_TRUE(client_.get_local_office_data(level, stored, signature));
    EXPECT_EQ(level, 0);
    // The pointer cast is asserted first because the reference cast on the next line would throw
    // on an object of another class.
    ASSERT_NE(dynamic_cast<front::OfficePolicy*>(stored.get()), nullptr);
    EXPECT_EQ(dynamic_cast<front::OfficePolicy&>(*stored).key_expiry_months, 7);
    // The record is fetched again: alice is the copy taken before the request, while 20 is the
    // timestamp that came with the answer.
    EXPECT_EQ(current_user()->get_timestamp(), 20);
}

// The new pass phrase is set on the test's own copy of the record, which then goes to the office.
// After acceptance it is verified both by comparison inside the client and by reading the
// session's pass phrase back.
TEST_F(ClientUserRequests, AModifyUserThatChangedThePassPhraseMakesTheSessionUseTheNewOne)
{
    std::unique_ptr<vellumcrest_user> alice = current_user();
    ASSERT_TRUE(
        client_.set_user_passphrase(*alice, -1, ClearBuffer(), ObfuscatedString("a new pass phrase")));
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_modify_current_user(*alice, id));
    msg_sr_modify_user accepted;
    accepted.success = true;
    accepted.user_timestamp = 21;
    auto request = office_->answer<msg_cr_modify_user>(accepted);
    ASSERT_NE(request, nullptr);
    EXPECT_FALSE(request->office_data_included);
    EXPECT_EQ(wait_for_event(0x11, id), (Event{0x11, id, -1}));

    bool equal = false;
    ASSERT_TRUE(client_.check_current_user_passphrase(ObfuscatedString("a new pass phrase"), equal));
    EXPECT_TRUE(equal);
    ObfuscatedString session;
    ASSERT_TRUE(client_.get_current_user_passphrase(session));
    EXPECT_EQ(session.Compare("a new pass phrase"), 0);
    // The office data was not part of the request and stays as it was.
    std::int32_t level = 5;
    std::unique_ptr<vellumcrest_serialized_object> stored;
    vellumcrest_digital_signature signature;
    ASSERT_TRUE(client_.get_local_office_data(level, stored, signature));
    // The call replaced the starting value 5 with -1, whereas the accepted request with office
    // data in the test above leaves level 0.
    EXPECT_EQ(level, -1);
}

TEST_F(ClientUserRequests, AnEmptySignatureListIsFatalOnline)
{
    std::vector<std::unique_ptr<vellumcrest_user_key_signature>> none;
    std::int32_t id = -1;
    // The statement runs in a child process. Logging is sent to stderr inside it because gtest
    // matches the expected text against the child's stderr.
    EXPECT_DEATH_IF_SUPPORTED(
        {
            log_to_stderr();
            static_cast<void>(client_.request_set_user_key_signatures(none, id));
        },
        "vellumcrest_client::request_set_user_key_signatures");
}

// A plain TEST with its own suite name, since gtest does not allow TEST and TEST_F in one suite
// and no login is wanted. The empty signature list that is fatal online merely returns false here,
// so the session check comes before the list check.
TEST(ClientUserRequestsOffline, EveryRequestIsRefusedWithoutAnOnlineSession)
{
    vellumcrest_client client;
    std::vector<std::unique_ptr<vellumcrest_user_key_signature>> none;
    front::OfficePolicy policy;
    std::int32_t id = -1;
    EXPECT_FALSE(client.request_set_user_key_signatures(none, id));
    EXPECT_FALSE(client.request_change_user_status("x", id));
    EXPECT_FALSE(client.request_set_office_data(0, policy, id));
    EXPECT_FALSE(client.request_get_user_key_recovery_material("bob", 0, id));
    vellumcrest_client::user_records users;
    EXPECT_FALSE(client.enqueue_manage_users(users, nullptr, id));
    EXPECT_EQ(id, -1);
}

// The names differ only in the case of the first letter, so the comparison with the logged-in user
// must be case-sensitive. The empty pattern matches any output: only the death itself is checked.
TEST_F(ClientUserRequests, AModifyUserRecordOfAnotherNameIsFatal)
{
    std::unique_ptr<vellumcrest_user> other = office_user(keys_.crypto, "Alice", 3);
    std::int32_t id = -1;
    EXPECT_DEATH_IF_SUPPORTED(static_cast<void>(client_.request_modify_current_user(*other, id)), "");
}

TEST_F(ClientUserRequests, MismatchedListsInAnAnswerEndTheSessionWithNothingMerged)
{
    // Key signatures: one timestamp for two signatures.
    std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures;
    for (const char* name : {"bob", "carol"}) {
        auto signed_user = make_user_with_keys(keys_.crypto, name, "x");
        std::unique_ptr<vellumcrest_user_key_signature> signature;
        ASSERT_TRUE(client_.sign_user_key_set(*signed_user, 1, signature));
        signatures.push_back(std::move(signature));
    }
    std::int32_t id = -1;
    ASSERT_TRUE(client_.request_set_user_key_signatures(signatures, id));
    msg_sr_set_user_key_signatures answer;
    answer.success = true;
    answer.signature_timestamps = {30};
    ASSERT_NE(office_->answer<msg_cr_set_user_key_signatures>(answer), nullptr);
    // The events are scanned only after the session has ended; scanning earlier could miss an
    // outcome reported late.
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(client_.get_session_end_reason(), "invalid signature timestamp count");
    // Neither success nor refusal may be reported. The loop looks at all events, not just those
    // with this id, so it also relies on the login leaving no 0x11 or 0x12 behind.
    for (const Event& e : target_.events())
        EXPECT_TRUE(e.code != 0x11 && e.code != 0x12) << e.code;
}

// Adds a list with one user per management state. Only bob and dave are to be sent; carol is there
// to show that an unchanged user is skipped yet still counts towards progress.
class ClientManageUsers : public ClientUserRequests
{
protected:
    // [created, unchanged, modified]
    void SetUp() override
    {
        ClientUserRequests::SetUp();
        const std::int32_t states[] = {vellumcrest_user::kCreated, vellumcrest_user::kUnchanged,
                                       vellumcrest_user::kModified};
        const char* names[] = {"bob", "carol", "dave"};
        for (int i = 0; i < 3; ++i) {
            users_.push_back(make_user_with_keys(keys_.crypto, names[i], "initial"));
            users_.back()->management_state = states[i];
        }
    }
    // Some tests enqueue this same list twice, so its states must still be in place after a
    // request.
    vellumcrest_client::user_records users_;
    // Filled by the client with one temporary pass phrase per created user, so it ends up with a
    // single entry for the three users above.
    std::vector<ObfuscatedString> passphrases_;
};

TEST_F(ClientManageUsers, SendsTheCreatedAndChangedUsersWithALogAndProgressInThousandths)
{
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_manage_users(users_, &passphrases_, id));
    auto request = office_->receive<msg_cr_manage_users>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->request_id, id);
    ASSERT_EQ(request->users.size(), 2u);
    EXPECT_EQ(request->users[0]->get_username(), "bob");
    EXPECT_EQ(request->users[1]->get_username(), "dave");
    ASSERT_NE(request->log_object, nullptr);
    // One report per listed user, carol included: 0 * 1000 / 3 = 0, 1 * 1000 / 3 = 333 and 2 *
    // 1000 / 3 = 666. No report of 1000 follows. They are read without waiting because they
    // precede the sending of the request.
    EXPECT_EQ(progress(), (std::vector<std::int32_t>{0, 333, 666}));
    ASSERT_EQ(passphrases_.size(), 1u);
    EXPECT_EQ(passphrases_[0].GetLength(), 10);
    // The created user's copy opens with the temporary pass phrase.
    EXPECT_TRUE(request->users[0]->unlock_master_keys(keys_.crypto, passphrases_[0]).is_ok());

    const std::string log = front::last_user_manager_log_text();
    ClearString clear;
    passphrases_[0].GetClearString(clear);
    // With a start position of 0, rfind can only match at the very beginning, which makes this a
    // starts-with check.
    EXPECT_EQ(log.rfind("User Manager Log for ", 0), 0u);
    // The created user's entry holds the temporary pass phrase in clear, hence the clear copy
    // above. The modified user's entry goes from the user name straight to the office name,
    // without a password line.
    EXPECT_NE(log.find("Created User\r\nUsername:               bob\r\nPassword:               " +
                       std::string(clear.GetText()) + "\r\nOffice Name:            office\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Modified User\r\nUsername:               dave\r\nOffice Name:            "),
              std::string::npos);
    EXPECT_EQ(log.find("carol"), std::string::npos);
    EXPECT_NE(log.find("Security Officer:       No\r\n\r\n"), std::string::npos);

    msg_sr_manage_users accepted;
    accepted.success = true;
    accepted.request_id = id;
    // Timestamps are matched to the users by their position in the request: 40 goes to bob, as
    // checked below, and 41 belongs to dave.
    accepted.user_timestamps = {40, 41};
    accepted.log_object_id = 900;
    accepted.log_object_timestamp = 42;
    accepted.audit_time.value = 1000;
    ASSERT_TRUE(office_->send(accepted));
    const Event done = wait_for_event(0x11, id);
    ASSERT_EQ(done.code, 0x11);
    std::unique_ptr<vellumcrest_client_request_data> data;
    // The event's last field is the key to the data kept for the request, here the id and
    // timestamp of the stored log object. This is why the event code is asserted before the field
    // is used.
    ASSERT_TRUE(client_.pop_request_data(done.b, data));
    EXPECT_EQ(data->object_id, 900);
    EXPECT_EQ(data->last_known_object_timestamp, 42);
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(client_.get_local_user_info("bob", bob));
    EXPECT_EQ(bob->get_timestamp(), 40);
}

TEST_F(ClientManageUsers, RefusalsAnswer0x14WithTheServersTextWhenItNamesTheUsersElse0x12)
{
    // Both rounds use one session: a refusal ends the request but not the session, so the second
    // enqueue succeeds.
    for (const bool details : {true, false}) {
        SCOPED_TRACE(details);
        passphrases_.clear();
        target_.clear();
        std::int32_t id = -1;
        ASSERT_TRUE(client_.enqueue_manage_users(users_, &passphrases_, id));
        msg_sr_manage_users refused;
        refused.success = false;
        refused.details = details;
        refused.error_text = "bob: name in use";
        ASSERT_NE(office_->answer<msg_cr_manage_users>(refused), nullptr);
        if (details) {
            const Event event = wait_for_event(0x14, id);
            ASSERT_EQ(event.code, 0x14);
            std::unique_ptr<vellumcrest_client_request_data> data;
            ASSERT_TRUE(client_.pop_request_data(event.b, data));
            EXPECT_EQ(data->text, "bob: name in use");
        } else {
            EXPECT_EQ(wait_for_event(0x12, id), (Event{0x12, id, -1}));
        }
    }
}

TEST_F(ClientManageUsers, AnAnswerWithATimestampMissingEndsTheSessionBeforeAnythingIsMerged)
{
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_manage_users(users_, &passphrases_, id));
    msg_sr_manage_users accepted;
    accepted.success = true;
    // Two users were sent, so two timestamps are due, as in the accepted answer above. With one
    // missing, the client cannot pair them and ends the session instead of reporting an outcome.
    accepted.user_timestamps = {40};
    accepted.log_object_id = 900;
    ASSERT_NE(office_->answer<msg_cr_manage_users>(accepted), nullptr);
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(client_.get_session_end_reason(), "invalid timestamp count");
}

TEST_F(ClientManageUsers, TwoQueuedRequestsRunInOrderAndTheSecondFindingTheFirstOutstandingIsAnswered0x12)
{
    std::int32_t first = -1;
    std::int32_t second = -1;
    ASSERT_TRUE(client_.enqueue_manage_users(users_, &passphrases_, first));
    // A separate list, so that the two requests do not write their pass phrases into the same
    // vector.
    std::vector<ObfuscatedString> more;
    ASSERT_TRUE(client_.enqueue_manage_users(users_, &more, second));
    EXPECT_EQ(second, first + 1);
    // Left unanswered on purpose: the first request must still be outstanding when the second
    // one's turn comes. The id of the second was already handed out on enqueueing.
    auto request = office_->receive<msg_cr_manage_users>();
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->request_id, first);
    // This refusal comes from the client itself, as the office has sent no answer at all.
    EXPECT_EQ(wait_for_event(0x12, second), (Event{0x12, second, -1}));
}

TEST_F(ClientManageUsers, AListWithNoCreatedOrChangedUserIsFatalAfterTheProgressReports)
{
    // Removing the first and last entries leaves only carol, who is unchanged.
    users_.erase(users_.begin());
    users_.pop_back();
    // The request is made directly instead of being enqueued, so that the fatal check is reached
    // within the statement run by the child process.
    EXPECT_DEATH_IF_SUPPORTED(
        {
            log_to_stderr();
            std::int32_t id = -1;
            static_cast<void>(client_.request_manage_users(users_, nullptr, id, -1));
        },
        "vellumcrest_client::request_manage_users");
}

TEST_F(ClientManageUsers, StopOnlineWhileManagingUsersAnswersNothingForTheRequest)
{
    // The list grows to eight users, seven of them to be sent, so that preparing the request is
    // still under way when stop_online is called.
    for (int i = 0; i < 5; ++i) {
        users_.push_back(make_user_with_keys(keys_.crypto, "new" + std::to_string(i), "initial"));
        users_.back()->management_state = vellumcrest_user::kCreated;
    }
    std::int32_t id = -1;
    ASSERT_TRUE(client_.enqueue_manage_users(users_, &passphrases_, id));
    client_.stop_online();
    ASSERT_TRUE(wait_for_end());
    for (const Event& e : target_.events())
        EXPECT_FALSE((e.code == 0x11 || e.code == 0x12) && e.a == id) << e.code;
    // A full run gives one report per listed user, which would be eight; fewer show that the work
    // was broken off part-way.
    EXPECT_LT(progress().size(), users_.size());
}

} // namespace
} // namespace vc::test
