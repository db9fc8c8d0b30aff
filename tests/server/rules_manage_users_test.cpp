// Manage-users requests as a hostile or careless officer's client would send
// them, over the office with sections (alice, olga and pete office-level
// officers, sam the only officer of section "support", bob a user of
// "sales", dave and zed office-level users). The office stores only what
// the program's own dialogs and users tree let an officer make: names the
// dialogs accept, a new user as the user manager makes one, an officer's
// part of the office never left without an enabled officer, and only users
// the sender is an enabled officer for. A refused request stores nothing.
#include "engine/crypto/recovery/vellumcrest_master_key_splits.h"
#include "office_rules_fixture.h"
#include "support/log_capture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {
// The rows' helpers have names of their own: the test programs build
// several test files as one.
namespace manage_rows {

using vc::test::IsOk;
using ManageOffice = vc::test::OfficeRulesTest;
using user_list = std::vector<std::unique_ptr<vellumcrest_user>>;
namespace permission = vc::share_permission;

// One case of a table. The users and the earlier step are functions, not finished values, because
// the tables are built at program start, when no fixture and so no stored record exists. The test
// calls both with the row's own fixture.
struct ManageRow
{
    // Goes through row_name into the test's name, which GoogleTest wants unique within one
    // instantiation and made of letters, digits and underscores.
    const char* name;
    // Has to be a user of the fixture already: the test logs him in before it runs the row's
    // earlier step, so a user made in that step comes too late to be the sender.
    const char* sender;
    // The listed users, as the sender's client sends them.
    std::function<user_list(ManageOffice&)> users;
    // Searched for inside the error text, not compared with the whole of it. A row may therefore
    // give just the reason, as "(a user name holds one of" does, or the user's name with it when
    // it matters who is blamed.
    const char* refusal; // null: accepted
    // Run once the sender is logged in, before the request.
    std::function<void(ManageOffice&)> before = nullptr;
};

// One suite serves the four tables below, each under its own prefix. GoogleTest makes a new
// fixture object for each row, so no row may count on what another one stored.
class ManageUsersRules : public ManageOffice, public ::testing::WithParamInterface<ManageRow>
{
};

// The order is log in, run the row's earlier step, build the users, empty the notices, note the
// newest timestamp, send. Each step depends on the ones before it, so a new step has to be placed
// with care.
TEST_P(ManageUsersRules, OnlyWhatTheProgramsDialogsAndTreeLetTheSenderMakeIsStored)
{
    const ManageRow& row = GetParam();
    // The sender logs in before the row's earlier step, so that a step which demotes or disables
    // him meets a session that is already open, as in DemotedOfficerChangesAUser.
    connection sender = join(row.sender);
    if (row.before)
        row.before(*this);
    // Built after the earlier step because the changed users are cloned from the store, and that
    // step may be what puts them there: ChangedUserStoredBeforeWithACapitalOutsideAToZ clones a
    // user its own step has just made.
    user_list users = row.users(*this);
    // The condition does the work: it takes waiting notices until none is left. Notices caused by
    // the earlier step are then not mistaken for a result of this request.
    while (notice(sender) != nullptr) {
    }
    // Read only after the login and the earlier step, since both may write to the store. Read
    // sooner, it could differ at the end of a refused row although the request itself stored
    // nothing.
    const std::uint64_t newest = store_->newest_timestamp();
    // The last argument names the sender himself as manager in each row, so that the rows differ
    // in their sender and listed users alone. The list is moved into the request and must not be
    // read afterwards.
    auto response =
        manage(sender, member(row.sender), std::move(users), {{row.sender, permission::kManager}});
    ASSERT_NE(response, nullptr);
    // An accepted row ends here. The checks below are about nothing being stored and would not
    // hold for it.
    if (row.refusal == nullptr) {
        EXPECT_TRUE(response->success) << response->error_text;
        return;
    }
    EXPECT_FALSE(response->success);
    EXPECT_NE(response->error_text.find(row.refusal), std::string::npos) << response->error_text;
    // Covers the whole store, and so also the rows that change stored users or send new ones under
    // names other than "dora", about which the next check says nothing.
    EXPECT_EQ(store_->newest_timestamp(), newest) << "nothing stored";
    // Catches a list stored in part. In SectionOfficerHandsOverToADisabledOfficer the new dora
    // comes first and the sender's demotion second; the demotion is what gets refused, and dora
    // must not remain behind.
    EXPECT_EQ(stored("dora"), nullptr);
}

// --- the listed users -------------------------------------------------------------------

user_list listed(std::unique_ptr<vellumcrest_user> user)
{
    // Filled with push_back because a braced list would have to copy its elements, and a
    // unique_ptr cannot be copied.
    user_list users;
    users.push_back(std::move(user));
    return users;
}

// Clones the stored record and changes the clone, so that apart from the change the request
// repeats what the store holds and a refusal can be put down to that change. The user must be
// stored by then, as the result of stored() is used at once.
std::unique_ptr<vellumcrest_user> changed(ManageOffice& t, const std::string& name,
                                          const std::function<void(vellumcrest_user&)>& change)
{
    std::unique_ptr<vellumcrest_user> user = t.stored(name)->clone_public();
    change(*user);
    return user;
}

// Returns a function that makes the user later, inside the test. An empty section makes an
// office-level user, one name a user of that section, two names a user of a subsection.
std::function<user_list(ManageOffice&)> new_user_named(const std::string& name,
                                                       const std::vector<std::string>& section = {})
{
    // Captures by value: the arguments are temporaries of the table's initializer and are gone
    // when the test runs this.
    return [=](ManageOffice& t) { return listed(t.new_user(name, section)); };
}

// Starts from the same record that NewUserAsTheUserManagerMakesIt has accepted, so that the change
// alone accounts for the refusal. The change is given the fixture too, since some rows need its
// crypto or a signing officer.
std::function<user_list(ManageOffice&)>
new_dora(const std::function<void(ManageOffice&, vellumcrest_user&)>& change)
{
    return [=](ManageOffice& t) {
        std::unique_ptr<vellumcrest_user> dora = t.new_user("dora");
        change(t, *dora);
        return listed(std::move(dora));
    };
}

// For rows that turn on a single stored user, who may be the sender himself, as when sam disables
// his own account.
std::function<user_list(ManageOffice&)> one_changed(const std::string& name,
                                                    const std::function<void(vellumcrest_user&)>& change)
{
    return [=](ManageOffice& t) { return listed(changed(t, name, change)); };
}

// The changes, each applied to its user's stored record, in one request.
std::function<user_list(ManageOffice&)>
changed_together(const std::vector<std::pair<std::string, std::function<void(vellumcrest_user&)>>>& changes)
{
    return [=](ManageOffice& t) {
        user_list users;
        // Each record is cloned from the store, not from the list so far. A user named twice would
        // be listed twice with one change each, so several changes to one user belong in one
        // function.
        for (const auto& [name, change] : changes)
            users.push_back(changed(t, name, change));
        return users;
    };
}

// A new officer of the section (enabled or not) and the sender demoted.
std::function<user_list(ManageOffice&)>
hand_over_to_new_officer(const std::string& sender, const std::vector<std::string>& section, bool enabled)
{
    // Both records travel in one request, so the office has to judge the state that the whole list
    // leads to. The section should be the sender's own, or the new officer does not replace him.
    return [=](ManageOffice& t) {
        user_list users;
        users.push_back(t.new_user("dora", section));
        users.back()->set_security_officer(true);
        // Decides the outcome: for sam and section "support", an enabled dora makes the request
        // accepted, while a disabled one leaves the section without an enabled officer.
        users.back()->set_enabled(enabled);
        // Sent alone, this demotion is refused for sam, as SectionsLastOfficerDemotesHimself
        // shows. The new officer in the same list is what makes it acceptable.
        users.push_back(changed(t, sender, [](vellumcrest_user& u) { u.set_security_officer(false); }));
        return users;
    };
}

// Clears the officer flag alone; the user stays enabled.
void demote(vellumcrest_user& u)
{
    u.set_security_officer(false);
}
// Leaves the officer flag set. A count of officers that looked at that flag alone would miss this
// change, so the last-officer rows use it beside the demotion and expect the same refusal.
void disable(vellumcrest_user& u)
{
    u.set_enabled(false);
}
// Takes the whole new path, not a step below the present one: moving sam to "desk" under "support"
// needs both names.
std::function<void(vellumcrest_user&)> move_to(const std::vector<std::string>& section)
{
    return [=](vellumcrest_user& u) { u.set_section_path(section); };
}
// Breaks no naming rule, so that a refusal in the rows that use it is about the sender's right to
// change the user.
void give_new_full_name(vellumcrest_user& u)
{
    u.set_full_name("Renamed");
}

// --- names, by the rules of the dialogs --------------------------------------------------

const ManageRow kNames[] = {
    {"NewUserAsTheUserManagerMakesIt", "alice", new_user_named("dora"), nullptr},
    {"NewUserInASubsection", "alice", new_user_named("dora", {"sales", "west"}), nullptr},
    {"NewUserNameWithSlash", "alice", new_user_named("dora/west"), "dora/west (a user name holds one of"},
    {"NewUserNameWithBackslash", "alice", new_user_named("dora\\west"), "(a user name holds one of"},
    {"NewUserNameWithSemicolon", "alice", new_user_named("dora;west"), "(a user name holds one of"},
    {"NewUserNameWithQuote", "alice", new_user_named("dora\"west"), "(a user name holds one of"},
    {"NewUserNameWithTab", "alice", new_user_named("dora\twest"), "(a user name holds a control character"},
    {"NewUserNameWithC1Control", "alice", new_user_named("dora\xC2\x85"),
     "(a user name holds a control character"},
    {"NewUserInSectionWithSemicolon", "alice", new_user_named("dora", {"sales;west", "north"}),
     "dora (a section name holds \";\""},
    {"NewUserInSubsectionWithSemicolon", "alice", new_user_named("dora", {"sales", "west;north"}),
     "dora (a section name holds \";\""},
    {"NewUserInSectionWithControlCharacter", "alice", new_user_named("dora", {"sales\n"}),
     "dora (a section name holds a control character"},
    {"NewUserBelowASubsection", "alice", new_user_named("dora", {"sales", "west", "north"}),
     "dora (a section path deeper than a subsection"},
    {"NewUserInSubsectionOfNoSection", "alice", new_user_named("dora", {"", "west"}),
     "dora (a section name is empty"},
    // The details dialog and import trim the user name and the full name.
    {"NewUserNameWithLeadingSpace", "alice", new_user_named(" dora"),
     "(a user name begins or ends with white space"},
    {"NewUserNameWithTrailingSpace", "alice", new_user_named("dora "),
     "(a user name begins or ends with white space"},
    {"NewUserNameOfASpace", "alice", new_user_named(" "), "(a user name begins or ends with white space"},
    {"NewUserNameOfANoBreakSpace", "alice", new_user_named("\xC2\xA0"),
     "(a user name begins or ends with white space"},
    {"NewUserNameWithANoBreakSpaceInside", "alice", new_user_named("dora\xC2\xA0west"), nullptr},
    {"NewUserNameWithALineOfTheLog", "alice",
     new_user_named("dora\n2026-12-17 09:00:00 - office_session::handle_login: olga logged in"),
     "users not managed: a name with a control character (a user name holds a control character)"},
    // Names the dialogs make are UTF-8: a QString gives back nothing else.
    {"NewUserNameNotUtf8", "alice", new_user_named("dora\x80"),
     "a name that is not UTF-8 (a user name is not UTF-8)"},
    {"NewUserNameOverlong", "alice", new_user_named("dora\xC0\xBB"), "(a user name is not UTF-8"},
    {"NewUserNameSurrogate", "alice", new_user_named("dora\xED\xA0\x80"), "(a user name is not UTF-8"},
    {"NewUserInSectionNotUtf8", "alice", new_user_named("dora", {"sales\xFF"}),
     "dora (a section name is not UTF-8"},
    {"NewUserInSubsectionOverlong", "alice", new_user_named("dora", {"sales", "we\xC0\xBBst"}),
     "dora (a section name is not UTF-8"},
    // The login lowers the typed name with Unicode rules, the office folds A
    // to Z alone: a new user with any other capital could never log in.
    {"NewUserNameWithACapitalOutsideAToZ", "alice", new_user_named("\xC3\x89mile"),
     "(a user name holds a capital other than A to Z"},
    {"NewUserNameWithAKelvinSign", "alice", new_user_named("\xE2\x84\xAAurt"),
     "(a user name holds a capital other than A to Z"},
    {"NewUserNameWithCapitalsFromAToZ", "alice", new_user_named("DoRa"), nullptr},
    {"NewUserNameWithSmallLettersOutsideAToZ", "alice", new_user_named("\xC3\xA9mile"), nullptr},
    {"ChangedUserStoredBeforeWithACapitalOutsideAToZ", "alice",
     one_changed("\xC3\x89mile", give_new_full_name), nullptr,
     [](ManageOffice& t) { t.keyed_user("\xC3\x89mile", "emile pass phrase", false, {}); }},
    {"ChangedUserMovedToASubsection", "alice", one_changed("bob", move_to({"sales", "west"})), nullptr},
    {"ChangedUserMovedToSectionWithSemicolon", "alice", one_changed("bob", move_to({"sales;west"})),
     "bob (a section name holds \";\""},
    {"ChangedUserMovedBelowASubsection", "alice", one_changed("zed", move_to({"a", "b", "c"})),
     "zed (a section path deeper than a subsection"},
    {"SectionOfficerMovesHisUserToSubsectionWithControl", "sam",
     one_changed("sam", move_to({"support", "desk\x7F"})), "sam (a section name holds a control character"},
};
// The table has to stand above this line, as objects of one file are initialized in order. Among
// its rows, the overlong bytes C0 BB carry the bits of 0x3B, a semicolon: a lenient decoder would
// turn them into the character that other rows forbid. They are refused as not being UTF-8, before
// any question of which characters the name holds.
INSTANTIATE_TEST_SUITE_P(Names, ManageUsersRules, ::testing::ValuesIn(kNames), vc::test::row_name<ManageRow>);

// --- a new user's record: what the user manager's new user holds, nothing more -------------

const ManageRow kNewUserRecords[] = {
    {"NewUserWithKeySets", "alice", new_dora([](ManageOffice& t, vellumcrest_user& u) {
         // The row sets a level as well as making a key set, and the text it expects is the one
         // about key sets.
         u.set_security_level(0);
         u.make_key_set(t.keys_.crypto, -1);
     }),
     "dora (a new user's key sets are made at the first login)"},
    {"NewUserWithAKeySetSignedByTheOfficer", "alice", new_dora([](ManageOffice& t, vellumcrest_user& u) {
         u.set_security_level(0);
         u.make_key_set(t.keys_.crypto, -1);
         // The signature comes from alice, a real officer and the sender of the request. The text
         // expected is the same as without it: an officer's signature does not make the keys
         // acceptable in a new user.
         t.member("alice").sign_user_key_set(u, t.keys_.crypto, true);
     }),
     "dora (a new user's key sets are made at the first login)"},
    {"NewUserWithMasterKeys", "alice", new_dora([](ManageOffice& t, vellumcrest_user& u) {
         // Makes master keys but no key set, so that the refusal has to come from the master keys
         // themselves.
         u.master_keys().make_master_keys(t.keys_.crypto, 0, u.passphrase_key());
     }),
     "dora (a new user's master keys are made at the first login)"},
    {"NewUserEnrolledInAccountRecoveryByAnOutsider", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) {
         auto& recovery = u.master_keys().account_recovery;
         recovery.enrolled = true;
         // One agent, a threshold of one and one split agree with each other, so the enrolment
         // cannot be refused for numbers that do not match. What must be refused is that a new
         // user is enrolled at all.
         recovery.threshold = 1;
         recovery.agent_count = 1;
         // The split gets a name and a key index but no key material: the rule has to go by the
         // enrolment, not by whether the split could be used.
         recovery.splits.push_back(std::make_unique<vellumcrest_master_key_split>());
         recovery.splits.back()->name = "mallory";
         recovery.splits.back()->key_index = 0;
     }),
     "dora (a new user is enrolled in no recovery)"},
    {"NewUserEnrolledInPasswordReset", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.master_keys().password_reset.enrolled = true; }),
     "dora (a new user is enrolled in no recovery)"},
    {"NewUserWithASecurityLevel", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_security_level(2); }),
     "dora (a new user's security level is set at the first login)"},
    {"NewUserWithPrivateData", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_private_data_number(3); }),
     "dora (a new user has no private data)"},
    // The details dialog refuses an empty full name and an address that is
    // not valid; the office program's add-user makes users with neither.
    {"NewUserWithoutAFullName", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_full_name(""); }),
     "dora (a full name is empty)"},
    {"NewUserWithAFullNameOfWhiteSpace", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_full_name(" \t\xC2\xA0"); }),
     "dora (a full name is empty)"},
    {"NewUserWithAFullNameNotUtf8", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_full_name("Dora\xFF"); }),
     "dora (a full name is not UTF-8)"},
    {"NewUserWithoutAnEmailAddress", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_email(""); }),
     "dora (an e-mail address is not valid)"},
    {"NewUserWithAnEmailAddressWithoutAt", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_email("dora.example.com"); }),
     "dora (an e-mail address is not valid)"},
    {"NewUserWithAnEmailAddressWithAOneLetterDomain", "alice",
     new_dora([](ManageOffice&, vellumcrest_user& u) { u.set_email("dora@example.c"); }),
     "dora (an e-mail address is not valid)"},
    {"ChangedUserWithAFullNameOfWhiteSpace", "alice",
     one_changed("bob", [](vellumcrest_user& u) { u.set_full_name("  "); }), "bob (a full name is empty)"},
    {"ChangedUserWithAnInvalidEmailAddress", "alice",
     one_changed("bob", [](vellumcrest_user& u) { u.set_email("not an address"); }),
     "bob (an e-mail address is not valid)"},
    {"ChangedUserWithoutContactDataDisabled", "alice", one_changed("zed", disable), nullptr},
    {"ChangedUserGivenContactData", "alice",
     one_changed("zed",
                 [](vellumcrest_user& u) {
                     // Zed starts without contact data. The row above disables him as he is and is
                     // accepted, while bob is refused once his full name becomes blank or his
                     // address invalid. Here zed gets a valid pair, which must be accepted too.
                     u.set_full_name("Zed");
                     u.set_email("zed@example.com");
                 }),
     nullptr},
};
// A blank full name counts as empty, not as a wrong character: the row with a space, a tab and a
// no-break space expects "a full name is empty", although a tab is a control character that a user
// name may not hold.
INSTANTIATE_TEST_SUITE_P(NewUserRecords, ManageUsersRules, ::testing::ValuesIn(kNewUserRecords),
                         vc::test::row_name<ManageRow>);

