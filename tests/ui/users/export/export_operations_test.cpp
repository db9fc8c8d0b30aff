// The export and import buttons of the user manager and the share-groups
// dialog over their working data: what is written, what is added, and what
// the user is told.
#include "export_bench.h"
#include "server/session/office_group_rules.h"
#include "server/session/office_manage_rules.h"
#include "server/store/office_store.h"
#include "support/log_capture.h"
#include "support/test_user_source.h"

#include <gtest/gtest.h>

#include <set>

namespace vc::test::exports {
namespace {

// Lists the users in the order of the record whatever their state, so a user removed again before
// OK is still among them.
std::vector<std::string> Names(const vellumcrest_user_info& users)
{
    std::vector<std::string> names;
    for (const auto& user : users.get_users())
        names.push_back(user->get_username());
    return names;
}

// Keeps the stored order, as the import tests check where new groups are placed and not just that
// they are there.
std::vector<std::string> GroupNames(const vellumcrest_share_groups& groups)
{
    std::vector<std::string> names;
    for (const auto& group : groups.get_share_groups())
        names.push_back(group->get_name());
    return names;
}

TEST(UsersExport, EmptyDataIsRefusedAndACancelledChoiceWritesNothing)
{
    ExportBench b;
    vellumcrest_user_info nobody;
    vellumcrest_share_groups no_groups;
    // One answer for each of the two warnings; the cancelled export further down must ask nothing
    // and so gets none.
    b.prompter.Answer(PromptAnswer::Ok).Answer(PromptAnswer::Ok);
    ExportUsers(b.ports, nobody, "Acme");
    ExportShareGroups(b.ports, no_groups, "Acme", {});
    ASSERT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_EQ(b.prompter.asked()[0].text, "There are no users to export.");
    EXPECT_EQ(b.prompter.asked()[1].text, "There are no share groups to export.");
    EXPECT_EQ(b.prompter.asked()[1].caption, "Vellumcrest");
    EXPECT_EQ(b.prompter.asked()[1].icon, PromptIcon::Warning);
    // The check for empty data comes before the file chooser, so no title was asked for.
    EXPECT_TRUE(b.asked_titles.empty());

    ExportUsers(b.ports, *b.users, "Acme"); // the chooser is cancelled
    // Cancelling is silent: the count stays at the two earlier warnings.
    EXPECT_EQ(b.prompter.asked().size(), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(b.dir.path()));
}

TEST(UsersExport, WritesTheUsersAndReportsWhere)
{
    ExportBench b;
    // A user created and removed before OK must not reach the file. Setting the state does not
    // take zoe out of the record, so the export has to filter by it.
    b.users->lookup("zoe", true)->management_state = vellumcrest_user::kCreatedThenDeleted;
    b.chosen = b.PathOf("out.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    ExportUsers(b.ports, *b.users, "A/B\\C");
    // Slash and backslash in the office name become underscores in the proposed name, so that the
    // name cannot be read as a path with folders.
    ASSERT_EQ(b.proposed.size(), 1u);
    EXPECT_EQ(b.proposed[0], "A_B_C users.dat");
    EXPECT_EQ(b.asked_titles[0], "Choose export file");
    EXPECT_EQ(b.LastPrompt().text, "Users exported to " + b.chosen);
    EXPECT_EQ(b.LastPrompt().icon, PromptIcon::Information);
    // The export enters the wait once for the whole file, not once for each user.
    EXPECT_EQ(b.wait.waits, 1);

    std::unique_ptr<VellumcrestExportUsers> read;
    ASSERT_TRUE(VellumcrestExportUsers::LoadFromFile(b.chosen.toStdString(), read));
    std::vector<std::string> names;
    for (const auto& user : read->Users)
        names.push_back(user->UserName);
    // Names() still lists zoe, who stands first in the bench's office, so the expected list drops
    // its first entry.
    std::vector<std::string> expected = Names(*b.users);
    expected.erase(expected.begin()); // zoe was removed again
    EXPECT_EQ(names, expected);
    EXPECT_EQ(read->Users[1]->SectionPath, (std::vector<std::string>{"Sales"}));

    // The folder does not exist, so storing fails: the user gets a warning with the path, and the
    // log gets the system's reason.
    b.chosen = b.PathOf("no folder/out.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    LogCapture log;
    ExportUsers(b.ports, *b.users, "Acme");
    EXPECT_EQ(b.LastPrompt().text, "Error writing to " + b.chosen);
    EXPECT_EQ(b.LastPrompt().icon, PromptIcon::Warning);
    EXPECT_TRUE(log.contains_prefix("VellumcrestExportUsers::StoreToFile: open file failed - "));
}

TEST(UsersImport, AddsNewValidUsersInFileOrderUnderThisOffice)
{
    ExportBench b;
    // Eight records cover the outcomes: two are added, three are passed over without a word
    // (carol, the second nina and the null record) and three are refused with a reason. A bad
    // record does not stop the import, as omar at the end shows.
    VellumcrestExportUsers file;
    file.Users.push_back(ExportUser("  nina ", "Other office", " Nina N ", "nina@x.org"));
    file.Users.push_back(ExportUser("carol", "Other office", "Someone Else", "c@x.org")); // present: dropped
    file.Users.push_back(ExportUser("nina", "Other office", "Second Nina", "n2@x.org"));  // twice: first kept
    file.Users.push_back(nullptr);                                                        // absent record
    file.Users.push_back(ExportUser("bad;name", "Other office"));
    file.Users.push_back(ExportUser("nofull", "Other office", "  "));
    file.Users.push_back(ExportUser("nomail", "Other office", "No Mail", "a@bc.d"));
    file.Users.push_back(ExportUser("omar", "Other office", "Omar O", "omar@x.org"));
    // The ports hold no signature check here, so this flag must be dropped, while the disabled
    // state set next to it is kept.
    file.Users.back()->SecurityOfficer = true;
    file.Users.back()->Enabled = false;
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));

    const std::vector<std::string> before = Names(*b.users);
    int added_calls = 0;
    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    ImportUsers(b.ports, *b.users, "Acme", nullptr, [&] { ++added_calls; });
    EXPECT_EQ(b.asked_titles[0], "Choose a file to import");
    // The callback runs once for the whole import, not once for each of the two users added.
    EXPECT_EQ(added_calls, 1);
    std::vector<std::string> expected = before;
    // New users go behind the present ones, in file order.
    expected.push_back("nina");
    expected.push_back("omar");
    EXPECT_EQ(Names(*b.users), expected);
    const vellumcrest_user& nina = *b.users->lookup("nina", true);
    // White space around the full name is cut, and the file's office name gives way to the office
    // passed in. The state kCreated is what makes the request send the user as new.
    EXPECT_EQ(nina.get_full_name(), "Nina N");
    EXPECT_EQ(nina.get_officename(), "Acme");
    EXPECT_EQ(nina.management_state, vellumcrest_user::kCreated);
    const vellumcrest_user& omar = *b.users->lookup("omar", true);
    EXPECT_FALSE(omar.is_security_officer()) << "an unsigned file makes no security officer";
    EXPECT_FALSE(omar.is_enabled());
    EXPECT_EQ(b.users->lookup("carol", true)->get_full_name(), "Carol C");
    // A name already present in the same spelling is left out of the report. One that differs in
    // case is named there, as a later test checks.
    EXPECT_EQ(b.LastPrompt().text,
              "Users imported from " + b.chosen +
                  "\n\nNot imported: bad;name (a user name holds one of \\/:;,*?\"<>|), "
                  "nofull (a full name is empty), nomail (an e-mail address is not valid)");
    EXPECT_EQ(b.LastPrompt().icon, PromptIcon::Information);

    // The same file again adds nothing new and still reports.
    b.prompter.Answer(PromptAnswer::Ok);
    ImportUsers(b.ports, *b.users, "Acme", nullptr, [&] { ++added_calls; });
    // Still one: with nina and omar now present no user is added, so the callback is not run
    // again.
    EXPECT_EQ(added_calls, 1);
    EXPECT_EQ(Names(*b.users), expected);
}

TEST(UsersImport, ANameOrSectionPathTheOfficeWouldRefuseIsNotImportedAndTheReasonLogged)
{
    // A path may hold a section and one subsection, so Sales, East passes and Sales, East, Corner
    // is too deep. The bytes C2 85 are UTF-8 for U+0085, a control character outside ASCII, which
    // a check for values below 0x20 would miss.
    const struct
    {
        const char* name;
        std::vector<std::string> path;
        const char* reason; // empty: imported
    } cases[] = {
        {"ctl\x01name", {}, "a user name holds a control character"},
        {"del\x7Fname", {}, "a user name holds a control character"},
        {"semi", {"Sales;West", "X"}, "a section name holds \";\""},
        {"subsemi", {"Sales", "West;X"}, "a section name holds \";\""},
        {"tabsection", {"Le\tgal"}, "a section name holds a control character"},
        {"c1subsection", {"Sales", "Ea\xC2\x85st"}, "a section name holds a control character"},
        {"nosection", {"", "East"}, "a section name is empty"},
        {"deep", {"Sales", "East", "Corner"}, "a section path deeper than a subsection"},
        {"east", {"Sales", "East"}, ""},
    };
    ExportBench b;
    VellumcrestExportUsers file;
    for (const auto& c : cases) {
        file.Users.push_back(ExportUser(c.name, "Other office"));
        file.Users.back()->SectionPath = c.path;
    }
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));
    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    LogCapture log;
    ImportUsers(b.ports, *b.users, "Acme", nullptr, {});
    // Filled in file order, which is also the order the report has to use.
    QStringList refused;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const vellumcrest_user* user = b.users->lookup(c.name);
        // An empty reason marks the one case that must come in, with both levels of its path
        // intact.
        if (*c.reason == '\0') {
            ASSERT_NE(user, nullptr);
            EXPECT_EQ(user->get_section_path(), c.path);
            continue;
        }
        EXPECT_EQ(user, nullptr);
        refused.append(QString::fromStdString(std::string(c.name) + " (" + c.reason + ")"));
        // The log line names the user, the file and the reason, so a refusal can still be traced
        // after the prompt is closed.
        EXPECT_TRUE(log.contains("ImportUsers: " + std::string(c.name) + " from " + b.chosen.toStdString() +
                                 " not imported - " + c.reason));
    }
    EXPECT_EQ(b.LastPrompt().text,
              "Users imported from " + b.chosen + "\n\nNot imported: " + refused.join(QStringLiteral(", ")));
}

