// An office run by its people through their real programs. Alice, the
// officer, configures a policy with password reset and account recovery (two
// of three agents) at her first login, edits it (a password expiry, three
// secure delete passes) and reads its summary. She
// adds carol, dave and erin with the user manager and hands them the
// temporary pass phrases of its log; carol answers the reset questions at
// her first login, enrols in account recovery with alice, dave and erin as
// her agents (signing their keys), and alice puts her in a share group.
// Carol forgets her pass phrase twice: alice resets it with carol's answers;
// carol logs in with the temporary pass phrase, chooses a new one and, as
// her new keys ended her enrolment, enrols again. Then, after dave and erin
// disclosed their splits of carol's key, alice recovers her account, and
// carol logs in once more with a temporary pass phrase. Carol backs up a
// folder of 200 files and exports them equal on another computer, archives
// three documents that the extractor gives back for her phrase only, and
// imports a file that is securely deleted in three passes. Carol's idle
// lockout and sound hold after a new login.
#include "end_to_end/program_administration/program_administration_fixture.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/shell/recording_wiper.h"
#include "support/ui/program_backup.h"
#include "support/ui/program_messages.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/manager/user_manager_dlg.h"

#include <QRadioButton>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>
#include <optional>

namespace vc::app::program_administration_test {
namespace {

// The pass phrases carol chooses after the reset and after the recovery. They differ, so a later
// login with the second one can't succeed on keys left from the first.
const QString kCarolsResetPassphrase = QStringLiteral("Fix 10 old jam, wry bus! C");
const QString kCarolsRecoveredPassphrase = QStringLiteral("Get 10 odd fig, hut vow! C");
const QString kCarolsArchivePhrase = QStringLiteral("Seven maple lanterns drift east");

struct NewUser
{
    const char* name;
    const char* full_name;
};
// The order counts: the scripted detail dialogs are answered in it, and the length of the table
// sets how many users are created and how many temporary pass phrases are expected.
constexpr NewUser kNewUsers[] = {{"carol", "Carol Clark"}, {"dave", "Dave Dunn"}, {"erin", "Erin Ennis"}};

// The caller owns the record, which is null if the engine has none. It is fetched anew after each
// change of the account rather than kept, since a record held from before would not be a proof of
// the present state.
std::unique_ptr<vellumcrest_user> CurrentUserOf(const Person& person)
{
    std::unique_ptr<vellumcrest_user> record;
    if (!person.wiring().Engine().get_current_user(record))
        return nullptr;
    return record;
}

// Puts log lines into one string for the failure messages, with a bar between them.
std::string Joined(const QStringList& lines)
{
    return lines.join(QLatin1Char('|')).toStdString();
}

// Bytes of every value, in an order that does not repeat.
QByteArray GeneratedBytes(qsizetype size, std::uint64_t seed)
{
    // The buffer may start uninitialized because the loop writes each byte. Content depends on
    // seed and position alone, so the same call gives the same bytes again.
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(test::generated_byte(seed, static_cast<std::uint64_t>(i)));
    return bytes;
}

// The wiper of the person's secure deletion watched while this lives; the
// program's own comes back once the queue has nothing left in hand.
class WatchedWiper
{
public:
    // The wiper is handed over in the body, when both members are built. From here until the
    // destructor the deletion queue works through wiper_, so the object has to exist before the
    // deletion it is meant to see.
    explicit WatchedWiper(const Person& person) : deleter_(person.wiring().SecureDeleter())
    {
        deleter_.SetWiper(&wiper_);
    }
    ~WatchedWiper()
    {
        // The queue must be idle before the wiper is taken away, or a wipe in progress would still
        // be using wiper_ while it is destroyed. A null wiper brings the program's own back.
        EXPECT_TRUE(test::WaitUntil([this] { return deleter_.IsIdle(); }, kProgramWait));
        deleter_.SetWiper(nullptr);
    }
    // The deleter holds the address of wiper_, so a copy would leave it pointing into a different
    // object.
    WatchedWiper(const WatchedWiper&) = delete;
    WatchedWiper& operator=(const WatchedWiper&) = delete;

