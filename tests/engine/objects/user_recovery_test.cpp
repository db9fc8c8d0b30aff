// Getting a forgotten pass phrase's encryption master key back, end to end:
// password reset and account recovery with their enrolments, the
// enrolment check against the office's settings, and the misuses that stay
// fatal.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_user_source.h"
#include "support/test_users.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace vc::test;

constexpr const char* kOldPassphrase = "forgotten pass phrase";
constexpr const char* kNewPassphrase = "new pass phrase";
// Users are stamped at 1000 and the office's operations run at 2000, so a member's key already
// counts as valid when it is used. The distribution test passes time 1 to fall before the stamp
// and be refused.
constexpr std::int64_t kStamped = 1000;
constexpr std::int64_t kLater = 2000;
// Passed where an expiry in months is expected. The coordinator test passes 12 there instead,
// because its expired row needs a limit.
constexpr std::int32_t kNoExpiry = -1;

// Keeps the order of the texts, which the reset test relies on when it compares the questions
// shown with those enrolled, index by index.
vellumcrest_user::passphrase_list strings(std::initializer_list<const char*> texts)
{
    vellumcrest_user::passphrase_list out;
    for (const char* text : texts)
        out.emplace_back(text);
    return out;
}

// The user who forgets the pass phrase (alice, of section "sales"), a
// coordinator (carol, that section's officer) and three recovery agents, all
// stamped, in one session and one user source.
struct Office
{
    Office()
    {
        alice = make_user_with_keys(crypto(), "alice", kOldPassphrase);
        // make_user_with_keys sets no hashed pass phrase, and re-applying one that was never set
        // is fatal, as the last fatal case shows, so one is set here. The 90 and 3 differ from the
        // expiry of -1 and the empty history that expect_recovered looks for, so settings left
        // over from before a recovery would show.
        if (!alice->change_passphrase(crypto(), 90, 3, ObfuscatedString(kOldPassphrase)))
            throw std::runtime_error("no pass phrase");
        alice->set_section_path({"sales"});
        alice->set_timestamp(kStamped);
        for (const char* name : {"carol", "bob", "dave", "frank"}) {
            auto user = make_user_with_keys(crypto(), name, "member pass phrase");
            user->set_timestamp(kStamped);
            members[name] = std::move(user);
        }
        // Carol shares alice's section path, which makes her an officer for alice. She gets this
        // before the source is filled, so the source is handed her as an officer. Bob, dave and
        // frank stay ordinary users.
        make_officer(member("carol"), {"sales"});
        // Alice is not in the source. Tests pass her record directly, and use the source to look
        // up coordinators and agents by name.
        for (const auto& [name, user] : members)
            source.add(*user);
    }
    static void make_officer(vellumcrest_user& user, const std::vector<std::string>& section)
    {
        user.set_security_officer(true);
        user.set_section_path(section);
    }
    vellumcrest_crypto_manager& crypto() { return session.crypto; }
    // An unknown name throws std::out_of_range. Alice is held apart from the members, so asking
    // for her here throws too.
    vellumcrest_user& member(const char* name) { return *members.at(name); }
    // Alice's record as another client stores it: no keys of hers cached.
    std::unique_ptr<vellumcrest_user> alice_as_stored() { return round_trip<vellumcrest_user>(*alice); }
    // Splits the key among three agents with a threshold of 2, so the disclosures of two of them
    // are enough to recover. It is kept out of the constructor because several tests need alice
    // without an enrolment.
    void enrol_agents()
    {
        if (!alice->enroll_in_account_recovery(crypto(), source, 2, 3, {"bob", "dave", "frank"}, kLater))
            throw std::runtime_error("enrolment refused");
    }

    // Members are built in this order and destroyed in reverse, so the session and its crypto
    // manager exist before the users made with them and outlive those users.
    KeySession session;
    TestUserSource source;
    std::unique_ptr<vellumcrest_user> alice;
    std::map<std::string, std::unique_ptr<vellumcrest_user>> members;
};