// A file holds what anyone wrote into it: each record the office or the
// details dialog would refuse is left out and named in the report with the
// reason, no name is changed on its way in, and the users imported pass the
// office's rules for new users, so that the request that sends them is taken.
TEST(UsersImport, EachRecordTheOfficeOrTheDetailsDialogRefusesIsLeftOutWithItsReasonAndTheRestImported)
{
    // The order matters, since an earlier record can take a name: NINA is refused because of nina
    // just before it, and quinn because of Quinn. ED A0 80 would be the surrogate U+D800 and C0 AF
    // a two-byte form of the slash, both forbidden in UTF-8. C2 A0 and E2 80 83 are the no-break
    // space and the em space, so trimming has to go beyond ASCII white space.
    const struct
    {
        const char* what;
        std::string name;
        std::string full_name;
        std::string imported_as; // empty: left out
        std::string full_name_imported;
        std::string reason; // when left out
    } cases[] = {
        {"a user name that is not UTF-8", "jos\xE9", "Jose J", "", "", "a user name is not UTF-8"},
        {"a user name with an encoded surrogate", "ann\xED\xA0\x80", "Ann A", "", "",
         "a user name is not UTF-8"},
        {"an over-long encoding", "k\xC0\xAFm", "Kim K", "", "", "a user name is not UTF-8"},
        {"a full name that is not UTF-8", "jose", "Jos\xE9 J", "", "", "a full name is not UTF-8"},
        {"a present user in capitals", "CAROL", "Carol Two", "", "", "the user name is already in use"},
        {"a present user in other capitals", "bob", "Bob Two", "", "", "the user name is already in use"},
        {"a new user", "nina", "Nina N", "nina", "Nina N", ""},
        {"the new user again in capitals", "NINA", "Nina Two", "", "", "the user name is already in use"},
        {"a capital outside A to Z", "\xC3\x89mile", "Emile E", "", "",
         "a user name holds a capital other than A to Z"},
        {"names in white space", "\xC2\xA0olga\t", " Olga O\xE2\x80\x83", "olga", "Olga O", ""},
        {"a full name of white space only", "pat", " \xC2\xA0", "", "", "a full name is empty"},
        {"a name that is new in another spelling", "Quinn", "Quinn Q", "Quinn", "Quinn Q", ""},
        {"that name again in lower case", "quinn", "Quinn Two", "", "", "the user name is already in use"},
    };
    ExportBench b;
    VellumcrestExportUsers file;
    for (const auto& c : cases)
        file.Users.push_back(ExportUser(c.name, "Other office", c.full_name, "someone@x.org"));
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));
    const std::size_t before = Names(*b.users).size();
    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    LogCapture log;
    ImportUsers(b.ports, *b.users, "Acme", nullptr, {});

    QStringList refused;
    std::size_t imported = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.imported_as.empty()) {
            // This lookup goes by exact spelling: CAROL is not found although carol is present.
            EXPECT_EQ(b.users->lookup(c.name), nullptr);
            // Qt puts replacement characters for bytes that are not UTF-8, so the expected report
            // goes through the same conversion. The log line below is compared with the raw bytes
            // instead.
            refused.append(QString::fromStdString(c.name) + " (" + QString::fromStdString(c.reason) + ")");
            EXPECT_TRUE(log.contains("ImportUsers: " + c.name + " from " + b.chosen.toStdString() +
                                     " not imported - " + c.reason));
            continue;
        }
        ++imported;
        const vellumcrest_user* user = b.users->lookup(c.imported_as);
        ASSERT_NE(user, nullptr);
        EXPECT_EQ(user->get_full_name(), c.full_name_imported);
        EXPECT_EQ(user->management_state, vellumcrest_user::kCreated);
    }
    // Three cases come in: nina, olga and Quinn. A refused name that was repaired and added under
    // another spelling would escape the lookups above but raise this count.
    EXPECT_EQ(Names(*b.users).size(), before + imported) << "no name came in changed";
    // The refused record CAROL must not have written its full name over the present user.
    EXPECT_EQ(b.users->lookup("carol", true)->get_full_name(), "Carol C");
    EXPECT_EQ(b.LastPrompt().text,
              "Users imported from " + b.chosen + "\n\nNot imported: " + refused.join(QStringLiteral(", ")));

    // What the office checks of each user the request would send as new, and
    // that no two of the office's users share a name without regard to case.
    std::set<std::string> folded;
    for (const auto& user : b.users->get_users()) {
        SCOPED_TRACE(user->get_username());
        EXPECT_TRUE(folded.insert(vc::office::fold_name(user->get_username())).second) << "the name is taken";
        // The rules for new users are applied to those the import created; the others belonged to
        // the office before.
        if (user->management_state != vellumcrest_user::kCreated)
            continue;
        EXPECT_EQ(vc::office::manage_names_refusal(*user, nullptr), "");
        // An empty text means that the office has nothing to refuse.
        EXPECT_EQ(vc::office::new_user_refusal(*user), "");
    }
}

