// Detect New Work Files over a temporary work folder: which files are
// offered, where files saved straight into the work folder go, and what the
// answers before a disconnect do to the files and the connection.
#include "../creation/import_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/documents/prompts/prompt_results.h"

#include <gtest/gtest.h>

#include <QFile>

#include <unistd.h>

namespace vc::test::detect_new_work_files_test {
namespace {

using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;
using import_fixture::ImportFixture;

// Puts files into the import fixture's work folder and scripts the detection prompt through
// dialogs.detect_new_files. ImportRows and Answer replace the same callback, so the last one
// called wins, and it has to be set before the call that shows the prompt.
class DetectFixture : public ImportFixture
{
public:
    // A file below the work folder, read-only when told so.
    QString WorkFile(const QString& relative, bool read_only = false, const QByteArray& content = "content")
    {
        // Plain concatenation, which relies on WorkFolder() ending in a slash.
        const QString path = WorkFolder() + relative;
        WriteBytes(path, content);
        // Set after the content is written, because a read-only file could not normally be opened
        // for writing.
        if (read_only)
            SetFileReadOnly(path.toStdString(), true);
        return path;
    }
    // The paths the detection prompt showed, sorted; none when it did not show.
    QStringList Offered() const
    {
        if (dialogs.detect_prompts.empty())
            return {};
        // Reads the first prompt only. Sorting works on a copy, so the recorded prompt keeps its
        // row order.
        QStringList paths = dialogs.detect_prompts.front().paths;
        paths.sort();
        return paths;
    }
    // Import of the rows at the indexes.
    void ImportRows(std::vector<int> rows)
    {
        // Captured by value, because the callback runs after ImportRows has returned. The numbers
        // are rows of the prompt as shown, not positions in the sorted list from Offered().
        dialogs.detect_new_files = [rows](std::vector<int>& chosen) {
            chosen = rows;
            return kPromptOk;
        };
    }
    void Answer(int answer)
    {
        dialogs.detect_new_files = [answer](std::vector<int>& chosen) {
            // Nothing stays chosen, so kPromptOk given here means an import with no file ticked.
            chosen.clear();
            return answer;
        };
    }
};

// Each row places one file at the same path and varies its working entry, its read-only bit and
// whether it is a link. For a viewed document the read-only bit decides: a read-only file is taken
// as the viewing copy and held back, a writable one is offered as new and the entry goes.
TEST(DetectNewWorkFiles, OnlyFilesThatAreNoDocumentsAreOffered)
{
    enum class Record { None, Viewing, CheckedOut, Iterator };
    struct Case
    {
        const char* what;
        Record record;
        bool read_only;
        bool as_link;
        bool offered;
        // The document's working entry is still there afterwards.
        bool record_kept;
    };
    const Case cases[] = {
        {"a new file", Record::None, false, false, true, false},
        {"a writable file at a viewed document's place", Record::Viewing, false, false, true, false},
        {"a read-only viewing copy", Record::Viewing, true, false, false, true},
        {"a checked-out work file", Record::CheckedOut, false, false, false, true},
        {"a file an import is taking", Record::Iterator, false, false, false, false},
        {"a link to a file outside", Record::None, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetectFixture f;
        ASSERT_TRUE(f.BeginImport());
        const QString path = f.WorkFolder() + "Projects/Plan.odt";
        if (c.as_link) {
            const QString target = f.MakeFile("target.odt");
            // symlink() creates no parent folders, and WorkFile, which places the file otherwise,
            // does not run in this branch.
            QDir().mkpath(f.WorkFolder() + "Projects");
            ASSERT_EQ(::symlink(target.toStdString().c_str(), path.toStdString().c_str()), 0);
        } else {
            f.WorkFile("Projects/Plan.odt", c.read_only);
        }
        CDocState& state = f.doc.GetStateObject();
        // Id 7 is the one HasWork asks about at the end. The None, Iterator and link rows never
        // add it, so record_kept is false there without anything having been removed.
        if (c.record == Record::Viewing || c.record == Record::CheckedOut)
            state.AddWork(7, 1, c.record == Record::CheckedOut, path.toStdString(), {});
        if (c.record == Record::Iterator)
            f.StartBatch({path});
        // When nothing is offered, the menu's call shows a message instead, and that message needs
        // an answer.
        if (!c.offered)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
        if (c.offered) {
            ASSERT_EQ(f.dialogs.detect_prompts.size(), 1u);
            EXPECT_EQ(f.dialogs.detect_prompts[0].paths, QStringList{path});
            EXPECT_EQ(f.dialogs.detect_prompts[0].names, QStringList{"Plan.odt"});
            EXPECT_EQ(f.dialogs.detect_prompts[0].folders, QStringList{"Projects"});
            EXPECT_FALSE(f.dialogs.detect_prompts[0].allow_ignore) << "the menu offers no Ignore";
        } else {
            EXPECT_TRUE(f.dialogs.detect_prompts.empty());
        }
        // The writable file at the viewed document's place is the one row that starts with an
        // entry and loses it.
        EXPECT_EQ(state.HasWork(7), c.record_kept);
        EXPECT_TRUE(QFileInfo::exists(path)) << "the menu's Cancel leaves every file";
    }
}

// Only the exact path of the viewing copy is held back. The test needs a case-sensitive file
// system, since otherwise report.doc and Report.doc would be one file. The expected order follows
// from QStringList's case-sensitive sort, where "Projects/R" comes before "Projects/S".
TEST(DetectNewWorkFiles, NamesDifferingInCaseAreDifferentFiles)
{
    DetectFixture f;
    ASSERT_TRUE(f.BeginImport());
    const QString copy = f.WorkFile("Projects/report.doc", true);
    const QString other = f.WorkFile("Projects/Report.doc");
    const QString deeper = f.WorkFile("Projects/Sub/REPORT.doc");
    f.doc.GetStateObject().AddWork(7, 1, false, copy.toStdString(), {});

    EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
    EXPECT_EQ(f.Offered(), (QStringList{other, deeper}));
    EXPECT_TRUE(f.doc.GetStateObject().HasWork(7));
}

TEST(DetectNewWorkFiles, NothingFoundIsSaidOnlyByTheMenu)
{
    for (const bool interactive : {true, false}) {
        SCOPED_TRACE(interactive ? "the menu" : "before disconnecting");
        DetectFixture f;
        ASSERT_TRUE(f.BeginImport());
        // A read-only viewing copy with its entry is in place, so the folder is not empty and yet
        // has nothing to offer.
        f.doc.GetStateObject().AddWork(7, 1, false, f.WorkFile("Plan.odt", true).toStdString(), {});
        // The second argument of DetectNewWorkFiles tells the menu from the silent search, so only
        // the menu's round expects a message to answer.
        if (interactive)
            f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, interactive));
        EXPECT_TRUE(f.dialogs.detect_prompts.empty());
        const std::vector<QString> said = interactive
                                              ? std::vector<QString>{"There were no new work files detected."}
                                              : std::vector<QString>{};
        EXPECT_EQ(f.PromptTexts(), said);
    }
}

// A new file lies in the folder in every round, so the missing prompt comes from the session's
// state and not from an empty folder. Unlike a menu search that finds nothing, these refusals show
// no message.
TEST(DetectNewWorkFiles, NotOfferedUnlessFullyOnline)
{
    struct Case
    {
        const char* what;
        std::function<void(DetectFixture&)> change;
    };
    const Case cases[] = {
        {"locked out", [](DetectFixture& f) { f.harness.frame.locked_out = true; }},
        {"shutting down", [](DetectFixture& f) { f.harness.frame.shutting_down = true; }},
        {"offline",
         [](DetectFixture& f) { f.harness.frame.session_state = vc::shell::FrameSessionState::Offline; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetectFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.WorkFile("Projects/New.txt");
        // Applied after the import has begun and the file exists, so the detection is what meets
        // the changed state.
        c.change(f);
        EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
        EXPECT_TRUE(f.dialogs.detect_prompts.empty());
        EXPECT_TRUE(f.PromptTexts().empty());
    }
}

// CanDisconnect runs the detection with Ignore allowed. Wiping and disconnecting are separate
// outcomes: Ignore does both, an ended session lets the connection go but leaves the files, and
// Cancel or an import with nothing ticked does neither.
TEST(DetectNewWorkFiles, BeforeDisconnectingTheAnswerDecidesFilesAndConnection)
{
    struct Case
    {
        const char* what;
        int answer;
        bool wiped;
        bool disconnects;
    };
    const Case cases[] = {
        {"Ignore", kIdIgnore, true, true},
        {"Cancel", kPromptCancel, false, false},
        {"Import with nothing ticked", kPromptOk, false, false},
        {"the session ended", kKilledResult, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DetectFixture f;
        ASSERT_TRUE(f.BeginImport());
        f.ImportWizard();
        const QString first = f.WorkFile("Projects/New.txt");
        // One file in a subfolder and one at the root, because an import treats them differently
        // while Ignore has to reach both.
        const QString second = f.WorkFile("Loose.txt");
        f.Answer(c.answer);

        EXPECT_EQ(f.doc.CanDisconnect(), c.disconnects);
        ASSERT_EQ(f.dialogs.detect_prompts.size(), 1u);
        EXPECT_TRUE(f.dialogs.detect_prompts[0].allow_ignore);
        EXPECT_EQ(f.Wiped(first), c.wiped);
        EXPECT_EQ(f.Wiped(second), c.wiped);
        EXPECT_EQ(f.harness.secure_deleter.queued.empty(), !c.wiped) << "nothing else is wiped";
        EXPECT_EQ(f.dialogs.create_wizard_runs, 0);
        EXPECT_TRUE(f.PromptTexts().empty()) << "no further question";
    }
}

// The menu's prompt offers no Ignore, but the scripted dialog returns it all the same. Even then
// no file may reach the secure deleter.
TEST(DetectNewWorkFiles, TheMenuNeverWipes)
{
    DetectFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.WorkFile("Projects/New.txt");
    f.Answer(kIdIgnore);
    EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
    EXPECT_TRUE(f.harness.secure_deleter.queued.empty());
}

// Follows two files from the question before a disconnect through the move and into the message
// queue. The nested file stays where it is, while the one at the root goes to the user's own
// documents folder before its document is created.
TEST(DetectNewWorkFiles, ImportedFilesKeepTheirFoldersAndAFileAtTheRootMovesToTheUsersDocuments)
{
    DetectFixture f;
    ASSERT_TRUE(f.BeginImport());
    const QString nested = f.WorkFile("Projects/New.txt", false, "nested");
    const QString loose = f.WorkFile("Loose.txt", false, "loose");
    // One signature in the wizard's info is enough to put a key signature update into the queue
    // ahead of the documents.
    f.complete = [](CreateWizInfo& info) {
        info.key_signatures = std::make_unique<vc::shell::KeySignatures>();
        info.key_signatures->push_back(std::make_unique<vellumcrest_user_key_signature>());
    };
    f.ImportRows({0, 1});
    EXPECT_FALSE(f.doc.CanDisconnect()) << "the disconnect waits for the import";

    ASSERT_EQ(f.dialogs.detect_prompts.size(), 1u);
    const ScriptedDocumentDialogs::DetectPrompt& shown = f.dialogs.detect_prompts[0];
    // The order of the rows is not assumed, so the loose file is looked up by its path. The
    // assertion below stops the test before a -1 could be used as an index.
    const qsizetype loose_row = shown.paths.indexOf(loose);
    ASSERT_GE(loose_row, 0);
    EXPECT_EQ(shown.names[loose_row], "Loose.txt");
    // The prompt names the folder the file will move to, although the path it lists still points
    // to the root.
    EXPECT_EQ(shown.folders[loose_row], "Users/alice's documents");
    EXPECT_EQ(f.seen_mode, kCreateWizImportDetected);

    const QString moved = f.WorkFolder() + "Users/alice's documents/Loose.txt";
    EXPECT_FALSE(QFileInfo::exists(loose));
    EXPECT_EQ(ReadBytes(moved), "loose");
    EXPECT_EQ(ReadBytes(nested), "nested");

    // The key signatures first, without an owner; then the first document.
    ASSERT_GE(f.Queue().Count(), 2u);
    EXPECT_EQ(f.Queue().At(0).type, 5);
    EXPECT_EQ(f.Queue().At(0).owner_id, 0u);
    EXPECT_EQ(f.Queue().At(0).start_text, "Updating key signatures...");
    EXPECT_EQ(f.Queue().At(0).completion_text, "Key signatures updated");
    // Both files were chosen, yet only one create text exists so far.
    ASSERT_EQ(f.CreateTexts().size(), 1u);
    const VellumcrestDocument* header = f.CreatedHeader(1);
    ASSERT_NE(header, nullptr);
    // Either file may come first, so the expected folders follow the name found in the header.
    // They leave out the file name: "Users/alice's documents/Loose.txt" gives {"Users", "alice's
    // documents"}.
    const bool loose_first = header->GetDocumentName() == "Loose.txt";
    EXPECT_EQ(header->GetPathFolders(), loose_first ? (std::vector<std::string>{"Users", "alice's documents"})
                                                    : std::vector<std::string>{"Projects"});
    EXPECT_NE(f.Queue().At(1).owner_id, 0u);
    EXPECT_GE(f.PumpMessages(), 1u);
    // The batch's files are no new work files any more.
    f.dialogs.detect_prompts.clear();
    // With both files taken by the batch, the menu finds nothing and shows its message, which
    // needs this answer.
    f.harness.prompter.Answer(PromptAnswer::Ok);
    EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
    EXPECT_TRUE(f.dialogs.detect_prompts.empty());
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{"There were no new work files detected."});
}

// A failed move must leave both files untouched, start no wizard and queue nothing.
TEST(DetectNewWorkFiles, AFileOfTheSameNameInTheUsersDocumentsIsNeverReplaced)
{
    DetectFixture f;
    ASSERT_TRUE(f.BeginImport());
    f.ImportWizard();
    const QString loose = f.WorkFile("Loose.txt", false, "new");
    // Read-only and entered as a viewing copy just below, so it is not offered itself and the
    // loose file is row 0, the one imported.
    const QString existing = f.WorkFile("Users/alice's documents/Loose.txt", true, "kept");
    f.doc.GetStateObject().AddWork(7, 1, false, existing.toStdString(), {});
    f.ImportRows({0});
    // Answers the message about the failed move.
    f.harness.prompter.Answer(PromptAnswer::Ok);

    EXPECT_FALSE(f.doc.CanDisconnect()) << "the failed move stops the disconnect";
    EXPECT_EQ(f.Offered(), QStringList{loose});
    EXPECT_EQ(ReadBytes(existing), "kept");
    EXPECT_EQ(ReadBytes(loose), "new");
    ASSERT_EQ(f.PromptTexts().size(), 1u);
    // Only the beginning is compared; whatever follows the blank line is left open.
    EXPECT_TRUE(f.PromptTexts()[0].startsWith("Unable to move file:\n" + loose + "\n\n"));
    EXPECT_EQ(f.dialogs.create_wizard_runs, 0);
    EXPECT_EQ(f.Queue().Count(), 0u);
}

} // namespace
} // namespace vc::test::detect_new_work_files_test
