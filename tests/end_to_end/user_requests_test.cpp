// Requests on users and office data between engines and the stand-in
// office: the security officer's first login sets up the office in one
// modify user, the others take it at their next synchronisation, and the
// status and refusals travel as the user interface sees them.
#include "end_to_end_support.h"

#include "engine/crypto/keys/vellumcrest_digital_signature.h"
#include "engine/crypto/keys/vellumcrest_key_set.h"
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/objects/users/vellumcrest_user_trust_path.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <thread>

namespace vc::test {
namespace {

// Sends user and office data requests from client engines through a live office, then checks the
// answer event, the client's own records and the server's store. A request gives back an id,
// answer_to fetches the event that carries it, and the event's b, when not -1, is the key with
// which pop_request_data collects the data. Tests that need a working officer begin with
// officer_first_login, since olga starts without keys or a security level. The recovery tests run
// in a fixed order: bob enrols, his material is fetched, olga recovers and sends it, and bob logs
// in with the new pass phrase.
constexpr const char* kOfficerNewPassphrase = "olga's own pass phrase";

class UserRequestsEndToEnd : public EndToEnd
{
protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        // olga as the office makes her: a name, a pass phrase, officer at
        // office level, no security level and no keys yet.
        add_new_officer("olga");
    }

    // olga's first login: security level, key set, own pass phrase and the
    // office policy in one modify user with office data.
    void officer_first_login(Engine& olga, std::int32_t key_expiry_months)
    {
        ASSERT_TRUE(olga.login(port(), "olga"));
        olga.client.unblock_notifications();
        std::unique_ptr<vellumcrest_user> record;
        // The calls below change this copy of the record; the office learns of the key set and the
        // pass phrase only from the request at the end.
        ASSERT_TRUE(olga.client.get_current_user(record));
        EXPECT_EQ(record->get_security_level(), -1);
        ASSERT_TRUE(olga.client.make_user_key_set(*record, 0, -1));
        ASSERT_TRUE(olga.client.set_user_passphrase(*record, -1, ClearBuffer(),
                                                    ObfuscatedString(kOfficerNewPassphrase)));
        front::OfficePolicy policy;
        policy.key_expiry_months = key_expiry_months;
        std::int32_t id = -1;
        ASSERT_TRUE(olga.client.request_modify_current_user_and_office_data(*record, 0, policy, id));
        // The whole event is compared: the code, the id of this request, and -1 for no data to
        // collect.
        EXPECT_EQ(answer_to(olga, id), (front::Event{0x11, id, -1}));
    }

    // The agent fetches bob's record, discloses its split to olga, lets
    // tamper change the record as a modified client would, and sends it.
    void disclose_to_olga(const char* agent_name, std::int64_t now,
                          const std::function<void(vellumcrest_user&)>& tamper)
    {
        SCOPED_TRACE(agent_name);
        Engine& agent = engine();
        ASSERT_TRUE(agent.login(port(), agent_name));
        agent.client.unblock_notifications();
        std::unique_ptr<vellumcrest_client_request_data> data;
        // An ASSERT inside the helper returns only from the helper. Without this wrapper a failed
        // fetch would go on to use data->user through a null pointer.
        ASSERT_NO_FATAL_FAILURE(fetch_recovery_material_of_bob(agent, 0, data));
        ASSERT_TRUE(agent.client.disclose_account_recovery_split(*data->user, {"olga"}, now));
        // Runs after the disclosure is made and before the record is sent, so what it changes is
        // what the office receives.
        tamper(*data->user);
        std::int32_t id = -1;
        ASSERT_TRUE(agent.client.request_disclose_user_key_recovery_material(*data->user, id));
        EXPECT_EQ(answer_to(agent, id), (front::Event{0x11, id, -1}));
        agent.end();
    }

