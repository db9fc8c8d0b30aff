// Who may read, disclose and recover another user's key recovery material,
// asked as a hostile client would ask: bob (section "sales") is enrolled in
// password reset with pete as coordinator and in account recovery with
// alice and dave as agents, both needed. Every row is a fresh office; a
// demotion, a disabling or a move goes through alice's manage-users request
// while the user's session is open.
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "office_rules_fixture.h"
#include "server/store/public_user.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using vc::test::IsOk;

// A refusal is an answer with a reason. An ended session gives no answer and so no text, which is
// why rows that expect it leave their refusal null.
enum class outcome { accepted, refused, ended };

// Gives each test a bob who is already enrolled. The record bob_ and the store are separate: the
// helpers change the first and then write it with put_user, and a change that is not written stays
// unknown to the office.
class RecoveryOffice : public vc::test::OfficeRulesTest
{
public:
    // The checks here are EXPECT because ASSERT returns from the function and does not compile in
    // a constructor. A failed enrolment therefore does not stop the test by itself; look for its
    // message first when many rows fail.
    RecoveryOffice()
    {
        const vc::test::TestUserSource source = users();
        const std::vector<ObfuscatedString> questions = {ObfuscatedString("First pet?")};
        const std::vector<ObfuscatedString> answers = {ObfuscatedString("Rex")};
        // Comes before the distribution to pete, which hands on what this split has made.
        bob_->master_keys().split_encryption_master_key_for_password_reset(keys_.crypto, questions, answers);
        EXPECT_TRUE(IsOk(bob_->distribute_password_reset_data(keys_.crypto, source, "pete", key_stamp())));
        // Two agents and a threshold of two: neither alice's split nor dave's is enough alone. The
        // rows with one disclosure depend on this.
        EXPECT_TRUE(IsOk(
            bob_->enroll_in_account_recovery(keys_.crypto, source, 2, 2, {"alice", "dave"}, key_stamp())));
        // Until this call both enrolments exist in bob_ alone, and requests are judged by the
        // stored record.
        EXPECT_TRUE(IsOk(store_->put_user(*bob_)));
    }

    // The agent's split of bob disclosed to the coordinators and stored as
    // it stood before the office looked at whom a disclosure names.
    void disclosed(const std::string& agent, const std::vector<std::string>& coordinators)
    {
        // Works on bob_, so that calls add up: after one for alice and one for dave, both agents'
        // disclosures are in the record. A second call for the same agent replaces his earlier
        // list.
        disclose_as_modified_client(*bob_, agent, coordinators);
        ASSERT_TRUE(IsOk(store_->put_user(*bob_)));
    }

    // The agent's split of the target for each named user, whoever he is: a
    // modified client's disclosure, which the engine's own check of the
    // coordinators would refuse for anyone but an enabled officer.
    void disclose_as_modified_client(vellumcrest_user& target, const std::string& agent,
                                     const std::vector<std::string>& coordinators)
    {
        const vc::test::TestUserSource source = users();
        std::int32_t agent_key_index = -1;
        // Also fills in the index of the agent's key that bob's enrolment refers to. The next line
        // needs that index to fetch the matching key from the agent's own record.
        ASSERT_TRUE(target.master_keys().is_account_recovery_agent(agent, agent_key_index));
        const auto agent_key = member(agent).get_encryption_key(keys_.crypto, agent_key_index);
        // Makes the given list replace the old one. An empty list thus withdraws every disclosure
        // of this agent, and the number stored later can be compared with the number of names in
        // the row.
        target.master_keys().remove_disclosed_account_recovery_splits_by_agent(agent);
        for (const std::string& name : coordinators) {
            const std::unique_ptr<vellumcrest_user> coordinator = source.fetch_user(name);
            ASSERT_TRUE(coordinator) << name;
            std::int32_t key_index = -1;
            // Picks the coordinator's key set by the same stamp that the enrolments used. Without
            // a key set for it there is nothing to encrypt the split for, so the helper stops
            // here.
            ASSERT_TRUE(coordinator->find_encryption_public_key_by_timestamp(key_stamp(), key_index)) << name;
            ASSERT_TRUE(IsOk(target.master_keys().disclose_account_recovery_split(
                keys_.crypto, agent, agent_key, coordinator->get_key_set(key_index))));
        }
    }
    // These short forms hide the fixture's functions of the same name, so the calls inside must
    // name the base class. They act through alice's session, and a row that demoted or disabled
    // alice could not use them afterwards.
    void demote(const std::string& name) { OfficeRulesTest::demote(alice_session, name); }
    void disable(const std::string& name) { OfficeRulesTest::disable(alice_session, name); }
    void move_to(const std::string& name, const std::vector<std::string>& section)
    {
        OfficeRulesTest::move_to(alice_session, name, section);
    }