TEST(UsersImport, OnlyASignedFileCarriesTheSecurityOfficerFlag)
{
    // A null reason stands for a flag that is kept. In the last case no check is put into the
    // ports at all, which has to count as an unsigned file.
    const struct
    {
        const char* what;
        bool check_signature;
        bool verifies;
        const char* reason; // null: the flag is kept
    } cases[] = {
        {"signed", true, true, nullptr},
        {"the signature does not verify", true, false, "signed by someone else"},
        {"no signature check", false, false, "the file is not signed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new bench for each case, as omar from an earlier one would already be present and be
        // passed over.
        ExportBench b;
        VellumcrestExportUsers file;
        file.Users.push_back(ExportUser("omar", "Other office", "Omar O", "omar@x.org"));
        file.Users.back()->SecurityOfficer = true;
        file.Users.push_back(ExportUser("nina", "Other office", "Nina N", "nina@x.org"));
        ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));
        b.chosen = b.PathOf("in.dat");
        QString checked_path;
        if (c.check_signature)
            b.ports.file_signature_verifies = [&](const QString& path, std::string& reason) {
                // Notes which file was checked, so that the test can tell it was the chosen one.
                // The reason is filled on failure and has to turn up in the log line.
                checked_path = path;
                if (!c.verifies)
                    reason = c.reason;
                return c.verifies;
            };
        LogCapture log;
        b.prompter.Answer(PromptAnswer::Ok);
        ImportUsers(b.ports, *b.users, "Acme", nullptr, {});
        ASSERT_NE(b.users->lookup("omar", true), nullptr) << "the user is imported either way";
        EXPECT_EQ(b.users->lookup("omar", true)->is_security_officer(), c.reason == nullptr);
        // A verified signature grants nothing by itself: nina's record does not carry the flag, so
        // she does not get it.
        EXPECT_FALSE(b.users->lookup("nina", true)->is_security_officer());
        if (c.check_signature)
            EXPECT_EQ(checked_path, b.chosen);
        // For the signed case the line is built with an empty reason, and the check is that the
        // log does not hold it.
        const std::string line = "ImportUsers: omar from " + b.chosen.toStdString() +
                                 " imported without the security-officer flag - " +
                                 (c.reason != nullptr ? c.reason : "");
        EXPECT_EQ(log.contains(line), c.reason != nullptr);
        // The dropped flag is told in the log and not in the prompt, which reads the same in all
        // three cases.
        EXPECT_EQ(b.LastPrompt().text, "Users imported from " + b.chosen);
    }
}

