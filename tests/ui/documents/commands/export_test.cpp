// Export of one document through the save dialog and of many into a folder:
// the questions before writing, the follow-up a download carries, the
// files' places and names, the overwrite answers, and names from other
// users that must not leave the chosen folder nor stop the others' export.
#include "../controller/work_with_fixture.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/export_targets.h"
#include "ui/shell/options/user_options.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace vc::test::export_test {
namespace {

using work_with_fixture::ReadBytes;
using work_with_fixture::WorkDoc;
using work_with_fixture::WriteBytes;
using work_with_fixture::WrittenContent;

// Base of the export tests. It adds an offline start, a target folder inside the temporary data
// folder, and a listing of files relative to a folder, which lets a test compare whole directory
// trees with a few short strings.
class ExportFixture : public work_with_fixture::WorkWithFixture
{
public:
    // Switched off because the tests compare the full list of prompts, and the single export cases
    // queue answers only for the questions they name.
    ExportFixture() { harness.frame.options.SetShowWarning(WarningShowFlag::Export, false); }

    // The parts start in this order, and the chain stops at the first that fails, so the caller's
    // ASSERT_TRUE covers all three.
    bool BeginOffline() { return harness.StartOffline() && central->Start({}) && doc.Start({}); }
    // The folder the user exports into, made.
    QString Target()
    {
        const QString target = harness.data_folder.path() + QStringLiteral("/out/");
        // Has no effect when the folder exists, so tests can call this repeatedly just to build a
        // path. The returned path ends in a slash and file names can be appended directly.
        QDir().mkpath(target);
        return target;
    }
    // Every file below the data folder's parts outside the export folder
    // that an export could have reached: the data folder itself.
    QStringList FilesBelow(const QString& folder) const
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        // Cuts off as many characters as the folder was given with. Target() ends in a slash and
        // yields "A.odt"; the data folder's path has none and yields "/out/A.odt".
        while (it.hasNext())
            files.append(it.next().mid(folder.size()));
        // The iterator promises no order. Sorting goes by character code, with capitals before
        // small letters, and the expected lists have to be written in that order.
        files.sort();
        return files;
    }
};