    // The sender's session: alice's is the office's own, the others log in.
    connection& session_of(const std::string& sender, connection& own)
    {
        // Alice is logged in from the start, and the demotions of the rows go through that same
        // session, so it is used again instead of logging her in a second time.
        if (sender == "alice")
            return alice_session;
        // The caller owns the new connection and gets a reference to it, so his variable must live
        // as long as he uses the session.
        own = join(sender);
        return own;
    }

    // Sends the request and tells what became of it, with the refusal's text.
    template <class Response> outcome send(connection& c, msg& request, std::string& refusal)
    {
        // Takes the waiting notices first. This shows whether the office has ended the session,
        // and it leaves nothing older in front of what the request brings about.
        if (drain_and_see_end(c)) {
            EXPECT_TRUE(c.session->closing());
            // Sends the request by hand, with an id of its own, because no answer is expected. The
            // point is that an ended session stays silent even when its client goes on sending.
            request.request_id = c.client->next_request_id();
            c.client->send(request);
            EXPECT_EQ(notice(c), nullptr) << "an ended session answers nothing";
            return outcome::ended;
        }
        std::unique_ptr<Response> response = ask<Response>(c, request);
        // No answer at all counts as ended too. The refusal text stays as the caller passed it, so
        // a row expecting this outcome can check no text.
        if (response == nullptr)
            return outcome::ended;
        refusal = response->error_text;
        return response->success ? outcome::accepted : outcome::refused;
    }

    // Set up before the constructor's body runs and after the base fixture is complete. Alice is
    // therefore already logged in when bob's enrolled record is stored.
    connection alice_session = join("alice");
};

// What happens in the office between bob's enrolment and the request.
using office_step = std::function<void(RecoveryOffice&)>;
// The recovery tests call a row's step without testing it, and calling an empty std::function
// throws, so a row with no step needs this one instead of null. It stands above the tables because
// they copy it while they are being initialized.
const office_step kNothing = [](RecoveryOffice&) {};

// The row type must have the members expected and refusal, which the check below reads; the rest
// of a row is up to the test that uses it.
template <class Row> class RecoveryTable : public RecoveryOffice, public ::testing::WithParamInterface<Row>
{
public:
    void expect(outcome got, const std::string& refusal)
    {
        // The explicit this is needed because the base class depends on the template parameter,
        // and a plain GetParam() would not be looked up there.
        const Row& row = this->GetParam();
        EXPECT_EQ(got, row.expected) << refusal;
        if (row.refusal != nullptr) {
            EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
        }
    }
};

// --- recoveries (95) -------------------------------------------------------------------------

// Who asks, and what happened in the office first.
struct RecoveryRow
{
    const char* name;
    // Also picks whose pass-phrase data the recovery request carries, so that accepted and refused
    // rows can be told apart by trying this user's pass phrase on bob.
    const char* who;
    // Runs after the user's session has been opened, so that a demotion, move or disabling meets a
    // live session.
    office_step before;
    outcome expected;
    const char* refusal = nullptr;
};

// A type of its own although another test has the same rows: GoogleTest ties tables to the suite
// class, and one class for both tests would run each table through both.
class RecoverUserKeyRules : public RecoveryTable<RecoveryRow>
{
};