    // The wipe of the file that held these bytes, once it is done.
    std::optional<test::RecordingWiper::Wiped> WipeOf(const QByteArray& content) const
    {
        std::optional<test::RecordingWiper::Wiped> found;
        // The result of the wait is not needed: on a timeout found is still empty, and the caller
        // tests that. Wipes are recognised by the content the file had before, not by name; if
        // several match, the latest recorded one is returned.
        test::WaitUntil(
            [&] {
                for (const test::RecordingWiper::Wiped& wiped : wiper_.wiped())
                    if (wiped.before == content)
                        found = wiped;
                return found.has_value();
            },
            kProgramWait);
        return found;
    }

private:
    // The reference is bound once at construction, so the destructor gives the wiper back to the
    // same deleter that received it.
    shell::SecureDeleteManager& deleter_;
    test::RecordingWiper wiper_;
};

// Holds the stages of one long story as methods. They share the people, their current pass phrases
// and the office, and each stage builds on what earlier ones left behind, so they can't be
// reordered or run alone.
class OfficeAdministration : public ProgramAdministration
{
protected:
    // Carol enrols with alice, dave and erin as her agents, signing their
    // keys in the untrusted users dialog on the way.
    void CarolEnrolsInAccountRecovery()
    {
        // The script reports here how many agents were chosen, in the form "3 of 3".
        QString count;
        const test::CommandOutcome enrolled =
            test::EnrolInAccountRecovery(carol_, PassphraseOf(carol_), {"alice", "dave", "erin"}, count);
        EXPECT_TRUE(enrolled.ok()) << Joined(enrolled.log);
        EXPECT_TRUE(enrolled.log.contains(QStringLiteral("Key signatures updated"))) << Joined(enrolled.log);
        EXPECT_EQ(count, QStringLiteral("3 of 3"));
        // Besides the dialog's own report, the engine's record is read, so the enrolment is proven
        // in the account and not just in the window.
        const std::unique_ptr<vellumcrest_user> carol = CurrentUserOf(carol_);
        ASSERT_NE(carol, nullptr);
        EXPECT_TRUE(carol->is_enrolled_in_account_recovery());
        std::vector<std::string> agents;
        carol->get_account_recovery_agents(agents);
        // Sorted first, so that the comparison does not depend on the order in which the record
        // lists the agents.
        std::sort(agents.begin(), agents.end());
        EXPECT_EQ(agents, (std::vector<std::string>{"alice", "dave", "erin"}));
    }

    void OfficerSetsUpTheOffice()
    {
        SCOPED_TRACE("1: alice configures the policy at her first login, edits it and reads its summary");
        QString alice_temporary;
        QString bob_temporary;
        ASSERT_TRUE(ServeOffice(alice_temporary, bob_temporary));
        ASSERT_TRUE(FirstLogin(alice_, alice_temporary, true, OfficePolicy()));
        // The first login replaced the temporary pass phrase. Later steps take it from
        // PassphraseOf(), so the stored one has to follow each change at once.
        PassphraseOf(alice_) = test::ChosenPassphraseOf(alice_.user);
        // Checked before the edit below, so a setting lost at the first configuration is not
        // confused with one lost by editing.
        const COfficeOptions& configured = alice_.wiring().Data().GetOfficeOptions();
        EXPECT_EQ(configured.PasswordResetMode, 1);
        EXPECT_EQ(configured.AccountRecoveryMode, 1);
        EXPECT_EQ(configured.RecoveryTotal, 3);
        EXPECT_EQ(configured.RecoveryThreshold, 2);

        // Names just the two settings to change. The summary further down checks reset and
        // recovery again, which shows that the edit left them as they were.
        const test::CommandOutcome edited =
            test::EditPolicy(alice_, {.password_expiry_days = 90, .secure_delete_repetitions = 3});
        EXPECT_TRUE(edited.ok()) << Joined(edited.log);
        const COfficeOptions& policy = alice_.wiring().Data().GetOfficeOptions();
        EXPECT_EQ(policy.PasswordExpiryDays, 90);
        EXPECT_EQ(policy.SecureDeleteIterations, 3);
        EXPECT_EQ(policy.SecureDeleteProcedure, 1) << "pseudorandom data: one write a repetition";

        // The callback gets the dialog while it is still open, which is the moment to take its
        // picture; the text comes back after that.
        const QString summary = test::PolicySummary(alice_, [](QWidget& dialog) {
            AdministrationPicture(dialog, QStringLiteral("policy"), "alice");
        });
        // These are regular expressions: the plus repeats the space before it, so "Password
        // expiry: +90 days" matches with one space or with twenty, and the width of the summary's
        // columns does not matter.
        for (const char* row : {"Password Reset: +enabled", "Account Recovery: +enabled",
                                "Account Recovery total agents: +3", "Account Recovery threshold agents: +2",
                                "Password expiry: +90 days", "Secure delete iterations: +3"})
            EXPECT_TRUE(summary.contains(QRegularExpression(QString::fromLatin1(row))))
                << row << " in\n"
                << summary.toStdString();
    }