// A user created in the user manager and removed again before OK never
// reached the office and frees his name, as in the tree: a file naming him
// adds him anew, and the request sends the new record.
TEST(UsersImport, AUserCreatedAndRemovedAgainBeforeOkIsImportedAnew)
{
    ExportBench b;
    // The old record stays in the list in this state, so the import has to look past it when it
    // decides whether the name is taken.
    b.users->lookup("zoe", true)->management_state = vellumcrest_user::kCreatedThenDeleted;
    VellumcrestExportUsers file;
    file.Users.push_back(ExportUser("zoe", "Other office", "Zoe Again", "zoe@x.org"));
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));

    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    int added_calls = 0;
    ImportUsers(b.ports, *b.users, "Acme", nullptr, [&] { ++added_calls; });
    EXPECT_EQ(added_calls, 1);
    EXPECT_EQ(b.LastPrompt().text.toStdString(), "Users imported from " + b.chosen.toStdString());
    const vellumcrest_user* zoe = b.users->lookup("zoe");
    ASSERT_NE(zoe, nullptr);
    EXPECT_EQ(zoe->management_state, vellumcrest_user::kCreated);
    EXPECT_EQ(zoe->get_full_name(), "Zoe Again");
    EXPECT_EQ(zoe->get_officename(), "Acme");
    // Collects what the request would carry under this name. A single entry with the new full name
    // shows that the old record is neither sent along nor sent in its place.
    std::vector<std::string> sent;
    for (const auto& user : b.users->extract_users_by_state())
        if (user->get_username() == "zoe")
            sent.push_back(user->get_full_name());
    EXPECT_EQ(sent, std::vector<std::string>{"Zoe Again"});
}