// Bob's public record with the sender's own pass-phrase data and master
// keys: accepted, the sender's pass phrase logs in as bob.
TEST_P(RecoverUserKeyRules, OnlyAnEnabledOfficerWhoCoordinatesReplacesTheLoginDigest)
{
    const RecoveryRow& row = GetParam();
    connection own;
    connection& from = session_of(row.who, own);
    row.before(*this);
    // Taken after the row's step, which may itself store bob again, as the disclosures do.
    const std::int64_t before = stored("bob")->get_timestamp();

    msg_cr_recover_user_key request;
    // A clone of bob as he is stored now, with the disclosures the row has made. The request
    // departs from the stored record in the three fields replaced below and nowhere else.
    request.user = stored("bob")->clone_public();
    const vellumcrest_user& sender = member(row.who);
    // Digest, pass-phrase key and master keys all come from the same user, so they fit together. A
    // refusal cannot then be due to parts that do not belong to each other.
    request.user->hashed_passphrase() = sender.hashed_passphrase();
    request.user->passphrase_key() = sender.passphrase_key();
    request.user->master_keys() = sender.master_keys();
    std::string refusal;
    // The text is passed by reference, so it is read after send has filled it in, whichever
    // argument is evaluated first. Passed by value, it could be copied while still empty.
    expect(send<msg_sr_recover_user_key>(from, request, refusal), refusal);

    const std::unique_ptr<vellumcrest_user> bob = stored("bob");
    const ObfuscatedString senders_phrase(passphrase_of(row.who).c_str());
    // Left out for bob as the sender: his own pass phrase fits his record even when the request is
    // refused. The checks of refused rows below still cover him.
    if (std::string(row.who) != "bob") {
        // Holds both ways: after an accepted recovery the sender's pass phrase must open bob's
        // record, and after any other outcome it must not.
        EXPECT_EQ(bob->hashed_passphrase().validate(keys_.crypto, senders_phrase),
                  row.expected == outcome::accepted);
    }
    if (row.expected != outcome::accepted) {
        // Covers ended sessions as well as refusals: bob's record is not stored again, and his old
        // pass phrase still fits.
        EXPECT_EQ(bob->get_timestamp(), before);
        EXPECT_TRUE(
            bob->hashed_passphrase().validate(keys_.crypto, ObfuscatedString(vc::test::kBobPassphrase)));
    }
}

const RecoveryRow kRecoveries[] = {
    {"ResetCoordinator", "pete", kNothing, outcome::accepted},
    {"ResetCoordinatorDemoted", "pete", [](RecoveryOffice& t) { t.demote("pete"); }, outcome::refused,
     "not an enabled officer for bob"},
    {"ResetCoordinatorMovedToAnotherSection", "pete",
     [](RecoveryOffice& t) { t.move_to("pete", {"support"}); }, outcome::refused,
     "not an enabled officer for bob"},
    {"ResetCoordinatorDisabled", "pete", [](RecoveryOffice& t) { t.disable("pete"); }, outcome::ended},
    {"OfficerHoldingBothDisclosures", "olga",
     [](RecoveryOffice& t) {
         // Olga is no agent, so both splits have to be disclosed to her to reach the threshold of
         // two. With dave's alone, in the next row, she is refused.
         t.disclosed("alice", {"olga"});
         t.disclosed("dave", {"olga"});
     },
     outcome::accepted},
    {"OfficerHoldingOneOfTwoDisclosures", "olga", [](RecoveryOffice& t) { t.disclosed("dave", {"olga"}); },
     outcome::refused, "not the recovery coordinator"},
    {"OfficerHoldingBothDisclosuresDemoted", "olga",
     [](RecoveryOffice& t) {
         // The disclosures are stored while olga is still an officer and remain after her
         // demotion. She holds everything the recovery needs, so the refusal can come from her
         // lost role alone.
         t.disclosed("alice", {"olga"});
         t.disclosed("dave", {"olga"});
         t.demote("olga");
     },
     outcome::refused, "not an enabled officer for bob"},
    {"OfficerAgentWithTheOtherAgentsDisclosure", "alice",
     [](RecoveryOffice& t) { t.disclosed("dave", {"alice"}); }, outcome::accepted},
    {"OfficerAgentWithItsOwnSplitAlone", "alice", kNothing, outcome::refused, "not the recovery coordinator"},
    {"NonOfficerAgentHoldingADisclosure", "dave", [](RecoveryOffice& t) { t.disclosed("alice", {"dave"}); },
     outcome::refused, "not an enabled officer for bob"},
    {"UserOnNoListHoldingBothDisclosures", "zed",
     [](RecoveryOffice& t) {
         // Zed holds as much as olga does in the accepted row but is no officer. Holding the
         // splits does not replace the role.
         t.disclosed("alice", {"zed"});
         t.disclosed("dave", {"zed"});
     },
     outcome::refused, "not an enabled officer for bob"},
    {"OfficerOfAnotherSectionHoldingBothDisclosures", "sam",
     [](RecoveryOffice& t) {
         // Sam is an enabled officer, but of "support", while bob belongs to "sales". Being an
         // officer somewhere is not enough.
         t.disclosed("alice", {"sam"});
         t.disclosed("dave", {"sam"});
     },
     outcome::refused, "not an enabled officer for bob"},
    {"TheTargetItself", "bob", kNothing, outcome::refused, "not an enabled officer for bob"},
};
// An agent's own split counts towards the threshold. Alice with dave's disclosure has two of two
// and is accepted; with her own split alone she has one of two and is refused.
INSTANTIATE_TEST_SUITE_P(Rows, RecoverUserKeyRules, ::testing::ValuesIn(kRecoveries),
                         vc::test::row_name<RecoveryRow>);