    void OfficerAddsUsersWhoEnrol()
    {
        // Temporary pass phrases by user name. Declared outside the blocks because the first one
        // fills it and the second logs in with it.
        std::map<QString, QString> temporary;
        {
            SCOPED_TRACE("2: alice adds carol, dave and erin in the user manager");
            // Taken before the user manager runs, so that the log it produces can be told from
            // messages that were already in alice's inbox.
            const std::vector<std::int64_t> inbox_before =
                test::MessagesInFilter(alice_, CMsgInterface::kInbox);
            // All answers are laid down before the command runs, because the modal dialogs have to
            // be answered while they are open. Their order is the order in which the windows
            // appear: user manager, section, then one dialog for each new user.
            test::ModalScript script;
            script.Expect(test::kUserManagerCaption)
                .Run([](QWidget* window) {
                    auto& dialog = static_cast<users::CUserManagerDlg&>(*window);
                    CUsersTreeCtrl& tree = dialog.Tree();
                    // The top item is made current first, so the new section is created from a
                    // known place in the tree.
                    tree.SetCurrentItem(tree.GetTopItem());
                    // Opens a dialog of its own, which the next scripted step answers with the
                    // name "Staff". The second expectation of the same caption is meant for that
                    // one, not for the manager itself.
                    test::ChooseNewInUserManager(dialog, QStringLiteral("Section..."));
                    for (std::size_t i = 0; i < std::size(kNewUsers); ++i)
                        test::ChooseNewInUserManager(dialog, QStringLiteral("User..."));
                    // By now the nested dialogs have been answered, so the users must stand in the
                    // tree even though the manager has not been confirmed yet.
                    for (const NewUser& user : kNewUsers)
                        EXPECT_NE(tree.FindUserItem(user.name), nullptr) << user.name;
                    // Selects the choice without mail to new users; the test takes the temporary
                    // pass phrases from the log instead.
                    qobject_cast<QRadioButton*>(FindControl(window, users::kIdNoNewUserEmail))
                        ->setChecked(true);
                })
                .Press(QStringLiteral("OK"));
            script.Expect(test::kUserManagerCaption)
                .Type(QStringLiteral("section_name"), QStringLiteral("Staff"))
                .Press(QStringLiteral("OK"));
            for (const NewUser& user : kNewUsers)
                test::TypeNewUserDetails(
                    script, QString::fromLatin1(user.name), QString::fromLatin1(user.full_name),
                    QStringLiteral("%1@example.org").arg(QString::fromLatin1(user.name)));
            ASSERT_TRUE(alice_.Run(test::kUserManagerCommand));
            // The command's success alone doesn't prove that each scripted dialog came up. An
            // unfinished script would mean that a window was missed.
            ASSERT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
            ASSERT_TRUE(alice_.WaitSettled());
            const QString log = test::NewUserManagerLog(alice_, inbox_before);
            temporary = test::PassphrasesInLog(log);
            // Three new users need three pass phrases. The assertion stops here with the log's
            // text, before a login is tried with a missing one.
            ASSERT_EQ(temporary.size(), std::size(kNewUsers)) << log.toStdString();
        }
        {
            SCOPED_TRACE("2: dave, erin and carol log in, carol answering the reset questions");
            for (Person* person : {&dave_, &erin_, &carol_}) {
                FirstLoginOfNewUser(*person, temporary);
                // A failed ASSERT inside the helper leaves only the helper, so it is checked here
                // for each person before the next one starts.
                ASSERT_FALSE(HasFatalFailure()) << person->user;
            }
            // The agents reach carol's program on their own time after their logins. She can't
            // choose them in the enrolment below before it knows all three.
            for (const char* agent : {"alice", "dave", "erin"})
                ASSERT_TRUE(test::WaitUntil([&] { return KnowsUser(carol_, agent); }, kProgramWait)) << agent;
            const std::unique_ptr<vellumcrest_user> carol = CurrentUserOf(carol_);
            ASSERT_NE(carol, nullptr);
            EXPECT_TRUE(carol->is_enrolled_in_password_reset());
        }
        {
            SCOPED_TRACE("2: carol enrols in account recovery with alice, dave and erin");
            CarolEnrolsInAccountRecovery();
            AdministrationPicture(carol_, QStringLiteral("enrolled"));
        }
        {
            SCOPED_TRACE("2: alice puts carol in the share group \"Sales\"");
            // Set by the script while the dialog is open, so it has to outlive the run. It guards
            // against a group that was saved without carol being picked in the list.
            bool chosen = false;
            test::ModalScript script;
            test::ScriptNewShareGroup(script, QStringLiteral("Sales"), {{"carol", QStringLiteral("Author")}},
                                      true, chosen);
            const test::CommandOutcome grouped = test::RunScripted(alice_, test::kShareGroupsCommand, script,
                                                                   QStringLiteral("Share Groups updated"));
            EXPECT_TRUE(grouped.ok()) << Joined(grouped.log);
            EXPECT_TRUE(chosen);
            // Alice's success is not enough: the group has to arrive in carol's program as well,
            // which happens some time later and is therefore waited for.
            EXPECT_TRUE(test::WaitUntil([&] { return test::HoldsShareGroupWith(carol_, "Sales", "carol"); },
                                        kProgramWait));
            ShowUsers(alice_);
            AdministrationPicture(alice_, QStringLiteral("users"));
        }
    }