TEST(ExportDocument, EachStartEndsAsItShould)
{
    using F = ExportFixture;
    struct Case
    {
        const char* name;
        bool online;
        WorkDoc document;
        // Zero asks for the last complete version, which is 2 for the default document. An
        // explicit 3 is above it and ends the call without a word.
        std::int32_t version;
        bool no_prompt;
        std::function<void(F&)> arrange;
        // Not the same as a successful export. It is true when a download was queued and after an
        // export that marks the document read, but false after a successful one with no-prompt.
        // Whether a file was written is told by the separate out parameter.
        bool result;
        std::vector<QString> prompts;
        std::function<void(F&)> verify;
    };
    // Neither a write request nor a save dialog: shared by the cases that must end before the user
    // is asked for a place.
    const auto nothing_written = [](F& f) {
        EXPECT_TRUE(f.requests.empty());
        EXPECT_TRUE(f.dialogs.save_requests.empty());
    };
    const std::vector<Case> cases = {
        {"still synchronising: nothing",
         true,
         {.transferring = true},
         0,
         false,
         nullptr,
         false,
         {},
         [&](F& f) {
             nothing_written(f);
             EXPECT_TRUE(f.dialogs.download_prompts.empty());
         }},
        {"a version above the last complete one", true, {}, 3, false, nullptr, false, {}, nothing_written},
        {"content missing online: Download & Export carries the version",
         true,
         {.synced = 1, .missing = 500},
         0,
         false,
         [](F& f) { f.dialogs.download_answers = {kPromptOk}; },
         true,
         {},
         [&](F& f) {
             nothing_written(f);
             ASSERT_EQ(f.dialogs.download_prompts.size(), 1u);
             EXPECT_EQ(f.dialogs.download_prompts[0].participle, "exported");
             EXPECT_EQ(f.dialogs.download_prompts[0].verb, "Export");
             // The size named in the prompt is what is still missing, the 500 given in the
             // document.
             EXPECT_EQ(f.dialogs.download_prompts[0].size, 500u);
             ASSERT_EQ(f.Queue().Count(), 1u);
             const Action& download = f.Queue().At(0);
             ASSERT_EQ(download.follow_ups.size(), 1u);
             EXPECT_EQ(download.follow_ups[0]->type, 37);
             EXPECT_EQ(download.follow_ups[0]->object_ids, std::vector<std::int64_t>{1});
             // The call passed 0, yet the follow-up carries 2. The version is settled when the
             // download is queued, so the later export does not have to work out again which one
             // was meant.
             EXPECT_EQ(download.follow_ups[0]->version_numbers, std::vector<std::int32_t>{2});
             // A single export has no folder to carry along; both folder fields are for exports of
             // many.
             EXPECT_TRUE(download.follow_ups[0]->folder_path.isEmpty());
             EXPECT_TRUE(download.follow_ups[0]->target_folder.isEmpty());
         }},
        {"content missing online with no-prompt: no prompt",
         true,
         {.synced = 1, .missing = 500},
         2,
         true,
         nullptr,
         false,
         {},
         [&](F& f) {
             nothing_written(f);
             // No-prompt also covers the offer to download, so the call ends without queueing
             // anything.
             EXPECT_TRUE(f.dialogs.download_prompts.empty());
             EXPECT_EQ(f.Queue().Count(), 0u);
         }},
        {"offline with an older download: that version, no editing question",
         false,
         {.complete = 3, .synced = 2, .missing = 500, .new_version_uploading = true, .locked_here = true},
         0,
         false,
         [](F& f) {
             // The document is registered as work on disk, as in the editing case below. The
             // single expected prompt shows that offline, with an older version chosen, the
             // question about editing is not asked on top.
             f.doc.GetStateObject().AddWork(1, 2, true, (f.WorkFolder() + "Projects/Plan.odt").toStdString(),
                                            {});
             f.harness.prompter.Answer(PromptAnswer::Yes);
             f.dialogs.saved_path = f.Target() + "Mine.odt";
         },
         false,
         {"The newest version of this document is not downloaded and so that version cannot be exported.\n\n"
          "Do you wish to instead export the most recent version that you have downloaded?"},
         [](F& f) {
             ASSERT_EQ(f.requests.size(), 1u);
             // Version 3 is the last complete one, but the download stops at 2, so 2 is the
             // version handed to the reconstruction.
             EXPECT_EQ(f.requests[0].versions, std::vector<std::uint32_t>{2});
         }},
        {"offline with nothing downloaded: the box",
         false,
         {.synced = 0, .missing = 500},
         0,
         false,
         [](F& f) { f.harness.prompter.Answer(PromptAnswer::Ok); },
         false,
         {"You have no complete version of this document downloaded.\n"
          "Please connect in online mode, download, and try again."},
         nothing_written},
        {"open for editing: declining the question ends it",
         true,
         {.locked_here = true},
         0,
         false,
         [](F& f) {
             // This entry, together with the lock held here, makes the document count as open for
             // editing and so brings up the question.
             f.doc.GetStateObject().AddWork(1, 2, true, (f.WorkFolder() + "Projects/Plan.odt").toStdString(),
                                            {});
             f.harness.prompter.Answer(PromptAnswer::No);
         },
         false,
         {"The document you have selected for exporting is currently on disk for editing.\n"
          "This is not the version that will be exported.\n"
          "The last version committed to the server will be exported.\n\nDo you wish to continue?"},
         nothing_written},
        {"a name without extension: all files alone",
         true,
         {.name = "Plan"},
         0,
         false,
         nullptr,
         false,
         {},
         [](F& f) {
             ASSERT_EQ(f.dialogs.save_requests.size(), 1u);
             // There is no extension to offer as a filter of its own, so the catch-all stands
             // alone; Plan.odt below gets "odt" before it.
             EXPECT_EQ(f.dialogs.save_requests[0].extensions, QStringList{"*"});
             EXPECT_EQ(f.dialogs.save_requests[0].initial, "Plan");
         }},
        {"success marks read and offers receipts",
         true,
         {},
         0,
         false,
         [](F& f) { f.dialogs.saved_path = f.Target() + "Mine.odt"; },
         true,
         {},
         [](F& f) {
             ASSERT_EQ(f.dialogs.save_requests.size(), 1u);
             EXPECT_EQ(f.dialogs.save_requests[0].title, "Export clear file to disk");
             EXPECT_EQ(f.dialogs.save_requests[0].extensions, (QStringList{"odt", "*"}));
             // The content is made from document and version, so this proves that version 2 of
             // document 1 was written and not just that a file appeared.
             EXPECT_EQ(ReadBytes(f.Target() + "Mine.odt"), WrittenContent(1, 2));
             EXPECT_TRUE(f.StatusShown("Exporting document..."));
             EXPECT_TRUE(f.StatusShown("Export complete"));
             // The one queued action is the result of marking the document read. The no-prompt
             // case that follows has the same written file and an empty queue.
             ASSERT_EQ(f.Queue().Count(), 1u);
             EXPECT_EQ(f.Queue().At(0).type, 8);
         }},
        {"success with no-prompt leaves read marks alone",
         true,
         {},
         2,
         true,
         [](F& f) { f.dialogs.saved_path = f.Target() + "Mine.odt"; },
         false,
         {},
         [](F& f) {
             EXPECT_EQ(ReadBytes(f.Target() + "Mine.odt"), WrittenContent(1, 2));
             EXPECT_EQ(f.Queue().Count(), 0u);
         }},
        {"the write cancelled",
         true,
         {},
         0,
         false,
         [](F& f) {
             f.dialogs.saved_path = f.Target() + "Mine.odt";
             // A place was chosen and the request was made; the cancelling happens during the
             // write. This differs from a dismissed save dialog, where no request is recorded.
             f.write_cancelled = true;
         },
         false,
         {},
         [](F& f) {
             EXPECT_TRUE(f.StatusShown("Export aborted"));
             EXPECT_EQ(f.Queue().Count(), 0u);
         }},
        {"the write failed",
         true,
         {},
         0,
         false,
         [](F& f) {
             f.dialogs.saved_path = f.Target() + "Mine.odt";
             f.write_fails = true;
             f.harness.prompter.Answer(PromptAnswer::Ok);
         },
         false,
         {"Error: Unable to write document data to file for the following document:\n\nPlan.odt\n\n"
          "Export will not continue."},
         [](F& f) {
             EXPECT_TRUE(f.StatusShown("Export failed"));
             // A failed write may leave part of the clear text at the chosen place, so that file
             // has to go to the deleter too.
             EXPECT_TRUE(f.Wiped(f.Target() + "Mine.odt"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F f;
        ASSERT_TRUE(c.online ? f.Begin() : f.BeginOffline());
        f.Know(1, c.document);
        // A case may leave out its arrangement, and calling an empty std::function would throw.
        // The verify step has no such check, so a new case must supply one.
        if (c.arrange)
            c.arrange(f);
        // Starts as true so that the cases that end early show the call sets it to false by
        // itself.
        bool written = true;
        EXPECT_EQ(f.doc.ExportDocument(1, c.version, nullptr, c.no_prompt, &written), c.result);
        EXPECT_EQ(f.PromptTexts(), c.prompts);
        // Derived from what the fixture recorded: a request must exist and must have been neither
        // cancelled nor failed. For a cancelled write the request is there but the flag makes it
        // false; for a dismissed dialog there is no request at all.
        EXPECT_EQ(written, !f.requests.empty() && !f.write_cancelled && !f.write_fails);
        c.verify(f);
    }
}

TEST(ExportDocuments, TwoSelectedOfWhichOneHasNoCompleteVersionUseTheSaveDialog)
{
    ExportFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1);
    // No complete version means nothing to export, which leaves one document of the two selected.
    f.Know(2, {.name = "Empty.odt", .complete = 0, .synced = 0});
    f.pane.selected = {1, 2};
    // No path is set for the save dialog, so it counts as dismissed and nothing is exported.
    EXPECT_FALSE(f.doc.ExportCommandIDs(QString(), nullptr));
    ASSERT_EQ(f.dialogs.save_requests.size(), 1u);
    EXPECT_EQ(f.dialogs.save_requests[0].initial, "Plan.odt");
    // The choice between save dialog and folder chooser follows the documents left over, here one,
    // and not the two selected.
    EXPECT_TRUE(f.dialogs.chooser_titles.empty());
}

TEST(ExportDocuments, FilesLandWhereTheirFoldersAndNamesPutThem)
{
    struct Named
    {
        std::int64_t id;
        std::string name;
        std::vector<std::string> folders;
    };
    struct Case
    {
        const char* name;
        ExportMode mode;
        std::vector<Named> documents;
        // Without a value the call gets a null pointer, which means that no folder is being
        // exported as such.
        std::optional<QStringList> folder_path;
        QStringList files;
    };
    // With the folder path [A, X] its last part is kept: [A, X] gives "X" and [A, X, Y] gives
    // "X/Y". Copy mode ignores case, so Plan.odt, plan.odt and PLAN.odt become Plan.odt,
    // plan(2).odt and PLAN(3).odt. Export mode takes names differing in case as different, so
    // plan.odt stays. The number goes before the extension, or to the end when there is none.
    const std::vector<Case> cases = {
        {"folder [A, X] with [A, X, Y]: files in X and X/Y",
         ExportMode::Export,
         {{1, "Plan.odt", {"A", "X"}}, {2, "Deep.odt", {"A", "X", "Y"}}},
         QStringList{"A", "X"},
         {"X/Plan.odt", "X/Y/Deep.odt"}},
        {"copy mode: names differing only in case are numbered, a dotless one at its end",
         ExportMode::Copy,
         {{1, "Plan.odt", {"A"}},
          {2, "plan.odt", {"B"}},
          {3, "PLAN.odt", {"C"}},
          {4, "Notes", {"A"}},
          {5, "notes", {"B"}}},
         std::nullopt,
         {"Notes", "PLAN(3).odt", "Plan.odt", "notes(2)", "plan(2).odt"}},
        {"export mode: equal names are numbered, names differing in case stay",
         ExportMode::Export,
         {{1, "Plan.odt", {"A"}}, {2, "Plan.odt", {"B"}}, {3, "plan.odt", {"C"}}},
         std::nullopt,
         {"Plan(2).odt", "Plan.odt", "plan.odt"}},
        {"e-mail mode: the whole folder path below the target",
         ExportMode::Email,
         {{1, "Plan.odt", {"A", "X"}}, {2, "Plan.odt", {"A", "X"}}},
         std::nullopt,
         {"A/X/Plan(2).odt", "A/X/Plan.odt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        ASSERT_TRUE(f.Begin());
        std::vector<std::int64_t> ids;
        for (const Named& named : c.documents) {
            f.Know(named.id, {.name = named.name, .folders = named.folders});
            ids.push_back(named.id);
        }
        bool written = false;
        // The result is true just for export mode, although all modes write their files; the out
        // parameter is what tells that.
        EXPECT_EQ(f.doc.ExportDocuments(ids, c.folder_path ? &*c.folder_path : nullptr, f.Target(), &written,
                                        c.mode),
                  c.mode == ExportMode::Export);
        EXPECT_TRUE(written);
        EXPECT_EQ(f.FilesBelow(f.Target()), c.files);
        // Equal names within one export are settled by numbering, so documents of the same batch
        // do not raise an overwrite question against each other.
        EXPECT_TRUE(f.dialogs.overwrite_prompts.empty());
        // Only the user's own export marks the documents read.
        EXPECT_EQ(f.Queue().Count(), c.mode == ExportMode::Export ? 1u : 0u);
    }
}

TEST(ExportDocuments, NoToAllSkipsExistingFilesAndWritesNewOnes)
{
    ExportFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt"});
    f.Know(2, {.name = "B.odt"});
    f.Know(3, {.name = "C.odt"});
    // A and C exist with the user's own content and B does not. The skipped files lie on both
    // sides of the new one, so the answer has to hold beyond the file it was given for.
    WriteBytes(f.Target() + "A.odt", "mine A");
    WriteBytes(f.Target() + "C.odt", "mine C");
    f.dialogs.overwrite_answers = {kIdNoToAll};

    EXPECT_TRUE(f.doc.ExportDocuments({1, 2, 3}, nullptr, f.Target(), nullptr, ExportMode::Export));

    // C.odt exists as well but must not raise a second question, since the first answer covered
    // it.
    ASSERT_EQ(f.dialogs.overwrite_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.overwrite_prompts[0].path, f.Target() + "A.odt");
    EXPECT_TRUE(f.dialogs.overwrite_prompts[0].several);
    EXPECT_EQ(ReadBytes(f.Target() + "A.odt"), "mine A");
    EXPECT_EQ(ReadBytes(f.Target() + "B.odt"), WrittenContent(2, 2));
    EXPECT_EQ(ReadBytes(f.Target() + "C.odt"), "mine C");
    // The count is taken after the skipping: of three documents one is left to write.
    EXPECT_TRUE(f.StatusShown("Exporting 1 document..."));
    EXPECT_TRUE(f.StatusShown("Export complete"));
}

TEST(ExportDocuments, NamesFromOtherUsersAreChangedOrLeftOutAndNeverStopTheRest)
{
    // What another user can share into a folder: names and folders that are
    // no single file name here, between two good documents.
    struct Named
    {
        std::int64_t id;
        std::string name;
        std::vector<std::string> folders;
    };
    // A slash or line break inside a name becomes "-", so "../../escape.txt" turns into
    // "..-..-escape.txt", one harmless name. A folder called ".." becomes "--". An empty folder
    // name has no replacement, so its document is left out. A.txt and Z.txt stand before and after
    // to show that the others are still written.
    const std::vector<Named> documents = {
        {1, "A.txt", {"Shared"}},
        {2, "../../escape.txt", {"Shared"}},
        {3, "Line\nbreak.txt", {"Shared"}},
        {4, "Up.txt", {"Shared", ".."}},
        {5, "Deep.txt", {"Shared", "a/../../.."}},
        {6, "Gone.txt", {"Shared", ""}},
        {7, "Z.txt", {"Shared"}},
    };
    // The exported folder and the folders below it keep their place; names
    // are changed as the single export proposes them.
    const QStringList files = {"Shared/--/Up.txt", "Shared/..-..-escape.txt",
                               "Shared/A.txt",     "Shared/Line-break.txt",
                               "Shared/Z.txt",     "Shared/a-..-..-../Deep.txt"};
    // On the left is the path as the other user gave it, with U+FFFD for the line break so that it
    // stays on one line; on the right is the path actually written.
    const QString notice =
        "These documents have names that cannot be file names here; they were written under changed names "
        "or left out:\n\nShared/../../escape.txt written as Shared/..-..-escape.txt\nShared/Line" +
        QString(QChar(0xFFFD)) +
        "break.txt written as Shared/Line-break.txt\nShared/../Up.txt written as Shared/--/Up.txt\n"
        "Shared/a/../../../Deep.txt written as Shared/a-..-..-../Deep.txt\nShared//Gone.txt left out";
    struct Case
    {
        const char* name;
        ExportMode mode;
        std::optional<QStringList> folder_path;
        const char* status;
    };
    // Both ways give the same tree, because all the documents lie below Shared and the export of
    // that folder keeps its name.
    const std::vector<Case> cases = {
        {"export of the folder", ExportMode::Export, QStringList{"Shared"}, "Export complete"},
        {"e-mail: the whole folder path", ExportMode::Email, std::nullopt, "Attachments written to disk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        ASSERT_TRUE(f.Begin());
        std::vector<std::int64_t> ids;
        for (const Named& named : documents) {
            f.Know(named.id, {.name = named.name, .folders = named.folders});
            ids.push_back(named.id);
        }
        // Two levels deeper than usual, so that a path climbing out would still land inside the
        // data folder. Unchanged, Shared/../../escape.txt would end up in "deep", where the
        // comparison of the whole data folder finds it.
        const QString target = f.Target() + "deep/inner/";
        QDir().mkpath(target);
        // Taken before the export, so that the files the program keeps there itself are part of
        // the expectation and just the new ones are added to it.
        QStringList expected = f.FilesBelow(f.harness.data_folder.path());
        for (const QString& file : files)
            expected.append("/out/deep/inner/" + file);
        expected.sort();
        f.harness.prompter.Answer(PromptAnswer::Ok);
        bool written = false;

        EXPECT_EQ(
            f.doc.ExportDocuments(ids, c.folder_path ? &*c.folder_path : nullptr, target, &written, c.mode),
            c.mode == ExportMode::Export);

        EXPECT_TRUE(written);
        EXPECT_EQ(f.FilesBelow(target), files);
        // Compares the whole data folder and not just the target. A file written anywhere else
        // below it would show up here as an extra entry.
        EXPECT_EQ(f.FilesBelow(f.harness.data_folder.path()), expected);
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{notice});
        EXPECT_TRUE(f.StatusShown(c.status));
    }
}

// Names another user gives that are single file names here but
// still cannot all be written side by side: a document named as a sibling
// folder, and a name (or a numbered name) past the 255 bytes of one name.
TEST(ExportDocuments, NamesThatAreFileNamesButCannotBeWrittenTogetherNeverStopTheRest)
{
    const std::string long_name = std::string(252, 'L') + ".txt"; // 256 bytes: one past the limit
    // Chosen so that the name fits by itself but not with a number: 125 + 1 + 124 + 4 bytes make
    // 254, and "(2)" adds three, which gives 257.
    const std::string fits = std::string(125, 'F') + "-" + std::string(124, 'F') + ".txt"; // 254 bytes
    // With its line break changed to "-" this becomes exactly the name above. The clash appears
    // only after the replacement, and the number it then needs is what goes past the limit.
    const std::string fits_changed = std::string(125, 'F') + "\n" + std::string(124, 'F') + ".txt";
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::vector<std::string>>> documents;
        // A numbered name is no change to tell; a shortened or replaced one is.
        bool notice;
    };
    const std::vector<Case> cases = {
        {"a document named as the folder beside it",
         {{"A.txt", {"Shared"}},
          {"Reports", {"Shared"}},
          {"In.txt", {"Shared", "Reports"}},
          {"Z.txt", {"Shared"}}},
         false},
        {"the folder first, then the document of its name",
         {{"A.txt", {"Shared"}},
          {"In.txt", {"Shared", "Reports"}},
          {"Reports", {"Shared"}},
          {"Z.txt", {"Shared"}}},
         false},
        {"a name past 255 bytes",
         {{"A.txt", {"Shared"}}, {long_name, {"Shared"}}, {"Z.txt", {"Shared"}}},
         true},
        {"a legal name numbered past 255 bytes",
         {{"A.txt", {"Shared"}}, {fits, {"Shared"}}, {fits_changed, {"Shared"}}, {"Z.txt", {"Shared"}}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExportFixture f;
        ASSERT_TRUE(f.Begin());
        std::vector<std::int64_t> ids;
        std::int64_t id = 1;
        for (const auto& [name, folders] : c.documents) {
            f.Know(id, {.name = name, .folders = folders});
            // Ids follow the order of the table, which matters for the two cases that differ just
            // in whether the folder or the document of the same name comes first.
            ids.push_back(id++);
        }
        const QString target = f.Target();
        const QStringList folder_path{"Shared"};
        if (c.notice)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        // None of these should be used. They are queued so that an unexpected overwrite question
        // does not cut the run short and the checks below can report it.
        f.dialogs.overwrite_answers = {kIdYes, kIdYes};
        bool written = false;
        f.doc.ExportDocuments(ids, &folder_path, target, &written, ExportMode::Export);

        // The real reconstruction stops at the first file it cannot open
        // and wipes every file already written: each path handed to it must
        // be writable beside the others.
        ASSERT_EQ(f.requests.size(), 1u);
        const std::vector<std::string>& paths = f.requests.front().paths;
        for (const std::string& path : paths) {
            // The limit holds for each part of the path and is counted in bytes, so the length is
            // measured in UTF-8 and not in characters.
            for (const QString& part : QString::fromStdString(path).split('/'))
                EXPECT_LE(part.toUtf8().size(), 255) << path;
            // Searching backwards from position 0 finds a match just at the start, so this asks
            // whether the other path begins with this one as a folder. The added slash keeps
            // "Reports" from matching "Reports(2)", and a path never matches itself.
            for (const std::string& other : paths)
                EXPECT_NE(other.rfind(path + "/", 0), 0u) << path << " is a file and the folder of " << other;
        }
        // The folder was empty: nothing there is the user's to overwrite.
        EXPECT_TRUE(f.dialogs.overwrite_prompts.empty());
        // A, Z and whatever else was written are there; the rest named as changed or left out.
        EXPECT_TRUE(QFile::exists(target + "Shared/A.txt"));
        EXPECT_TRUE(QFile::exists(target + "Shared/Z.txt"));
        // Unlike the empty folder name above, these clashes have a way out through numbering or
        // shortening, so no document may be missing.
        EXPECT_EQ(paths.size(), c.documents.size()) << "every document is written under some name";
        EXPECT_EQ(f.PromptTexts().size(), c.notice ? 1u : 0u);
    }
}

TEST(ExportDocuments, TheNoticeNamesTwentyChangesAndCountsTheRest)
{
    std::vector<vc::documents::ExportNameChange> changes;
    // Three more than the limit of twenty, with no written name, which makes the lines read "left
    // out".
    for (int i = 1; i <= 23; ++i)
        changes.push_back({.shown = QString::number(i), .written = std::nullopt});
    const QStringList lines = vc::documents::ExportNameChangesNotice(changes).split('\n');
    // The heading and the blank line after it take 2, the named changes 20 and the closing count
    // 1. The first change is therefore at index 2 and the twentieth at index 21.
    ASSERT_EQ(lines.size(), 2 + 20 + 1);
    EXPECT_EQ(lines[2], "1 left out");
    EXPECT_EQ(lines[21], "20 left out");
    EXPECT_EQ(lines[22], "and 3 more");
}

TEST(ExportDocuments, CopyModeOfflineEndsAtOnce)
{
    ExportFixture f;
    ASSERT_TRUE(f.BeginOffline());
    f.Know(1);
    f.Know(2, {.name = "B.odt"});
    // Both documents are known and a target is given, so being offline is what stops the copy,
    // without a message to the user.
    EXPECT_FALSE(f.doc.ExportDocuments({1, 2}, nullptr, f.Target(), nullptr, ExportMode::Copy));
    EXPECT_TRUE(f.requests.empty());
    EXPECT_TRUE(f.PromptTexts().empty());
}

TEST(ExportDocuments, TheFolderIsChosenWhenNoneIsGiven)
{
    ExportFixture f;
    ASSERT_TRUE(f.Begin());
    f.Know(1, {.name = "A.odt"});
    f.Know(2, {.name = "B.odt"});
    // The folder comes back from the chooser without its closing slash. The export has to add one,
    // or A.odt would be written beside the folder as "outA.odt".
    f.dialogs.chosen_folder = f.Target().chopped(1);
    EXPECT_TRUE(f.doc.ExportDocuments({1, 2}, nullptr, QString(), nullptr, ExportMode::Export));
    EXPECT_EQ(f.dialogs.chooser_titles, std::vector<QString>{"Select export directory..."});
    EXPECT_EQ(f.FilesBelow(f.Target()), (QStringList{"A.odt", "B.odt"}));
}

TEST(ExportDocumentsDeathTest, EmailModeWithoutATargetIsOurOwnFault)
{
    // A death test matches its pattern against what the dying process wrote to standard error, so
    // the fatal report is sent there.
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    EXPECT_DEATH_IF_SUPPORTED(
        {
            SetFatalReportHook(to_stderr);
            ExportFixture f;
            if (f.Begin()) {
                // Reached only after a good start. If Begin() fails, the statement ends without
                // dying and the test fails, so a broken setup is not mistaken for the expected
                // stop.
                f.Know(1);
                // E-mail mode has no folder chooser to fall back on: the caller must supply the
                // temporary folder, and an empty target ends the program with the name of this
                // method in the report.
                f.doc.ExportDocuments({1}, nullptr, QString(), nullptr, ExportMode::Email);
            }
        },
        "CDocInterface::ExportDocuments");
}

} // namespace
} // namespace vc::test::export_test
