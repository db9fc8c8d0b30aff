// Compare Changes: which document states reach the comparison program and
// which end with a question, a box or a status; which side is the original;
// and what ShowDifferences hands to the program it starts.
#include "support/file_holder.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/ui/scoped_environment.h"
#include "ui/components/profile/profile.h"
#include "ui/documents/controller/compare_file_names.h"
#include "ui/documents/controller/compare_program.h"
#include "work_with_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>

namespace vc::test::compare_changes_test {
namespace {

using work_with_fixture::ReadBytes;
using work_with_fixture::WorkDoc;
using work_with_fixture::WorkWithFixture;
using work_with_fixture::WriteBytes;
using work_with_fixture::WrittenContent;

// Written over the writable work files, so that the copy handed to the program must come from the
// file as it now is on disk.
const QByteArray kChangedBytes = QByteArray("alice's changes");

// A file of the folder, with the permission bits given.
void MakeFile(const QString& path, QFileDevice::Permissions permissions)
{
    // The content goes in first and the permissions follow, so the requested bits are the ones the
    // file ends up with.
    WriteBytes(path, "#!/bin/sh\n");
    // A failed ASSERT returns from this helper only, and the calling test carries on with its next
    // line.
    ASSERT_TRUE(QFile::setPermissions(path, permissions));
}

const QFileDevice::Permissions kRunnable =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Differs from the runnable set by the execute bit alone, so a refused file is refused for that
// bit and not for being absent or unreadable.
const QFileDevice::Permissions kNotRunnable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The configured comparison program: a runnable file, since one that cannot
// run is asked for again.
const QString& Program()
{
    // The folder is declared before the path, so it is built first and destroyed last. Both live
    // until the process ends, which lets every fixture share one program file.
    static const TempDir bin;
    // The lambda runs once, on the first call; later calls return the same path without touching
    // the disk.
    static const QString program = [] {
        const QString path = QString::fromStdString(bin.path().string()) + "/diffview";
        MakeFile(path, kRunnable);
        return path;
    }();
    return program;
}

void ConfigureProgram(const QString& program)
{
    // Writes the setting that ConfiguredCompareProgram reads back. An empty string leaves no
    // program configured, which makes the commands ask for one.
    Profile().WriteProfileString(QStringLiteral("Main Window Settings"),
                                 QStringLiteral("Compare Command Executable"), program);
}

// Starts each test with the viewing warning off and a runnable program configured, so that a
// comparison goes through unless the test puts something in its way.
class CompareFixture : public WorkWithFixture
{
public:
    // The constructor overwrites the program setting, so a test that wants another program must
    // configure it after creating the fixture.
    CompareFixture()
    {
        // The warning before the comparison is the viewing one.
        harness.frame.options.SetShowWarning(WarningShowFlag::View, false);
        ConfigureProgram(Program());
    }
    // The offline counterpart of Begin. The parts start from left to right, and the first failure
    // keeps the later ones from starting.
    bool BeginOffline() { return harness.StartOffline() && central->Start({}) && doc.Start({}); }
    // A text document with a work file of the version at its working name.
    QString TextWorkFile(std::uint32_t version, bool writable, bool locked)
    {
        // The entry belongs to document 1, the id that the comparison tests use. The version is
        // the one the entry records for the file, and the path of the file is returned.
        return WorkFile(1, WorkingName("Plan.txt"), version, writable, locked);
    }
    // Each start is one list with the program first and its arguments after it.
    const std::vector<QStringList>& Started() const { return processes.started(); }
    // The name is appended directly, so the folder's path has to end in a separator. An empty name
    // gives the folder itself.
    QString TempFile(const QString& name) { return folders.GetTempFolder(true) + name; }
};

using F = CompareFixture;

// Only the name is set; the rest keeps the defaults of WorkDoc. Comparisons of this document are
// expected to use version 2.
const WorkDoc kTextDoc{.name = "Plan.txt"};

// One row of the state table. An empty status list also demands that the preparation never began,
// and an empty log prefix skips the log check.
struct StateCase
{
    const char* name;
    bool offline;
    // Runs after the fixture has started and before the command, so it can register the document
    // and then spoil one condition.
    std::function<void(F&)> arrange;
    std::vector<PromptAnswer> answers;
    std::vector<QString> prompts;
    // Stays false even where a program is started. In these tests CompareChanges returns true only
    // when it has queued a download.
    bool result;
    // Programs started, and the status texts that must have been shown.
    std::size_t started;
    std::vector<QString> statuses;
    // A log line that starts so.
    std::string log_prefix;
};

const QString kUploadingQuestion =
    "This document currently has a new version being uploaded to the server that "
    "is not yet complete.\nThe version you will be comparing is the last "
    "complete version.\n\nDo you wish to continue?";
// Shown both when the temporary name is refused and when the copy itself fails; the two cases are
// told apart by their log lines.
const QString kCopyFailed = "Unable to copy file to temporary directory.\nCompare cannot continue.";
const QString kWriteFailed = "Failed to write comparison file to disk.\nComparison cannot continue.";
// Appears once the checks and questions are past, so its absence shows that the command stopped
// before any preparation.
const QString kPreparing = "Preparing for comparison...";
const QString kFailed = "Comparison preparation failed";

// Each row breaks one condition and expects the command to end there, with the box, status or log
// line that belongs to it. The row that answers Yes to the upload question is the one that reaches
// the program.
TEST(CompareChanges, EachDocumentStateEndsAsItShould)
{
    // The holder outlives the run of its case.
    std::unique_ptr<FlockHolder> holder;
    const std::vector<StateCase> cases = {
        {"no work entry", false, [](F& f) { f.Know(1, kTextDoc); }, {}, {}, false, 0, {}, {}},
        {"not a text type",
         false,
         [](F& f) {
             // The work file does exist, so the type of the document is what ends the command,
             // without a question.
             f.Know(1, {.name = "Plan.pdf"});
             f.WorkFile(1, f.WorkingName("Plan.pdf"), 2);
         },
         {},
         {},
         false,
         0,
         {},
         {}},
        {"uploading online, No",
         false,
         [](F& f) {
             f.Know(1, {.name = "Plan.txt", .new_version_uploading = true});
             f.TextWorkFile(2, false, false);
         },
         {PromptAnswer::No},
         {kUploadingQuestion},
         false,
         0,
         {},
         {}},
        {"uploading online, Yes",
         false,
         [](F& f) {
             // Same state as the row before, but Yes accepts the last complete version and the
             // comparison runs to its end.
             f.Know(1, {.name = "Plan.txt", .new_version_uploading = true});
             f.TextWorkFile(2, false, false);
         },
         {PromptAnswer::Yes},
         {kUploadingQuestion},
         false,
         1,
         {kPreparing, "Comparison preparation complete"},
         {}},
        {"offline without a download",
         true,
         [](F& f) {
             // With synced at 0 there is no downloaded version to fall back on, and offline none
             // can be fetched, so a plain box ends the command.
             f.Know(1, {.name = "Plan.txt", .synced = 0});
             f.TextWorkFile(2, false, false);
         },
         {PromptAnswer::Ok},
         {"This document has no complete version downloaded.\nPlease connect in online mode, download, and "
          "try "
          "again."},
         false,
         0,
         {},
         {}},
        {"offline with an older download, No",
         true,
         [](F& f) {
             // Version 3 is the newest complete one but only version 2 is here. Offline the
             // command can offer just the older one, and No declines it.
             f.Know(1, {.name = "Plan.txt", .complete = 3, .synced = 2, .missing = 500});
             f.TextWorkFile(2, false, false);
         },
         {PromptAnswer::No},
         {"This document does not have its newest version downloaded and so that version cannot be "
          "compared.\n\nDo you wish instead to compare the most recent version that you have downloaded?"},
         false,
         0,
         {},
         {}},
        {"the work file gone",
         false,
         [](F& f) {
             f.Know(1, kTextDoc);
             // The inner call creates the file and its entry, and removing the file leaves the
             // entry pointing at nothing.
             QFile::remove(f.TextWorkFile(2, false, false));
         },
         {PromptAnswer::Ok},
         {"The work file is no longer on disk and so cannot be compared."},
         false,
         0,
         {},
         {}},
        {"a work file another process holds, No",
         false,
         [&holder](F& f) {
             f.Know(1, kTextDoc);
             // The file has to exist before it can be held, so it is created as the holder's
             // argument. The holder is kept outside the lambda, or the hold would end when the
             // lambda returns.
             holder = std::make_unique<FlockHolder>(f.TextWorkFile(2, false, false));
             ASSERT_TRUE(holder->holding());
         },
         {PromptAnswer::No},
         {"The following document is currently open in a native application:\n\nProjects/Plan.txt\n\nIt must "
          "be closed so that it can be copied and compared.\n\nDo you wish to retry?"},
         false,
         0,
         {},
         {}},
        // Another user's document name that is no single file name.
        {"a name the temporary folder refuses",
         false,
         [](F& f) {
             f.Know(1, {.name = "..\\Plan.txt"});
             // The work file keeps an ordinary name, so the refusal can come only from the
             // document's own name.
             f.TextWorkFile(2, false, false);
         },
         {PromptAnswer::Ok},
         {kCopyFailed},
         false,
         0,
         {kFailed},
         "CCentralInterface::CreateTempFileName - refused a file or folder name"},
        // The kernel's memory file of this process opens as a regular file,
        // and its first page, never mapped, cannot be read.
        {"a copy that fails",
         false,
         [](F& f) {
             f.Know(1, kTextDoc);
             // The entry is added directly because the file is not one that the fixture could
             // create under a working name.
             f.doc.GetStateObject().AddWork(1, 2, true, "/proc/self/mem", {});
         },
         {PromptAnswer::Ok},
         {kCopyFailed},
         false,
         0,
         {kPreparing, kFailed},
         "CDocInterface::CompareChanges - CopyFile failed, GetLastError = "},
        {"a write that fails",
         false,
         [](F& f) {
             f.Know(1, kTextDoc);
             f.TextWorkFile(2, false, false);
             // The work file can be copied here, so the failure is that of writing out the version
             // to compare with it.
             f.write_fails = true;
         },
         {PromptAnswer::Ok},
         {kWriteFailed},
         false,
         0,
         {kPreparing, kFailed},
         "CDocInterface::CompareChanges - WriteDocumentToDisk returned false, GetLastError = "},
        {"a write the user aborts",
         false,
         [](F& f) {
             f.Know(1, kTextDoc);
             f.TextWorkFile(2, false, false);
             // An abort is the user's own choice, so it expects no box and a status of its own,
             // unlike the failed write above.
             f.write_cancelled = true;
         },
         {},
         {},
         false,
         0,
         {kPreparing, "Comparison preparation aborted"},
         {}},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the fixture, so it catches log lines from the fixture's start until
        // after its end.
        const LogCapture log;
        F f;
        ASSERT_TRUE(c.offline ? f.BeginOffline() : f.Begin());
        c.arrange(f);
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);

        EXPECT_EQ(f.doc.CompareChanges(1), c.result);

        std::vector<QString> prompts = f.PromptTexts();
        // The held file's prompt names its full path; compare from its folder on.
        for (QString& prompt : prompts)
            prompt.replace(f.WorkFolder(), QString());
        EXPECT_EQ(prompts, c.prompts);
        EXPECT_EQ(f.Started().size(), c.started);
        for (const QString& status : c.statuses)
            EXPECT_TRUE(f.StatusShown(status)) << status.toStdString();
        // Without expected statuses, the row must have ended before the preparation began.
        if (c.statuses.empty())
            EXPECT_FALSE(f.StatusShown(kPreparing));
        if (!c.log_prefix.empty())
            EXPECT_TRUE(log.contains_prefix(c.log_prefix)) << c.log_prefix;
        // No state in this table may leave an action behind, not even the one that reaches the
        // program.
        EXPECT_TRUE(f.Queue().IsEmpty());
        // Ends the hold while the fixture still exists, so the file is free again before the
        // fixture goes and the next case begins.
        holder.reset();
    }
}

// The chooser comes before any other work. On Cancel there must be no download question and no
// temporary copy, and the setting stays empty.
TEST(CompareChanges, WithoutAProgramItAsksForOneFromThePathBeforeDownloadingOrCopying)
{
    const TempDir bin;
    const QString folder = QString::fromStdString(bin.path().string());
    MakeFile(folder + "/meld", kRunnable);
    // A known name that cannot run; it must be missing from the programs offered.
    MakeFile(folder + "/kompare", kNotRunnable);
    // Chosen through Other...: the blank at its end is part of its name.
    const QString blank_ended = folder + "/my diff ";
    MakeFile(blank_ended, kRunnable);
    // With this single folder as the PATH, programs installed on the machine cannot slip into the
    // expected offer.
    const ScopedEnvironmentVariable path("PATH", QFile::encodeName(folder));
    struct Case
    {
        const char* name;
        WorkDoc document;
        // What the user chooses; empty: Cancel.
        QString chosen;
    };
    const QString meld = folder + "/meld";
    // The second row has a newer version to fetch, so a command that asked about the download
    // first would be caught by the empty download prompts.
    const std::vector<Case> cases = {
        {"cancelled with the newest version held", kTextDoc, QString()},
        {"cancelled with a newer version to download",
         {.name = "Plan.txt", .complete = 3, .synced = 2, .missing = 500},
         QString()},
        {"a program chosen", kTextDoc, meld},
        {"a program whose name ends in a blank", kTextDoc, blank_ended},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        // Has to follow the fixture's construction, which configures a runnable program.
        ConfigureProgram(QString());
        f.Know(1, c.document);
        f.TextWorkFile(2, false, false);
        f.dialogs.chosen_compare_program = c.chosen;

        EXPECT_FALSE(f.doc.CompareChanges(1));

        // One offer with one entry: kompare cannot run, and "my diff " is not a known program
        // although it can.
        EXPECT_EQ(f.dialogs.compare_program_offers, std::vector<QStringList>{QStringList{meld}});
        // The choice is stored exactly as given. Trimming it would lose the trailing blank and
        // name a file that does not exist.
        EXPECT_EQ(ConfiguredCompareProgram().toStdString(), c.chosen.toStdString());
        EXPECT_TRUE(f.PromptTexts().empty());
        EXPECT_TRUE(f.dialogs.download_prompts.empty());
        EXPECT_TRUE(f.Queue().IsEmpty());
        if (c.chosen.isEmpty()) {
            EXPECT_FALSE(f.StatusShown(kPreparing));
            EXPECT_FALSE(QFileInfo::exists(f.TempFile("Plan (work).txt")));
            EXPECT_TRUE(f.Started().empty());
        } else {
            // The choice is used at once, so the user need not give the command a second time.
            ASSERT_EQ(f.Started().size(), 1u);
            EXPECT_EQ(f.Started()[0].front().toStdString(), c.chosen.toStdString());
        }
    }
}

// The two folders overlap on purpose, so the result shows both which programs are accepted and
// which folder wins.
TEST(CompareProgramsOnPath, OffersOnlyTheKnownComparisonProgramsThatCanRun)
{
    const TempDir first;
    const TempDir second;
    const QString one = QString::fromStdString(first.path().string());
    const QString two = QString::fromStdString(second.path().string());
    MakeFile(one + "/kdiff3", kRunnable);
    MakeFile(one + "/kompare", kNotRunnable);
    // This one and notepad can run but are not among the programs offered, so being runnable is
    // not enough.
    MakeFile(one + "/vimdiff", kRunnable);
    MakeFile(one + "/notepad", kRunnable);
    // A folder usually carries execute bits, so a check of the permissions alone would accept this
    // one as a program.
    ASSERT_TRUE(QDir().mkpath(one + "/diffuse"));
    // Found only in the second folder, yet expected first in the result: the order of the known
    // programs outranks the order of the folders.
    MakeFile(two + "/meld", kRunnable);
    // A second copy adds no second entry, because the one in the earlier folder is taken.
    MakeFile(two + "/kdiff3", kRunnable);
    // This copy is offered since the first folder's cannot run; the search goes on past a file
    // that is unusable. The relative and empty parts of the path below add nothing.
    MakeFile(two + "/kompare", kRunnable);

    // Known programs in their own order, each from the first folder that has it.
    EXPECT_EQ(CompareProgramsOnPath(one + ":relative/bin::" + two),
              (QStringList{two + "/meld", one + "/kdiff3", two + "/kompare"}));
    EXPECT_TRUE(CompareProgramsOnPath(one).contains(one + "/kdiff3"));
    // Together with the line above, this leaves kdiff3 as the whole result for the first folder.
    EXPECT_EQ(CompareProgramsOnPath(one).size(), 1);
    // An empty path offers nothing, and the current folder is not searched in its place.
    EXPECT_TRUE(CompareProgramsOnPath(QString()).isEmpty());
}

// Online, with version 3 complete but only 2 here, the command asks about the download. Whether
// the comparison follows depends on the button: one queues it behind the download, one queues the
// download alone, and Cancel queues nothing.
TEST(CompareChanges, ContentToDownloadHandsTheCommandOnToTheDownload)
{
    struct Case
    {
        const char* name;
        int answer;
        bool result;
        std::size_t continuations;
    };
    const std::vector<Case> cases = {
        {"Download & Compare", kPromptOk, true, 1},
        {"Download Only", kIdDownloadOnly, true, 0},
        {"Cancel", kPromptCancel, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        f.Know(1, {.name = "Plan.txt", .complete = 3, .synced = 2, .missing = 500});
        f.TextWorkFile(2, false, false);
        f.dialogs.download_answers = {c.answer};

        EXPECT_EQ(f.doc.CompareChanges(1), c.result);

        ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
        EXPECT_EQ(f.dialogs.download_prompts[0].participle, "compared");
        EXPECT_EQ(f.dialogs.download_prompts[0].verb, "Compare");
        // The size shown to the user is the missing amount set for the document above.
        EXPECT_EQ(f.dialogs.download_prompts[0].size, 500u);
        // Even for "Download & Compare" nothing is started yet; the comparison has to wait for the
        // content.
        EXPECT_TRUE(f.Started().empty());
        EXPECT_TRUE(f.requests.empty());
        // After Cancel the queue is empty, so the checks below would have no action to look at.
        if (!c.result) {
            EXPECT_TRUE(f.Queue().IsEmpty());
            continue;
        }
        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& download = f.Queue().At(0);
        EXPECT_EQ(download.type, 21);
        // Forced just when a comparison waits behind the download; "Download Only" leaves it
        // unset.
        EXPECT_EQ(download.force_busy, c.continuations != 0);
        ASSERT_EQ(download.follow_ups.size(), c.continuations);
        if (c.continuations != 0) {
            // The follow-up carries the document's id, so the comparison can be taken up for the
            // same document after the download.
            EXPECT_EQ(download.follow_ups[0]->type, 50);
            EXPECT_EQ(download.follow_ups[0]->object_ids, std::vector<std::int64_t>{1});
        }
    }
}

// A work file that is checked out or writable counts as the newer side; a read-only view copy of
// an earlier version counts as the older one. The program gets the older side first.
TEST(CompareChanges, TheOlderSideIsTheOriginal)
{
    struct Case
    {
        const char* name;
        bool offline;
        WorkDoc document;
        // The work file: its version, writable, checked out.
        std::uint32_t work_version;
        // Writable without being locked is the odd combination: a view copy that was changed on
        // disk. It still counts as newer, but the user is told so first.
        bool writable;
        bool locked;
        std::vector<PromptAnswer> answers;
        std::vector<QString> prompts;
        // The version compared, and whether the work file is the newer side.
        std::uint32_t version;
        bool work_newer;
        const char* output_name;
    };
    const QString changed_view_copy =
        "This file was opened for viewing (read-only, not locked), but has since "
        "been changed on disk.\nIt will be considered the newer version in this "
        "comparison.";
    // In the offline row version 3 is not here, so after Yes the work file of version 1 is
    // compared with version 2, the newest one downloaded.
    const std::vector<Case> cases = {
        {"checked out",
         false,
         kTextDoc,
         2,
         true,
         true,
         {},
         {},
         2,
         true,
         "Plan (version 2 to file on disk).txt"},
        {"an older read-only view copy",
         false,
         kTextDoc,
         1,
         false,
         false,
         {},
         {},
         2,
         false,
         "Plan (file on disk to version 2).txt"},
        {"offline, the newest downloaded version",
         true,
         {.name = "Plan.txt", .complete = 3, .synced = 2, .missing = 500},
         1,
         false,
         false,
         {PromptAnswer::Yes},
         {"This document does not have its newest version downloaded and so that version cannot be "
          "compared.\n\nDo you wish instead to compare the most recent version that you have downloaded?"},
         2,
         false,
         "Plan (file on disk to version 2).txt"},
        {"a view copy made writable",
         false,
         kTextDoc,
         2,
         true,
         false,
         {PromptAnswer::Ok},
         {changed_view_copy},
         2,
         true,
         "Plan (version 2 to file on disk).txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(c.offline ? f.BeginOffline() : f.Begin());
        f.Know(1, c.document);
        const QString work_file = f.TextWorkFile(c.work_version, c.writable, c.locked);
        // Only the writable files get new content; the others keep what the fixture wrote for
        // their version.
        if (c.writable)
            WriteBytes(work_file, kChangedBytes);
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);

        EXPECT_FALSE(f.doc.CompareChanges(1));

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        const QString work_copy = f.TempFile("Plan (work).txt");
        const QString version_copy = f.TempFile(QStringLiteral("Plan (version %1).txt").arg(c.version));
        // When the work file is newer, the version's copy comes first, as in "version 2 to file on
        // disk"; otherwise the two change places.
        const QStringList expected = c.work_newer ? QStringList{Program(), version_copy, work_copy}
                                                  : QStringList{Program(), work_copy, version_copy};
        EXPECT_EQ(f.Started(), std::vector<QStringList>{expected});
        // Proves that the right version was written out: in the offline row it must be the content
        // of 2, not of 3.
        EXPECT_EQ(ReadBytes(version_copy), WrittenContent(1, c.version));
        EXPECT_EQ(ReadBytes(work_copy), ReadBytes(work_file));
        // The name puts the older side before "to", matching the order of the arguments. It is
        // computed here directly, because the program started does not receive it.
        EXPECT_EQ(CompareOutputFileName("Plan", "txt", c.version, c.work_newer), c.output_name);
        // The work file and its entry stay as they were.
        F::Entry entry;
        // The program works on copies, so a comparison must leave the entry's version, lock and
        // path alone.
        ASSERT_TRUE(f.GetEntry(1, entry));
        EXPECT_EQ(entry.version, c.work_version);
        EXPECT_EQ(entry.locked, c.locked);
        EXPECT_EQ(entry.file, work_file.toStdString());
    }
}

// The first pair of copies is still in the temporary folder and may be open in the first program,
// so the second pair must not overwrite it.
TEST(CompareChanges, TheCopiesOfASecondComparisonTakeNewNames)
{
    F f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, kTextDoc);
    f.TextWorkFile(2, false, false);

    EXPECT_FALSE(f.doc.CompareChanges(1));
    EXPECT_FALSE(f.doc.CompareChanges(1));

    ASSERT_EQ(f.Started().size(), 2u);
    // The number goes after the bracketed part and before the extension, which keeps the file type
    // recognisable.
    const QStringList second{Program(), f.TempFile("Plan (work)(1).txt"),
                             f.TempFile("Plan (version 2)(1).txt")};
    EXPECT_EQ(f.Started()[1].join('|').toStdString(), second.join('|').toStdString());
}

// Runs the checks on the two files and then the start itself. The arguments are compared as a
// list, so a name with blanks or quotes must arrive as one argument, unchanged.
TEST(ShowDifferences, StartsTheConfiguredProgramWithBothFilesAsArgumentsOfTheirOwn)
{
    const QString kNotComparable = "This is not a document type that can be compared.";
    struct Case
    {
        const char* name;
        const char* original;
        const char* changed;
        // The files that exist.
        std::vector<const char*> present;
        QString program;
        bool start_fails;
        std::vector<QString> prompts;
        bool result;
    };
    // The quote and the semicolon would end the argument and begin a new command if the names were
    // ever joined into a line for a shell.
    const char* const kOddName = "a\"; rm -rf x;.cpp";
    // The test puts the folder before the name, so the argument as a whole begins with the path
    // and not with the dash.
    const char* const kDashName = "-rf 'x' \"y\"; z .cpp";
    const QString kUnableToRun =
        "Unable to run script.\n\nThis may also be caused by the script itself being "
        "incorrect or the script type not being supported on this machine.";
    // Having no program ends without a box, because the chooser has already been declined. The
    // pair "a.rtf" and "b.RTF" shows that case does not make two types different.
    const std::vector<Case> cases = {
        {"different types",
         "a.cpp",
         "a.txt",
         {"a.cpp", "a.txt"},
         Program(),
         false,
         {"Two files of different types cannot be compared."},
         false},
        {"a side missing",
         "a.cpp",
         "b.cpp",
         {"a.cpp"},
         Program(),
         false,
         {"At least one of the files you are attempting to compare does not exist."},
         false},
        {"no program configured, none chosen", "a.cpp", "b.cpp", {"a.cpp", "b.cpp"}, "", false, {}, false},
        {"a type outside the table",
         "a.pdf",
         "b.pdf",
         {"a.pdf", "b.pdf"},
         Program(),
         false,
         {kNotComparable},
         false},
        {"word-processor types too", "a.rtf", "b.RTF", {"a.rtf", "b.RTF"}, Program(), false, {}, true},
        {"a name that looks like a command",
         "b.cpp",
         kOddName,
         {"b.cpp", kOddName},
         Program(),
         false,
         {},
         true},
        {"a name with a leading '-', blanks, quotes and ';'",
         kDashName,
         "b.cpp",
         {kDashName, "b.cpp"},
         Program(),
         false,
         {},
         true},
        {"a start that fails", "a.cpp", "b.cpp", {"a.cpp", "b.cpp"}, Program(), true, {kUnableToRun}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LogCapture log;
        F f;
        ASSERT_TRUE(f.Begin());
        ConfigureProgram(c.program);
        const QString folder = f.TempFile(QString());
        // Only the files listed are created, which is how the row with a missing side gets its
        // missing file.
        for (const char* name : c.present)
            WriteBytes(folder + name, "content");
        if (c.start_fails)
            f.processes.FailStarts();
        const QString original = folder + c.original;
        const QString changed = folder + c.changed;
        // One OK is lined up for each expected box; chooser answers are not part of this list.
        for (std::size_t i = 0; i < c.prompts.size(); ++i)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_EQ(f.doc.ShowDifferences(original, changed, folder + "out.cpp"), c.result);

        EXPECT_EQ(f.PromptTexts(), c.prompts);
        // A failing start returns false like a refusal, but the attempt is still recorded with its
        // arguments, so it must be checked as a start.
        const bool reached_program = c.result || c.start_fails;
        if (reached_program)
            EXPECT_EQ(f.Started(), std::vector<QStringList>{(QStringList{c.program, original, changed})});
        else
            EXPECT_TRUE(f.Started().empty());
        // The log line belongs to the failed start alone; the refusals before it must not write
        // it.
        EXPECT_EQ(log.contains("CDocInterface::ShowDifferences - LaunchNativeApp returned false"),
                  c.start_fails);
    }
}

// A stored program that cannot run (uninstalled, not executable, a folder,
// a bare name not on the PATH) is asked for again with the same chooser; a
// choice replaces it, Cancel keeps it. One that can run is started as
// stored, blanks and all.
TEST(ShowDifferences, AStoredProgramThatCannotRunIsChosenAgain)
{
    const TempDir bin;
    const QString folder = QString::fromStdString(bin.path().string());
    // The only known program on the PATH that can run, and so the whole of every offer expected
    // below.
    const QString meld = folder + "/meld";
    MakeFile(meld, kRunnable);
    const QString not_executable = folder + "/kdiff3";
    MakeFile(not_executable, kNotRunnable);
    const QString blank_ended = folder + "/my diff ";
    MakeFile(blank_ended, kRunnable);
    const ScopedEnvironmentVariable path("PATH", QFile::encodeName(folder));
    struct Case
    {
        const char* name;
        QString stored;
        // What the user chooses; empty: Cancel.
        QString chosen;
        bool offered;
        // The setting afterwards, and the program started (empty: none).
        QString kept;
        QString started;
    };
    const QString uninstalled = QStringLiteral("/nonexistent/meld");
    // The bare name "meld" is looked up on the PATH but stays bare, both in the setting and in
    // what is started. With "kompare" the lookup finds nothing, so the chooser opens.
    const std::vector<Case> cases = {
        {"uninstalled, another chosen", uninstalled, meld, true, meld, meld},
        {"uninstalled, cancelled", uninstalled, QString(), true, uninstalled, QString()},
        {"not executable", not_executable, meld, true, meld, meld},
        {"a folder", folder, QString(), true, folder, QString()},
        {"runnable, its name ending in a blank", blank_ended, meld, false, blank_ended, blank_ended},
        // A bare name typed into the settings by hand is looked for on the PATH.
        {"a bare name found on the PATH", QStringLiteral("meld"), QString(), false, QStringLiteral("meld"),
         QStringLiteral("meld")},
        {"a bare name not on the PATH", QStringLiteral("kompare"), meld, true, meld, meld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(f.Begin());
        ConfigureProgram(c.stored);
        // Also set for the row whose stored program can run. There the stored name is still the
        // one kept and started, which shows that the choice was not consulted.
        f.dialogs.chosen_compare_program = c.chosen;
        const QString original = f.TempFile("a.cpp");
        const QString changed = f.TempFile("b.cpp");
        WriteBytes(original, "one");
        WriteBytes(changed, "two");

        // The result is true exactly when a program is expected to start; a declined chooser gives
        // false without a box.
        EXPECT_EQ(f.doc.ShowDifferences(original, changed, f.TempFile("out.cpp")), !c.started.isEmpty());

        EXPECT_EQ(f.dialogs.compare_program_offers,
                  c.offered ? std::vector<QStringList>{QStringList{meld}} : std::vector<QStringList>{});
        // Cancel leaves even an unusable setting as it was, while a choice replaces it.
        EXPECT_EQ(ConfiguredCompareProgram().toStdString(), c.kept.toStdString());
        EXPECT_TRUE(f.PromptTexts().empty());
        if (c.started.isEmpty())
            EXPECT_TRUE(f.Started().empty());
        else
            EXPECT_EQ(f.Started(), std::vector<QStringList>{(QStringList{c.started, original, changed})});
    }
}

} // namespace
} // namespace vc::test::compare_changes_test