    void CarolRegainsHerAccountTwice()
    {
        {
            SCOPED_TRACE("3: alice resets carol's forgotten pass phrase with her answers");
            // Carol is taken offline first, as someone who has forgotten her pass phrase would be;
            // her next login is the one with the temporary phrase.
            ASSERT_TRUE(test::DisconnectPerson(carol_));
            test::CommandOutcome reset;
            // The answers are the scripted ones carol gave at her first login, passed on here as
            // if she told them to alice.
            const std::string temporary = test::CoordinatePasswordReset(
                alice_, PassphraseOf(alice_), "carol",
                std::vector<std::string>(std::begin(test::kScriptAnswers), std::end(test::kScriptAnswers)),
                reset);
            EXPECT_TRUE(reset.ok()) << Joined(reset.log);
            EXPECT_TRUE(reset.log.contains(QStringLiteral("Retrieval complete"))) << Joined(reset.log);
            // A temporary pass phrase has 10 characters. A failed reset would give something else,
            // and the login below would then fail with a less clear message.
            ASSERT_EQ(temporary.size(), 10u);
            ASSERT_TRUE(test::LogInAfterRecovery(carol_, QString::fromStdString(temporary),
                                                 kCarolsResetPassphrase, true))
                << carol_.connection().toStdString() << ": " << Joined(carol_.LogLines());
            PassphraseOf(carol_) = kCarolsResetPassphrase;
            AdministrationPicture(carol_, QStringLiteral("reset"));
        }
        {
            SCOPED_TRACE("3: carol's new keys ended her account recovery: she enrols again");
            // Read after the login that changed her keys, since the question is what the account
            // looks like now.
            const std::unique_ptr<vellumcrest_user> carol = CurrentUserOf(carol_);
            ASSERT_NE(carol, nullptr);
            EXPECT_FALSE(carol->is_enrolled_in_account_recovery());
            EXPECT_TRUE(carol->is_enrolled_in_password_reset()) << "the wizard asked the questions again";
            // Needed for the next block and not just for show: without a fresh enrolment dave and
            // erin would hold no split of her new key to disclose.
            CarolEnrolsInAccountRecovery();
        }
        {
            SCOPED_TRACE("3: dave and erin disclose, and alice recovers carol's account");
            ASSERT_TRUE(test::DisconnectPerson(carol_));
            // Both agents disclose to alice, who is an agent herself, before she opens the
            // recovery.
            for (Person* agent : {&dave_, &erin_}) {
                const test::CommandOutcome disclosed =
                    test::DiscloseToCoordinators(*agent, PassphraseOf(*agent), "carol", {"alice"});
                EXPECT_TRUE(disclosed.ok()) << agent->user << ": " << Joined(disclosed.log);
            }
            test::CommandOutcome recovered;
            const test::CoordinatorView view =
                test::CoordinateAccountRecovery(alice_, PassphraseOf(alice_), "carol", recovered);
            EXPECT_TRUE(recovered.ok()) << Joined(recovered.log);
            EXPECT_EQ(view.total, QStringLiteral("3"));
            EXPECT_EQ(view.threshold, QStringLiteral("2"));
            // Two of three would do, and here all three are in: alice's own plus one each from
            // dave and erin. That is why the list of agents still to ask has to be empty.
            EXPECT_EQ(view.disclosed, QStringLiteral("3")) << "alice's own split, dave's and erin's";
            EXPECT_TRUE(view.to_ask.isEmpty());
            EXPECT_EQ(view.reached, security::kCoordinatorRecoverTemplate);
            ASSERT_EQ(view.temporary.size(), 10u);
            AdministrationPicture(alice_, QStringLiteral("recovery"));
            ASSERT_TRUE(test::LogInAfterRecovery(carol_, QString::fromStdString(view.temporary),
                                                 kCarolsRecoveredPassphrase, true))
                << carol_.connection().toStdString() << ": " << Joined(carol_.LogLines());
            // Later logins, on this computer and on the other one, take the pass phrase from here.
            PassphraseOf(carol_) = kCarolsRecoveredPassphrase;
            AdministrationPicture(carol_, QStringLiteral("recovered"));
        }
    }