    // bob's record with his recovery material as the engine's user may see
    // it, asked for against his record's timestamp (0: any).
    static void fetch_recovery_material_of_bob(Engine& engine, std::int64_t timestamp,
                                               std::unique_ptr<vellumcrest_client_request_data>& data)
    {
        std::int32_t id = -1;
        ASSERT_TRUE(engine.client.request_get_user_key_recovery_material("bob", timestamp, id));
        const front::Event material = answer_to(engine, id);
        // The code is checked before b is used, because b serves here as the key to the data of a
        // successful answer.
        ASSERT_EQ(material.code, 0x11);
        ASSERT_TRUE(engine.client.pop_request_data(material.b, data));
        ASSERT_NE(data->user, nullptr);
    }

    // bob names the agents, two of them enough, at the time now.
    void enrol_bob_in_account_recovery(const std::vector<std::string>& agents, std::int64_t now)
    {
        Engine& bob = engine();
        ASSERT_TRUE(bob.login(port(), "bob"));
        bob.client.unblock_notifications();
        std::unique_ptr<vellumcrest_user> record;
        ASSERT_TRUE(bob.client.get_current_user(record));
        // The counts are fixed at 2 and 3, and both callers pass three names. Any two of those
        // agents can then bring the account back.
        ASSERT_TRUE(bob.client.enroll_in_account_recovery(*record, 2, 3, agents, now));
        // Checked before sending, which tells a failed enrolment apart from a change the office
        // turned down.
        ASSERT_TRUE(record->is_enrolled_in_account_recovery());
        std::int32_t id = -1;
        ASSERT_TRUE(bob.client.request_modify_current_user(*record, id));
        EXPECT_EQ(answer_to(bob, id), (front::Event{0x11, id, -1}));
        bob.end();
    }

    // A new engine of bob's logs in with the pass phrase his recovery set.
    void expect_bob_logs_in_with(const char* passphrase)
    {
        Engine& bob = engine();
        // Opened directly, because the pass phrase is not the one bob began with and the engine's
        // login helper is given only a port and a name.
        ASSERT_TRUE(bob.client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, bob.folder.path().string(),
                                    false, "bob", "office", ObfuscatedString(passphrase)));
        ASSERT_TRUE(bob.client.start_online());
        EXPECT_TRUE(bob.target.wait_for(0x0f));
    }

    static void expect_office_policy(Engine& engine, std::int32_t key_expiry_months)
    {
        std::int32_t level = -1;
        std::unique_ptr<vellumcrest_serialized_object> policy;
        vellumcrest_digital_signature signature;
        ASSERT_TRUE(engine.client.get_local_office_data(level, policy, signature));
        // Level 0 is the level at which officer_first_login sends the policy.
        EXPECT_EQ(level, 0);
        auto* office = dynamic_cast<front::OfficePolicy*>(policy.get());
        // Stops here when the object is missing or of another class, since the next line reads
        // through the pointer.
        ASSERT_NE(office, nullptr);
        EXPECT_EQ(office->key_expiry_months, key_expiry_months);
    }
};

TEST_F(UserRequestsEndToEnd, TheOfficersFirstLoginSetsUpTheOfficeAndTheOthersTakeItAtTheirNextSynchronisation)
{
    Engine& olga = engine();
    officer_first_login(olga, 9);
    // olga's own client holds the policy as soon as the request is answered, with no new login.
    expect_office_policy(olga, 9);
    std::unique_ptr<vellumcrest_user> record;
    ASSERT_TRUE(olga.client.get_current_user(record));
    EXPECT_EQ(record->get_security_level(), 0);
    bool equal = false;
    ASSERT_TRUE(olga.client.check_current_user_passphrase(ObfuscatedString(kOfficerNewPassphrase), equal));
    EXPECT_TRUE(equal);
    // A later change merges olga's record under her new pass phrase.
    record->set_description("office security");
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.request_modify_current_user(*record, id));
    EXPECT_EQ(answer_to(olga, id), (front::Event{0x11, id, -1}));
    // Fetched again so that the description comes from the client and not from the copy changed
    // above.
    ASSERT_TRUE(olga.client.get_current_user(record));
    EXPECT_EQ(record->get_description(), "office security");

    // alice logs in afterwards and takes the policy with olga's record.
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    expect_office_policy(alice, 9);
    std::unique_ptr<vellumcrest_user> olga_at_alice;
    ASSERT_TRUE(alice.client.get_local_user_info("olga", olga_at_alice));
    EXPECT_EQ(olga_at_alice->get_security_level(), 0);

    // The new pass phrase is olga's login from now on; the old one is refused.
    olga.end();
    Engine& again = engine();
    // The new pass phrase has to be given by hand, as the old engine below shows: the start helper
    // still uses the one olga was made with.
    ASSERT_TRUE(again.client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, again.folder.path().string(),
                                  false, "olga", "office", ObfuscatedString(kOfficerNewPassphrase)));
    ASSERT_TRUE(again.client.start_online());
    EXPECT_TRUE(again.target.wait_for(0x0f));
    Engine& old = engine();
    // Uses start and not login, since this login is meant to fail. The codes are read only after
    // the session's end, when no 0x0f can still follow.
    ASSERT_TRUE(old.start(port(), "olga"));
    EXPECT_TRUE(old.wait_for_end());
    const std::vector<std::int32_t> codes = old.codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), 0x0f), 0);
}

