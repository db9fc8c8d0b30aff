// The backup job wizard: what its Files page collects and refuses, the
// name and schedule its second page stores and shows, the question at
// Cancel and the end of the session under it.
#include "backup_dialogs_bench.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/dialogs/backup_job_wiz_page_schedule.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/profile/profile.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/shell/ports/port_results.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>

#include <functional>
#include <set>

namespace vc::test::backup_job_wizard_test {
namespace {

using backup_dialogs_bench::BackupDialogsBench;

// What CheckState() has to return for a folder or file the wizard shows as ticked.
constexpr int kTicked = 3;
const QString kNewJobTitle = QStringLiteral("Vellumcrest - New Backup Job");

// The script hands its steps a plain QWidget. The cast finds a CBackupJobWizDlg only while the
// wizard is the open dialog, so call this just from steps listed under one of the wizard's titles.
CBackupJobWizDlg& Wizard(QWidget* modal)
{
    return *qobject_cast<CBackupJobWizDlg*>(modal);
}

// The page object can be reached through the wizard whichever page is showing, but its controls
// are meant to be used after Next > has led there.
CBackupJobWizPageSchedule& Schedule(QWidget* modal)
{
    return *Wizard(modal).SchedulePage();
}

// A control that is missing and one of another class both give null here, and the expectation
// names the id that was asked for. Control may be a base class such as QAbstractButton, which is
// enough to tick a box.
template <typename Control> Control& ControlOf(QWidget* modal, int id)
{
    auto* control = qobject_cast<Control*>(FindControl(modal, id));
    EXPECT_NE(control, nullptr) << id;
    return *control;
}

// Ticks notes.txt and moves to the schedule page.
ModalScript& PassFilesPage(BackupDialogsBench& b, ModalScript& step)
{
    // The steps are only recorded here and run later, inside DoModal(), so the bench captured by
    // reference has to outlive the dialog. One ticked file is enough for the Files page to let
    // Next > through. The step is returned so that callers can go on with the schedule page.
    return step
        .Run([&b](QWidget* modal) {
            Wizard(modal).FilesPage()->Tree().SetCheckedItems({}, {b.Path(QStringLiteral("home/notes.txt"))});
        })
        .Press(QStringLiteral("Next >"));
}

// The wizard asks before it closes, so the Yes has to be queued as well as the Cancel step. Both
// are set up before DoModal() runs, and the answer is taken when the question comes up. A test
// that queued other answers earlier would have those used first.
void CancelWizard(BackupDialogsBench& b, ModalScript& step)
{
    b.prompter.Answer(PromptAnswer::Yes);
    step.Press(QStringLiteral("Cancel"));
}

// QDateTime reads the date and time as local time, as the wizard's pickers show them, so
// expectations built with this hold in whatever time zone the tests run.
std::int64_t LocalTime(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute)).toSecsSinceEpoch();
}

// Seconds are dropped because the pickers are compared to the minute: a stored 9:30:42 counts as
// 9:30. The date part is ignored too, since a time of day is stored as a full moment.
QTime LocalHourMinute(std::int64_t time)
{
    const QTime local = QDateTime::fromSecsSinceEpoch(time).time();
    return QTime(local.hour(), local.minute());
}