    void CarolBacksUpAFolderAndExportsItElsewhere()
    {
        SCOPED_TRACE("4: carol backs up 200 files; on another computer her export of them is equal");
        const QString folder = Folder(root_ / "home") + QStringLiteral("/Projects");
        const QString name = QStringLiteral("Projects");
        // Gives back path and content of the 200 files. The map is the reference for both the
        // report and the export, so nothing is read back from the source folder for comparison.
        const std::map<QString, QByteArray> files = test::WriteBackupFolder(folder, 200, 2048, 23);
        ASSERT_EQ(files.size(), 200u);
        ASSERT_TRUE(test::ShowBackupJobs(carol_));
        ASSERT_TRUE(test::CreateRunNowBackupJob(carol_, folder, name));
        ASSERT_TRUE(test::WaitForBackupStatus(carol_, name, test::kBackupSuccess))
            << test::BackupJobStatus(carol_, name) << ": " << Joined(carol_.LogLines());
        AdministrationPicture(carol_, QStringLiteral("backup"));
        const test::BackupReportView report = test::ViewBackupReport(carol_, name);
        EXPECT_EQ(report.run_statuses, QStringList{test::kBackupSuccess});
        // As a map the report's rows are keyed by path, so a file listed twice would count once
        // and the size check would notice a missing one. A path that is absent reads as an empty
        // status below and fails the comparison with its name.
        std::map<QString, QString> listed(report.files.begin(), report.files.end());
        EXPECT_EQ(listed.size(), files.size());
        for (const auto& [path, bytes] : files)
            EXPECT_EQ(listed[path], test::kBackupSuccess) << path.toStdString();
        // The job's id and the backup folder's name are part of the exported paths. They are read
        // while carol is still logged in here, because the export runs after this program has
        // disconnected.
        const std::int64_t job = test::BackupJobId(carol_, name);
        const QString backups = carol_.wiring().DocInterface().GetBackupsFolderName();
        ASSERT_TRUE(test::DisconnectPerson(carol_));
        {
            // The other computer has to be set up before the program is started on it and to
            // outlast it. Being declared first, it is destroyed last; the block ends both before
            // carol logs in on her own computer again.
            const test::FreshComputer elsewhere(root_ / "carols-other-computer", office_.port(), "carol");
            ASSERT_TRUE(elsewhere.ready()) << elsewhere.error().toStdString();
            // A second program for the same user, with no state carried over from carol_, so what
            // it exports has to come from the office.
            Person other("carol");
            ASSERT_TRUE(other.LaterLogin(PassphraseOf(carol_))) << Joined(other.LogLines());
            const QString target = Folder(root_ / "carols-other-computer" / "exported");
            ASSERT_TRUE(QDir().mkpath(target));
            ASSERT_TRUE(test::ExportBackupsFolder(other, target)) << Joined(other.LogLines());
            // Compared inside EXPECT_TRUE, so that a failure names the path without printing two
            // files' worth of bytes.
            for (const auto& [path, bytes] : files)
                EXPECT_TRUE(program_documents_test::ReadBytes(
                                test::ExportedBackupPath(target, backups, name, job, path)) == bytes)
                    << path.toStdString();
            ASSERT_TRUE(test::DisconnectPerson(other));
            ASSERT_TRUE(test::ClosePerson(other));
        }
        // Carol's own program was disconnected for the export; the following stages expect it
        // online.
        ASSERT_TRUE(test::LogInWith(carol_, PassphraseOf(carol_))) << carol_.connection().toStdString();
    }

