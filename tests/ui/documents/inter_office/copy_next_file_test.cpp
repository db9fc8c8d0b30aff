// The steps of a copy job: one create, then a create-version and upload pair
// per later version; an existing document only gets the private data; the
// names of another office cleaned from the record; entries that cannot be
// copied skipped with their status; the resume after a session end, which
// drops a job the stored state damaged, passes entries without versions with
// their status and leaves a job whose package is no file waiting; and the end
// of the job, which wipes the package.
#include "copy_job_fixture.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "support/fifo_unblocker.h"
#include "support/log_capture.h"
#include "support/ui/front_end_objects.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/model/document_metadata.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <optional>

namespace vc::test::copy_job_fixture {
namespace {

// Drives a copy job one step at a time: a test lays down a package, starts a job for it, calls
// CopyNextFile and reads the queue, the shown statuses and the job's stored position. That
// position is {document, version}, both counted from 0, with version -1 for a document not yet
// begun. The queued actions do not run here, so a test plays their outcome itself by setting the
// job's document id and the document's current version before the next call. Table tests build a
// new CopyJobFixture per case to keep queues and positions apart.
class CopyNextFileTest : public CopyJobFixture, public ::testing::Test
{
protected:
    // The second argument of Entry is the number of the entry's first version file, so Package(3)
    // refers to the files VersionPath(1) to VersionPath(3).
    std::unique_ptr<VellumcrestInterOfficeDocuments>
    Package(int versions, const std::vector<std::string>& folders = {"Projects", "2006"})
    {
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        package->Add(Entry(versions, 1, folders));
        return package;
    }
    // Call it after a step that queued a create (type 9). The reference points into that queued
    // action, so read it while the action stays in the queue.
    const CreateObjectEntry& Record()
    {
        const Action* create = FirstOfType(9);
        EXPECT_NE(create, nullptr);
        return create->create_parameters.at(0);
    }
};

TEST_F(CopyNextFileTest, ThreeVersionsMakeOneCreateAndTwoVersionPairsLockedUntilTheLast)
{
    ASSERT_TRUE(BeginImport());
    const std::int64_t job = StartJob(Package(3));

    // The first call has no document to add versions to, so it queues a single create that carries
    // version 1's file along.
    ASSERT_TRUE(doc.CopyNextFile(job, false));
    EXPECT_EQ(QueuedTypes(), std::vector<int>{9});
    // Set because versions 2 and 3 are still to come; the create of a document with a single
    // version has it clear.
    EXPECT_TRUE(Queue().At(0).version_flag);
    EXPECT_TRUE(Queue().At(0).upload_flag);
    EXPECT_EQ(Queue().At(0).copy_job_id, job);
    EXPECT_EQ(Queue().At(0).file_paths, QStringList{VersionPath(1)});
    // The stored position names the step just queued, not the next one. A later call starts from
    // it, and a resume checks whether that very step was finished.
    EXPECT_EQ(PositionOf(job), (Position{0, 0}));

    // The create succeeded and version 1's upload left the queue.
    doc.GetStateObject().SetCopyJobDocID(job, 501);
    // A version step needs a document that is known here, complete and locked locally. Without
    // this line the next call would skip the entry instead of queuing version 2.
    LockedDocument(501, 1);
    // The index counts from 0: 1 stands for version 2, which leaves the document locked for the
    // one after it, and 2 stands for version 3, the last, which clears the flag.
    for (const auto& [version, keep_locked] : {std::pair{1, true}, std::pair{2, false}}) {
        SCOPED_TRACE(version);
        // Nothing leaves the queue in this test, so the new pair is found behind the actions of
        // the earlier steps: at index 1 and 2 in the first round, 3 and 4 in the second.
        const std::size_t before = Queue().Count();
        ASSERT_TRUE(doc.CopyNextFile(job, false));
        ASSERT_EQ(Queue().Count(), before + 2);
        const Action& create = Queue().At(before);
        const Action& upload = Queue().At(before + 1);
        EXPECT_EQ(create.type, 16);
        EXPECT_EQ(upload.type, 19);
        // The shared owner id is what ties the create-version and the upload together as one pair.
        EXPECT_EQ(create.owner_id, upload.owner_id);
        EXPECT_EQ(create.version_flag, keep_locked);
        EXPECT_EQ(upload.version_flag, keep_locked);
        EXPECT_TRUE(upload.upload_request_flag);
        EXPECT_EQ(create.copy_job_id, job);
        EXPECT_EQ(upload.copy_job_id, job);
        // Later versions are deltas against the current one.
        EXPECT_EQ(create.version_base, static_cast<std::uint32_t>(version));
        EXPECT_EQ(create.start_text,
                  QString("Beginning copy document version upload (version %1 of 3, document 1 of 1)...")
                      .arg(version + 1));
        EXPECT_EQ(upload.completion_text, "Copy document version upload complete");
        EXPECT_EQ(PositionOf(job), (Position{0, version}));
        // Plays the finished upload. After index 1 the current version becomes 2, which is the
        // base the next round expects for version 3; left at 1, the document would not match the
        // step.
        harness.engine.script.current_versions[501] = static_cast<std::uint32_t>(version + 1);
    }

    // The last upload left the queue: the job ends and its package goes.
    EXPECT_FALSE(doc.CopyNextFile(job, false));
    EXPECT_FALSE(HasJob(job));
    EXPECT_TRUE(HasStatus("Copy complete"));
    for (std::uint32_t k = 1; k <= 3; ++k)
        EXPECT_TRUE(Wiped(VersionPath(k))) << k;
    // The package file goes together with the version files, so nothing of the handed-over
    // folder's named content outlasts the job.
    EXPECT_TRUE(Wiped(PackageFolder() + "documents.dat"));
}

// The package holds two versions, yet neither is uploaded: a document of the same name in the same
// target folder keeps its content, and the entry is finished in one step.
TEST_F(CopyNextFileTest, AnExistingDocumentOnlyGetsThePrivateDataAndTheJobMovesOn)
{
    ASSERT_TRUE(BeginImport());
    Exists("plan 2006.doc", 77, "target");
    // The key is the document name followed by its folders from the target downwards, in lower
    // case, although the entry's own names carry capitals.
    existing[{"plan 2006.doc", "target", "projects", "2006"}] = 77;
    const std::int64_t job = StartJob(Package(2));

    ASSERT_TRUE(doc.CopyNextFile(job, false));

    // The private data update alone has no link to the job; the action of type 52 behind it
    // carries the job id, as it does for a skipped entry.
    EXPECT_EQ(QueuedTypes(), (std::vector<int>{8, 52}));
    EXPECT_EQ(Queue().At(0).object_ids, std::vector<std::int64_t>{77});
    EXPECT_EQ(Queue().At(0).owner_id, Queue().At(1).owner_id);
    // Two owner ids left at 0 would pass the comparison above, so the pair is real only if the
    // shared id is also not 0.
    EXPECT_NE(Queue().At(0).owner_id, 0U);
    EXPECT_EQ(Queue().At(0).start_text, "Document exists, updating private data (document 1 of 1)...");
    EXPECT_EQ(Queue().At(0).completion_text, "Private data update complete");
    EXPECT_EQ(Queue().At(1).copy_job_id, job);
    // Document 0 is done with and document 1 not begun. The package has one entry, so this
    // position already lies past its end.
    EXPECT_EQ(PositionOf(job), (Position{1, -1}));
}

TEST_F(CopyNextFileTest, TheTargetFoldersPutUsersBeforeAUsersOwnFolderOnly)
{
    struct Case
    {
        std::vector<std::string> folders;
        std::vector<std::string> target;
    };
    // "Users" goes in front of "ann's documents" when that is the first folder of the entry. The
    // same name further down the path gets none, and neither does the lone folder spelled with a
    // capital D.
    const std::vector<Case> cases{
        {{"ann's documents", "Plans"}, {"Target", "Users", "ann's documents", "Plans"}},
        {{"ann's Documents"}, {"Target", "ann's Documents"}},
        {{"Projects", "ann's documents"}, {"Target", "Projects", "ann's documents"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders.front());
        // With its own fixture the case has its own queue, so FirstOfType finds this case's create
        // and not that of an earlier one.
        CopyJobFixture run;
        ASSERT_TRUE(run.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        package->Add(Entry(1, 1, c.folders));
        const std::int64_t job = run.StartJob(std::move(package));
        ASSERT_TRUE(run.doc.CopyNextFile(job, false));
        const Action* create = run.FirstOfType(9);
        ASSERT_NE(create, nullptr);
        // The record holds its header through a more general type; the cast yields null for
        // another kind of object, which the next check catches before the folders are read.
        const auto* header =
            dynamic_cast<const VellumcrestDocument*>(create->create_parameters.at(0).header.get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetPathFolders(), c.target);
    }
}

TEST_F(CopyNextFileTest, TheRecordKeepsOnlyNamesValidHere)
{
    // Four kinds of name meet here: alice and bob are valid, dave is known but has no key, and
    // carol and zed are missing from the office altogether.
    office = {{"alice", CopyUserKind::kValid}, {"bob", CopyUserKind::kValid}, {"dave", CopyUserKind::kNoKey}};
    ASSERT_TRUE(BeginImport());
    auto package = Package(1);
    VellumcrestInterOfficeDocument& entry = package->Get(0);
    // The question's author is unknown here; its reply stays and loses its parent.
    std::unique_ptr<VellumcrestDocumentMetadata> metadata = entry.TakeDocumentMetadata();
    VellumcrestDocument summary;
    metadata->SetHeader(&summary);
    // The note is copied, changed and put back as a whole, so the stored note is replaced rather
    // than edited in place.
    CNote question = *metadata->GetNote(0);
    question.Author = "zed";
    metadata->ReplaceNote(std::make_unique<CNote>(question), 0);
    // One valid and one unknown recipient on the same note show that cleaning takes out single
    // names and does not drop the note for them.
    metadata->SetNoteRecipients(1, {"alice", "carol"});
    // The header is a local of this test, while the metadata moves on into the entry and the
    // package, so the pointer has to be taken off first.
    metadata->SetHeader(nullptr);
    entry.SetDocumentMetadata(std::move(metadata));
    // dave gets the same value that bob is later expected to keep, so the missing key, and not the
    // permission itself, explains why he disappears.
    entry.GetShareList().set_share("dave", 499);
    const std::int64_t job = StartJob(std::move(package));

    ASSERT_TRUE(doc.CopyNextFile(job, false));

    const CreateObjectEntry& record = Record();
    const auto* notes = dynamic_cast<const VellumcrestDocumentMetadata*>(record.metadata.get());
    ASSERT_NE(notes, nullptr);
    // Of the two notes, the one by zed is gone and the reply moves from index 1 to index 0, which
    // is why the checks below read note 0.
    ASSERT_EQ(notes->GetNoteCount(), 1);
    EXPECT_EQ(notes->GetNoteAuthor(0), "bob");
    EXPECT_EQ(notes->GetNote(0)->Parent, CNote::kNoParent);
    EXPECT_EQ(notes->GetNoteRecipients(0), std::vector<std::string>{"alice"});
    // The complete task was assigned by carol, unknown here; dave has no key.
    ASSERT_EQ(notes->GetTaskCount(), 1);
    // An unknown assigner is replaced by alice and the task stays, unlike a note, which is dropped
    // when its author is unknown.
    EXPECT_EQ(notes->GetTaskAssigner(0), "alice");
    EXPECT_EQ(notes->GetTaskRecipients(0), std::vector<std::string>{"bob"});
    const vellumcrest_object_share_list& list = record.fields.share_list;
    std::int32_t bob = 0;
    ASSERT_TRUE(list.get_permissions("bob", bob));
    EXPECT_EQ(bob, 499);
    EXPECT_FALSE(list.contains("dave"));
    EXPECT_TRUE(list.contains("alice"));
    // A new document gets its private data within the create record, so no separate update is
    // queued as it is for an existing document.
    EXPECT_NE(record.private_data, nullptr);
}

TEST_F(CopyNextFileTest, EntriesThatCannotBeCopiedAreSkippedWithTheirStatus)
{
    struct Case
    {
        const char* name;
        // Runs after the job has started and its package lies on disk, and spoils one thing: a
        // file, the stored position or what the engine knows of the document.
        std::function<void(CopyJobFixture&, std::int64_t job)> arrange;
        QString status;
    };
    const std::vector<Case> cases{
        {"version file deleted", [](CopyJobFixture& f, std::int64_t) { QFile::remove(f.VersionPath(1)); },
         "Copy error: file not found: %1"},
        {"version file a link to an outside file",
         [](CopyJobFixture& f, std::int64_t) {
             // The real file has to go first, because a link cannot be made under a name that is
             // taken.
             QFile::remove(f.VersionPath(1));
             ASSERT_TRUE(QFile::link(f.MakeFile("secret.txt", "secret"), f.VersionPath(1)));
         },
         "Copy error: unable to open file: %1"},
        {"version folder a link to an outside folder",
         [](CopyJobFixture& f, std::int64_t) {
             const QString inner = f.PackageFolder() + "00/00";
             // The folder is removed with the version files in it, so that the path of version 1
             // now leads through the link to the outside file of the same name.
             QDir(inner).removeRecursively();
             f.MakeFile("outside-folder/00000001", "secret");
             ASSERT_TRUE(QFile::link(f.Outside("outside-folder"), inner));
         },
         "Copy error: unable to open file: %1"},
        {"no document at a version step",
         [](CopyJobFixture& f, std::int64_t job) { f.doc.GetStateObject().UpdateCopyJobInfo(job, 0, 0); },
         "Copy error: document does not exist, skipping"},
        {"document vanished",
         [](CopyJobFixture& f, std::int64_t job) {
             // Position {0, 0} says version 1 is done, so the next step is version 2. The job
             // names document 501, but nothing has made that document known here.
             f.doc.GetStateObject().UpdateCopyJobInfo(job, 0, 0);
             f.doc.GetStateObject().SetCopyJobDocID(job, 501);
         },
         "Copy error: document does not exist, skipping"},
        {"not locked here",
         [](CopyJobFixture& f, std::int64_t job) {
             f.doc.GetStateObject().UpdateCopyJobInfo(job, 0, 0);
             f.doc.GetStateObject().SetCopyJobDocID(job, 501);
             // The last argument leaves the document without a local lock, which sets this case
             // apart from the vanished document before it.
             f.KnowDocument(501, "Plan 2006.doc", false);
         },
         "Copy error: bad document state (no local lock), skipping"},
        {"incomplete version",
         [](CopyJobFixture& f, std::int64_t job) {
             f.doc.GetStateObject().UpdateCopyJobInfo(job, 0, 0);
             f.doc.GetStateObject().SetCopyJobDocID(job, 501);
             f.LockedDocument(501, 1);
             // The document is known and locked, so the earlier checks pass and the incomplete
             // previous version is what stops the step.
             f.harness.engine.script.incomplete_version_objects.insert(501);
         },
         "Copy error: bad document state (previous version is not complete), skipping"},
        {"not downloaded",
         [](CopyJobFixture& f, std::int64_t job) {
             f.doc.GetStateObject().UpdateCopyJobInfo(job, 0, 0);
             f.doc.GetStateObject().SetCopyJobDocID(job, 501);
             f.LockedDocument(501, 1);
             f.harness.engine.script.unsynchronized_objects.insert(501);
         },
         "Copy error: bad document state (not downloaded), skipping"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        package->Add(Entry(2));
        const std::int64_t job = f.StartJob(std::move(package));
        c.arrange(f, job);
        // The index of the version the step will try. A new job stands at version -1, which gives
        // 0 and so the path of file 1; the cases placed at {0, 0} give 1, for version 2.
        const std::int32_t version = f.PositionOf(job).v + 1;

        ASSERT_TRUE(f.doc.CopyNextFile(job, false));

        const QString status = c.status.contains("%1") ? c.status.arg(f.VersionPath(version + 1)) : c.status;
        EXPECT_TRUE(f.HasStatus(status)) << status.toStdString();
        // No create or upload goes out for a spoiled entry; the lone action of type 52 carries the
        // job id.
        EXPECT_EQ(f.QueuedTypes(), std::vector<int>{52});
        EXPECT_EQ(f.Queue().At(0).copy_job_id, job);
        // One failing version ends the whole entry: the position moves to the next document
        // although a second version was left.
        EXPECT_EQ(f.PositionOf(job), (Position{1, -1}));
        // Where a case made the outside file, it has to exist with its content not emptied; where
        // none was made, both sides are true. The check below adds that it was not wiped through
        // the link.
        EXPECT_EQ(doc_session_fixture::ReadBytes(f.Outside("secret.txt")).isEmpty(),
                  !QFile::exists(f.Outside("secret.txt")));
        EXPECT_FALSE(f.Wiped(f.Outside("secret.txt")));
    }
}

TEST_F(CopyNextFileTest, AnEntryWithoutFoldersIsSkipped)
{
    ASSERT_TRUE(BeginImport());
    auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
    package->Add(Entry(1, 1, {}));
    // The version file itself is in order, so the empty folder list is the one reason left for the
    // skip.
    const std::int64_t job = StartJob(std::move(package));

    ASSERT_TRUE(doc.CopyNextFile(job, false));

    EXPECT_TRUE(HasStatus("Copy error: bad document state (no folders), skipping"));
    EXPECT_EQ(QueuedTypes(), std::vector<int>{52});
    EXPECT_EQ(PositionOf(job), (Position{1, -1}));
}

// The stored position cannot tell whether its step was finished. The resume works that out from
// the version file, which goes once uploaded, and from the document's current version, and then
// repeats the step or moves to the next.
TEST_F(CopyNextFileTest, AResumeRedoesTheInterruptedStepOnlyWhenThePackageShowsItUnfinished)
{
    struct Case
    {
        const char* name;
        Position stored;
        bool file_present;
        // The document the job had created, or 0 for none; with 0 the job gets no document id and
        // the name lookup finds nothing.
        std::int64_t found;
        std::uint32_t current_version;
        std::vector<int> queued;
        Position after;
    };
    // At {0, 1} the step is version 2. A current version of 1 means it was not created, so 16 and
    // 19 are queued again at {0, 1}. A current version of 2 leads on to {0, 2}, whether or not
    // file 2 is still there.
    const std::vector<Case> cases{
        {"version redone", {0, 1}, true, 501, 1, {16, 19}, {0, 1}},
        {"create redone", {0, 0}, true, 0, 0, {9}, {0, 0}},
        {"upload completed: next version", {0, 1}, false, 501, 2, {16, 19}, {0, 2}},
        {"version created: next version", {0, 1}, true, 501, 2, {16, 19}, {0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        package->Add(Entry(3));
        const std::int64_t job = f.StartJob(std::move(package));
        f.doc.GetStateObject().UpdateCopyJobInfo(job, c.stored.d, c.stored.v);
        if (c.found != 0) {
            f.doc.GetStateObject().SetCopyJobDocID(job, c.found);
            f.LockedDocument(c.found, c.current_version);
            f.existing[{"plan 2006.doc", "target", "projects", "2006"}] = c.found;
        }
        // Position {0, 1} belongs to file 2, because versions count from 0 and files from 1. The
        // missing file stands for an upload that left the queue.
        if (!c.file_present)
            QFile::remove(f.VersionPath(static_cast<std::uint32_t>(c.stored.v + 1)));

        // The second argument marks the call as a resume. With false the stored step would count
        // as done and the job would go on to the one after it.
        ASSERT_TRUE(f.doc.CopyNextFile(job, true));

        EXPECT_EQ(f.QueuedTypes(), c.queued);
        EXPECT_EQ(f.PositionOf(job), c.after);
    }
}

} // namespace
} // namespace vc::test::copy_job_fixture

namespace vc::test::copy_job_fixture {
namespace {

TEST_F(CopyNextFileTest, TheNextSessionResumesAJobStoppedDuringItsSecondVersion)
{
    ASSERT_TRUE(BeginImport());
    const std::int64_t job = StartJob(Package(3));
    ASSERT_TRUE(doc.CopyNextFile(job, false));
    doc.GetStateObject().SetCopyJobDocID(job, 501);
    LockedDocument(501, 1);
    existing[{"plan 2006.doc", "target", "projects", "2006"}] = 501;
    ASSERT_TRUE(doc.CopyNextFile(job, false));
    // The session ended before version 2 was created: its file is still there.
    QCoreApplication::processEvents();
    // The state is read back as an object of its own, as a new session would get it, and not
    // shared with the one the documents area still uses.
    std::unique_ptr<CDocState> stored = local_state.StoredState();
    ASSERT_NE(stored, nullptr);
    // The documents area works on a borrowed state object. The live one has to be put back before
    // the stored one is destroyed at the end of the test.
    CDocState* const live = &doc.GetStateObject();
    doc.SetDocState(stored.get());
    // The first session's actions are still queued, so the resumed pair is looked for behind them.
    const std::size_t before = Queue().Count();
    harness.prompter.Answer(PromptAnswer::Yes);

    std::vector<std::int64_t> changed;
    EXPECT_TRUE(doc.SessionStateRestore(changed));

    EXPECT_EQ(PromptTexts().size(), 1U);
    ASSERT_EQ(Queue().Count(), before + 2);
    EXPECT_EQ(Queue().At(before).type, 16);
    EXPECT_EQ(Queue().At(before).start_text,
              "Beginning copy document version upload (version 2 of 3, document 1 of 1)...");
    // The position stays where it was: the current version is 1 and file 2 exists, so version 2 is
    // queued a second time instead of version 3.
    EXPECT_EQ(PositionOf(job), (Position{0, 1}));
    doc.SetDocState(live);
}

// The stored state of one copy job and nothing else, as the state file holds it.
class StoredCopyJob : public vellumcrest_serialized_object
{
public:
    StoredCopyJob(std::string folder, std::int32_t document, std::int32_t version)
        : folder_(std::move(folder)), document_(document), version_(version)
    {}
    // Tag and version present these bytes as a CDocState, so that they can be read back as one.
    // This makes it possible to store positions a running job would not reach.
    std::uint32_t get_class_tag() const override { return CDocState::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 1; }
    // The fields written below follow the layout of this version; change the number and the order
    // of the writes together.
    std::uint32_t get_class_version() const override { return 6; }
    // The reader takes the fields by their order alone, so the empty lists have to be written too.
    // One left out would shift what follows, and the job would be read from the wrong bytes.
    void bufferize(vellumcrest_serializer& s) override
    {
        s.write_varint32(0); // work files
        s.write_varint32(0); // uploads
        for (int i = 0; i < 2; ++i) {
            s.write_varint64(0); // iterators, then downloads: counter and none
            s.write_varint32(0);
        }
        bool cache_present = false;
        s.bufferize(cache_present);
        // The number of copy jobs that follow. The single job gets id 1, which the tests look up
        // and expect in the log lines.
        s.write_varint32(1);
        std::int64_t id = 1;
        std::int64_t created = 0;
        s.bufferize(id);
        s.bufferize(folder_);
        s.bufferize(document_);
        s.bufferize(version_);
        s.bufferize(created);
        DocumentCreateSettings().Bufferize(s);
        s.write_varint32(CDocState::kDefaultFilter);
    }

private:
    std::string folder_;
    std::int32_t document_;
    std::int32_t version_;
};

TEST_F(CopyNextFileTest, AResumedJobStoredWithoutItsFolderOrAtNoDocumentIsDroppedAndLogged)
{
    struct Case
    {
        const char* name;
        bool with_folder;
        std::int32_t document;
        std::int32_t version;
        std::vector<PromptAnswer> answers;
        const char* line;
    };
    // A job not yet begun is stored at {-1, -1}, which is valid. Version 0 of document -1
    // contradicts itself, and version -2 lies below the -1 that means no version yet.
    const std::vector<Case> cases{
        // The package cannot load without a folder: the user is told first.
        {"no folder",
         false,
         0,
         0,
         {PromptAnswer::Ok, PromptAnswer::Yes},
         "CDocInterface::CopyNextFile: copy job 1 was stored without its package folder, dropped"},
        {"a version of no document",
         true,
         -1,
         0,
         {PromptAnswer::Yes},
         "CDocInterface::CopyNextFile: copy job 1 was stored at a version of no document, dropped"},
        {"a version before the first",
         true,
         0,
         -2,
         {PromptAnswer::Yes},
         "CDocInterface::CopyNextFile: copy job 1 was stored at a version before the first, dropped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        package->Add(Entry(2));
        // The package is written without starting a job, so the job can come from nowhere but the
        // stored state.
        f.WritePackage(*package);
        StoredCopyJob job(c.with_folder ? f.PackageFolder().toStdString() : std::string(), c.document,
                          c.version);
        std::unique_ptr<CDocState> stored = read_front_end_object<CDocState>(write_front_end_object(job));
        ASSERT_NE(stored, nullptr);
        CDocState* const live = &f.doc.GetStateObject();
        f.doc.SetDocState(stored.get());
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);
        const LogCapture log;

        std::vector<std::int64_t> changed;
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));

        // As many prompts as prepared answers: the user is neither asked once more nor left
        // without the message about the package.
        EXPECT_EQ(f.PromptTexts().size(), c.answers.size());
        EXPECT_TRUE(log.contains(c.line));
        // Dropping the job matters as much as logging it; if it stayed in the state, the next
        // session would meet the same damaged position again.
        EXPECT_FALSE(f.HasJob(1));
        EXPECT_TRUE(f.Queue().IsEmpty());
        // The package of a job whose folder is known is left as it was.
        EXPECT_TRUE(QFile::exists(f.VersionPath(1)));
        f.doc.SetDocState(live);
    }
}

TEST_F(CopyNextFileTest, TheNextLoginResumesAJobPastEntriesWithoutVersionsAndWaitsOnAPackageThatIsNoFile)
{
    struct Case
    {
        const char* name;
        // The versions of each entry, in package order.
        std::vector<int> versions;
        Position stored;
        // The first version file's upload had left the queue.
        bool first_file_uploaded;
        bool package_a_fifo;
        std::vector<PromptAnswer> answers;
        std::vector<int> queued;
        Position after;
        const char* status;
        const char* line;
    };
    const char* const no_versions = "Copy error: bad document state (no versions), skipping";
    // From {-1, -1} the first table entry meets document 0, which has no versions, and stops at
    // {1, -1}. The second resumes after document 0's finished upload, skips document 1 and ends at
    // {2, -1}, past the package's end.
    const std::vector<Case> cases{
        {"without versions first",
         {0, 1},
         {-1, -1},
         false,
         false,
         {PromptAnswer::Yes},
         {52},
         {1, -1},
         no_versions,
         nullptr},
        {"without versions second",
         {1, 0},
         {0, 0},
         true,
         false,
         {PromptAnswer::Yes},
         {52},
         {2, -1},
         no_versions,
         nullptr},
        // The user is told that the job cannot go on; it waits for a package
        // that loads.
        {"documents.dat a FIFO nobody writes to",
         {1},
         {-1, -1},
         false,
         true,
         {PromptAnswer::Ok, PromptAnswer::Yes},
         {},
         {-1, -1},
         nullptr,
         "VellumcrestInterOfficeDocuments::LoadFromFile: open file failed - "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyJobFixture f;
        ASSERT_TRUE(f.BeginImport());
        auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
        std::uint32_t first_file = 1;
        for (const int versions : c.versions) {
            package->Add(Entry(versions, first_file));
            // Files are numbered across the whole package. With versions {0, 1} the first entry
            // uses no number and the second starts at 1 as well; with {1, 0} the second would
            // start at 2.
            first_file += static_cast<std::uint32_t>(versions);
        }
        f.WritePackage(*package);
        if (c.first_file_uploaded)
            ASSERT_TRUE(QFile::remove(f.VersionPath(1)));
        std::optional<FifoUnblocker> fifo;
        if (c.package_a_fifo) {
            // The package was written as a normal file, and a FIFO cannot be made under a name
            // that exists.
            ASSERT_TRUE(QFile::remove(f.PackageFolder() + "documents.dat"));
            fifo.emplace((f.PackageFolder() + "documents.dat").toStdString());
            ASSERT_TRUE(fifo->made());
        }
        StoredCopyJob job(f.PackageFolder().toStdString(), c.stored.d, c.stored.v);
        std::unique_ptr<CDocState> stored = read_front_end_object<CDocState>(write_front_end_object(job));
        ASSERT_NE(stored, nullptr);
        CDocState* const live = &f.doc.GetStateObject();
        f.doc.SetDocState(stored.get());
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);
        const LogCapture log;

        std::vector<std::int64_t> changed;
        EXPECT_TRUE(f.doc.SessionStateRestore(changed));

        EXPECT_EQ(f.PromptTexts().size(), c.answers.size());
        EXPECT_EQ(f.QueuedTypes(), c.queued);
        EXPECT_TRUE(f.HasJob(1));
        // For the FIFO this is the position it was stored with: a package that does not load costs
        // the job neither its place nor its entry in the state, unlike a damaged position.
        EXPECT_EQ(f.PositionOf(1), c.after);
        if (c.status != nullptr)
            EXPECT_TRUE(f.HasStatus(c.status));
        if (c.line != nullptr)
            EXPECT_TRUE(log.contains_prefix(c.line));
        f.doc.SetDocState(live);
    }
}

} // namespace
} // namespace vc::test::copy_job_fixture