// --- the last enabled officer of the sender's part of the office -----------------------------

const ManageRow kLastOfficers[] = {
    {"SectionsLastOfficerDisablesHimself", "sam", one_changed("sam", disable),
     "sam (section support would have no enabled security officer left)"},
    {"SectionsLastOfficerDemotesHimself", "sam", one_changed("sam", demote),
     "sam (section support would have no enabled security officer left)"},
    {"SectionsLastOfficerMovesIntoASubsection", "sam", one_changed("sam", move_to({"support", "desk"})),
     nullptr},
    {"SectionOfficerHandsOverToANewOfficer", "sam", hand_over_to_new_officer("sam", {"support"}, true),
     nullptr},
    {"SectionOfficerHandsOverToADisabledOfficer", "sam", hand_over_to_new_officer("sam", {"support"}, false),
     "sam (section support would have no enabled security officer left)"},
    {"OfficeOfficerDemotesHimselfWhileOthersRemain", "alice", one_changed("alice", demote), nullptr},
    {"OfficeOfficerDemotesASectionsLastOfficer", "alice", one_changed("sam", demote), nullptr},
    {"OfficesLastOfficersDemotedTogether", "alice",
     changed_together({{"olga", demote}, {"pete", disable}, {"alice", demote}}),
     "alice (the office would have no enabled security officer left)"},
    {"OfficesLastOfficerMovesIntoASection", "alice",
     changed_together({{"olga", disable}, {"pete", demote}, {"alice", move_to({"sales"})}}),
     "alice (the office would have no enabled security officer left)"},
    {"OfficesLastOfficerHandsOverToADisabledOfficer", "alice",
     [](ManageOffice& t) {
         // Makes the hand-over function and calls it at once. With the two lines after it the list
         // has four records: a new disabled officer and the demotions of alice, olga and pete.
         // Three enabled officers go and none comes, so the request is refused.
         user_list users = hand_over_to_new_officer("alice", {}, false)(t);
         users.push_back(changed(t, "olga", demote));
         users.push_back(changed(t, "pete", demote));
         return users;
     },
     "alice (the office would have no enabled security officer left)"},
};
// The rule protects the sender's own part of the office: alice may demote sam, the only officer of
// "support", while sam may not do it himself. Numbers are judged after the whole list, so alice
// may step down alone while olga and pete remain, but not together with them.
INSTANTIATE_TEST_SUITE_P(LastOfficers, ManageUsersRules, ::testing::ValuesIn(kLastOfficers),
                         vc::test::row_name<ManageRow>);