    void CarolArchivesThreeDocuments()
    {
        SCOPED_TRACE("5: carol archives three documents; the extractor gives them back for her phrase only");
        const QString sources = Folder(root_ / "carol-reports");
        ASSERT_TRUE(QDir().mkpath(sources));
        // Different sizes and kinds: 48 * 1024 = 49152 bytes of text, a short text of 700, and 200
        // * 1024 + 7 = 204807 bytes of binary data, which does not end on a round block size.
        const std::pair<QString, QByteArray> files[] = {
            {QStringLiteral("Budget 2027.txt"), program_documents_test::GeneratedText(48 * 1024, 51)},
            {QStringLiteral("Minutes.txt"), program_documents_test::GeneratedText(700, 52)},
            {QStringLiteral("Floor plan.bin"), GeneratedBytes(200 * 1024 + 7, 53)},
        };
        std::vector<std::int64_t> ids;
        for (const auto& [name, content] : files) {
            const QString path = sources + QLatin1Char('/') + name;
            ASSERT_TRUE(program_documents_test::WriteBytes(path, content));
            // The last argument is false, so the original stays; the secure deletion stage passes
            // true. An id of 0 means that the import failed.
            ids.push_back(ImportOwnFile(carol_, path, QStringLiteral("Reports"), false));
            ASSERT_NE(ids.back(), 0) << name.toStdString() << ": " << Joined(carol_.LogLines());
        }
        // Carol's login left her in another area: she clicks the documents.
        test::ShowDocumentsArea(carol_.wiring());
        // The rows appear in the list some time after the import. Selecting before all three are
        // there would archive fewer documents.
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                return std::ranges::all_of(ids,
                                           [&](std::int64_t id) { return carol_.pane().FindRow(id) >= 0; });
            },
            kProgramWait))
            << "rows " << carol_.list().GetRowCount() << ", filter "
            << carol_.wiring().DocInterface().GetCurrentFilter();
        carol_.pane().SelectRows(ids);
        ASSERT_EQ(carol_.pane().SelectedCount(), 3);

