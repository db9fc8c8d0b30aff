// The New command: the wizard's file moves to the document's working path
// and is created there; what lies at the path (never wiped), and each local
// failure.
#include "create_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "support/log_capture.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <unistd.h>

namespace vc::test::create_doc_wizard_test {
namespace {

using create_fixture::CreateFixture;
using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

TEST(CreateDocWizard, TheWizardsFileBecomesTheNewDocumentsWorkFile)
{
    CreateFixture f;
    ASSERT_TRUE(f.Begin());
    f.NewDocumentWizard("Plan.txt", "new text");

    // The first argument is just the name offered in the wizard; the document gets the name the
    // wizard hands back, Plan.txt, as the path and header below show.
    ASSERT_TRUE(f.doc.CreateDocWizard("New Text Document.txt", "/templates/text.txt"));
    EXPECT_EQ(f.seen_mode, kCreateWizNewDocument);
    EXPECT_TRUE(f.seen_snapshots);
    EXPECT_EQ(f.seen_settings.name, "New Text Document.txt");
    EXPECT_EQ(f.seen_settings.users_stamp, 75u);
    std::int32_t permissions = 0;
    EXPECT_EQ(f.seen_settings.share_list.get_share_count(), 1);
    EXPECT_TRUE(f.seen_settings.share_list.get_permissions("alice", permissions));
    EXPECT_EQ(permissions, 4095);

    const QString path = f.ProjectsPath("Plan.txt");
    EXPECT_EQ(ReadBytes(path), "new text");
    EXPECT_FALSE(QFileInfo::exists(f.WizardFile()));
    ASSERT_EQ(f.Queue().Count(), 1u);
    EXPECT_EQ(f.PumpMessages(), 1u);
    const Action& create = f.Queue().At(0);
    EXPECT_EQ(create.type, 9);
    EXPECT_EQ(create.start_text, "Creating new document: Plan.txt...");
    EXPECT_EQ(create.completion_text, "Document created");
    EXPECT_EQ(create.file_paths, QStringList{path});
    ASSERT_EQ(create.open_handles.size(), 1u);
    // A seek by 0 returns the current position without moving it. 0 shows that the handle is still
    // open (a closed one gives -1) and stands at the start, so reading from it yields the whole
    // file.
    EXPECT_EQ(::lseek(create.open_handles[0], 0, SEEK_CUR), 0);
    EXPECT_TRUE(create.version_flag);
    // The wizard asked for the source to be wiped, but it is the work file now.
    EXPECT_FALSE(create.upload_flag);
    EXPECT_FALSE(create.transfer_flag);
    const CreateObjectEntry& entry = create.create_parameters.at(0);
    EXPECT_EQ(entry.fields.user_directory_timestamp, 75u);
    EXPECT_FALSE(entry.fields.skip_unique_id_check);
    const auto* header = dynamic_cast<const VellumcrestDocument*>(entry.header.get());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetDocumentName(), "Plan.txt");
    EXPECT_EQ(header->GetPathFolders(), std::vector<std::string>{"Projects"});
    EXPECT_EQ(header->GetDescription(), "About the plan");
    EXPECT_EQ(header->GetStatus(), "Draft");
    const auto* version =
        dynamic_cast<const VellumcrestDocumentVersionMetadata*>(entry.first_version_metadata.get());
    ASSERT_NE(version, nullptr);
    // "new text" is 8 bytes; no zero byte is added as it is for a chat log.
    EXPECT_EQ(version->Size, 8u);
    EXPECT_EQ(version->Description.str(), "First");
    EXPECT_EQ(version->ReceiptRequested, 1u);
}

// A file at the new document's working path that no entry names is one the
// user saved there: New stops and says so, the file stays as it was, and the
// detection of new work files still offers it as the user's own.
TEST(CreateDocWizard, AUsersFileAtThePathStaysAndNewStops)
{
    struct Case
    {
        const char* name;
        // Puts something at the working path after its folder has been made. An ASSERT inside one
        // of these functions leaves just that function, so the loop body goes on after a failed
        // setup.
        std::function<void(const QString& path)> make;
    };
    const Case cases[] = {
        {"a file saved under the name", [](const QString& path) { WriteBytes(path, "my own plan"); }},
        {"a read-only file",
         [](const QString& path) {
             WriteBytes(path, "my own plan");
             ASSERT_TRUE(SetFileReadOnly(path.toStdString(), true));
         }},
        {"a link to nowhere",
         [](const QString& path) {
             // QFileInfo::exists follows links and reports this one as missing. The path is taken
             // all the same, so the check for the user's file has to look at the link itself.
             ASSERT_EQ(::symlink("/nonexistent/plan", path.toUtf8().constData()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        f.NewDocumentWizard("Plan.txt", "new text");
        ASSERT_TRUE(QDir().mkpath(f.WorkFolder() + "Projects"));
        const QString path = f.ProjectsPath("Plan.txt");
        c.make(path);
        const QFileInfo before(path);
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.CreateDocWizard("Plan.txt", QString()));
        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{"Unable to create new document because the following file already "
                                       "exists on disk:\n\n" +
                                       path +
                                       "\n\nThe file has been left as it is. Rename or move it, or give the "
                                       "new document another name."});
        EXPECT_FALSE(f.Wiped(path));
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        // The link points nowhere and has no content to compare; the other two cases must still
        // hold the user's bytes.
        if (!before.isSymLink()) {
            EXPECT_EQ(ReadBytes(path), "my own plan");
        }
        EXPECT_TRUE(f.Queue().IsEmpty());
        std::vector<std::int64_t> batches;
        f.doc.GetStateObject().GetFileIteratorIDs(batches);
        EXPECT_TRUE(batches.empty());
    }
}

TEST(CreateDocWizard, TheUsersFileItKeptIsOfferedAsANewWorkFile)
{
    CreateFixture f;
    ASSERT_TRUE(f.Begin());
    f.NewDocumentWizard("Plan.txt", "new text");
    ASSERT_TRUE(QDir().mkpath(f.WorkFolder() + "Projects"));
    const QString path = f.ProjectsPath("Plan.txt");
    WriteBytes(path, "my own plan");
    f.harness.prompter.Answer(PromptAnswer::Ok);
    // The refusal is the setup here: it must leave no record of the path behind, since the
    // detection that follows offers files that no entry names.
    ASSERT_FALSE(f.doc.CreateDocWizard("Plan.txt", QString()));

    // The menu command: the prompt is cancelled.
    EXPECT_FALSE(f.doc.DetectNewWorkFiles(false, true));
    ASSERT_EQ(f.dialogs.detect_prompts.size(), 1u);
    EXPECT_EQ(f.dialogs.detect_prompts[0].paths, QStringList{path});
    EXPECT_EQ(ReadBytes(path), "my own plan");
}

TEST(CreateDocWizard, AnExistingDocumentsFileIsLeftAlone)
{
    // Three ways in which the path can belong to a document: the lookup finds its name, a work
    // entry holds the path, or an upload entry does. The file on disk is the same in all three,
    // and the answer must be the box about an existing document, not the one about a user's file.
    enum class Taken { ByName, ByWorkEntry, ByUploadEntry };
    for (const Taken taken : {Taken::ByName, Taken::ByWorkEntry, Taken::ByUploadEntry}) {
        SCOPED_TRACE(taken == Taken::ByWorkEntry     ? "another document's work file"
                     : taken == Taken::ByUploadEntry ? "another document's upload source"
                                                     : "a document of that name");
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        f.NewDocumentWizard("Plan.txt", "new text");
        ASSERT_TRUE(QDir().mkpath(f.WorkFolder() + "Projects"));
        const QString path = f.ProjectsPath("Plan.txt");
        WriteBytes(path, "unsaved edits");
        if (taken == Taken::ByWorkEntry) {
            std::string tokenized;
            // A work entry is stored under the tokenized form of the path, so the path has to be
            // converted first; the upload entry below takes it plain.
            ASSERT_TRUE(f.doc.GetStateObject().TokenizeWorkPath(path.toStdString(), tokenized));
            f.doc.GetStateObject().AddWork(5, 1, true, tokenized, {});
        } else if (taken == Taken::ByUploadEntry) {
            f.doc.GetStateObject().AddUpload(5, 2, path.toStdString(), false, false, false, 0, 0, 0);
        } else {
            f.harness.engine.script.matching_object = [](const std::vector<std::string>& parts,
                                                         std::int64_t& id) {
                // The parts come in lower case, with the file name first and its folder after it.
                // A match gives id 5, anything else 0, meaning no such document.
                id = parts == std::vector<std::string>{"plan.txt", "projects"} ? 5 : 0;
                return true;
            };
        }

        f.harness.prompter.Answer(PromptAnswer::Ok);
        EXPECT_FALSE(f.doc.CreateDocWizard("Plan.txt", QString()));
        EXPECT_EQ(f.PromptTexts(),
                  std::vector<QString>{"A document with this name already exists in this folder."});
        EXPECT_EQ(ReadBytes(path), "unsaved edits");
        EXPECT_FALSE(f.Wiped(path));
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

// One way for the steps after the wizard to fail. arrange runs when the wizard has made its file
// and before the command goes on. An empty box selects the message that holds the working path,
// which is known only once a fixture exists; a null log_prefix skips the log check.
struct LocalFailure
{
    const char* label;
    std::function<void(CreateFixture&)> arrange;
    QString box;
    const char* log_prefix;
};

TEST(CreateDocWizard, EachFailureBoxStillSendsTheKeySignatures)
{
    const LocalFailure failures[] = {
        {"a file of the user's is in the way",
         [](CreateFixture& f) {
             QDir().mkpath(f.WorkFolder() + "Projects");
             WriteBytes(f.ProjectsPath("Plan.txt"), "old");
         },
         "", "CDocInterface::CreateDocWizard - a file of the user's lies at the working path"},
        {"the work folder cannot be made",
         [](CreateFixture& f) {
             // The name's check is where the work folder turns into a file.
             const auto answer = f.harness.engine.script.matching_object;
             // The failure has to come after the name check has begun but before the folders are
             // built, so the lookup itself does the damage and then gives the usual answer. The
             // previous function is captured by value because it is replaced here and the local
             // variable ends with arrange.
             f.harness.engine.script.matching_object = [&f, answer](const std::vector<std::string>& parts,
                                                                    std::int64_t& id) {
                 const QString work = f.WorkFolder();
                 QDir(work).removeRecursively();
                 // WorkFolder ends in a slash; without it the path names a plain file, and no
                 // folder can be made below that.
                 WriteBytes(work.chopped(1), "not a folder");
                 return answer(parts, id);
             };
         },
         "Unable to create new document because the work directory could not be created.",
         "CDocInterface::CreateDocWizard - BuildRestrictedDirectoryStructure failed"},
        {"the new file is gone", [](CreateFixture& f) { QFile::remove(f.WizardFile()); },
         "Unable to create new document because one the file could not be moved to its work location.",
         "CDocInterface::CreateDocWizard - MoveFile failed"},
        {"the new file is a link",
         [](CreateFixture& f) {
             // Moving a link moves the link and not its target, so the move succeeds and the
             // failure shows up at the open, as the expected box says.
             QFile::rename(f.WizardFile(), f.WizardFile() + ".real");
             ASSERT_EQ(::symlink((f.WizardFile() + ".real").toStdString().c_str(),
                                 f.WizardFile().toStdString().c_str()),
                       0);
         },
         "Unable to open new document file.", nullptr},
        {"the new file is a folder",
         [](CreateFixture& f) {
             // As the expected box shows, a folder passes both the move and the open and is caught
             // at the size step.
             QFile::remove(f.WizardFile());
             QDir().mkpath(f.WizardFile());
         },
         "Unable to get file size for new document.", nullptr},
    };
    for (const LocalFailure& failure : failures) {
        SCOPED_TRACE(failure.label);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        f.signatures = 2;
        f.NewDocumentWizard("Plan.txt", "new text");
        // A copy of the fixture's own step, taken before complete is replaced. The new one runs it
        // first, so the wizard's file exists when arrange spoils the setup.
        const auto made = f.complete;
        f.complete = [&f, &failure, made](CreateWizInfo& info) {
            made(info);
            failure.arrange(f);
        };
        const LogCapture log;
        f.harness.prompter.Answer(PromptAnswer::Ok);

        EXPECT_FALSE(f.doc.CreateDocWizard("Plan.txt", QString()));
        const QString box =
            failure.box.isEmpty()
                ? "Unable to create new document because the following file already exists on disk:\n\n" +
                      f.ProjectsPath("Plan.txt") +
                      "\n\nThe file has been left as it is. Rename or move it, or give the new document "
                      "another name."
                : failure.box;
        EXPECT_EQ(f.PromptTexts(), std::vector<QString>{box});
        if (failure.log_prefix != nullptr) {
            EXPECT_TRUE(log.contains_prefix(failure.log_prefix));
        }
        // Just the signature action (5) is queued and no create action (9): signatures gathered in
        // the wizard are sent even though the document could not be made.
        ASSERT_EQ(f.QueuedTypes(), std::vector<int>{5});
        EXPECT_EQ(f.Queue().At(0).key_signatures.size(), 2u);
        EXPECT_EQ(f.Queue().At(0).owner_id, 0u);
        EXPECT_EQ(f.Queue().At(0).start_text, "Updating key signatures...");
        EXPECT_EQ(f.Queue().At(0).completion_text, "Key signatures updated");
        EXPECT_EQ(f.PumpMessages(), 1u);
    }
}

TEST(CreateDocWizard, AWizardThatDidNotFinishQueuesNothing)
{
    struct Ending
    {
        const char* label;
        int result;
        int signatures;
        bool created;
    };
    // The first two rows carry a signature and must still queue nothing, as the wizard did not
    // finish. The last finishes without signatures and queues the create action alone, with no
    // empty signature action beside it.
    const Ending endings[] = {
        {"closed by the session", -2, 1, false},
        {"cancelled", 2, 1, false},
        {"finished with an empty signature list", kIdWizFinish, 0, true},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.label);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        f.signatures = ending.signatures;
        f.NewDocumentWizard("Plan.txt", "new text");
        f.wizard_result = ending.result;
        EXPECT_EQ(f.doc.CreateDocWizard("Plan.txt", QString()), ending.created);
        EXPECT_EQ(f.QueuedTypes(), ending.created ? std::vector<int>{9} : std::vector<int>{});
    }
}

// The hourglass covers the preparation only: never the wizard itself, and
// it is gone on every way out.
TEST(CreateDocWizard, EndsQuietlyWithoutSnapshotsOrWhileLockedOut)
{
    // failing_call is null where no engine call is made to fail. waits is how often the hourglass
    // may begin: once when a snapshot fails during preparation, and not at all when locked out,
    // which is noticed before the preparation starts.
    struct Quiet
    {
        const char* label;
        const char* failing_call;
        bool locked_out;
        int waits;
    };
    const Quiet cases[] = {
        {"no users", "get_local_users_info", false, 1},
        {"no share groups", "get_local_share_groups", false, 1},
        {"locked out", nullptr, true, 0},
    };
    for (const Quiet& c : cases) {
        SCOPED_TRACE(c.label);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        if (c.failing_call != nullptr)
            f.harness.engine.script.failing_calls.insert(c.failing_call);
        f.harness.frame.locked_out = c.locked_out;
        // Counted as a difference because starting the session may already have used the
        // hourglass.
        const int waits_before = f.harness.waits.begun;
        EXPECT_FALSE(f.doc.CreateDocWizard("Plan.txt", QString()));
        EXPECT_EQ(f.dialogs.create_wizard_runs, 0);
        EXPECT_TRUE(f.PromptTexts().empty());
        EXPECT_EQ(f.harness.waits.begun - waits_before, c.waits);
        EXPECT_EQ(f.harness.waits.depth, 0);
    }
}

TEST(CreateDocWizard, TheWizardIsShownWithoutTheHourglass)
{
    // Finish, cancel and a close by the session are different ways out of the wizard, and each has
    // to leave the hourglass balanced.
    for (const int result : {kIdWizFinish, 2, -2}) {
        SCOPED_TRACE(result);
        CreateFixture f;
        ASSERT_TRUE(f.Begin());
        f.NewDocumentWizard("Plan.txt", "new text");
        f.wizard_result = result;
        const int waits_before = f.harness.waits.begun;
        f.doc.CreateDocWizard("Plan.txt", QString());
        EXPECT_EQ(f.harness.waits.begun - waits_before, 1);
        // One wait was begun in all, and its depth was 0 while the wizard ran, so the preparation
        // had ended its wait before the wizard opened.
        EXPECT_EQ(f.wait_depth_in_wizard, 0);
        EXPECT_EQ(f.harness.waits.depth, 0);
    }
}

} // namespace
} // namespace vc::test::create_doc_wizard_test