TEST_F(UserRequestsEndToEnd, AChangeOfStatusIsAnswered0x11WithNoData)
{
    Engine& bob = engine();
    ASSERT_TRUE(bob.login(port(), "bob"));
    bob.client.unblock_notifications();
    std::int32_t id = -1;
    ASSERT_TRUE(bob.client.request_change_user_status("in a meeting", id));
    EXPECT_EQ(answer_to(bob, id), (front::Event{0x11, id, -1}));
}

TEST_F(UserRequestsEndToEnd, OfficeDataFromAUserWhoIsNoOfficerIsRefused0x12AndNothingChanges)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    front::OfficePolicy policy;
    policy.key_expiry_months = 3;
    std::int32_t id = -1;
    // The client accepts the request and returns true; the refusal comes only with the answer.
    ASSERT_TRUE(alice.client.request_set_office_data(0, policy, id));
    EXPECT_EQ(answer_to(alice, id), (front::Event{0x12, id, -1}));
    // Starts at 5, which is neither the level asked for nor the one expected, so the -1 below must
    // have been written by the call. The call succeeds even though no office data was ever taken.
    std::int32_t level = 5;
    std::unique_ptr<vellumcrest_serialized_object> stored;
    vellumcrest_digital_signature signature;
    ASSERT_TRUE(alice.client.get_local_office_data(level, stored, signature));
    EXPECT_EQ(level, -1);
}

TEST_F(UserRequestsEndToEnd, ManagingUsersAsNoOfficerIsAnswered0x14WithTheOfficesText)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    vellumcrest_client::user_records users;
    users.push_back(make_user_with_keys(keys_.crypto, "dora", "initial"));
    // The state marks what is to be done with the record: kCreated for a new user, kModified for a
    // changed one. A record with neither mark is passed over, as alice's is in the next test.
    users.back()->management_state = vellumcrest_user::kCreated;
    // The request keeps working after enqueue returns and was given this vector's address, so the
    // vector has to live until the answer.
    std::vector<ObfuscatedString> passphrases;
    std::int32_t id = -1;
    ASSERT_TRUE(alice.client.enqueue_manage_users(users, &passphrases, id));
    const front::Event answer = answer_to(alice, id);
    ASSERT_EQ(answer.code, 0x14);
    std::unique_ptr<vellumcrest_client_request_data> data;
    ASSERT_TRUE(alice.client.pop_request_data(answer.b, data));
    // Looks only for the user's name, which leaves the office free in its wording.
    EXPECT_NE(data->text.find("dora"), std::string::npos) << data->text;
}