        const QString archive_folder = Folder(root_ / "carol-archives");
        ASSERT_TRUE(QDir().mkpath(archive_folder));
        const QString archive = archive_folder + QStringLiteral("/Reports.archive.exe");
        // The callback takes the wizard's picture while it is open. The archive is looked for only
        // after the program has settled, as writing it may outlast the wizard.
        ASSERT_TRUE(test::ArchiveSelection(carol_, archive, kCarolsArchivePhrase, [](QWidget& wizard) {
            AdministrationPicture(wizard, QStringLiteral("archive"), "carol");
        }));
        ASSERT_TRUE(carol_.WaitSettled());
        ASSERT_TRUE(QFileInfo::exists(archive)) << Joined(carol_.LogLines());

        const QString extracted = Folder(root_ / "extracted");
        ASSERT_TRUE(QDir().mkpath(extracted));
        const test::ExtractorRun given_back = test::RunExtractor(archive, extracted, kCarolsArchivePhrase);
        EXPECT_EQ(given_back.exit_code, 0) << given_back.err.toStdString();
        EXPECT_TRUE(given_back.out.contains(QStringLiteral("by carol"))) << given_back.out.toStdString();
        for (const auto& [name, content] : files)
            EXPECT_TRUE(program_documents_test::ReadBytes(extracted + QLatin1Char('/') + name) == content)
                << name.toStdString();
        // The same number of files as went in, so the extractor left nothing extra beside them.
        EXPECT_EQ(program_documents_test::FilesBelow(extracted).size(), std::size(files));

