// A batch import killed at each point of one file's way (before its create,
// after the office made the document, after the create's success, after
// the upload ended on the office) or ended by the session between the
// create's success and the upload's end: the next session, from what was
// stored at that moment, makes every file exactly one document with its
// content, and an upload left unfinished is resumed or, declined, kept for
// later.
#include "import_fixture.h"

#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/documents/model/document_version_metadata.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace vc::test::import_restart_test {
namespace {

using import_fixture::ImportFixture;

constexpr std::int64_t kMadeId = 50;
constexpr std::uint32_t kOwner = 9;
const QByteArray kFirstContent = "the first file's bytes";

// What the office holds of the first file's document when the process dies.
enum class Made { Nothing, Unfinished, Complete };

// The batch's session: the import fixture whose engine describes the first
// file's document as the office holds it (checked out here by its create).
class RestartFixture : public ImportFixture
{
public:
    RestartFixture()
    {
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            if (id != kMadeId || made == Made::Nothing)
                return false;
            const bool complete = made == Made::Complete;
            if ((flags & vellumcrest_object_info::kHeaderObject) != 0)
                info.header_object = doc_session_fixture::DocumentHeader("a.txt", {"Projects"})();
            if ((flags & vellumcrest_object_info::kLock) != 0)
                info.is_locked = info.is_locked_locally = !complete;
            if ((flags & vellumcrest_object_info::kVersionSummary) != 0) {
                info.current_version_id = 1;
                info.last_complete_version_id = complete ? 1 : 0;
                info.has_incomplete_version = !complete;
            }
            if ((flags & vellumcrest_object_info::kVersions) != 0) {
                auto* version = new vellumcrest_object_version_info();
                version->version_id = 1;
                auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
                metadata->Size = static_cast<std::uint64_t>(kFirstContent.size());
                version->metadata_object = std::move(metadata);
                info.versions.Add(version);
            }
            return true;
        };
    }

    // The queued requests of the type, taken out of the queue.
    std::vector<std::unique_ptr<Action>> Take(int type)
    {
        std::vector<std::unique_ptr<Action>> taken;
        std::vector<std::unique_ptr<Action>> kept;
        while (std::unique_ptr<Action> head = central->Pump().Queue().RemoveHead())
            (head->type == type ? taken : kept).push_back(std::move(head));
        for (std::unique_ptr<Action>& action : kept)
            central->Pump().EnqueueAction(std::move(action), true);
        return taken;
    }
    // The kill: the queue and everything in memory go; the next start reads
    // the stored bytes of the moment.
    void KillAndRestart(const std::vector<std::uint8_t>& stored)
    {
        while (central->Pump().Queue().RemoveHead() != nullptr) {
        }
        local_state.state_bytes = stored;
        ASSERT_TRUE(doc.Start({}));
    }

    Made made = Made::Nothing;
};