TEST_F(UserRequestsEndToEnd,
       TheOfficerManagesANewAndAChangedUserAndTheNewUserLogsInWithItsTemporaryPassPhrase)
{
    Engine& olga = engine();
    officer_first_login(olga, -1);
    // Drops the events of the first login, so the progress reports collected below belong to the
    // request alone.
    olga.target.clear();

    vellumcrest_client::user_records users;
    users.push_back(make_user("dora"));
    users.back()->set_full_name("Dora New");
    users.back()->set_email("dora@example.com");
    users.back()->management_state = vellumcrest_user::kCreated;
    std::unique_ptr<vellumcrest_user> alice;
    // alice goes in unchanged between a new and a changed user, to show that she counts for the
    // progress but is left out of the log.
    ASSERT_TRUE(olga.client.get_local_user_info("alice", alice));
    users.push_back(std::move(alice));
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(olga.client.get_local_user_info("bob", bob));
    bob->set_description("moved to sales");
    bob->management_state = vellumcrest_user::kModified;
    users.push_back(std::move(bob));

    std::vector<ObfuscatedString> passphrases;
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.enqueue_manage_users(users, &passphrases, id));
    const front::Event answer = answer_to(olga, id);
    ASSERT_EQ(answer.code, 0x11);
    std::vector<std::int32_t> progress;
    for (const front::Event& e : olga.target.events())
        if (e.code == 0x30)
            progress.push_back(e.a);
    // One report for each record, in thousandths of the list: 0 * 1000 / 3 = 0, 1 * 1000 / 3 = 333
    // and 2 * 1000 / 3 = 666, rounded down.
    EXPECT_EQ(progress, (std::vector<std::int32_t>{0, 333, 666}));
    // Three records but one pass phrase: only the created user gets one, so index 0 is dora's in
    // the login below.
    ASSERT_EQ(passphrases.size(), 1u);
    std::unique_ptr<vellumcrest_client_request_data> data;
    ASSERT_TRUE(olga.client.pop_request_data(answer.b, data));
    EXPECT_NE(data->object_id, 0);

    // The log is stored at olga's as a new object; the office keeps the users.
    std::unique_ptr<vellumcrest_user> stored_bob;
    // Asks the server's store directly, so the change is seen to have reached the office and not
    // just olga's client.
    ASSERT_TRUE(IsOk(server_->store().find_user("bob", stored_bob)));
    EXPECT_EQ(stored_bob->get_description(), "moved to sales");
    const std::string log = front::last_user_manager_log_text();
    // The expected text breaks off after the password label, because the pass phrase is made
    // during the request and is not known here.
    EXPECT_NE(log.find("Created User\r\nUsername:               dora\r\nPassword:               "),
              std::string::npos);
    EXPECT_NE(log.find("Modified User\r\nUsername:               bob\r\nOffice Name:"), std::string::npos);
    EXPECT_EQ(log.find("Username:               alice"), std::string::npos);

    Engine& dora = engine();
    ASSERT_TRUE(dora.client.open(0, "", 0, "", "", "127.0.0.1", port(), 30, dora.folder.path().string(),
                                 false, "dora", "office", passphrases[0]));
    ASSERT_TRUE(dora.client.start_online());
    EXPECT_TRUE(dora.target.wait_for(0x0f));
}

TEST_F(UserRequestsEndToEnd, OfficeDataSentAgainstAStaleHashIsRefused0x12)
{
    Engine& olga = engine();
    officer_first_login(olga, 9);
    // Someone else changed the office data since olga's synchronisation.
    vellumcrest_office_data current;
    ClearBuffer hash;
    ASSERT_TRUE(IsOk(server_->store().get_office_data(current, hash)));
    ClearBuffer other_policy("another policy");
    // Writes level 1 while olga's request is for level 0. The refusal therefore comes from the
    // office data having changed at all, not from two changes to the same level.
    current.set_policy(1, other_policy);
    ASSERT_TRUE(IsOk(server_->store().put_office_data(current)));

    front::OfficePolicy policy;
    policy.key_expiry_months = 4;
    std::int32_t id = -1;
    // olga has not synchronised since the change, so her client still works from the office data
    // it took before.
    ASSERT_TRUE(olga.client.request_set_office_data(0, policy, id));
    EXPECT_EQ(answer_to(olga, id), (front::Event{0x12, id, -1}));
    // The refused policy with 4 months must not stay behind in the client: the earlier 9 still
    // stands.
    expect_office_policy(olga, 9);
}