        // A folder of its own, so that a file found in it could only come from the refused run.
        const QString refused = Folder(root_ / "refused");
        ASSERT_TRUE(QDir().mkpath(refused));
        // The wrong phrase is the beginning of the right one, so an extractor that compared just a
        // part of it would be caught.
        const test::ExtractorRun wrong =
            test::RunExtractor(archive, refused, QStringLiteral("Seven maple lanterns"));
        EXPECT_EQ(wrong.exit_code, 1);
        EXPECT_TRUE(wrong.err.contains(QStringLiteral("Error: incorrect password")))
            << wrong.err.toStdString();
        EXPECT_TRUE(program_documents_test::FilesBelow(refused).isEmpty());
    }

    void CarolSecurelyDeletesAnImportedFile()
    {
        SCOPED_TRACE("6: carol imports a file and its original is wiped in the policy's three passes");
        EXPECT_EQ(carol_.wiring().Central().SecureDeletePassCount(), 3) << "the policy alice edited";
        const QString folder = Folder(root_ / "carol-private");
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/Salaries.txt");
        // 300 * 1024 + 3 = 307203 bytes: the odd three at the end show whether the last,
        // incomplete block is overwritten too.
        const QByteArray content = program_documents_test::GeneratedText(300 * 1024 + 3, 61);
        ASSERT_TRUE(program_documents_test::WriteBytes(file, content));

        // In place before the import, because the import itself hands the original over for
        // deletion; a wiper set afterwards could miss it.
        const WatchedWiper watched(carol_);
        const std::int64_t id = ImportOwnFile(carol_, file, QStringLiteral("Private"), true);
        ASSERT_NE(id, 0) << Joined(carol_.LogLines());
        // Found by its content, which is why the generated text is kept. An empty result means
        // that no such wipe was seen within the waiting time.
        const std::optional<test::RecordingWiper::Wiped> wiped = watched.WipeOf(content);
        ASSERT_TRUE(wiped.has_value()) << Joined(carol_.LogLines());
        EXPECT_EQ(wiped->outcome, shell::WipeOutcome::Wiped);
        EXPECT_EQ(wiped->passes, 3);
        EXPECT_EQ(wiped->procedure, shell::SecureFileWipe::kRandomProcedure);
        // Fewest and most are counted over the bytes of the file. Both being 3 means that no byte
        // was skipped in a pass and none was written more often.
        EXPECT_EQ(wiped->fewest_writes, 3) << "three passes over every byte";
        EXPECT_EQ(wiped->most_writes, 3);
        // Same length but other bytes: the file was overwritten in place rather than cut short,
        // which could leave old content on the disk.
        EXPECT_EQ(wiped->after.size(), content.size());
        EXPECT_NE(wiped->after, content) << "overwritten, not only unlinked";
        EXPECT_FALSE(wiped->name_left);
        EXPECT_FALSE(QFileInfo::exists(file));
        EXPECT_TRUE(program_documents_test::FilesBelow(folder).isEmpty());
        // Wiping concerns the original on disk alone; the imported document must still have a
        // complete version.
        EXPECT_NE(carol_.CompleteVersion(id), 0u) << "the document keeps the content";
        AdministrationPicture(carol_, QStringLiteral("wipe"));
    }

    void CarolKeepsHerOptions()
    {
        SCOPED_TRACE("7: carol's idle lockout and sound hold after a new login");
        // Reads the options afresh at each call. The two settings are kept in different places,
        // the idle minutes in Items() and the sound in Local(), so one of them could be lost while
        // the other survives.
        const auto holds = [this] {
            const COptions& options = carol_.wiring().Data().GetUserOptions();
            return options.Items().idle_minutes == 15u && !options.Local().message_sound;
        };
        {
            test::ModalScript script;
            // 15 minutes of idle time and 0 for the sound, which holds() expects as message_sound
            // being false.
            test::ScriptLockoutAndSound(script, 15, 0);
            ASSERT_TRUE(carol_.Run(test::kOptionsCommand));
            EXPECT_TRUE(script.finished());
            ASSERT_TRUE(carol_.WaitSettled());
        }
        // Checked before the new login as well, so a failure after it points to saving or loading
        // and not to the dialog.
        EXPECT_TRUE(holds());
        ASSERT_TRUE(test::DisconnectPerson(carol_));
        ASSERT_TRUE(test::LogInWith(carol_, PassphraseOf(carol_))) << carol_.connection().toStdString();
        EXPECT_TRUE(holds());
        AdministrationPicture(carol_, QStringLiteral("options"));
    }
};

// A failed ASSERT ends only the stage it is in, so HasFatalFailure() is asked after each one.
// Without that the next stage would start from an office in an unknown state and bury the first
// failure under others.
TEST_F(OfficeAdministration, ItsPeopleRunTheOfficeThroughTheirPrograms)
{
    OfficerSetsUpTheOffice();
    ASSERT_FALSE(HasFatalFailure());
    OfficerAddsUsersWhoEnrol();
    ASSERT_FALSE(HasFatalFailure());
    CarolRegainsHerAccountTwice();
    ASSERT_FALSE(HasFatalFailure());
    CarolBacksUpAFolderAndExportsItElsewhere();
    ASSERT_FALSE(HasFatalFailure());
    CarolArchivesThreeDocuments();
    ASSERT_FALSE(HasFatalFailure());
    CarolSecurelyDeletesAnImportedFile();
    ASSERT_FALSE(HasFatalFailure());
    CarolKeepsHerOptions();
    ASSERT_FALSE(HasFatalFailure());
    // Reached only if the stages passed without a fatal failure; it ends the sessions of the
    // people still logged in.
    EveryoneLeaves();
}

} // namespace
} // namespace vc::app::program_administration_test