TEST(UsersImport, AFileThatCannotBeReadLeavesEverythingAsItWas)
{
    ExportBench b;
    VellumcrestExportShareGroups groups_file;
    groups_file.ShareGroups.push_back(ExportGroup("Team", true, {}));
    ASSERT_TRUE(groups_file.StoreToFile(b.PathOf("groups.dat").toStdString()));
    VellumcrestExportUsers users_file;
    users_file.Users.push_back(ExportUser("nina", "Acme"));
    ASSERT_TRUE(users_file.StoreToFile(b.PathOf("users.dat").toStdString()));
    WriteBytes(b.dir.path() / "empty.dat", {});

    const std::vector<std::string> users_before = Names(*b.users);
    const std::vector<std::string> groups_before = GroupNames(b.groups);
    int added_calls = 0;
    // Three kinds of unusable input: a well-formed file of the other kind, a file of no bytes and
    // a path with no file behind it.
    for (const char* name : {"groups.dat", "empty.dat", "missing.dat"}) {
        SCOPED_TRACE(name);
        b.chosen = b.PathOf(name);
        b.prompter.Answer(PromptAnswer::Ok);
        ImportUsers(b.ports, *b.users, "Acme", nullptr, [&] { ++added_calls; });
        EXPECT_EQ(b.LastPrompt().text, "Error reading " + b.chosen);
        EXPECT_EQ(b.LastPrompt().icon, PromptIcon::Warning);
    }
    // The other way round: a proper users file is handed to the share-groups import.
    for (const char* name : {"users.dat", "empty.dat"}) {
        SCOPED_TRACE(name);
        b.chosen = b.PathOf(name);
        b.prompter.Answer(PromptAnswer::Ok);
        ImportShareGroups(b.ports, b.groups, *b.users, 24, {}, [&] { ++added_calls; });
        EXPECT_EQ(b.LastPrompt().text, "Error reading " + b.chosen);
    }
    // The counter is shared by both loops, so one zero covers all five failed imports.
    EXPECT_EQ(added_calls, 0);
    EXPECT_EQ(Names(*b.users), users_before);
    EXPECT_EQ(GroupNames(b.groups), groups_before);
    // A successful share-groups import sets this mark, so finding it unset shows that the failures
    // did not touch the record's state either.
    EXPECT_FALSE(b.groups.is_valid());
}