TEST_F(UserRequestsEndToEnd, StopOnlineWhileManagingUsersSendsNothingAndAnswersNothing)
{
    Engine& olga = engine();
    officer_first_login(olga, -1);
    vellumcrest_client::user_records users;
    // Five users leave work to be done when the stop comes, so a request that carried on
    // regardless would show.
    for (int i = 0; i < 5; ++i) {
        users.push_back(make_user("new" + std::to_string(i)));
        users.back()->management_state = vellumcrest_user::kCreated;
    }
    // The stop comes while the second user is made.
    olga.target.immediate = [&olga](std::int32_t code, std::int32_t a) {
        // Reports count in thousandths, so with five users they would be 0, 200, 400, 600 and 800,
        // and this picks out the first. The stop is called from inside the report, while the
        // request is still being worked on.
        if (code == 0x30 && a == 0)
            olga.client.stop_online();
    };
    // Has to outlive the request, which may still write to it until the session has ended.
    std::vector<ObfuscatedString> passphrases;
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.enqueue_manage_users(users, &passphrases, id));
    // Waiting for the end makes the checks below final: an answer that was merely late would
    // otherwise be missed.
    ASSERT_TRUE(olga.wait_for_end());
    olga.target.immediate = nullptr;
    for (const front::Event& e : olga.target.events())
        EXPECT_FALSE((e.code == 0x11 || e.code == 0x12 || e.code == 0x14) && e.a == id) << e.code;
    std::unique_ptr<vellumcrest_user> none;
    // Passes when the lookup fails and also when it succeeds with no record; only a record found
    // counts against it. new0 is first in the list, so he would be there if users were sent one by
    // one.
    EXPECT_FALSE(IsOk(server_->store().find_user("new0", none)) && none != nullptr);
}

TEST_F(UserRequestsEndToEnd,
       AKeySignatureMakesTheSignedUserTrustedAndReachesTheOthersAtTheirNextSynchronisation)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(alice.client.get_local_user_info("bob", bob));
    // The starting point: without it, full trust at the end would not prove that the signature
    // made the difference.
    EXPECT_EQ(bob->trust_path.level, kTrustUntrusted);

    std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures(1);
    // Only makes the signature and puts it in the list. Neither the office nor bob's trust in the
    // client changes before the request below is answered.
    ASSERT_TRUE(alice.client.sign_user_key_set(*bob, vellumcrest_user::kKeySignature, signatures[0]));
    std::int32_t id = -1;
    ASSERT_TRUE(alice.client.request_set_user_key_signatures(signatures, id));
    EXPECT_EQ(answer_to(alice, id), (front::Event{0x11, id, -1}));
    // Read anew, since the bob in hand still carries the trust worked out before the signature. No
    // new login is needed for the change to show.
    ASSERT_TRUE(alice.client.get_local_user_info("bob", bob));
    EXPECT_EQ(bob->trust_path.level, kTrustFull);

    // bob's record carries alice's signature for everyone who synchronises.
    Engine& carol = engine();
    ASSERT_TRUE(carol.login(port(), "carol"));
    carol.client.unblock_notifications();
    std::unique_ptr<vellumcrest_user> bob_at_carol;
    ASSERT_TRUE(carol.client.get_local_user_info("bob", bob_at_carol));
    // back() on an empty list is undefined, so the test stops here if bob came without key sets.
    ASSERT_FALSE(bob_at_carol->get_key_sets().empty());
    EXPECT_NE(bob_at_carol->get_key_sets().back()->get_signature("alice"), nullptr);
}

TEST_F(UserRequestsEndToEnd, AnotherUsersRecordIsRefused0x12)
{
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    std::unique_ptr<vellumcrest_user> bob;
    ASSERT_TRUE(alice.client.get_local_user_info("bob", bob));
    // A mark to look for in the store afterwards: had either request been taken, bob's record
    // could show it.
    bob->set_description("changed by alice");
    for (const bool recover : {false, true}) {
        SCOPED_TRACE(recover);
        std::int32_t id = -1;
        // The client sends both requests for a record that is not alice's, and it is the answer
        // that refuses them.
        ASSERT_TRUE(recover ? alice.client.request_recover_user_key(*bob, id)
                            : alice.client.request_disclose_user_key_recovery_material(*bob, id));
        EXPECT_EQ(answer_to(alice, id), (front::Event{0x12, id, -1}));
    }
    std::unique_ptr<vellumcrest_user> stored_bob;
    ASSERT_TRUE(IsOk(server_->store().find_user("bob", stored_bob)));
    EXPECT_NE(stored_bob->get_description(), "changed by alice");
}