// What both recoveries leave: the new pass phrase alone, no history, and no
// usable signing key until a new key set is made; the stored form unlocks
// with the new pass phrase, opening only the encryption master key, under
// which the old key sets' encryption keys still open.
void expect_recovered(vellumcrest_crypto_manager& crypto, vellumcrest_user& recovered)
{
    EXPECT_TRUE(recovered.hashed_passphrase().validate(crypto, ObfuscatedString(kNewPassphrase)));
    EXPECT_EQ(recovered.hashed_passphrase().get_expiry_days(), -1);
    EXPECT_EQ(recovered.hashed_passphrase().get_passphrase_policy_snapshot(), 0u);
    EXPECT_EQ(recovered.passphrase_history().GetSize(), 0u);
    EXPECT_TRUE(recovered.passphrase_history_times().empty());
    // The signing master key is not recovered, so the old key sets can no longer sign. That is why
    // the has_valid_key check below fails until a new key set exists.
    for (const auto& key_set : recovered.get_key_sets())
        EXPECT_TRUE(key_set->signing_key_lost);
    EXPECT_FALSE(recovered.has_valid_key(-1));

    // The round trip drops keys cached in memory, so the unlocking below has to work from what was
    // really stored.
    auto stored = round_trip<vellumcrest_user>(recovered);
    ASSERT_TRUE(stored);
    {
        LogCapture log;
        EXPECT_TRUE(IsRefused(stored->unlock_master_keys(crypto, ObfuscatedString(kOldPassphrase))));
    }
    // Unlocking has to succeed before the remaining checks, since reading the master keys and
    // opening key set 0 depend on it.
    ASSERT_TRUE(IsOk(stored->unlock_master_keys(crypto, ObfuscatedString(kNewPassphrase))));
    EXPECT_TRUE(stored->master_keys().is_signing_key_lost());
    EXPECT_TRUE(stored->master_keys().get_encryption_master_key().is_set());
    EXPECT_TRUE(stored->get_encryption_key(crypto, 0).is_set());
    EXPECT_FALSE(stored->has_valid_key(-1));

    // Alice had one key set, at index 0, whose signing key is lost. The new one becomes index 1,
    // giving a count of 2, and makes the record valid again. Key set 0 stays, because its
    // encryption key is still of use.
    stored->make_key_set(crypto, -1);
    EXPECT_TRUE(stored->has_valid_key(-1));
    EXPECT_EQ(stored->get_key_set_count(), 2);
    EXPECT_FALSE(stored->get_key_set(1).signing_key_lost);
}

// Follows the whole route: split the key under the answers, distribute the data to carol, then let
// her read the questions and recover on a stored copy of the record. Alice's old pass phrase plays
// no part after the split.
TEST(UserRecovery, PasswordResetEndToEnd)
{
    Office office;
    auto& crypto = office.crypto();
    const auto questions = strings({"First pet?", "Street you grew up in?"});
    const auto answers = strings({"Rex", "Elm"});
    // The split must come before the distribution, since distributing without this enrolment is
    // fatal rather than refused.
    office.alice->master_keys().split_encryption_master_key_for_password_reset(crypto, questions, answers);
    EXPECT_TRUE(office.alice->is_enrolled_in_password_reset());
    ASSERT_TRUE(IsOk(office.alice->distribute_password_reset_data(crypto, office.source, "carol", kLater)));

    // Taken after the distribution, so the copy holds carol's data but none of alice's unlocked
    // keys. Carol has to work with her own keys and the answers.
    auto at_coordinator = office.alice_as_stored();
    vellumcrest_user::passphrase_list shown;
    ASSERT_TRUE(IsOk(at_coordinator->get_password_reset_questions(crypto, office.member("carol"), shown)));
    // Asserted rather than expected, because the loop indexes both lists by the size of the first.
    ASSERT_EQ(shown.size(), questions.size());
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(shown[i].Compare(questions[i]), 0);

    {
        LogCapture log;
        // One wrong answer out of two, "Oak" for "Elm", is enough to refuse. The bytes are
        // compared because a refused attempt must leave the record as it was, and the next attempt
        // uses that same record with the right answers.
        const auto before = write_bytes(*at_coordinator);
        EXPECT_TRUE(IsRefused(at_coordinator->recover_encryption_master_key_by_password_reset(
            crypto, office.member("carol"), ObfuscatedString(kNewPassphrase), questions,
            strings({"Rex", "Oak"}))));
        EXPECT_EQ(write_bytes(*at_coordinator), before);
    }
    ASSERT_TRUE(IsOk(at_coordinator->recover_encryption_master_key_by_password_reset(
        crypto, office.member("carol"), ObfuscatedString(kNewPassphrase), questions, answers)));
    expect_recovered(crypto, *at_coordinator);
}

