// The backup controller: the list and filter at the session's start and
// as the office answers, the command rules, creating, editing and deleting
// jobs, the run reports and their download, and a refused store.
#include "backup_interface_fixture.h"
#include "support/fatal_cases.h"

#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"

#include <QTreeWidgetItem>

#include <algorithm>

#include <gtest/gtest.h>

namespace vc::test::backup_interface_fixture {
namespace {

using vc::backup::CBackupInterface;
using vc::shell::FrameSessionState;

// After a refill the pane's rows, the ids in the filter and the count in the status line must
// agree.
TEST(BackupList, TheStartListsTheReadableJobsInFilter301AndSelectsIt)
{
    BackupInterfaceFixture f;
    f.jobs[13] = {"Music"};
    ASSERT_TRUE(f.StartShown());
    // A job that can no longer be read leaves the filter at the next refill.
    f.jobs.erase(13);
    // The engine's id list still holds 13, but its lookup now fails. The refill has to drop it on
    // that failure, leaving 11 and 12.
    f.controller.RefreshList();
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"Mail", "Photos"}));
    std::vector<std::int64_t> in_filter;
    f.tree.GetObjIDsInFilter(301, in_filter, false);
    EXPECT_EQ(in_filter, (std::vector<std::int64_t>{11, 12}));
    EXPECT_EQ(f.LastStatus(), QStringLiteral("2 jobs"));
    const QTreeWidgetItem* selected = f.tree.SelectedItem();
    ASSERT_NE(selected, nullptr);
    // Only the start of the label is compared, so text after the name does not matter here.
    EXPECT_TRUE(selected->text(0).startsWith(QStringLiteral("Backup Jobs")))
        << selected->text(0).toStdString();
}

TEST(BackupList, ARowRefreshedWhileThePaneIsHiddenGoesAndComesBackWhenShown)
{
    BackupInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    f.controller.SetActive(false);
    f.jobs[11].name = "Mail weekly";
    // With the pane hidden the changed row is taken out rather than updated, so no row with the
    // old name stays behind.
    f.controller.RefreshJob(11);
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"Photos"}));
    f.controller.SetActive(true);
    // Showing the pane is followed by setting the filter again, and the list filled then reads the
    // new name from the record.
    f.controller.SetFilter(301, true);
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"Mail weekly", "Photos"}));
    // A deleted job's answer drops it from filter and list.
    f.jobs.erase(12);
    // The same call that adds readable jobs removes one whose lookup fails: 12 leaves both the
    // list and filter 301, and the status falls to one job.
    f.controller.AddJobsToFilter({12});
    EXPECT_EQ(f.Listed(), (std::vector<std::string>{"Mail weekly"}));
    EXPECT_FALSE(f.tree.IsObjIDInFilter(12, 301));
    EXPECT_EQ(f.LastStatus(), QStringLiteral("1 job"));
}