TEST_F(UserRequestsEndToEnd, APasswordResetEnrolsRedistributesRecoversAndTheUserLogsInWithTheNewPassPhrase)
{
    Engine& olga = engine();
    // olga needs her key set before bob enrols, because half of his reset data is meant for her.
    officer_first_login(olga, -1);

    // bob enrols: his questions and answers, the other half for olga.
    const std::vector<ObfuscatedString> questions = {ObfuscatedString("first pet?"),
                                                     ObfuscatedString("home town?")};
    // Matched to the questions by position, and used again below as the answers given at the
    // recovery.
    const std::vector<ObfuscatedString> answers = {ObfuscatedString("rex"), ObfuscatedString("york")};
    {
        Engine& bob = engine();
        ASSERT_TRUE(bob.login(port(), "bob"));
        bob.client.unblock_notifications();
        std::unique_ptr<vellumcrest_user> record;
        ASSERT_TRUE(bob.client.get_current_user(record));
        ASSERT_TRUE(
            bob.client.split_user_encryption_master_key_for_password_reset(*record, questions, answers));
        bool changed = false;
        ASSERT_TRUE(bob.client.redistribute_password_reset_data(*record, changed));
        // True because there is an officer to take the other half. In the office where alice is
        // alone the same call succeeds and reports false.
        EXPECT_TRUE(changed);
        std::int32_t id = -1;
        ASSERT_TRUE(bob.client.request_modify_current_user(*record, id));
        EXPECT_EQ(answer_to(bob, id), (front::Event{0x11, id, -1}));
        // bob's session ends here; from now on olga works from what the office holds, and his next
        // login is with the new pass phrase.
        bob.end();
    }

    // olga takes bob's recovery material and recovers with his answers.
    std::unique_ptr<vellumcrest_user> bob_at_olga;
    ASSERT_TRUE(olga.client.get_local_user_info("bob", bob_at_olga));
    std::unique_ptr<vellumcrest_client_request_data> data;
    // Gives the timestamp of olga's own copy, which ties the request to the record she has seen.
    // The account recovery tests give 0 and take any.
    ASSERT_NO_FATAL_FAILURE(fetch_recovery_material_of_bob(olga, bob_at_olga->get_timestamp(), data));
    std::vector<ObfuscatedString> asked;
    ASSERT_TRUE(olga.client.get_password_reset_questions(*data->user, asked));
    // Asserted before asked[0] is read, since an empty list would make that index invalid.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].Compare("first pet?"), 0);
    // Works on the fetched record in place. The office knows nothing of the new pass phrase until
    // request_recover_user_key sends that record.
    ASSERT_TRUE(olga.client.recover_user_encryption_master_key_by_password_reset(
        *data->user, asked, answers, ObfuscatedString("bob's new pass phrase")));
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.request_recover_user_key(*data->user, id));
    EXPECT_EQ(answer_to(olga, id), (front::Event{0x11, id, -1}));

    expect_bob_logs_in_with("bob's new pass phrase");
}