// Both refusals come from looking up the coordinator: "nobody" is not in the source, and carol,
// stamped at 1000, has no key valid at time 1. Alice is enrolled first, because without that the
// call would be fatal.
TEST(UserRecovery, DistributingToAnUnknownOrUnstampedCoordinatorIsRefused)
{
    Office office;
    auto& crypto = office.crypto();
    office.alice->master_keys().split_encryption_master_key_for_password_reset(crypto, strings({"Q?"}),
                                                                               strings({"A"}));
    LogCapture log;
    EXPECT_TRUE(
        IsRefused(office.alice->distribute_password_reset_data(crypto, office.source, "nobody", kLater),
                  "vellumcrest_user::distribute_password_reset_data: user not found: nobody"));
    EXPECT_TRUE(
        IsRefused(office.alice->distribute_password_reset_data(crypto, office.source, "carol", 1),
                  "vellumcrest_user::distribute_password_reset_data: no key valid at that time: carol"));
}

// Two agents out of three disclose to carol, one after the other, and she then recovers with her
// own keys. Dave stays silent throughout, which shows that the threshold of 2 is enough.
TEST(UserRecovery, AccountRecoveryEndToEnd)
{
    Office office;
    auto& crypto = office.crypto();
    office.enrol_agents();
    auto at_coordinator = office.alice_as_stored();
    std::vector<std::string> names;
    std::vector<bool> disclosed;

    // Bob discloses his own split, so he is passed as the acting user, while the record being
    // changed is alice's stored one.
    ASSERT_TRUE(IsOk(at_coordinator->disclose_account_recovery_splits(
        office.member("bob"), crypto, office.source, {"carol"}, kLater, kNoExpiry)));
    {
        // One coordinator that cannot take part leaves the agent's disclosures as they were.
        LogCapture log;
        const auto before = write_bytes(*at_coordinator);
        // Carol alone was accepted just above, so "nobody" is what makes the whole list refused.
        // The call must check all names before it changes anything, or carol's entry could be
        // rewritten by a call that failed.
        EXPECT_TRUE(IsRefused(at_coordinator->disclose_account_recovery_splits(
            office.member("bob"), crypto, office.source, {"carol", "nobody"}, kLater, kNoExpiry)));
        EXPECT_EQ(write_bytes(*at_coordinator), before);
    }
    // The two lists run in parallel: disclosed[i] tells whether the agent names[i] has disclosed
    // to carol. Agents who have not are listed too, with false.
    at_coordinator->get_account_recovery_disclosures("carol", names, disclosed);
    EXPECT_EQ(names, (std::vector<std::string>{"bob", "dave", "frank"}));
    EXPECT_EQ(disclosed, (std::vector<bool>{true, false, false}));

    // Frank's disclosure is the second, which reaches the threshold of 2. It adds to bob's and
    // does not replace it, as the flags true, false, true show.
    ASSERT_TRUE(IsOk(at_coordinator->disclose_account_recovery_splits(
        office.member("frank"), crypto, office.source, {"carol"}, kLater, kNoExpiry)));
    at_coordinator->get_account_recovery_disclosures("carol", names, disclosed);
    EXPECT_EQ(disclosed, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(at_coordinator->master_keys().count_account_recovery_disclosures());

    vellumcrest_account_recovery_outcome outcome;
    ASSERT_TRUE(IsOk(at_coordinator->recover_encryption_master_key_by_account_recovery(
        crypto, office.member("carol"), ObfuscatedString(kNewPassphrase), outcome)));
    // An agent whose disclosure could not be used would be named here, so an empty list means that
    // both of them contributed.
    EXPECT_TRUE(outcome.failed_agents.empty());
    expect_recovered(crypto, *at_coordinator);
}

// Bob and frank disclose to carol, who keeps the record she read; both then
// withdraw. Her copy still recovers alice's current encryption master key,
// yet no disclosure stands in alice's record: only the enrolment under the
// current master keys, which a re-enrolment asks before offering new keys,
// still shows that they were split.
TEST(UserRecovery, AWithdrawnDisclosureACoordinatorReadStillRecoversAndTheEnrolmentStays)
{
    Office office;
    auto& crypto = office.crypto();
    office.enrol_agents();
    auto record = office.alice_as_stored();
    for (const char* agent : {"bob", "frank"})
        ASSERT_TRUE(IsOk(record->disclose_account_recovery_splits(office.member(agent), crypto, office.source,
                                                                  {"carol"}, kLater, kNoExpiry)));
    // The copy is made between disclosing and withdrawing. It is a separate record, so the
    // withdrawals below do not reach it.
    auto carols_copy = round_trip<vellumcrest_user>(*record);
    // An agent withdraws by disclosing to an empty list. The list given replaces the coordinators
    // that the agent named before, so leaving carol out ends her disclosure in this record.
    for (const char* agent : {"bob", "frank"})
        ASSERT_TRUE(IsOk(record->disclose_account_recovery_splits(office.member(agent), crypto, office.source,
                                                                  {}, kLater, kNoExpiry)));

    vellumcrest_account_recovery_outcome outcome;
    EXPECT_TRUE(IsOk(carols_copy->recover_encryption_master_key_by_account_recovery(
        crypto, office.member("carol"), ObfuscatedString(kNewPassphrase), outcome)));
    // After the withdrawals the count alone would suggest that nobody could hold the key. Code
    // deciding whether new master keys are needed therefore has to go by the enrolment, checked
    // next.
    EXPECT_FALSE(record->master_keys().count_account_recovery_disclosures());
    EXPECT_TRUE(record->is_enrolled_in_account_recovery())
        << "nothing in the record would make a re-enrolment offer new keys";
}

// Bob, an agent of alice, discloses his split to one user: only an enabled
// officer for alice with a valid key receives it. Alice and bob are made
// officers of her section for their rows, so that only being the target or
// the agent refuses them; a refusal leaves her record as it was.
TEST(UserRecovery, OnlyAValidCoordinatorReceivesADisclosure)
{
    // A real limit is needed here: with kNoExpiry the row with the key set from 2000 would not be
    // refused for its age.
    constexpr std::int32_t kExpiryMonths = 12;
    Office office;
    auto& crypto = office.crypto();
    office.enrol_agents();
    // Makes a user with keys who differs from the office's members in name, section and officer
    // flag alone, so a row fails for what it describes and not for a missing key or stamp.
    const auto stamped = [&](const char* name, const std::vector<std::string>& section, bool officer) {
        auto user = make_user_with_keys(crypto, name, "member pass phrase");
        user->set_security_officer(officer);
        user->set_section_path(section);
        user->set_timestamp(kStamped);
        return user;
    };
    // Works on a clone, so that alice and bob as the office holds them do not become officers for
    // the other rows.
    const auto officer_copy = [&](const vellumcrest_user& user) {
        auto copy = user.clone_public();
        Office::make_officer(*copy, {"sales"});
        return copy;
    };
    // Carol as she is would be accepted, so being disabled is the one thing that can refuse her
    // here.
    auto disabled = office.member("carol").clone_public();
    disabled->set_enabled(false);
    auto expired = stamped("erin", {"sales"}, true);
    expired->get_key_set(0).creation_time = 946684800; // 2000-01-01
    auto lost = stamped("luke", {"sales"}, true);
    lost->get_key_set(0).signing_key_lost = true;

    struct Case
    {
        const char* what;
        std::unique_ptr<vellumcrest_user> candidate;
        const char* refusal; // nullptr: disclosed
    };
    // An officer serves a user when the officer's section path is the start of the user's path.
    // For alice in {"sales"}, the paths {} and {"sales"} fit. {"support"} differs, and {"sales",
    // "east"} is longer than hers, so an officer below her section has no say over her.
    Case cases[] = {
        {"the officer of her section", office.member("carol").clone_public(), nullptr},
        {"an office-level officer", stamped("olga", {}, true), nullptr},
        {"the officer of another section", stamped("sam", {"support"}, true),
         "sam (not a security officer for the user)"},
        {"an officer of her section's subsection", stamped("sue", {"sales", "east"}, true),
         "sue (not a security officer for the user)"},
        {"a user of her section who is no officer", stamped("zed", {"sales"}, false),
         "zed (not a security officer for the user)"},
        {"a disabled officer of her section", std::move(disabled), "carol (disabled)"},
        {"an officer whose key has expired", std::move(expired), "erin (no valid key)"},
        {"an officer whose signing key is lost", std::move(lost), "luke (no valid key)"},
        {"the target herself, an officer", officer_copy(*office.alice), "alice (the user whose split it is)"},
        {"the agent himself, an officer", officer_copy(office.member("bob")), "bob (the agent itself)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new source is built for each row and the candidate is added last. Candidates named
        // carol or bob then stand in for the member of that name, and do not linger into the next
        // row.
        TestUserSource source;
        for (const auto& [name, member] : office.members)
            source.add(*member);
        source.add(*c.candidate);
        const std::string name = c.candidate->get_username();
        // Each row starts from a fresh copy of the enrolled record, so a disclosure accepted in
        // one row cannot affect another.
        auto at_coordinator = office.alice_as_stored();
        if (c.refusal == nullptr) {
            ASSERT_TRUE(IsOk(at_coordinator->disclose_account_recovery_splits(
                office.member("bob"), crypto, source, {name}, kLater, kExpiryMonths)));
            EXPECT_TRUE(at_coordinator->master_keys().has_disclosed_account_recovery_split(name));
            continue;
        }
        // The refusal names the target, then the candidate with the cause in brackets, such as
        // "alice: sam (not a security officer for the user)". The same text must appear in the
        // status and in the log.
        const std::string reason =
            std::string(
                "vellumcrest_user::disclose_account_recovery_splits: no recovery coordinator for alice: ") +
            c.refusal;
        LogCapture log;
        const auto before = write_bytes(*at_coordinator);
        EXPECT_TRUE(IsRefused(at_coordinator->disclose_account_recovery_splits(
                                  office.member("bob"), crypto, source, {name}, kLater, kExpiryMonths),
                              reason));
        EXPECT_EQ(write_bytes(*at_coordinator), before);
        EXPECT_TRUE(log.contains(reason)) << "the log names why";
    }
}

// The check answers whether the enrolment must change, not merely whether one is missing. When the
// office does not require recovery, a user who is still enrolled gets true as well.
TEST(UserRecovery, EnrolmentCheckAgainstTheOfficeSettings)
{
    Office office;
    office.enrol_agents();
    const auto not_enrolled = make_user("zoe");
    struct Case
    {
        const char* what;
        bool enrolled;
        bool required;
        std::int32_t threshold;
        std::int32_t agent_count;
        const char* changed_agent; // disabled, or left out when `removed`
        bool removed;
        bool expected;
    };
    // Alice is enrolled with threshold 2 and 3 agents. When enrolment is required, the answer is
    // false only if both numbers match and all her agents are known and enabled. Asking for 3 of 3
    // or 2 of 4, or losing dave, makes it true.
    const Case kCases[] = {
        {"not required, not enrolled", false, false, 2, 3, nullptr, false, false},
        {"not required, enrolled", true, false, 2, 3, nullptr, false, true},
        {"required, not enrolled", false, true, 2, 3, nullptr, false, true},
        {"required, another threshold", true, true, 3, 3, nullptr, false, true},
        {"required, another agent count", true, true, 2, 4, nullptr, false, true},
        {"required, every agent enabled", true, true, 2, 3, nullptr, false, false},
        {"required, one agent disabled", true, true, 2, 3, "dave", false, true},
        {"required, one agent no longer known", true, true, 2, 3, "dave", true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        TestUserSource source;
        for (const auto& [name, member] : office.members) {
            // The null test must come first, since comparing a std::string with a null pointer is
            // undefined.
            if (c.changed_agent && name == c.changed_agent) {
                if (c.removed)
                    continue;
                // A clone is disabled in place of the member itself, because the same office
                // serves the later rows.
                auto disabled = member->clone_public();
                disabled->set_enabled(false);
                source.add(*disabled);
                continue;
            }
            source.add(*member);
        }
        const vellumcrest_user& user = c.enrolled ? *office.alice : *not_enrolled;
        EXPECT_EQ(user.requires_account_recovery_enrollment(source, c.required, c.threshold, c.agent_count),
                  c.expected);
    }
}

// These are errors of the calling code, so they end the process where bad data or an unsuitable
// user gives a refusal. GoogleTest runs suites whose names end in DeathTest before the others.
TEST(UserRecoveryDeathTest, MisusesOfTheEnrolmentsAreFatal)
{
    // Each case builds its own objects inside its lambda, so nothing carries over between cases.
    // The last string names the function expected in the fatal message.
    static const FatalCase kCases[] = {
        {"enrolling with a threshold of 0",
         [] {
             Office office;
             (void)office.alice->enroll_in_account_recovery(office.crypto(), office.source, 0, 1, {"bob"},
                                                            kLater);
         },
         "vellumcrest_user::enroll_in_account_recovery"},
        {"enrolling with fewer names than agents",
         [] {
             // The threshold of 1 fits the 2 agents asked for, so the one name given for two
             // agents is what is wrong.
             Office office;
             (void)office.alice->enroll_in_account_recovery(office.crypto(), office.source, 1, 2, {"bob"},
                                                            kLater);
         },
         "vellumcrest_user::enroll_in_account_recovery"},
        {"recovering with fewer disclosures than the threshold",
         [] {
             Office office;
             office.enrol_agents();
             // Carol is a proper coordinator and bob's disclosure to her is in order, but one
             // disclosure is below the threshold of 2. Callers have to count the disclosures
             // before they try to recover.
             auto stored = office.alice_as_stored();
             (void)stored->disclose_account_recovery_splits(office.member("bob"), office.crypto(),
                                                            office.source, {"carol"}, kLater, kNoExpiry);
             vellumcrest_account_recovery_outcome outcome;
             (void)stored->recover_encryption_master_key_by_account_recovery(
                 office.crypto(), office.member("carol"), ObfuscatedString(kNewPassphrase), outcome);
         },
         "vellumcrest_user::recover_encryption_master_key_by_account_recovery"},
        {"disclosing for someone who is no agent",
         [] {
             // Carol is an officer for alice but holds no split of her key, so being an officer
             // does not make her an agent.
             Office office;
             office.enrol_agents();
             (void)office.alice->disclose_account_recovery_splits(office.member("carol"), office.crypto(),
                                                                  office.source, {"bob"}, kLater, kNoExpiry);
         },
         "vellumcrest_user::disclose_account_recovery_splits"},
        {"the agents of a user not enrolled",
         [] {
             Office office;
             std::vector<std::string> names;
             office.alice->get_account_recovery_agents(names);
         },
         "vellumcrest_user::get_account_recovery_agents"},
        {"distributing without a password-reset enrolment",
         [] {
             Office office;
             (void)office.alice->distribute_password_reset_data(office.crypto(), office.source, "carol",
                                                                kLater);
         },
         "vellumcrest_user::distribute_password_reset_data"},
        {"reset questions for someone who is no coordinator",
         [] {
             // The enrolment is made but not distributed, so there is nothing in the record for
             // carol yet.
             Office office;
             office.alice->master_keys().split_encryption_master_key_for_password_reset(
                 office.crypto(), strings({"Q?"}), strings({"A"}));
             vellumcrest_user::passphrase_list questions;
             (void)office.alice->get_password_reset_questions(office.crypto(), office.member("carol"),
                                                              questions);
         },
         "vellumcrest_user::get_password_reset_questions"},
        {"changing the pass phrase of a record not unlocked",
         [] {
             // The record comes from a round trip and has no unlocked key. The failure therefore
             // arises deeper down, in the pass phrase key, and the message names that function and
             // not change_passphrase.
             Office office;
             (void)office.alice_as_stored()->change_passphrase(office.crypto(), -1, 0,
                                                               ObfuscatedString(kNewPassphrase));
         },
         "vellumcrest_passphrase_key::get_key"},
        {"a policy snapshot on a record not unlocked",
         [] {
             Office office;
             office.alice_as_stored()->set_passphrase_policy_snapshot(office.crypto(), ClearBuffer("policy"));
         },
         "vellumcrest_passphrase_key::get_key"},
        {"re-applying a pass phrase never set",
         [] {
             // Office is not used, since its constructor sets a pass phrase. Here the user has
             // keys but no hashed pass phrase, so reading its policy snapshot is what fails.
             KeySession session;
             auto user = make_user_with_keys(session.crypto, "alice", kOldPassphrase);
             (void)user->reapply_passphrase(session.crypto, ObfuscatedString(kOldPassphrase));
         },
         "vellumcrest_hashed_passphrase::get_passphrase_policy_snapshot"},
    };
    expect_fatal_cases(kCases);
}

} // namespace