// --- disclosures (93) ------------------------------------------------------------------------

struct DiscloseRow
{
    const char* name;
    // Who sends the request, not whose split it discloses: that is dave's in each row. With zed
    // here, the row shows that an agent's disclosure cannot be sent in by somebody else.
    const char* who;
    office_step before;
    // Dave discloses his split to these on his copy of bob's material...
    std::vector<std::string> coordinators;
    // ...which the sender's client may then change.
    std::function<void(vellumcrest_account_recovery_data&)> tamper;
    outcome expected;
    const char* refusal = nullptr;
};

class DiscloseRules : public RecoveryTable<DiscloseRow>
{
};

TEST_P(DiscloseRules, AnAgentDisclosesItsOwnSplitOnlyToEnabledOfficersForTheTarget)
{
    const DiscloseRow& row = GetParam();
    connection own;
    connection& from = session_of(row.who, own);
    connection olga = join("olga");
    row.before(*this);
    const std::int64_t before = stored("bob")->get_timestamp();

    msg_cr_disclose_user_key_recovery_material request;
    // Starts from the recovery material of bob as stored after the row's step, so that the
    // disclosures are the one thing the request changes, unless the row tampers with it.
    request.user = vc::office::recovery_material(*stored("bob"));
    disclose_as_modified_client(*request.user, "dave", row.coordinators);
    if (row.tamper)
        row.tamper(request.user->master_keys().account_recovery);
    std::string refusal;
    expect(send<msg_sr_disclose_user_key_recovery_material>(from, request, refusal), refusal);

    const std::unique_ptr<vellumcrest_user> bob = stored("bob");
    // Dave's split has to be there after any outcome: withdrawing every disclosure must not remove
    // the split itself.
    const vellumcrest_master_key_split* split = bob->master_keys().account_recovery.find_split("dave");
    ASSERT_NE(split, nullptr);
    if (row.expected == outcome::accepted) {
        // One for the rows that name an officer, and zero for the row that withdraws them all,
        // where the empty list is itself accepted.
        EXPECT_EQ(split->disclosures.size(), row.coordinators.size());
        return;
    }
    EXPECT_EQ(bob->get_timestamp(), before);
    // Holds because no row of this table stores a disclosure beforehand. A new refused row whose
    // step does so would have to compare with the earlier list instead.
    EXPECT_TRUE(split->disclosures.empty());
}

void rename_daves_disclosure(vellumcrest_account_recovery_data& data)
{
    // Needs at least one disclosure, as front() of an empty list is undefined; the row that uses
    // this therefore names olga. The entry is still made with her key and merely carries dave's
    // name.
    data.find_split("dave")->disclosures.front()->name = "dave";
}