TEST(ImportRestart, EveryFileBecomesOneDocumentWhereverTheBatchWasCut)
{
    enum class Cut { BeforeCreate, OfficeMadeIt, AfterCreateSuccess, UploadEndedOnOffice, SessionEnd };
    struct Case
    {
        const char* label;
        Cut cut;
        Made made;
        bool uploads_first; // the first file's upload is resumed, else the batch
        bool creates_first; // the first file is created (again)
    };
    const Case cases[] = {
        {"killed before the create", Cut::BeforeCreate, Made::Nothing, false, true},
        {"killed after the office made it", Cut::OfficeMadeIt, Made::Unfinished, true, false},
        {"killed after the create's success", Cut::AfterCreateSuccess, Made::Unfinished, true, false},
        {"killed after the upload ended on the office", Cut::UploadEndedOnOffice, Made::Complete, false,
         false},
        {"ended with the session during the upload", Cut::SessionEnd, Made::Unfinished, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir sources;
        ASSERT_TRUE(sources.isValid());
        const QString a = sources.path() + "/a.txt";
        const QString b = sources.path() + "/b.txt";
        doc_session_fixture::WriteBytes(a, kFirstContent);
        doc_session_fixture::WriteBytes(b, "the second file's bytes");

        RestartFixture f;
        ASSERT_TRUE(f.BeginImport());
        const std::int64_t batch = f.StartBatch({a, b});
        ASSERT_TRUE(f.doc.ImportNextFile(batch, kOwner, false));
        // The request queue writes the advance before it sends the create.
        f.doc.GetStateObject().FlushStore();
        std::vector<std::uint8_t> stored = f.local_state.state_bytes;
        f.made = c.made;
        if (c.made != Made::Nothing)
            f.Exists("a.txt", kMadeId);

        if (c.cut != Cut::BeforeCreate && c.cut != Cut::OfficeMadeIt) {
            std::vector<std::unique_ptr<Action>> creates = f.Take(9);
            ASSERT_EQ(creates.size(), 1u);
            creates[0]->object_ids = {kMadeId};
            f.doc.ServerResponseCreateSuccess(*creates[0]);
            ASSERT_EQ(f.Take(19).size(), 1u) << "the upload runs next";
            // Whatever the create's success wrote is on disk at the kill.
            f.doc.GetStateObject().FlushStore();
            stored = f.local_state.state_bytes;
            if (c.cut == Cut::SessionEnd) {
                f.doc.SessionStateInit(false);
                stored = f.local_state.state_bytes;
            }
        }
        f.KillAndRestart(stored);
        const std::size_t asked_before = f.harness.prompter.asked().size();
        // Yes to the one question: the upload's, which carries the batch
        // on, or else the batch's.
        f.harness.prompter.Answer(PromptAnswer::Yes);
        std::vector<std::int64_t> changed;
        ASSERT_TRUE(f.doc.SessionStateRestore(changed));

        ASSERT_EQ(f.harness.prompter.asked().size(), asked_before + 1);
        const QString asked = f.harness.prompter.asked().back().text;
        if (c.uploads_first)
            EXPECT_EQ(asked, "Do you wish to resume your uploads from the previous session?");
        else
            EXPECT_TRUE(asked.startsWith("You have 1 batch import in progress.")) << asked.toStdString();
        std::vector<std::unique_ptr<Action>> uploads = f.Take(19);
        std::vector<std::unique_ptr<Action>> creates = f.Take(9);
        if (c.uploads_first) {
            // The first file's own bytes become the document's version, and
            // the batch waits for that upload.
            ASSERT_EQ(uploads.size(), 1u);
            EXPECT_EQ(uploads[0]->object_ids, std::vector<std::int64_t>{kMadeId});
            EXPECT_EQ(uploads[0]->source_path, a);
            EXPECT_EQ(uploads[0]->GetFileIteratorID(), batch);
            EXPECT_TRUE(creates.empty());
            CDocState::UploadInfo record;
            ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(kMadeId, record));
            EXPECT_TRUE(record.active);
            EXPECT_EQ(record.file_iterator_id, batch);

            f.documents.ClearCalls();
            f.doc.ServerResponseUploadDequeue(*uploads[0]);
            const std::string next =
                "ImportNextFile(" + std::to_string(batch) + "," + std::to_string(uploads[0]->owner_id) + ")";
            EXPECT_TRUE(f.documents.Called(next));
            EXPECT_FALSE(f.doc.GetStateObject().GetUploadInfo(kMadeId, record));
            // The documents area hands the call to the controller.
            ASSERT_TRUE(f.doc.ImportNextFile(batch, uploads[0]->owner_id, false));
            creates = f.Take(9);
            ASSERT_EQ(creates.size(), 1u);
            EXPECT_EQ(creates[0]->start_text, "Creating new document (2 of 2): b.txt...");
            continue;
        }
        EXPECT_TRUE(uploads.empty());
        ASSERT_EQ(creates.size(), 1u);
        EXPECT_EQ(creates[0]->start_text, c.creates_first ? "Creating new document (1 of 2): a.txt..."
                                                          : "Creating new document (2 of 2): b.txt...");
    }
}

TEST(ImportRestart, AnUnfinishedUploadDeclinedAtTheRestartIsKeptForLater)
{
    QTemporaryDir sources;
    ASSERT_TRUE(sources.isValid());
    const QString a = sources.path() + "/a.txt";
    doc_session_fixture::WriteBytes(a, kFirstContent);
    RestartFixture f;
    ASSERT_TRUE(f.BeginImport());
    const std::int64_t batch = f.StartBatch({a});
    ASSERT_TRUE(f.doc.ImportNextFile(batch, kOwner, false));
    f.doc.GetStateObject().FlushStore();
    f.made = Made::Unfinished;
    f.Exists("a.txt", kMadeId);
    std::vector<std::unique_ptr<Action>> creates = f.Take(9);
    ASSERT_EQ(creates.size(), 1u);
    creates[0]->object_ids = {kMadeId};
    f.doc.ServerResponseCreateSuccess(*creates[0]);
    f.doc.GetStateObject().FlushStore();

    f.KillAndRestart(f.local_state.state_bytes);
    const std::size_t asked_before = f.harness.prompter.asked().size();
    f.harness.prompter.Answer(PromptAnswer::No);
    std::vector<std::int64_t> changed;
    ASSERT_TRUE(f.doc.SessionStateRestore(changed));
    ASSERT_EQ(f.harness.prompter.asked().size(), asked_before + 1);
    EXPECT_EQ(f.harness.prompter.asked().back().text,
              "Do you wish to resume your uploads from the previous session?");
    EXPECT_TRUE(f.Queue().IsEmpty());
    // As for any declined upload: the record stays, inactive, with its batch.
    CDocState::UploadInfo record;
    ASSERT_TRUE(f.doc.GetStateObject().GetUploadInfo(kMadeId, record));
    EXPECT_FALSE(record.active);
    EXPECT_EQ(QString::fromStdString(record.source_file), a);
    EXPECT_EQ(record.file_iterator_id, batch);
    EXPECT_TRUE(f.HasBatch(batch));
    f.doc.GetStateObject().FlushStore();
    const std::unique_ptr<CDocState> stored = f.local_state.StoredState();
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->GetUploadInfo(kMadeId, record));
}

} // namespace
} // namespace vc::test::import_restart_test