TEST(ShareGroupsExport, WritesEveryGroupAfterTakingTheSelectedGroupsEdits)
{
    ExportBench b;
    b.chosen = b.PathOf("groups.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    bool committed = false;
    // Plays the part of the dialog storing the selected group's edits. The file is checked for
    // these edits, so the callback has to run before the groups are copied out.
    ExportShareGroups(b.ports, b.groups, "Acme", [&] {
        committed = true;
        // What the record calls covered is stored in the file as Public.
        b.groups.get_share_groups()[0]->set_covered(true);
        // Loading drops members the office cannot use, so the share goes to alice, who is usable
        // there; with another name the check below could fail for a reason outside the export.
        b.groups.get_share_groups()[0]->get_members().set_share("alice", 499);
    });
    EXPECT_TRUE(committed);
    EXPECT_EQ(b.proposed[0], "Acme share groups.dat");
    EXPECT_EQ(b.LastPrompt().text, "Share groups exported to " + b.chosen);
    std::unique_ptr<VellumcrestExportShareGroups> read;
    ASSERT_TRUE(VellumcrestExportShareGroups::LoadFromFile(*b.users, 24, b.chosen.toStdString(), read));
    ASSERT_EQ(read->ShareGroups.size(), 1u);
    EXPECT_EQ(read->ShareGroups[0]->Name, "Existing");
    EXPECT_TRUE(read->ShareGroups[0]->Public);
    EXPECT_TRUE(read->ShareGroups[0]->Members.is_equal(utree::Shares({{"alice", 499}})));
}

TEST(ShareGroupsImport, AddsNewNamesUnsignedAsStoredAndMarksTheRecordValid)
{
    ExportBench b;
    // Group names are compared by exact spelling, unlike user names, so existing comes in beside
    // Existing. The two Ghosts records show that a group whose members are all dropped is still
    // added, and that a later one with a usable member does not replace it.
    VellumcrestExportShareGroups file;
    file.ShareGroups.push_back(ExportGroup("Existing", true, {{"alice", 1}}));    // present: skipped
    file.ShareGroups.push_back(ExportGroup("existing", false, {{"alice", 499}})); // differs in case: added
    file.ShareGroups.push_back(ExportGroup("Ghosts", true, {{"ghost", 1}, {"ivan", 1}})); // no member left
    file.ShareGroups.push_back(ExportGroup("Ghosts", false, {{"zoe", 1}}));               // twice: first kept
    file.ShareGroups.push_back(nullptr);
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));

    int added_calls = 0;
    int commits = 0;
    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    // The first callback takes over pending edits and the second reports additions; each runs once
    // although two groups are added.
    ImportShareGroups(
        b.ports, b.groups, *b.users, 24, [&] { ++commits; }, [&] { ++added_calls; });
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(added_calls, 1);
    EXPECT_EQ(GroupNames(b.groups), (std::vector<std::string>{"Existing", "existing", "Ghosts"}));
    // The bench's record does not start out valid, so it is the import that sets this mark.
    EXPECT_TRUE(b.groups.is_valid());
    const vellumcrest_share_group& lower = *b.groups.get_share_groups()[1];
    EXPECT_FALSE(lower.is_covered());
    EXPECT_TRUE(lower.get_members().is_equal(utree::Shares({{"alice", 499}})));
    // No signer is filled in on import; the group stays unsigned until someone signs it.
    EXPECT_EQ(lower.get_signature().signer_user_name, "");
    const vellumcrest_share_group& ghosts = *b.groups.get_share_groups()[2];
    // The flag and the empty member list are those of the first Ghosts record; the second was not
    // public and had zoe as a member.
    EXPECT_TRUE(ghosts.is_covered());
    EXPECT_EQ(ghosts.get_members().get_entry_count(), 0);
    // Skipped duplicates and dropped members are not mentioned to the user: the text ends after
    // the path.
    EXPECT_EQ(b.LastPrompt().text, "Share groups imported from " + b.chosen);
}