const DiscloseRow kDisclosures[] = {
    {"ToAnEnabledOfficer", "dave", kNothing, {"olga"}, nullptr, outcome::accepted},
    {"ToASectionOfficerOfTheTarget",
     "dave",
     [](RecoveryOffice& t) { t.move_to("sam", {"sales"}); },
     {"sam"},
     nullptr,
     outcome::accepted},
    {"WithdrawingEveryDisclosure", "dave", kNothing, {}, nullptr, outcome::accepted},
    {"ToANonOfficer",
     "dave",
     kNothing,
     {"zed"},
     nullptr,
     outcome::refused,
     "a disclosure to zed, who is not an enabled officer for bob"},
    {"ToTheTarget",
     "dave",
     kNothing,
     {"bob"},
     nullptr,
     outcome::refused,
     "a disclosure to bob, who is not an enabled officer for bob"},
    {"ToAnOfficerOfAnotherSection",
     "dave",
     kNothing,
     {"sam"},
     nullptr,
     outcome::refused,
     "a disclosure to sam, who is not an enabled officer for bob"},
    {"ToADemotedOfficer",
     "dave",
     [](RecoveryOffice& t) { t.demote("olga"); },
     {"olga"},
     nullptr,
     outcome::refused,
     "a disclosure to olga, who is not an enabled officer for bob"},
    {"ToADisabledOfficer",
     "dave",
     [](RecoveryOffice& t) { t.disable("olga"); },
     {"olga"},
     nullptr,
     outcome::refused,
     "a disclosure to olga, who is not an enabled officer for bob"},
    {"ToTheAgentItselfByRenaming",
     "dave",
     kNothing,
     {"olga"},
     rename_daves_disclosure,
     outcome::refused,
     "a disclosure of dave to itself"},
    {"AnAgentsDisclosureSentByANonAgent",
     "zed",
     kNothing,
     {"olga"},
     nullptr,
     outcome::refused,
     "zed is not a recovery agent of bob"},
    {"ByADisabledAgent",
     "dave",
     [](RecoveryOffice& t) { t.disable("dave"); },
     {"olga"},
     nullptr,
     outcome::ended},
};
// Sam appears twice: refused as an officer of "support", and accepted once he has been moved to
// "sales", bob's section. The sections at the time of the request decide.
INSTANTIATE_TEST_SUITE_P(Rows, DiscloseRules, ::testing::ValuesIn(kDisclosures),
                         vc::test::row_name<DiscloseRow>);

// --- recovery material (91, and bob's record in a 38 notice) ---------------------------------

class RecoveryMaterialRules : public RecoveryTable<RecoveryRow>
{
};

// The reader asks for bob's material, then hears of an agent's disclosure:
// the material both times, or neither.
TEST_P(RecoveryMaterialRules, OnlyEnabledOfficersForTheTargetAndItsAgentsReadIt)
{
    const RecoveryRow& row = GetParam();
    connection own;
    connection& reader = session_of(row.who, own);
    row.before(*this);

    msg_cr_get_user_key_recovery_material request;
    request.user_name = "bob";
    request.user_timestamp = 1;
    std::string refusal;
    expect(send<msg_sr_get_user_key_recovery_material>(reader, request, refusal), refusal);

    // The disclosure has to come from an agent other than the reader, so that he hears of it as a
    // bystander. For dave that is alice, and for all others, alice included, it is dave.
    const std::string agent = row.who == std::string("dave") ? "alice" : "dave";
    connection agent_own;
    connection& discloser = session_of(agent, agent_own);
    msg_cr_disclose_user_key_recovery_material disclosure;
    disclosure.user = vc::office::recovery_material(*stored("bob"));
    // Olga is an enabled officer for bob in each row of this table, so the disclosure is accepted
    // and there is something to hear of.
    disclose_as_modified_client(*disclosure.user, agent, {"olga"});
    auto disclosed = ask_fresh<msg_sr_disclose_user_key_recovery_material>(discloser, disclosure);
    ASSERT_TRUE(disclosed && disclosed->success) << (disclosed ? disclosed->error_text : "");
    if (&discloser == &reader)
        return;
    // The first notice is the one about the disclosure, because send has already taken those that
    // the row's step caused.
    std::unique_ptr<msg> heard = notice(reader);
    if (row.expected == outcome::ended) {
        EXPECT_EQ(heard, nullptr);
        return;
    }
    ASSERT_NE(heard, nullptr);
    // Must come before the cast below, which does not check the type itself. ASSERT ends the test
    // when another message has arrived.
    ASSERT_EQ(heard->get_class_tag(), msg_sn_modify_user::kClassTag);
    const auto& told = static_cast<const msg_sn_modify_user&>(*heard);
    ASSERT_NE(told.user, nullptr);
    // A refused reader still hears that bob has changed, but the record he is told of carries no
    // master keys. Both ways of getting the material thus follow one rule.
    EXPECT_EQ(told.user->master_keys().is_set(), row.expected == outcome::accepted);
    // Expected of each reader, whether he may read the material or not: being allowed to recover
    // bob does not show him bob's login digest.
    EXPECT_FALSE(told.user->hashed_passphrase().is_set());
}