// Delete stays enabled while at least one selected job can go: with 11 running, selecting 11 alone
// disables it, but 11 and 12 together do not. A run blocks Edit but not View Report, while missing
// versions block View Report but not Edit. Offline, only Select All and View Report remain.
TEST(BackupCommands, EnablingFollowsSessionPaneSelectionLockRunAndSynchronisation)
{
    const struct
    {
        const char* what;
        bool offline;
        bool active;
        std::vector<std::int64_t> selected;
        bool remote;
        bool running;
        bool unsynchronized;
        // Select All, Create, Edit, Delete, View Report.
        std::array<bool, 5> enabled;
    } cases[] = {
        {"online, one local job", false, true, {11}, false, false, false, {true, true, true, true, true}},
        {"pane hidden", false, false, {11}, false, false, false, {false, true, false, false, false}},
        {"nothing selected", false, true, {}, false, false, false, {true, true, false, false, false}},
        {"two selected", false, true, {11, 12}, false, false, false, {true, true, false, true, false}},
        {"remote", false, true, {11}, true, false, false, {true, true, false, true, true}},
        {"running", false, true, {11}, false, true, false, {true, true, false, false, true}},
        {"one of two running", false, true, {11, 12}, false, true, false, {true, true, false, true, false}},
        {"versions missing", false, true, {11}, false, false, true, {true, true, true, true, false}},
        {"offline", true, true, {11}, false, false, false, {true, false, false, false, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        // The record is set before the session starts, so the first load already sees the lock and
        // the missing versions.
        f.jobs[11].local = !c.remote;
        f.jobs[11].unsynchronized = c.unsynchronized;
        if (c.offline) {
            // The steps of StartShown written out, because the harness has to start offline and
            // the central interface is then started separately.
            f.ListJobsInEngine();
            ASSERT_TRUE(f.harness.StartOffline());
            ASSERT_TRUE(f.central->Start({}));
            f.controller.SetActive(true);
            ASSERT_TRUE(f.controller.LoadStateObject());
        } else {
            ASSERT_TRUE(f.StartShown());
        }
        // Both rows must be there before Select is used; otherwise a disabled command could simply
        // mean that nothing was selected.
        ASSERT_EQ(f.Listed().size(), 2u);
        if (c.running)
            f.MarkRunning(11);
        f.Select(c.selected);
        // Hiding comes after selecting, so the hidden case shows that the pane's state disables
        // the commands even though a row was chosen first.
        f.controller.SetActive(c.active);
        // Relies on the five command codes being consecutive, in the order of the enabled array:
        // the code minus kCmdSelectAll gives index 0 to 4.
        for (int code = CBackupInterface::kCmdSelectAll; code <= CBackupInterface::kCmdViewReport; ++code)
            EXPECT_EQ(f.controller.IsCommandEnabled(code), c.enabled[code - CBackupInterface::kCmdSelectAll])
                << code;
    }
}

// Like the two functions below it builds its own fixture and starts no session, so the call must
// be refused on its argument alone.
void AskForAnUnknownCode()
{
    BackupInterfaceFixture f;
    static_cast<void>(f.controller.IsCommandEnabled(87));
}

// Job 11 has a record, which leaves the version number as the thing refused. Version 0 stands for
// "none" in these records.
void AskForAReportOfVersionZero()
{
    BackupInterfaceFixture f;
    static_cast<void>(f.controller.GetBackupReport(11, 0));
}

// A creation is answered for one job at a time; two ids against a single set of create parameters
// break that rule.
void AnswerACreationOfTwoJobs()
{
    BackupInterfaceFixture f;
    Action action;
    action.object_ids = {11, 12};
    action.create_parameters.resize(1);
    f.controller.ServerResponseCreateSuccess(action);
}

TEST(BackupCommandsDeathTest, OurOwnMisusesAreFatal)
{
    // Each row pairs a misuse with the name of the method expected to stop it.
    static const vc::test::FatalCase cases[] = {
        {"code 87", &AskForAnUnknownCode, "CBackupInterface::IsCommandEnabled"},
        {"version 0", &AskForAReportOfVersionZero, "CBackupInterface::GetBackupReport"},
        {"two ids", &AnswerACreationOfTwoJobs, "CBackupInterface::ServerResponseCreateSuccess"},
    };
    vc::test::expect_fatal_cases(cases);
}

TEST(BackupCreate, FinishQueuesOneLockedCreationForTheCurrentUser)
{
    BackupInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    // One entry per wizard call, so its size also proves that the wizard ran exactly once.
    std::vector<QStringList> names_given;
    f.wizard = [&](BackupJobWizardRequest& request) {
        // The names are taken as the wizard opens, before the new job exists, so only Mail and
        // Photos are expected.
        names_given.push_back(request.job_names);
        request.job->Name = "Docs";
        request.metadata->Folders = {"/home/alice/Docs"};
        return vc::shell::kResultFinish;
    };
    f.controller.OnCreateJob();
    // An assertion, because the next line indexes the vector.
    ASSERT_EQ(names_given.size(), 1u);
    EXPECT_EQ(names_given[0], (QStringList{QStringLiteral("Mail"), QStringLiteral("Photos")}));
    ASSERT_EQ(f.Queued(), 1u);
    const Action& create = f.QueuedAt(0);
    EXPECT_EQ(create.type, 9);
    EXPECT_EQ(create.object_kind, 3);
    EXPECT_NE(create.owner_id, 0u);
    EXPECT_EQ(create.start_text, QStringLiteral("Creating backup job..."));
    EXPECT_EQ(create.completion_text, QStringLiteral("Backup job created"));
    ASSERT_EQ(create.create_parameters.size(), 1u);
    const CreateObjectEntry& entry = create.create_parameters[0];
    EXPECT_EQ(entry.fields.object_kind, 3u);
    EXPECT_FALSE(entry.fields.skip_unique_id_check);
    EXPECT_TRUE(entry.fields.lock_after_creation);
    EXPECT_TRUE(entry.fields.unique_id.is_null());
    EXPECT_EQ(entry.fields.first_version_value, 1u);
    std::int32_t permissions = 0;
    // permissions starts at 0, so the 4095 checked below has to come from the share list's entry
    // for the current user's name.
    EXPECT_TRUE(
        entry.fields.share_list.get_permissions(f.central->GetCurrentUserName().toStdString(), permissions));
    EXPECT_EQ(permissions, 4095);
    // The casts are to references and throw on a wrong type, so these lines check the kind of
    // header and metadata as well as the values from the wizard.
    EXPECT_EQ(dynamic_cast<const VellumcrestBackupJob&>(*entry.header).Name, "Docs");
    EXPECT_EQ(dynamic_cast<const VellumcrestBackupJobMetadata&>(*entry.metadata).Folders,
              std::vector<std::string>{"/home/alice/Docs"});
}

// Each case differs from a creation that succeeds in one point: the wizard's result, the users
// snapshot or the queue's admission.
TEST(BackupCreate, CancelAKilledWizardNoSnapshotOrARefusingQueueSendNothing)
{
    const struct
    {
        const char* what;
        int result;
        bool snapshot;
        bool admitted;
    } cases[] = {
        {"cancel", vc::shell::kResultCancel, true, true},
        {"killed", vc::shell::kResultKilled, true, true},
        {"no users snapshot", vc::shell::kResultFinish, false, true},
        {"the queue refuses", vc::shell::kResultFinish, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        ASSERT_TRUE(f.StartShown());
        f.wizard = [&c](BackupJobWizardRequest&) { return c.result; };
        // Replaced only after StartShown, so the session starts normally and the null snapshot is
        // met during the creation.
        if (!c.snapshot)
            f.harness.engine.script.local_users_info = [] {
                return std::unique_ptr<vellumcrest_user_info>();
            };
        f.central->Pump().SetAdmissionRule([&c](const Action&) { return c.admitted; });
        // Starting the session may already have posted messages, so the count is taken here and
        // compared afterwards instead of expecting zero.
        const std::size_t posted = f.harness.window.messages().size();
        f.controller.OnCreateJob();
        EXPECT_EQ(f.Queued(), 0u);
        EXPECT_EQ(f.harness.window.messages().size(), posted);
        EXPECT_EQ(f.Listed().size(), 2u);
    }
}

// The same answer is given for two schedules. Both put the new job in the list, but only the
// run-now one may start a run.
TEST(BackupCreate, ARunNowJobStartsAsSoonAsItsCreationIsAnswered)
{
    const struct
    {
        // The expected uploads; the length of the second field also serves as the expected number
        // of walks, one per started run.
        std::uint32_t schedule;
        std::vector<std::int64_t> started;
    } cases[] = {
        {VellumcrestBackupJob::kRunNow, {13}},
        {VellumcrestBackupJob::kDaily, {}},
    };
    for (const auto& c : cases) {
        BackupInterfaceFixture f;
        ASSERT_TRUE(f.StartShown());
        // The record must exist before the answer arrives, because a job the engine cannot look up
        // would not be listed.
        f.jobs[13] = {"Docs", c.schedule};
        Action answered;
        answered.object_ids = {13};
        answered.create_parameters.resize(1);
        auto header = std::make_unique<VellumcrestBackupJob>();
        // The schedule is set in the answered header as well as in the record, so both sources
        // agree about whether to run now.
        header->ScheduleKind = c.schedule;
        answered.create_parameters[0].header = std::move(header);
        f.controller.ServerResponseCreateSuccess(answered);
        // A run started: its walk registered and its first file asked for.
        EXPECT_EQ(f.documents.uploads, c.started);
        EXPECT_EQ(f.documents.walks.size(), c.started.size());
        // Docs has the highest id but comes first, so the rows are ordered by name and not by id.
        EXPECT_EQ(f.Listed(), (std::vector<std::string>{"Docs", "Mail", "Photos"}));
    }
}

TEST(BackupEdit, ALocalIdleJobIsEditedAndQueuedWithItsStamp)
{
    BackupInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    std::int64_t in_edit = 0;
    f.wizard = [&](BackupJobWizardRequest& request) {
        // Read inside the wizard because the job counts as being edited only while the wizard is
        // open; after EditJob the value must be 0 again.
        in_edit = f.controller.GetJobInEdit();
        EXPECT_FALSE(request.new_job);
        request.metadata->Files = {"/home/alice/notes.txt"};
        return vc::shell::kResultFinish;
    };
    f.controller.EditJob(12);
    EXPECT_EQ(in_edit, 12);
    EXPECT_EQ(f.controller.GetJobInEdit(), 0);
    ASSERT_EQ(f.Queued(), 1u);
    const Action& modify = f.QueuedAt(0);
    EXPECT_EQ(modify.type, 12);
    EXPECT_EQ(modify.object_ids, (std::vector<std::int64_t>{12}));
    // The stamp is the record's timestamp as the engine reported it, carried along with the id of
    // the job.
    EXPECT_EQ(modify.timestamps, (std::vector<std::uint64_t>{77}));
    EXPECT_EQ(modify.start_text, QStringLiteral("Updating backup job..."));
    ASSERT_EQ(modify.metadata_changes.size(), 1u);
    // The job was locked here before the edit, and the change asks for that lock to be kept.
    EXPECT_TRUE(modify.metadata_changes[0].fields.keep_locked);
    EXPECT_TRUE(modify.metadata_changes[0].fields.unique_id.is_null());
    // The path was set by the wizard on the request's metadata, so finding it here shows that the
    // edited copy is what gets queued.
    EXPECT_EQ(dynamic_cast<const VellumcrestBackupJobMetadata&>(*modify.metadata_changes[0].metadata).Files,
              std::vector<std::string>{"/home/alice/notes.txt"});
}

// A remote or running job is turned away with a message before the wizard opens; a killed wizard
// ends the edit silently.
TEST(BackupEdit, RemoteRunningOrCancelledEditsQueueNothing)
{
    const struct
    {
        const char* what;
        bool remote;
        bool running;
        int result;
        std::vector<std::string> prompts;
        bool wizard_ran;
    } cases[] = {
        {"remote", true, false, vc::shell::kResultFinish, {"You can only edit local backup jobs."}, false},
        {"running",
         false,
         true,
         vc::shell::kResultFinish,
         {"You can't edit backup jobs that are currently running."},
         false},
        {"killed", false, false, vc::shell::kResultKilled, {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        f.jobs[11].local = !c.remote;
        ASSERT_TRUE(f.StartShown());
        if (c.running)
            f.MarkRunning(11);
        // In the first two cases this would answer Finish, so an edit that slipped past the checks
        // would be queued and caught below.
        f.wizard = [&c](BackupJobWizardRequest&) { return c.result; };
        // An answer is scripted only where a prompt is expected; the killed case runs without one.
        if (!c.prompts.empty())
            f.harness.prompter.Answer(PromptAnswer::Ok);
        f.controller.EditJob(11);
        EXPECT_EQ(f.PromptTexts(), c.prompts);
        EXPECT_EQ(f.wizard_calls.size(), c.wizard_ran ? 1u : 0u);
        // No job may be left marked as in edit, whether the edit was refused at once or ended in
        // the wizard.
        EXPECT_EQ(f.controller.GetJobInEdit(), 0);
        EXPECT_EQ(f.Queued(), 0u);
    }
}

// The first question counts the whole selection, the start text only what is left: with three
// selected and one running, it asks about 3 and then deletes 2.
TEST(BackupDelete, RunningJobsAreLeftOutAfterTheQuestions)
{
    const struct
    {
        const char* what;
        std::vector<std::int64_t> selected;
        std::vector<PromptAnswer> answers;
        std::vector<std::string> prompts;
        std::vector<std::int64_t> deleted;
        const char* start_text;
    } cases[] = {
        {"three, one running, yes twice",
         {11, 12, 13},
         {PromptAnswer::Yes, PromptAnswer::Yes},
         {"Are you sure you want to delete the currently selected 3 backup jobs?",
          "One or more of the selected backup jobs are currently running and so cannot be deleted.\nDo you "
          "wish to continue without these jobs?"},
         {12, 13},
         "Deleting 2 backup jobs..."},
        {"three, one running, no to the second",
         {11, 12, 13},
         {PromptAnswer::Yes, PromptAnswer::No},
         {"Are you sure you want to delete the currently selected 3 backup jobs?",
          "One or more of the selected backup jobs are currently running and so cannot be deleted.\nDo you "
          "wish to continue without these jobs?"},
         {},
         nullptr},
        {"one",
         {12},
         {PromptAnswer::Yes},
         {"Are you sure you want to delete the currently selected 1 backup job?"},
         {12},
         "Deleting 1 backup job..."},
        {"one, no",
         {12},
         {PromptAnswer::No},
         {"Are you sure you want to delete the currently selected 1 backup job?"},
         {},
         nullptr},
        {"none", {}, {}, {}, {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        f.jobs[13] = {"Music"};
        ASSERT_TRUE(f.StartShown());
        // Job 11 runs in every case but matters only where it is selected, so the single-job cases
        // ask no second question.
        f.MarkRunning(11);
        f.Select(c.selected);
        // The answers are queued beforehand because the prompts come up during OnDeleteJobs, and
        // they are used in this order.
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);
        f.controller.OnDeleteJobs();
        EXPECT_EQ(f.PromptTexts(), c.prompts);
        // A "no" to either question or an empty selection must queue nothing. Leaving here also
        // keeps the null start_text from being used.
        if (c.deleted.empty()) {
            EXPECT_EQ(f.Queued(), 0u);
            continue;
        }
        ASSERT_EQ(f.Queued(), 1u);
        const Action& deleted = f.QueuedAt(0);
        EXPECT_EQ(deleted.type, 14);
        EXPECT_EQ(deleted.object_kind, 3);
        std::vector<std::int64_t> ids = deleted.object_ids;
        // The order of the ids in the action is not part of what is checked, so they are sorted
        // before the comparison.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.deleted);
        EXPECT_EQ(deleted.start_text, QString::fromLatin1(c.start_text));
        // Singular or plural follows the number of jobs really deleted, not the number selected.
        EXPECT_EQ(deleted.completion_text, c.deleted.size() > 1 ? QStringLiteral("Backup jobs deleted")
                                                                : QStringLiteral("Backup job deleted"));
    }
}

TEST(BackupReports, MissingVersionsAreDownloadedFirstThenEveryRunIsShown)
{
    BackupInterfaceFixture f;
    // The versions are listed but the job is marked unsynchronized, so its reports cannot all be
    // read here yet.
    f.jobs[11].versions = {2, 3};
    f.jobs[11].unsynchronized = true;
    ASSERT_TRUE(f.StartShown());
    f.Select({11});
    EXPECT_FALSE(f.controller.IsCommandEnabled(CBackupInterface::kCmdViewReport));
    // Called directly although the command is disabled: the method has to hold back the dialog by
    // itself.
    f.controller.OnViewReport(11);
    EXPECT_TRUE(f.shown_reports.empty());

    // The login's end sweeps: one download under one owner.
    EXPECT_EQ(f.controller.GetJobIDs(), (std::vector<std::int64_t>{11, 12}));
    ASSERT_EQ(f.Queued(), 1u);
    EXPECT_EQ(f.QueuedAt(0).type, 21);
    EXPECT_EQ(f.QueuedAt(0).object_ids, (std::vector<std::int64_t>{11}));

    // Only the flag changes, and the queued download is not carried out. Clearing the flag is
    // enough to enable the command and let the dialog open.
    f.jobs[11].unsynchronized = false;
    EXPECT_TRUE(f.controller.IsCommandEnabled(CBackupInterface::kCmdViewReport));
    f.controller.OnViewReport(11);
    ASSERT_EQ(f.shown_reports.size(), 1u);
    EXPECT_EQ(f.shown_reports[0].job_name, "Mail");
    ASSERT_EQ(f.shown_reports[0].reports.size(), 2u);
    // Version 2 rebuilds with two files and version 3 with three, so the counts show that the
    // reports are complete and in version order.
    EXPECT_EQ(f.shown_reports[0].reports[0]->GetFileReportCount(), 2);
    EXPECT_EQ(f.shown_reports[0].reports[1]->GetFileReportCount(), 3);
}

// A run whose report does not rebuild is left out of the list, with a
// message that says how many were; the others keep their run numbers. When
// none rebuilds, the message alone.
TEST(BackupReports, VersionsThatDoNotRebuildAreLeftOutAndCounted)
{
    // Versions 2, 3 and 4 are runs 1, 2 and 3. Refusing version 3 drops run 2, so the dialog gets
    // run numbers 1 and 3 with reports of 2 and 4 files; the gap is not closed by renumbering.
    const struct
    {
        const char* what;
        std::set<std::uint32_t> refused;
        std::vector<std::uint32_t> shown_numbers; // none: no dialog
        std::vector<int> shown_files;
        std::vector<std::string> prompts;
    } cases[] = {
        {"all rebuild", {}, {1, 2, 3}, {2, 3, 4}, {}},
        {"the middle one does not",
         {3},
         {1, 3},
         {2, 4},
         {"1 run of this backup job could not be read; the report leaves it out."}},
        {"two do not",
         {2, 4},
         {2},
         {3},
         {"2 runs of this backup job could not be read; the report leaves them out."}},
        {"none does", {2, 3, 4}, {}, {}, {"None of the 3 runs of this backup job could be read."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupInterfaceFixture f;
        f.jobs[11].versions = {2, 3, 4};
        f.refused_versions = c.refused;
        ASSERT_TRUE(f.StartShown());
        // One OK for each expected message, so the "all rebuild" case runs with no answer waiting.
        for (std::size_t i = 0; i < c.prompts.size(); ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        f.controller.OnViewReport(11);
        EXPECT_EQ(f.PromptTexts(), c.prompts);
        // When no run can be read the dialog must not open at all, and there is no request to look
        // into.
        if (c.shown_numbers.empty()) {
            EXPECT_TRUE(f.shown_reports.empty());
            continue;
        }
        ASSERT_EQ(f.shown_reports.size(), 1u);
        const BackupReportRequest& shown = f.shown_reports[0];
        // Asserted before the loop, which indexes the reports by the expected counts.
        ASSERT_EQ(shown.reports.size(), c.shown_files.size());
        for (std::size_t i = 0; i < c.shown_files.size(); ++i)
            EXPECT_EQ(shown.reports[i]->GetFileReportCount(), c.shown_files[i]);
        EXPECT_EQ(shown.run_numbers, c.shown_numbers);
    }
}

TEST(BackupState, ARefusedStoreIsLoggedToldOnceAndTriedAgain)
{
    BackupInterfaceFixture f;
    ASSERT_TRUE(f.StartShown());
    // Set after StartShown, so the state loads normally and only later stores are refused.
    f.harness.engine.script.failing_calls.insert("store_local_persistent_state");
    // A single answer, to match the one message expected while the store keeps failing.
    f.harness.prompter.Answer(PromptAnswer::Ok);
    f.MarkRunning(11);
    f.controller.ReportFileSuccess(11, "/home/alice/a.txt");
    // Counts the prompts of both the added run and the reported file, which together may show only
    // one.
    EXPECT_EQ(f.harness.prompter.asked().size(), 1u);
    // The state still holds the run, and the next store writes it.
    f.harness.engine.script.failing_calls.clear();
    // Nothing new is reported before this store. The file recorded while storing failed must still
    // be counted, and the prompt count stays at one.
    f.controller.StoreState();
    EXPECT_EQ(f.controller.GetStateObject().GetBackupReport(11)->GetFileReportCount(), 1);
    EXPECT_EQ(f.harness.prompter.asked().size(), 1u);
}

} // namespace
} // namespace vc::test::backup_interface_fixture