// Each case presses Next > once, notes where the wizard stands and then cancels, from the first
// page when the ticks were refused and from the second when they were taken. The metadata is
// checked after the Cancel, which shows when the page stores its ticks.
TEST(BackupJobWizard, TheFilesPageNeedsOneTickedItemAndStoresTheTicks)
{
    const struct
    {
        const char* what;
        QStringList folders;
        QStringList files;
        // True when Next > has to leave the wizard on the Files page with a warning.
        bool stays;
    } cases[] = {
        {"nothing ticked", {}, {}, true},
        {"one file", {}, {QStringLiteral("home/notes.txt")}, false},
        {"a folder and a file", {QStringLiteral("home/Docs")}, {QStringLiteral("home/notes.txt")}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupDialogsBench b;
        // An old folder that no case ticks. A refused page has to leave it there, and an accepted
        // one has to replace it rather than add to it: with one file ticked, Folders must end up
        // empty.
        b.metadata.Folders = {"/stale/folder"};
        QStringList folders;
        QStringList files;
        for (const QString& folder : c.folders)
            folders << b.Path(folder);
        for (const QString& file : c.files)
            files << b.Path(file);
        // No page has the index -1, so a step that did not run fails the check in both branches.
        int page_after_next = -1;
        QString warning;
        int warned_control = 0;
        auto& step = b.modal.Expect(kNewJobTitle)
                         .Run([&](QWidget* modal) {
                             Wizard(modal).FilesPage()->Tree().SetCheckedItems(folders, files);
                         })
                         .Press(QStringLiteral("Next >"))
                         .Run([&](QWidget* modal) {
                             page_after_next = Wizard(modal).GetActiveIndex();
                             // Title and text are joined so that one comparison covers both. They
                             // are read while the wizard is open, as the page belongs to it.
                             warning = Wizard(modal).FilesPage()->LastWarning().title + " / " +
                                       Wizard(modal).FilesPage()->LastWarning().text;
                             warned_control = Wizard(modal).FilesPage()->LastWarning().control_id;
                         });
        CancelWizard(b, step);
        CBackupJobWizDlg wizard(b.request);
        // Cancel is the result in all three cases, as they all end with CancelWizard(); what tells
        // them apart is the page reached and the metadata.
        EXPECT_EQ(wizard.DoModal(), vc::shell::kResultCancel);
        EXPECT_TRUE(b.modal.finished());
        if (c.stays) {
            EXPECT_EQ(page_after_next, 0);
            EXPECT_EQ(warning,
                      "Missing backup items / You must select at least one folder or file to backup");
            // The warning points at the tree, the control the user has to change.
            EXPECT_EQ(warned_control, kIdBackupFilesTree);
            EXPECT_EQ(b.metadata.Folders, std::vector<std::string>{"/stale/folder"});
        } else {
            EXPECT_EQ(page_after_next, 1);
            std::vector<std::string> expected_folders;
            std::vector<std::string> expected_files;
            for (const QString& folder : folders)
                expected_folders.push_back(folder.toStdString());
            for (const QString& file : files)
                expected_files.push_back(file.toStdString());
            // Next > has already written the ticks to the metadata, and the later Cancel does not
            // take them back. Whoever passes the metadata in must therefore not take it as
            // unchanged after kResultCancel.
            EXPECT_EQ(b.metadata.Folders, expected_folders);
            EXPECT_EQ(b.metadata.Files, expected_files);
            // The window's placement is kept when the wizard is cancelled as well, not just at
            // Finish.
            EXPECT_TRUE(Profile().GetProfileBinary(kDialogSettingsSection, kBackupWizardPlacementEntry));
        }
    }
}

// Goes through an existing job without changing anything. The ticks have to come from the
// metadata, Next > has to accept them without another click, and Finish has to write back the same
// name, folders and files.
TEST(BackupJobWizard, AnExistingJobComesBackTickedWithItsNameReadOnlyAndUnchecked)
{
    BackupDialogsBench b;
    b.request.new_job = false;
    // Its own name is in the list: an existing job's name is never checked.
    b.request.job_names = {QStringLiteral("Photos")};
    b.job.Name = "Photos";
    b.metadata.Folders = {b.Path(QStringLiteral("home/Docs")).toStdString()};
    b.metadata.Files = {b.Path(QStringLiteral("home/notes.txt")).toStdString()};
    // A copy, because the wizard writes to b.metadata itself. Comparing that with its own later
    // state would prove nothing.
    const VellumcrestBackupJobMetadata before = b.metadata;
    int docs_state = 0;
    int notes_state = 0;
    bool read_only = false;
    QString shown_name;
    b.modal.Expect(QStringLiteral("Vellumcrest - Backup Job: Photos"))
        .Run([&](QWidget* modal) {
            CShellTreeCtrl& tree = Wizard(modal).FilesPage()->Tree();
            // Items are looked up by full path below the home root, where the bench's home folder
            // lies. The state is read before Next >, so it shows what the wizard loaded and not
            // what a page stored.
            docs_state = tree.CheckState(
                tree.FindItem(CShellTreeCtrl::kHomeRoot, b.Path(QStringLiteral("home/Docs"))));
            notes_state = tree.CheckState(
                tree.FindItem(CShellTreeCtrl::kHomeRoot, b.Path(QStringLiteral("home/notes.txt"))));
        })
        .Press(QStringLiteral("Next >"))
        .Run([&](QWidget* modal) {
            read_only = Schedule(modal).NameEdit().isReadOnly();
            shown_name = Schedule(modal).NameEdit().text();
        })
        .Press(QStringLiteral("Finish"));
    CBackupJobWizDlg wizard(b.request);
    // Finish succeeds although "Photos" is in job_names. The same name typed for a new job is
    // refused as a duplicate.
    EXPECT_EQ(wizard.DoModal(), vc::shell::kResultFinish);
    EXPECT_EQ(docs_state, kTicked);
    EXPECT_EQ(notes_state, kTicked);
    EXPECT_TRUE(read_only);
    EXPECT_EQ(shown_name, "Photos");
    EXPECT_EQ(b.job.Name, "Photos");
    EXPECT_EQ(b.metadata.Folders, before.Folders);
    EXPECT_EQ(b.metadata.Files, before.Files);
}

// The name is trimmed first and then checked, and the trimmed form is what gets stored. So "   "
// becomes empty and is invalid, and " Photos " becomes "Photos" and is a duplicate, while "photos"
// passes because the comparison minds letter case.
TEST(BackupJobWizard, ANewJobsNameIsTrimmedAndMustBeGivenAndUnlisted)
{
    const struct
    {
        const char* typed;
        const char* stored;  // null when refused
        const char* warning; // the balloon's title when refused
    } cases[] = {
        {"  Weekly photos  ", "Weekly photos", nullptr},
        {"photos", "photos", nullptr}, // the listed name in other letter case
        {"", nullptr, "Invalid Job Name"},
        {"   ", nullptr, "Invalid Job Name"},
        {"Photos", nullptr, "Duplicate Job Name"},
        {" Photos ", nullptr, "Duplicate Job Name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        BackupDialogsBench b;
        b.request.job_names = {QStringLiteral("Photos"), QStringLiteral("Mail")};
        // Shows whether Finish wrote the name: a refused name has to leave this text in the job.
        b.job.Name = "unchanged";
        BackupJobWizPage::FieldWarning warning;
        auto& step =
            PassFilesPage(b, b.modal.Expect(kNewJobTitle))
                .Run([&](QWidget* modal) { Schedule(modal).NameEdit().setText(QString::fromUtf8(c.typed)); })
                .Press(QStringLiteral("Finish"));
        // An accepted name closes the wizard at Finish, so the script must end there. A refused
        // one keeps it open, and more steps are needed to read the warning and get out.
        if (c.stored == nullptr)
            CancelWizard(b, step.Run([&](QWidget* modal) { warning = Schedule(modal).LastWarning(); }));
        CBackupJobWizDlg wizard(b.request);
        const int result = wizard.DoModal();
        EXPECT_TRUE(b.modal.finished());
        if (c.stored != nullptr) {
            EXPECT_EQ(result, vc::shell::kResultFinish);
            EXPECT_EQ(b.job.Name, c.stored);
        } else {
            EXPECT_EQ(result, vc::shell::kResultCancel);
            EXPECT_EQ(warning.title, QString::fromLatin1(c.warning));
            // The warning belongs to the name edit, whichever of the two titles it carries.
            EXPECT_EQ(warning.control_id, kIdBackupJobName);
            EXPECT_EQ(b.job.Name, "unchanged");
        }
    }
}

// Typing and inserting differ in how much is lost. Typed characters are checked one by one, so
// just the bad ones drop out, while inserted text is taken or refused as a whole.
TEST(BackupJobWizard, TheNameEditRefusesWhatAFolderNameCannotHold)
{
    BackupDialogsBench b;
    QString typed;
    QString pasted;
    QString pasted_clean;
    auto& step = PassFilesPage(b, b.modal.Expect(kNewJobTitle)).Run([&](QWidget* modal) {
        QLineEdit& name = Schedule(modal).NameEdit();
        // Ten letters with a refused character between each two: nine are dropped and "abcdefghij"
        // remains.
        QTest::keyClicks(&name, QStringLiteral("a\\b/c:d*e?f\"g<h>i|j"));
        typed = name.text();
        // A paste goes through the same check as typing.
        name.clear();
        // The backslash makes the whole insert fail, so the edit stays empty and not even the x is
        // kept.
        name.insert(QStringLiteral("x\\y"));
        pasted = name.text();
        // A control character, here a tab, is refused like the punctuation. The edit is not
        // cleared between these inserts, so if this one or the next had been let in, its text
        // would show up in pasted_clean beside the last one.
        name.insert(QStringLiteral("tab\there"));
        name.insert(QStringLiteral("Jobs: 2024"));
        // Spaces, digits, brackets and letters beyond ASCII are allowed.
        name.insert(QStringLiteral("Jobs 2024 (é)"));
        pasted_clean = name.text();
    });
    CancelWizard(b, step);
    CBackupJobWizDlg wizard(b.request);
    wizard.DoModal();
    EXPECT_EQ(typed, "abcdefghij");
    EXPECT_EQ(pasted, "");
    EXPECT_EQ(pasted_clean, QStringLiteral("Jobs 2024 (é)"));
}

// One way to fill in the schedule page. The choose function runs while the page is open, and check
// runs after Finish on the job that was stored.
struct ScheduleCase
{
    const char* what;
    std::function<void(QWidget* modal)> choose;
    // The ScheduleKind that Finish has to store.
    std::uint32_t kind;
    std::set<int> enabled; // the date, time and day controls enabled
    std::function<void(const VellumcrestBackupJob& job)> check;
};

// The test looks at each of these and collects the enabled ones, so a case's set also says that
// the rest are disabled. A new date, time or day control has to be added here to be covered.
const std::set<int> kScheduleControls = {kIdBackupOnceDate,   kIdBackupOnceTime,   kIdBackupDailyTime,
                                         kIdBackupWeekday,    kIdBackupWeeklyTime, kIdBackupMonthDay,
                                         kIdBackupMonthlyTime};

// Each case picks a kind by its radio button, sets that kind's controls and finishes. It checks
// the stored values and also that the choice enabled just the controls belonging to it.
TEST(BackupJobWizard, EachScheduleIsStoredFromItsOwnControls)
{
    const ScheduleCase cases[] = {
        {"run now",
         [](QWidget* m) { ControlOf<QRadioButton>(m, kIdBackupRunNow).click(); },
         VellumcrestBackupJob::kRunNow,
         {},
         [](const VellumcrestBackupJob&) {}},
        {"run once",
         [](QWidget* m) {
             // The click comes first because it is what enables the controls of this kind; the
             // values are then set from code.
             ControlOf<QRadioButton>(m, kIdBackupRunOnce).click();
             ControlOf<QDateEdit>(m, kIdBackupOnceDate).setDate(QDate(2027, 3, 14));
             ControlOf<QTimeEdit>(m, kIdBackupOnceTime).setTime(QTime(9, 30));
             // Another kind's controls are not read.
             ControlOf<QTimeEdit>(m, kIdBackupDailyTime).setTime(QTime(23, 59));
         },
         VellumcrestBackupJob::kRunOnce,
         {kIdBackupOnceDate, kIdBackupOnceTime},
         [](const VellumcrestBackupJob& job) {
             // RunDate is a moment in seconds since the epoch of which the local date is compared
             // here; the time of the run is checked in TimeOfDay.
             EXPECT_EQ(QDateTime::fromSecsSinceEpoch(job.RunDate).date(), QDate(2027, 3, 14));
             EXPECT_EQ(LocalHourMinute(job.TimeOfDay), QTime(9, 30));
         }},
        {"daily",
         [](QWidget* m) {
             ControlOf<QRadioButton>(m, kIdBackupRunDaily).click();
             ControlOf<QTimeEdit>(m, kIdBackupDailyTime).setTime(QTime(18, 5));
         },
         VellumcrestBackupJob::kDaily,
         {kIdBackupDailyTime},
         [](const VellumcrestBackupJob& job) { EXPECT_EQ(LocalHourMinute(job.TimeOfDay), QTime(18, 5)); }},
        {"weekly on the third weekday",
         [](QWidget* m) {
             ControlOf<QRadioButton>(m, kIdBackupRunWeekly).click();
             // Day counts from 1 and the list from 0, so entry 2 is stored as day 3.
             ControlOf<QComboBox>(m, kIdBackupWeekday).setCurrentIndex(2);
             ControlOf<QTimeEdit>(m, kIdBackupWeeklyTime).setTime(QTime(7, 0));
         },
         VellumcrestBackupJob::kWeekly,
         {kIdBackupWeekday, kIdBackupWeeklyTime},
         [](const VellumcrestBackupJob& job) {
             EXPECT_EQ(job.Day, 3u); // Tuesday
             EXPECT_EQ(LocalHourMinute(job.TimeOfDay), QTime(7, 0));
         }},
        {"monthly on the last day",
         [](QWidget* m) {
             ControlOf<QRadioButton>(m, kIdBackupRunMonthly).click();
             auto& days = ControlOf<QComboBox>(m, kIdBackupMonthDay);
             // Taken from the list's own length, so the case fails if the list does not end at the
             // 31st: entry 30 is stored as day 31.
             days.setCurrentIndex(days.count() - 1);
             ControlOf<QTimeEdit>(m, kIdBackupMonthlyTime).setTime(QTime(1, 15));
         },
         VellumcrestBackupJob::kMonthly,
         {kIdBackupMonthDay, kIdBackupMonthlyTime},
         [](const VellumcrestBackupJob& job) {
             EXPECT_EQ(job.Day, 31u);
             EXPECT_EQ(LocalHourMinute(job.TimeOfDay), QTime(1, 15));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupDialogsBench b;
        // Start from another kind, so that each case must change it.
        b.job.ScheduleKind = c.kind == VellumcrestBackupJob::kDaily ? VellumcrestBackupJob::kWeekly
                                                                    : VellumcrestBackupJob::kDaily;
        std::set<int> enabled;
        PassFilesPage(b, b.modal.Expect(kNewJobTitle))
            .Run([&](QWidget* modal) {
                Schedule(modal).NameEdit().setText(QStringLiteral("Job"));
                c.choose(modal);
                // Read after the choice was made, while the page is still open, since the controls
                // go with the wizard.
                for (const int id : kScheduleControls)
                    if (FindControl(modal, id)->isEnabled())
                        enabled.insert(id);
            })
            .Press(QStringLiteral("Finish"));
        CBackupJobWizDlg wizard(b.request);
        EXPECT_EQ(wizard.DoModal(), vc::shell::kResultFinish);
        EXPECT_EQ(b.job.ScheduleKind, c.kind);
        EXPECT_EQ(enabled, c.enabled);
        c.check(b.job);
    }
}

// With Abort ticked, hours that are no whole number of 1 or more would
// abort every run at its first check: the page keeps them with a balloon.
// Unticked, the hours do not count and text that is no number stores 0.
TEST(BackupJobWizard, TheAbortLimitIsStoredAndTickedHoursMustBeOneOrMore)
{
    const struct
    {
        const char* hours;
        bool abort;
        // What AbortHours holds after Finish. Unticked, " 3 " is read as 3 in spite of its spaces,
        // and "x" becomes 0.
        std::uint32_t stored; // refused when 0 with abort ticked
    } cases[] = {
        {"12", true, 12}, {" 3 ", false, 3}, {"1", true, 1}, {"x", false, 0}, {"", false, 0},
        {"x", true, 0},   {"-2", true, 0},   {"", true, 0},  {"0", true, 0},  {" ", true, 0},
    };
    for (const auto& c : cases) {
        // The quotes keep the empty text and the single space apart in a failure message.
        SCOPED_TRACE(std::string("\"") + c.hours + "\"" + (c.abort ? " ticked" : " unticked"));
        // The same 0 means two things: "x" unticked is accepted and stores 0, and "x" ticked is
        // refused.
        const bool refused = c.abort && c.stored == 0;
        BackupDialogsBench b;
        // No case stores 7, so the value shows both that the page displays the job's hours and,
        // after a refusal, that they were left alone.
        b.job.AbortHours = 7;
        // The opposite of what the case sets, so an accepted page has to write the tick and a
        // refused one has to leave it.
        b.job.AbortEnabled = !c.abort;
        QString shown;
        BackupJobWizPage::FieldWarning warning;
        auto& step =
            PassFilesPage(b, b.modal.Expect(kNewJobTitle))
                .Run([&](QWidget* modal) {
                    // Read before the hours are overwritten below.
                    shown = ControlOf<QLineEdit>(modal, kIdBackupAbortHours).text();
                    Schedule(modal).NameEdit().setText(QStringLiteral("Job"));
                    ControlOf<QLineEdit>(modal, kIdBackupAbortHours).setText(QString::fromLatin1(c.hours));
                    ControlOf<QAbstractButton>(modal, kIdBackupAbortEnabled).setChecked(c.abort);
                })
                .Press(QStringLiteral("Finish"));
        if (refused)
            CancelWizard(b, step.Run([&](QWidget* modal) { warning = Schedule(modal).LastWarning(); }));
        CBackupJobWizDlg wizard(b.request);
        const int result = wizard.DoModal();
        EXPECT_TRUE(b.modal.finished());
        EXPECT_EQ(shown, "7");
        if (refused) {
            EXPECT_EQ(result, vc::shell::kResultCancel);
            EXPECT_EQ(warning.title, QStringLiteral("Invalid Run Time Limit"));
            EXPECT_EQ(warning.control_id, kIdBackupAbortHours);
            // A refusal stores neither the hours nor the tick.
            EXPECT_EQ(b.job.AbortHours, 7u);
            EXPECT_EQ(b.job.AbortEnabled, !c.abort);
        } else {
            EXPECT_EQ(result, vc::shell::kResultFinish);
            EXPECT_EQ(b.job.AbortHours, c.stored);
            EXPECT_EQ(b.job.AbortEnabled, c.abort);
        }
    }
}

// Opens existing jobs with good and odd schedules and finishes without touching the page. Days
// outside the list fall back to its first entry, while an unknown kind has no button to check and
// so leaves the schedule alone.
TEST(BackupJobWizard, AnExistingScheduleIsShownAndAnUnknownKindChecksNothingAndIsKept)
{
    // One moment serves as both RunDate and TimeOfDay, so the time shown is 14:45 for each known
    // kind.
    const std::int64_t once = LocalTime(2026, 5, 20, 14, 45);
    const struct
    {
        const char* what;
        std::uint32_t kind;
        std::uint32_t day;
        int checked;     // control id, 0 for none
        int list;        // the day list shown, 0 for none
        // Counted from 0: day 3 of the week is entry 2 and day 31 of the month is entry 30. Day 9
        // of a week and day 0 of a month have no entry of their own, and entry 0 is shown.
        int entry;       // its entry
        int time_picker; // the time shown, 0 for none
    } cases[] = {
        {"run once", VellumcrestBackupJob::kRunOnce, 1, kIdBackupRunOnce, 0, 0, kIdBackupOnceTime},
        {"daily", VellumcrestBackupJob::kDaily, 1, kIdBackupRunDaily, 0, 0, kIdBackupDailyTime},
        {"weekly on Tuesday", VellumcrestBackupJob::kWeekly, 3, kIdBackupRunWeekly, kIdBackupWeekday, 2,
         kIdBackupWeeklyTime},
        {"weekly on day 9", VellumcrestBackupJob::kWeekly, 9, kIdBackupRunWeekly, kIdBackupWeekday, 0,
         kIdBackupWeeklyTime},
        {"monthly on the 31st", VellumcrestBackupJob::kMonthly, 31, kIdBackupRunMonthly, kIdBackupMonthDay,
         30, kIdBackupMonthlyTime},
        {"monthly on day 0", VellumcrestBackupJob::kMonthly, 0, kIdBackupRunMonthly, kIdBackupMonthDay, 0,
         kIdBackupMonthlyTime},
        {"kind 9", 9, 1, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BackupDialogsBench b;
        b.request.new_job = false;
        b.job.Name = "Nightly";
        b.job.ScheduleKind = c.kind;
        b.job.Day = c.day;
        b.job.RunDate = once;
        b.job.TimeOfDay = once;
        // A ticked file is needed here only to get past the Files page.
        b.metadata.Files = {b.Path(QStringLiteral("home/notes.txt")).toStdString()};
        std::set<int> checked;
        std::set<int> enabled;
        // A combo box without a current entry reports -1 as well, so expecting 0 for the odd days
        // shows that an entry really was chosen.
        int entry = -1;
        QTime time;
        QDate date;
        b.modal.Expect(QStringLiteral("Vellumcrest - Backup Job: Nightly"))
            .Press(QStringLiteral("Next >"))
            .Run([&](QWidget* modal) {
                // A set and not a single id, so that two checked buttons, or none, would be seen.
                for (const int id : {kIdBackupRunNow, kIdBackupRunOnce, kIdBackupRunDaily, kIdBackupRunWeekly,
                                     kIdBackupRunMonthly})
                    if (ControlOf<QRadioButton>(modal, id).isChecked())
                        checked.insert(id);
                for (const int id : kScheduleControls)
                    if (FindControl(modal, id)->isEnabled())
                        enabled.insert(id);
                if (c.list != 0)
                    entry = ControlOf<QComboBox>(modal, c.list).currentIndex();
                if (c.time_picker != 0)
                    time = ControlOf<QTimeEdit>(modal, c.time_picker).time();
                date = ControlOf<QDateEdit>(modal, kIdBackupOnceDate).date();
            })
            .Press(QStringLiteral("Finish"));
        CBackupJobWizDlg wizard(b.request);
        // Finish goes through with the odd days and the unknown kind too; neither is refused with
        // a warning.
        EXPECT_EQ(wizard.DoModal(), vc::shell::kResultFinish);
        EXPECT_EQ(checked, c.checked == 0 ? std::set<int>{} : std::set<int>{c.checked});
        if (c.list != 0)
            EXPECT_EQ(entry, c.entry);
        if (c.time_picker != 0)
            EXPECT_EQ(time, QTime(14, 45));
        if (c.kind == VellumcrestBackupJob::kRunOnce)
            EXPECT_EQ(date, QDate(2026, 5, 20));
        if (c.checked == 0) {
            EXPECT_TRUE(enabled.empty());
            // Nothing chosen: the schedule is left as it was.
            EXPECT_EQ(b.job.ScheduleKind, 9u);
            EXPECT_EQ(b.job.TimeOfDay, once);
        }
    }
}

// Leaves by the Cancel button, by closing the window and by Cancel again. The first two are
// answered No and have to keep the wizard open on the page it was on.
TEST(BackupJobWizard, CancelAndTheCloseButtonAskAndOnlyYesEndsIt)
{
    BackupDialogsBench b;
    int page_after_no = -1;
    // Used in the order of the steps: No for the first Cancel, No for close(), Yes for the last
    // Cancel.
    b.prompter.Answer(PromptAnswer::No).Answer(PromptAnswer::No).Answer(PromptAnswer::Yes);
    PassFilesPage(b, b.modal.Expect(kNewJobTitle))
        .Press(QStringLiteral("Cancel"))
        .Run([](QWidget* modal) { modal->close(); })
        .Run([&](QWidget* modal) { page_after_no = Wizard(modal).GetActiveIndex(); })
        .Press(QStringLiteral("Cancel"));
    CBackupJobWizDlg wizard(b.request);
    EXPECT_EQ(wizard.DoModal(), vc::shell::kResultCancel);
    EXPECT_TRUE(b.modal.finished());
    EXPECT_EQ(page_after_no, 1);
    // Three questions for three tries: closing the window asks just as the button does, and the
    // Yes is not followed by a second question.
    ASSERT_EQ(b.prompter.asked().size(), 3u);
    for (const AskedPrompt& asked : b.prompter.asked()) {
        EXPECT_EQ(asked.text, "Are you sure you want to discard your changes?");
        EXPECT_EQ(asked.caption, "Vellumcrest");
        EXPECT_EQ(asked.icon, PromptIcon::Question);
        EXPECT_EQ(asked.buttons, PromptButtons::YesNo);
    }
    const std::optional<QByteArray> placement =
        Profile().GetProfileBinary(kDialogSettingsSection, kBackupWizardPlacementEntry);
    // Has to stop the test when nothing was stored, because the next line reads the value.
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->size(), WindowPlacement::kSize);
}

// When the session ends nobody is there to answer, so the wizard has to go with kResultKilled and
// without its question. No answer is queued in either part.
TEST(BackupJobWizard, TheEndOfTheSessionEndsItWithoutAsking)
{
    {
        SCOPED_TRACE("while it is open");
        BackupDialogsBench b;
        // The registry is told from inside a step, while DoModal() is still running, and that call
        // has to return.
        b.modal.Expect(kNewJobTitle).Run([&](QWidget*) { b.registry.KillAllPopups(); });
        CBackupJobWizDlg wizard(b.request);
        EXPECT_EQ(wizard.DoModal(), vc::shell::kResultKilled);
        EXPECT_TRUE(b.modal.finished());
    }
    {
        SCOPED_TRACE("before it opens");
        BackupDialogsBench b;
        CBackupJobWizDlg wizard(b.request);
        // The order matters: the wizard exists already but is not open yet. DoModal() has to
        // notice this and return at once, so the script expects no dialog.
        b.registry.KillAllPopups();
        EXPECT_EQ(wizard.DoModal(), vc::shell::kResultKilled);
        EXPECT_TRUE(b.prompter.asked().empty());
    }
}

} // namespace
} // namespace vc::test::backup_job_wizard_test