TEST(ShareGroupsImport, AGroupWithoutANameOrWithAControlCharacterIsRefusedWithItsRecordAndTheRestIsImported)
{
    ExportBench b;
    // Record numbers count from one and include absent records: the null entry is number 3, so the
    // name of two blanks is number 4 and the one with the tab number 6. A name of blanks counts as
    // no name.
    VellumcrestExportShareGroups file;
    file.ShareGroups.push_back(ExportGroup("Team", true, {{"alice", 1}}));
    file.ShareGroups.push_back(ExportGroup("", true, {{"alice", 1}}));
    file.ShareGroups.push_back(nullptr);
    file.ShareGroups.push_back(ExportGroup("  ", false, {}));
    file.ShareGroups.push_back(ExportGroup("Later", false, {}));
    file.ShareGroups.push_back(ExportGroup("Tab\there", false, {}));
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));

    LogCapture log;
    int added_calls = 0;
    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    ImportShareGroups(b.ports, b.groups, *b.users, 24, {}, [&] { ++added_calls; });
    EXPECT_EQ(added_calls, 1);
    EXPECT_EQ(GroupNames(b.groups), (std::vector<std::string>{"Existing", "Team", "Later"}));
    EXPECT_EQ(b.LastPrompt().text, "Share groups imported from " + b.chosen +
                                       "\n\nNot imported: the share group in record 2 (no name), "
                                       "the share group in record 4 (no name), "
                                       "the share group in record 6 (a share group name with a control "
                                       "character)");
    // A missing name has a log line of its own wording, without the reason part that record 6 gets
    // below.
    for (const char* record : {"2", "4"})
        EXPECT_TRUE(log.contains("ImportShareGroups: the share group in record " + std::string(record) +
                                 " of " + b.chosen.toStdString() + " has no name"))
            << record;
    EXPECT_TRUE(log.contains("ImportShareGroups: the share group in record 6 of " + b.chosen.toStdString() +
                             " not imported - a share group name with a control character"));
}

