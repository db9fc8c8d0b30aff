// Import... and Import Directory...: what reaches the wizard, what stops
// the import before it, and the batch the wizard's settings start.
#include "import_fixture.h"
#include "support/file_holder.h"

#include <gtest/gtest.h>

#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::import_commands_test {
namespace {

using import_fixture::ImportFixture;

// Runs the menu command with a scripted chooser and wizard. A single file's name is proposed as
// the document name. With several files the proposal is empty, since one name cannot serve them
// all, and each document is named after its file.
TEST(ImportFiles, OneFileProposesItsNameSeveralKeepTheirOwn)
{
    struct Case
    {
        QStringList names;
        std::string proposed;
        // Only the first file's request is expected, even for two files: the batch queues one
        // create at a time, and the total in "(1 of 2)" shows that the second is still to come.
        std::vector<QString> created;
    };
    const Case cases[] = {
        {{"one.txt"}, "one.txt", {"Creating new document (1 of 1): one.txt..."}},
        {{"one.txt", "two.txt"}, "", {"Creating new document (1 of 2): one.txt..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(",").toStdString());
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard();
        QStringList files;
        for (const QString& name : c.names)
            files.append(f.MakeFile(name));
        f.dialogs.chosen_files = files;

        ASSERT_TRUE(f.doc.ImportFilesCommand());
        EXPECT_EQ(f.dialogs.chooser_titles,
                  std::vector<QString>{"Choose files you want to import into Vellumcrest [*]"});
        EXPECT_EQ(f.seen_mode, kCreateWizImportFiles);
        EXPECT_EQ(f.seen_settings.name, c.proposed);
        EXPECT_EQ(f.CreateTexts(), c.created);
        EXPECT_GE(f.PumpMessages(), 1u);
        std::vector<std::int64_t> batches;
        f.doc.GetStateObject().GetFileIteratorIDs(batches);
        // However many files were chosen, they form one batch in the session state.
        EXPECT_EQ(batches.size(), 1u);
    }
}

// One file inside the work folder refuses the whole selection, including the good "fine.txt"
// listed before it, and does so before the wizard is shown.
TEST(ImportFiles, AFileInTheWorkFolderStopsEverything)
{
    for (const bool through_link : {false, true}) {
        SCOPED_TRACE(through_link ? "reached through a link" : "named directly");
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard();
        const QString inside = f.ProjectsPath("Plan.txt");
        doc_session_fixture::WriteBytes(inside, "work");
        QString named = inside;
        if (through_link) {
            named = f.Outside("to-work");
            // The link lies outside the work folder and points to it, so the path handed in does
            // not begin with the work folder. Comparing the text of the paths would miss it; the
            // links have to be resolved first.
            ASSERT_EQ(::symlink(f.WorkFolder().toStdString().c_str(), named.toStdString().c_str()), 0);
            named += "/Projects/Plan.txt";
        }
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.ImportFiles({f.MakeFile("fine.txt"), named}));
        ASSERT_EQ(f.PromptTexts().size(), 1u);
        EXPECT_TRUE(f.PromptTexts()[0].startsWith(
            "One or more of the selected files is located in your work directory."));
        EXPECT_EQ(f.dialogs.create_wizard_runs, 0);
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

// The two answers differ in reach: Cancel gives up the whole import, No drops only the file asked
// about. Both are tried on the same pair of files.
TEST(ImportFiles, AFileAnotherProgramHoldsIsAskedAbout)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard();
    const QString held = f.MakeFile("held.txt");
    const FlockHolder holder(held);
    ASSERT_TRUE(holder.holding());
    // Answers are lined up before the call that will prompt, one for each box expected.
    f.harness.prompter.Answer(PromptAnswer::Cancel);

    EXPECT_FALSE(f.doc.ImportFiles({f.MakeFile("free.txt"), held}));
    ASSERT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.PromptTexts()[0].contains("It must be closed in order to import the file."));
    EXPECT_EQ(f.dialogs.create_wizard_runs, 0);

    // No leaves the file out; the others go on.
    f.harness.prompter.Answer(PromptAnswer::No);
    ASSERT_TRUE(f.doc.ImportFiles({f.MakeFile("free.txt"), held}));
    // The total is counted after the held file was left out, hence "1 of 1" for a choice of two.
    EXPECT_EQ(f.CreateTexts(), std::vector<QString>{"Creating new document (1 of 1): free.txt..."});
}

TEST(ImportFiles, AFileOpenedElsewhereWhileTheChecksRunIsStillAskedAbout)
{
    // The checks answer from one look at the other processes' open files.
    // "late.txt" is opened (without a lock: only such a look finds it) while
    // the checks wait on the user about "held.txt": before its own check
    // (the look after the answer finds it) or after it (the closing look
    // finds it). A file closed again by the end of the checks is imported.
    struct Case
    {
        // The second field picks the order of the files, the third whether "late.txt" is released
        // at once. An empty list of created texts means that both files were left out and the
        // import returns false.
        const char* what;
        bool late_checked_first;
        bool closed_again;
        std::vector<QString> created;
    };
    const Case cases[] = {
        {"opened before its check", false, false, {}},
        {"opened after its check", true, false, {}},
        {"opened and closed after its check", true, true, {"Creating new document (1 of 1): late.txt..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard();
        const QString held = f.MakeFile("held.txt");
        const QString late = f.MakeFile("late.txt");
        const FlockHolder held_holder(held);
        ASSERT_TRUE(held_holder.holding());
        // Empty until the first prompt, because the file must not be open when the checks begin.
        std::optional<FileHolder> late_holder;
        // Runs while a box is up, which is the moment at which another program could open the
        // file. The guard makes it act on the first prompt only. Release leaves the optional
        // filled, so a file closed again is not reopened by a later prompt either.
        f.harness.prompter.on_prompt = [&](const QString&) {
            if (late_holder)
                return;
            late_holder.emplace(late);
            EXPECT_TRUE(late_holder->holding());
            if (c.closed_again)
                late_holder->Release();
        };
        f.harness.prompter.Answer(PromptAnswer::No);
        // A file that stays open brings a second box, so it needs a second answer. One that was
        // closed again must not be asked about.
        if (!c.closed_again)
            f.harness.prompter.Answer(PromptAnswer::No);

        // The checks walk the files from the last to the first.
        const QStringList files = c.late_checked_first ? QStringList{held, late} : QStringList{late, held};
        // With {late, held}, "held.txt" is checked first, its box opens "late.txt", and the check
        // of "late.txt" then finds it. With {held, late}, "late.txt" has already passed when the
        // box appears, so only the closing look can find it.
        EXPECT_EQ(f.doc.ImportFiles(files), !c.created.empty());
        const std::vector<QString> prompts = f.PromptTexts();
        // Stops the test before prompts[1] is read where there is no second prompt.
        ASSERT_EQ(prompts.size(), c.closed_again ? 1u : 2u);
        EXPECT_TRUE(prompts[0].contains(held));
        if (!c.closed_again)
            EXPECT_TRUE(prompts[1].contains(late) &&
                        prompts[1].contains("It must be closed in order to import the file."));
        EXPECT_EQ(f.CreateTexts(), c.created);
    }
}

// Each call is refused for a different reason, and none of them may show the wizard or queue
// anything.
TEST(ImportFiles, NothingHappensLockedOutOrWithoutFiles)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard();
    f.harness.frame.locked_out = true;
    EXPECT_FALSE(f.doc.ImportFiles({f.MakeFile("a.txt")}));
    // Unlocked again, so that the calls below fail for their own reasons and not because of the
    // lockout.
    f.harness.frame.locked_out = false;
    EXPECT_FALSE(f.doc.ImportFiles({}));
    // Chosen files that are all gone leave nothing to import.
    EXPECT_FALSE(f.doc.ImportFiles({f.Outside("missing.txt")}));
    EXPECT_EQ(f.dialogs.create_wizard_runs, 0);
    // A cancelled chooser.
    EXPECT_FALSE(f.doc.ImportFilesCommand());
    // Checked once at the end, for all the calls above.
    EXPECT_TRUE(f.Queue().IsEmpty());
}

// The wizard hands back a key signature, but the only file is then turned down. The signature must
// not be queued without a document to go with it, so the queue has to stay empty.
TEST(ImportFiles, AFirstFileThatFailsDropsTheOwnersKeySignatures)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    // Set directly because this wizard must also return a key signature.
    f.complete = [](CreateWizInfo& info) {
        info.settings->folders = {"Projects"};
        info.key_signatures = std::make_unique<vc::shell::KeySignatures>();
        info.key_signatures->push_back(std::make_unique<vellumcrest_user_key_signature>());
    };
    // The only file's document exists and the user stops there.
    f.Exists("a.txt", 40);
    // The same id, 40, and the same name as on the line above, so the document found by name is
    // the one known here; change the two together.
    f.KnowDocument(40, "a.txt", false, {"Projects"});
    f.harness.prompter.Answer(PromptAnswer::No);

    EXPECT_FALSE(f.doc.ImportFiles({f.MakeFile("a.txt")}));
    EXPECT_EQ(f.PromptTexts().size(), 1u);
    EXPECT_TRUE(f.Queue().IsEmpty());
}

// The directory holds a file and the wizard is scripted, so the session state is all that can stop
// this import. It stops without a box.
TEST(ImportDirectory, OfflineNothingHappens)
{
    ImportFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard();
    f.MakeFile("Reports/a.txt");
    f.harness.frame.session_state = vc::shell::FrameSessionState::Offline;
    EXPECT_FALSE(f.doc.ImportDirectory(f.Outside("Reports"), QString()));
    EXPECT_EQ(f.dialogs.create_wizard_runs, 0);
    EXPECT_TRUE(f.PromptTexts().empty());
}

// Links and pipes do not count as files, so a directory holding only those ends in the same box as
// an empty one, after a first box that names what was left out.
TEST(ImportDirectory, ADirectoryWithoutFilesShowsTheBox)
{
    for (const bool with_others : {false, true}) {
        SCOPED_TRACE(with_others ? "a link and a fifo" : "empty");
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard(true);
        const QString root = f.Outside("Reports");
        QDir().mkpath(root);
        if (with_others) {
            // The target is a regular file outside the directory. The link is left out all the
            // same, so the import does not follow it.
            ASSERT_EQ(::symlink(f.MakeFile("real.txt").toStdString().c_str(),
                                (root + "/link.txt").toStdString().c_str()),
                      0);
            ASSERT_EQ(::mkfifo((root + "/pipe").toStdString().c_str(), 0600), 0);
        }
        f.harness.prompter.Answer(PromptAnswer::Ok);
        if (with_others)
            f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(f.doc.ImportDirectory(root, QString()));
        // What was left out is named first.
        std::vector<QString> expected{"There are no files in this directory."};
        if (with_others) {
            // Guards the indexing below, which needs the first of the two boxes.
            ASSERT_EQ(f.PromptTexts().size(), 2u);
            EXPECT_TRUE(f.PromptTexts()[0].contains("link.txt (a symbolic link)"))
                << f.PromptTexts()[0].toStdString();
            EXPECT_TRUE(f.PromptTexts()[0].contains("pipe (a pipe)")) << f.PromptTexts()[0].toStdString();
            // The first box is checked only for its two entries, so its own text is put in front
            // here. The comparison that follows then fixes the number and the order of the boxes.
            expected.insert(expected.begin(), f.PromptTexts()[0]);
        }
        EXPECT_EQ(f.PromptTexts(), expected);
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

// The default folders depend on an option. Under 0 and 2 the directory's name is the only folder.
// Under 1 the folders follow the whole path, which already ends in that name, so it must not be
// added a second time.
TEST(ImportDirectory, TheDirectorysNameFollowsTheDefaultFoldersUnlessTheyNameIt)
{
    struct Case
    {
        std::uint32_t option;
        bool appended;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}, Case{2, true}}) {
        SCOPED_TRACE(c.option);
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.central->GetUserOptions().SetItem(&COptions::StoredItems::new_document_folder, c.option);
        f.ImportWizard(false, true);
        f.MakeFile("Reports/a.txt");
        const QString root = f.Outside("Reports");

        // The trailing slash is deliberate: taking the text after the last slash as the name would
        // give an empty folder instead of "Reports".
        ASSERT_TRUE(f.doc.ImportDirectory(root + "/", QString()));
        EXPECT_EQ(f.seen_mode, kCreateWizImportDirectory);
        // Calling back() on an empty list is undefined, so the test has to stop here if no folders
        // were proposed.
        ASSERT_FALSE(f.seen_settings.folders.empty());
        EXPECT_EQ(f.seen_settings.folders.back(), "Reports");
        // For option 1 there is one folder for each part of the path: a root of "/tmp/x/Reports"
        // would give 3. SkipEmptyParts drops the empty piece before the leading slash.
        const std::size_t expected = c.option == 1 ? root.split('/', Qt::SkipEmptyParts).size() : 1;
        EXPECT_EQ(f.seen_settings.folders.size(), expected);
        ASSERT_NE(f.CreatedHeader(0), nullptr);
        EXPECT_EQ(f.CreatedHeader(0)->GetPathFolders(), f.seen_settings.folders);
        EXPECT_EQ(f.CreatedHeader(0)->GetDocumentName(), "a.txt");
    }
}

// The same tree is imported twice, with "b.txt" one level down. The total in the text tells
// whether the sub directory was walked: 2 files when recursive, 1 when not.
TEST(ImportDirectory, SubDirectoriesOnlyWhenRecursive)
{
    for (const bool recursive : {false, true}) {
        SCOPED_TRACE(recursive ? "recursive" : "top level only");
        ImportFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard(recursive);
        f.MakeFile("Reports/a.txt");
        f.MakeFile("Reports/sub/b.txt");
        f.dialogs.chosen_folder = f.Outside("Reports") + "/";

        ASSERT_TRUE(f.doc.ImportDirectoryCommand());
        EXPECT_EQ(f.dialogs.chooser_titles, std::vector<QString>{"Select directory to import..."});
        // One request even for two files, as the next file of a batch is not queued along with the
        // first.
        ASSERT_EQ(f.CreateTexts().size(), 1u);
        // In the recursive case the text is compared only up to the file name, so the test does
        // not depend on which of the two files comes first. At the top level only "a.txt" is
        // possible.
        EXPECT_TRUE(f.CreateTexts()[0].startsWith(recursive ? "Creating new document (1 of 2): "
                                                            : "Creating new document (1 of 1): a.txt"));
    }
}

} // namespace
} // namespace vc::test::import_commands_test