// --- who may manage whom ------------------------------------------------------------------

const ManageRow kWhoMay[] = {
    {"SectionOfficerCreatesAUserOfHisSection", "sam", new_user_named("dora", {"support"}), nullptr},
    {"SectionOfficerChangesAUserOfAnotherSection", "sam", one_changed("bob", give_new_full_name),
     "bob (not an officer for the user)"},
    {"SectionOfficerMovesAUserOfAnotherSectionIntoHis", "sam", one_changed("bob", move_to({"support"})),
     "bob (not an officer for the user)"},
    {"SectionOfficerChangesAnOfficeLevelUser", "sam", one_changed("zed", give_new_full_name),
     "zed (not an officer for the user)"},
    {"SectionOfficerMovesAnOfficeLevelUserIntoHisSection", "sam", one_changed("zed", move_to({"support"})),
     "zed (not an officer for the user)"},
    {"SectionOfficerDemotesAnOfficeLevelOfficer", "sam", one_changed("olga", demote),
     "olga (not an officer for the user)"},
    {"SectionOfficerDisablesAnOfficeLevelOfficer", "sam", one_changed("pete", disable),
     "pete (not an officer for the user)"},
    {"DemotedOfficerChangesAUser", "olga", one_changed("zed", give_new_full_name),
     "zed (not an officer for the user)",
     [](ManageOffice& t) {
         // A second session, opened while olga's is already open. Her right to change zed is thus
         // lost in the middle of a session, and the office must not go by what held at her login.
         ManageOffice::connection alice = t.join("alice");
         t.demote(alice, "olga");
     }},
    {"OfficerDisabledInTheStoreChangesAUser", "olga", one_changed("zed", give_new_full_name),
     "olga is no longer an enabled user",
     [](ManageOffice& t) {
         // Goes straight to the store instead of through a manage-users request, so olga's session
         // is not told by one. The refusal has to come from looking at her stored record when the
         // request arrives.
         std::unique_ptr<vellumcrest_user> olga = t.stored("olga");
         olga->set_enabled(false);
         ASSERT_TRUE(IsOk(t.store_->put_user(*olga)));
     }},
};
// The right to change a user follows from the section he is stored in, not the one the request
// gives him. Sam lists bob with the path "support", his own section, and is still refused because
// bob is stored in "sales".
INSTANTIATE_TEST_SUITE_P(WhoMay, ManageUsersRules, ::testing::ValuesIn(kWhoMay),
                         vc::test::row_name<ManageRow>);

// A refused name reaches neither the refusal text nor the office's log as
// sent: a line break in it would write a line of the sender's choosing.
TEST_F(ManageOffice, ARefusedNameWritesNoLineOfItsOwn)
{
    connection alice = join("alice");
    // Started after the login, so that it holds what the request logs and not alice's own login.
    vc::test::LogCapture log;
    auto response = manage(alice, member("alice"),
                           listed(new_user("dora\n2026-12-17 09:00:00 - office_session::handle_login: olga "
                                           "logged in")),
                           {{"alice", permission::kManager}});
    ASSERT_NE(response, nullptr);
    EXPECT_FALSE(response->success);
    // The text must still say why, but without the name: the row NewUserNameWithALineOfTheLog
    // expects "a name with a control character" in its place.
    EXPECT_EQ(response->error_text.find('\n'), std::string::npos) << response->error_text;
    for (const std::string& line : log.raw_lines())
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

} // namespace manage_rows
} // namespace