const RecoveryRow kMaterial[] = {
    {"OfficeOfficerAndAgent", "alice", kNothing, outcome::accepted},
    {"Agent", "dave", kNothing, outcome::accepted},
    {"OfficeOfficer", "olga", kNothing, outcome::accepted},
    {"ResetCoordinator", "pete", kNothing, outcome::accepted},
    {"ResetCoordinatorDemoted", "pete", [](RecoveryOffice& t) { t.demote("pete"); }, outcome::refused,
     "neither an enabled officer for bob nor one of its agents"},
    {"ResetCoordinatorDisabled", "pete", [](RecoveryOffice& t) { t.disable("pete"); }, outcome::ended},
    {"AgentDisabled", "dave", [](RecoveryOffice& t) { t.disable("dave"); }, outcome::ended},
    {"OfficerOfAnotherSection", "sam", kNothing, outcome::refused, "neither an enabled officer"},
    {"UserOnNoList", "zed", kNothing, outcome::refused, "neither an enabled officer"},
    {"TheTargetItself", "bob", kNothing, outcome::refused, "neither an enabled officer"},
};
INSTANTIATE_TEST_SUITE_P(Rows, RecoveryMaterialRules, ::testing::ValuesIn(kMaterial),
                         vc::test::row_name<RecoveryRow>);

// The rule itself, on stored records: what a session's checks would hide
// once the office has ended a disabled reader's session.
struct ReaderCase
{
    const char* label;
    const char* reader;
    // Changes the copy of the reader that the test has fetched, not the store; null leaves the
    // reader as he is stored.
    std::function<void(vellumcrest_user&)> change;
    bool reads;
};

// Calls the rule directly, without a request or a session. A disabled officer or agent would
// otherwise never get as far as the rule, and a fault in it would not show.
TEST_F(RecoveryOffice, TheMaterialRuleNeedsAnEnabledOfficerForTheTargetOrAnAgent)
{
    const auto disabled = [](vellumcrest_user& u) { u.set_enabled(false); };
    const ReaderCase cases[] = {
        {"office officer", "olga", nullptr, true},
        {"office officer disabled", "olga", disabled, false},
        {"officer demoted", "olga", [](vellumcrest_user& u) { u.set_security_officer(false); }, false},
        {"officer of the target's section", "sam", [](vellumcrest_user& u) { u.set_section_path({"sales"}); },
         true},
        {"officer of another section", "sam", nullptr, false},
        {"reset coordinator demoted", "pete", [](vellumcrest_user& u) { u.set_security_officer(false); },
         false},
        {"agent", "dave", nullptr, true},
        {"agent disabled", "dave", disabled, false},
        {"user on no list", "zed", nullptr, false},
        {"the target, made an officer", "bob", [](vellumcrest_user& u) { u.set_security_officer(true); },
         false},
    };
    // Fetched once, as no case changes him. In the last case the reader is a second copy of bob,
    // so making the reader an officer does not touch this record.
    const std::unique_ptr<vellumcrest_user> bob = stored("bob");
    for (const ReaderCase& test : cases) {
        SCOPED_TRACE(test.label);
        // Fetched anew for each case, so that a change made for one does not carry over to the
        // next: olga is a plain officer, then disabled, then demoted but enabled.
        std::unique_ptr<vellumcrest_user> reader = stored(test.reader);
        if (test.change)
            test.change(*reader);
        EXPECT_EQ(vc::office::may_read_recovery_material(*reader, *bob), test.reads);
        // The rule and the record built for a reader have to agree. If they differed, a reader
        // could be refused the material on request and still find it in a user record sent to him.
        EXPECT_EQ(vc::office::user_for_reader(*reader, *bob)->master_keys().is_set(), test.reads);
    }
}

} // namespace