TEST_F(UserRequestsEndToEnd, AnAccountRecoveryWithTwoOfThreeAgentsLetsTheUserLogInWithTheNewPassPhrase)
{
    Engine& olga = engine();
    officer_first_login(olga, -1);
    // One reading of the clock serves the enrolment and the disclosures, so no step carries an
    // earlier time than the one before it.
    const auto now = static_cast<std::int64_t>(std::time(nullptr));

    // bob names alice, carol and olga as agents, two of them enough.
    ASSERT_NO_FATAL_FAILURE(enrol_bob_in_account_recovery({"alice", "carol", "olga"}, now));

    // Two agents disclose their splits to olga, who coordinates.
    for (const char* agent_name : {"alice", "carol"})
        ASSERT_NO_FATAL_FAILURE(disclose_to_olga(agent_name, now, [](vellumcrest_user&) {}));

    std::unique_ptr<vellumcrest_client_request_data> data;
    // Fetched only after both agents have sent their disclosures, as a copy taken earlier would
    // lack them.
    ASSERT_NO_FATAL_FAILURE(fetch_recovery_material_of_bob(olga, 0, data));
    vellumcrest_account_recovery_outcome outcome;
    // olga is named as an agent too but discloses nothing: the two splits from alice and carol
    // meet the threshold of two.
    ASSERT_TRUE(olga.client.recover_user_encryption_master_key_by_account_recovery(
        *data->user, ObfuscatedString("bob recovered pass phrase"), outcome));
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.request_recover_user_key(*data->user, id));
    EXPECT_EQ(answer_to(olga, id), (front::Event{0x11, id, -1}));

    // The real proof of the recovery: the office accepts the new pass phrase and the login runs to
    // its end.
    expect_bob_logs_in_with("bob recovered pass phrase");
}

// alice's modified client sends carol's disclosure as her own: the two
// honest agents still recover bob's account, and olga is told the names.
TEST_F(UserRequestsEndToEnd, AnAgentsCopyOfAnotherAgentsShareDoesNotBlockTheRecoveryAndIsNamed)
{
    add_user("dave");
    Engine& olga = engine();
    officer_first_login(olga, -1);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // olga is no agent here and only coordinates, so every share she works with comes from a
    // disclosure.
    ASSERT_NO_FATAL_FAILURE(enrol_bob_in_account_recovery({"alice", "carol", "dave"}, now));
    const auto honest = [](vellumcrest_user&) {};
    // carol has to disclose before alice, whose changed client copies carol's share out of the
    // record it fetches.
    disclose_to_olga("carol", now, honest);
    // The helper's assertions end only the helper, so the test itself has to ask whether one of
    // them failed.
    ASSERT_FALSE(HasFatalFailure());
    disclose_to_olga("alice", now, [](vellumcrest_user& bob) {
        vellumcrest_account_recovery_data& recovery = bob.master_keys().account_recovery;
        // Held as a copy, so the bytes stand on their own when the recovery data is changed below.
        const ClearBuffer carols = recovery.find_split("carol")->find_disclosure("olga")->encrypted_share;
        std::int32_t key_index = -1;
        // Fetches the key index of alice's own disclosure so that it can be kept, and only the
        // share is exchanged. The two calls take their names in opposite order: olga first here,
        // alice first in set_disclosure.
        ASSERT_TRUE(recovery.get_disclosure("olga", "alice", key_index));
        recovery.set_disclosure("alice", "olga", key_index, carols);
    });
    ASSERT_FALSE(HasFatalFailure());
    disclose_to_olga("dave", now, honest);
    ASSERT_FALSE(HasFatalFailure());

    std::unique_ptr<vellumcrest_client_request_data> data;
    ASSERT_NO_FATAL_FAILURE(fetch_recovery_material_of_bob(olga, 0, data));
    vellumcrest_account_recovery_outcome outcome;
    ASSERT_TRUE(IsOk(olga.client.recover_user_encryption_master_key_by_account_recovery(
        *data->user, ObfuscatedString("bob recovered pass phrase"), outcome)));
    // Equal shares do not tell who copied whom, so both names are reported, the honest carol's
    // among them. The recovery still works: three disclosures hold two different shares, the one
    // sent twice and dave's, and two are enough.
    EXPECT_EQ(outcome.failed_agents, (std::vector<std::string>{"alice", "carol"}));
    // The function turns user names into the names to show; this one returns them as they are, so
    // the text can be searched for alice and carol.
    const std::string explained = outcome.explanation([](const std::string& name) { return name; });
    EXPECT_NE(explained.find("alice and carol sent the same share"), std::string::npos) << explained;
    std::int32_t id = -1;
    ASSERT_TRUE(olga.client.request_recover_user_key(*data->user, id));
    EXPECT_EQ(answer_to(olga, id), (front::Event{0x11, id, -1}));

    expect_bob_logs_in_with("bob recovered pass phrase");
}

} // namespace
} // namespace vc::test