// A group whose name the office refuses would have it refuse the whole set,
// and with it every other edit made in the dialog: it is left out and named
// with the reason, and the set with the rest is one the office takes.
TEST(ShareGroupsImport, EachGroupWhoseNameTheOfficeRefusesIsLeftOutWithItsReasonAndTheRestPassTheOffice)
{
    // The first four are ill-formed UTF-8: FF occurs in no sequence, ED B0 80 would be the
    // surrogate U+DC00, C0 BB is an over-long semicolon, and F4 90 80 80 gives U+110000, past the
    // last code point U+10FFFF. The last name is split into two literals because its letter a
    // would otherwise be read as a further hex digit of the escape before it.
    const struct
    {
        std::string name;
        std::string reason; // empty: imported
    } cases[] = {
        {"Team\xFF", "a share group name that is not UTF-8"},
        {"Team\xED\xB0\x80", "a share group name that is not UTF-8"},
        {"Team\xC0\xBB", "a share group name that is not UTF-8"},
        {"Team\xF4\x90\x80\x80", "a share group name that is not UTF-8"},
        {"Team\x7F", "a share group name with a control character"},
        {"Team", ""},
        {"T\xC3\xA9"
         "am",
         ""},
    };
    ExportBench b;
    VellumcrestExportShareGroups file;
    for (const auto& c : cases)
        file.ShareGroups.push_back(ExportGroup(c.name, true, {{"alice", 1}, {"judy", 499}}));
    ASSERT_TRUE(file.StoreToFile(b.PathOf("in.dat").toStdString()));
    b.chosen = b.PathOf("in.dat");
    b.prompter.Answer(PromptAnswer::Ok);
    LogCapture log;
    ImportShareGroups(b.ports, b.groups, *b.users, 24, {}, {});

    std::vector<std::string> expected = {"Existing"};
    QStringList refused;
    int record = 0;
    for (const auto& c : cases) {
        // Counted for the imported cases too, since the report numbers the records as they stand
        // in the file.
        ++record;
        SCOPED_TRACE(record);
        if (c.reason.empty()) {
            expected.push_back(c.name);
            continue;
        }
        // Both texts go into one arg() call, so that a percent sign in an inserted text cannot be
        // taken for a placeholder.
        refused.append(QStringLiteral("the share group in record %1 (%2)")
                           .arg(QString::number(record), QString::fromStdString(c.reason)));
        EXPECT_TRUE(log.contains("ImportShareGroups: the share group in record " + std::to_string(record) +
                                 " of " + b.chosen.toStdString() + " not imported - " + c.reason));
    }
    EXPECT_EQ(GroupNames(b.groups), expected);
    EXPECT_EQ(b.LastPrompt().text, "Share groups imported from " + b.chosen +
                                       "\n\nNot imported: " + refused.join(QStringLiteral(", ")));

    // The office's check needs a source of users, so it gets the same ones the import judged the
    // members by.
    TestUserSource office_users;
    for (const auto& user : b.users->get_users())
        office_users.add(*user);
    // The set is checked as one, together with the group that was there before, and the office's
    // reason is printed if it refuses.
    const vc::Status taken = vc::office::check_share_groups_content(b.groups, office_users);
    EXPECT_TRUE(taken.is_ok()) << taken.reason();
}

} // namespace
} // namespace vc::test::exports
