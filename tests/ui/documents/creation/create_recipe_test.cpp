// The create recipe: one local file becomes one queued create request whose
// record and queue entry carry the creation settings, with the file open.
#include "../commands/commands_fixture.h"
#include "created_document_parts.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/state/document_create_settings.h"

#include <gtest/gtest.h>

#include <QDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::create_recipe_test {
namespace {

using doc_session_fixture::WriteBytes;

// The settings both tests start from. The three upload flags are not set here, because the first
// test fills them in from each case. The expectations below repeat these values (81, 7, two
// shares, the folder names), so a change here must be made there too.
DocumentCreateSettings RecipeSettings()
{
    DocumentCreateSettings settings;
    settings.name = "Plan.txt";
    settings.folders = {"Projects", "Spring"};
    settings.status = "Draft";
    settings.description = "The plan";
    settings.first_version_description = "First cut";
    settings.request_read_receipt = true;
    // The two users get different values, so the 7 read back for bob cannot have come from alice's
    // entry.
    settings.share_list.set_share("alice", 4095);
    settings.share_list.set_share("bob", 7);
    settings.users_stamp = 81;
    return settings;
}

// One row of the settings test. The three booleans are copied into the settings, and the options
// go to QueueCreateRequest as they are. Each row turns on exactly one boolean, so two flags
// swapped on their way to the queue entry would fail a case.
struct RecipeCase
{
    const char* label;
    bool keep_locked;
    bool secure_delete;
    bool transfer;
    CreateRequestOptions options;
};

TEST(CreateRecipe, TheRecordAndTheQueueEntryCarryTheSettings)
{
    CreateRequestOptions single;
    single.start_text = "Creating new document: Plan.txt...";
    single.completion_text = "Document created";
    CreateRequestOptions batch;
    batch.owner_id = 0x4321;
    // Wider than 32 bits on purpose: cut to 32 bits it would come back as 0x5678 and fail the
    // comparison.
    batch.file_iterator_id = 0x1234'0000'5678;
    batch.first_of_batch = true;
    CreateRequestOptions copy;
    copy.copy_job_id = 77;
    copy.skip_existing_check = true;
    const RecipeCase cases[] = {
        {"single document, keep locked", true, false, false, single},
        {"first file of a batch, secure delete", false, true, false, batch},
        {"copy job, transfer", false, false, true, copy},
    };
    for (const RecipeCase& c : cases) {
        SCOPED_TRACE(c.label);
        commands_fixture::CommandsFixture f;
        ASSERT_TRUE(f.Begin());
        const QString path = f.WorkFolder() + "Projects/Spring/Plan.txt";
        ASSERT_TRUE(QDir().mkpath(f.WorkFolder() + "Projects/Spring"));
        // Twelve characters, which is the Size expected of the first version further down.
        WriteBytes(path, "twelve bytes");
        DocumentCreateSettings settings = RecipeSettings();
        settings.keep_locked_after_upload = c.keep_locked;
        settings.secure_delete_source_files = c.secure_delete;
        settings.third_upload_option = c.transfer;
        CreateRequestSource source;
        source.path = path;
        // The source asks for exclusive use exactly when the file is to be securely deleted. The
        // failure test shows what that adds: a file locked by another holder is then refused.
        source.exclusive = c.secure_delete;

        ASSERT_EQ(f.doc.QueueCreateRequest(settings, source, c.options), CreateRequestResult::kQueued);
        ASSERT_EQ(f.Queue().Count(), 1u);
        EXPECT_EQ(f.PumpMessages(), 1u);
        const Action& create = f.Queue().At(0);
        EXPECT_EQ(create.type, 9);
        EXPECT_EQ(create.object_kind, 1);
        // Without an owner id in the options the recipe has to supply one, so only its being
        // nonzero can be checked. A given one, such as 0x4321, must come through unchanged.
        if (c.options.owner_id != 0)
            EXPECT_EQ(create.owner_id, c.options.owner_id);
        else
            EXPECT_NE(create.owner_id, 0u);
        EXPECT_EQ(create.start_text, c.options.start_text);
        EXPECT_EQ(create.completion_text, c.options.completion_text);
        EXPECT_EQ(create.file_paths, QStringList{path});
        ASSERT_EQ(create.open_handles.size(), 1u);
        // The handle must still stand at the first byte, so whatever the recipe did to learn the
        // size has not used up any content.
        EXPECT_EQ(::lseek(create.open_handles[0], 0, SEEK_CUR), 0);
        // O_RDONLY is 0 on Linux, so this one comparison demands both read-only access and a
        // cleared O_NONBLOCK; later reads through the handle are ordinary blocking ones.
        EXPECT_EQ(::fcntl(create.open_handles[0], F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
        // Close-on-exec is a descriptor flag, read with F_GETFD and not F_GETFL. Without it, a
        // program started while the request waits would inherit the open file.
        EXPECT_NE(::fcntl(create.open_handles[0], F_GETFD) & FD_CLOEXEC, 0);
        EXPECT_EQ(create.version_numbers, std::vector<std::int32_t>{1});
        // The names of the entry's flags do not tell which setting they carry: version_flag takes
        // keep_locked_after_upload, upload_flag takes secure_delete_source_files and transfer_flag
        // takes third_upload_option.
        EXPECT_EQ(create.version_flag, c.keep_locked);
        EXPECT_EQ(create.upload_flag, c.secure_delete);
        EXPECT_EQ(create.transfer_flag, c.transfer);
        EXPECT_EQ(create.GetFileIteratorID(), c.options.file_iterator_id);
        EXPECT_EQ(create.area_flag, c.options.first_of_batch);
        EXPECT_EQ(create.copy_job_id, c.options.copy_job_id);
        EXPECT_FALSE(create.login_sequence);

        ASSERT_EQ(create.create_parameters.size(), 1u);
        const CreateObjectEntry& entry = create.create_parameters[0];
        EXPECT_EQ(entry.fields.user_directory_timestamp, 81u);
        EXPECT_EQ(entry.fields.object_kind, 1u);
        EXPECT_EQ(entry.fields.skip_unique_id_check, c.options.skip_existing_check);
        // True in every case, even where keep_locked is false: the creation itself locks the
        // document, and the user's choice travels apart from it in version_flag.
        EXPECT_TRUE(entry.fields.lock_after_creation);
        EXPECT_EQ(entry.fields.first_version_value, 1u);
        EXPECT_EQ(entry.fields.share_list.get_share_count(), 2);
        std::int32_t permissions = 0;
        EXPECT_TRUE(entry.fields.share_list.get_permissions("bob", permissions));
        EXPECT_EQ(permissions, 7);
        // The unique id is made from the lower-cased name followed by the lower-cased folders,
        // outermost first. The header checked below keeps the case as typed.
        EXPECT_EQ(f.harness.engine.unique_id_parts(),
                  (std::vector<std::string>{"plan.txt", "projects", "spring"}));
        const auto* header = dynamic_cast<const VellumcrestDocument*>(entry.header.get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetDocumentName(), "Plan.txt");
        EXPECT_EQ(header->GetPathFolders(), settings.folders);
        EXPECT_EQ(header->GetDescription(), "The plan");
        EXPECT_EQ(header->GetStatus(), "Draft");
        // The helper also records a failure if the entry's metadata belongs to another header than
        // this one.
        const VellumcrestDocumentVersionMetadata* version = FirstVersionOfCreated(entry, header);
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->Size, 12u);
        EXPECT_EQ(version->Description.str(), "First cut");
        EXPECT_EQ(version->ReceiptRequested, 1u);
        EXPECT_EQ(entry.private_data, nullptr);
    }
}

struct RecipeFailure
{
    const char* label;
    std::function<void(commands_fixture::CommandsFixture&, const QString& path, CreateRequestSource&)>
        arrange;
    CreateRequestResult expected;
};

TEST(CreateRecipe, AFileThatCannotServeQueuesNothing)
{
    // Declared outside the cases because the lock has to outlast the arrange step that takes it;
    // the loop closes it.
    int held = -1;
    const RecipeFailure failures[] = {
        {"no file", [](auto&, const QString& path, auto&) { QFile::remove(path); },
         CreateRequestResult::kOpenFailed},
        {"a link at the working path",
         [](auto&, const QString& path, auto&) {
             // The content is still reachable through the link, so the refusal is about the link
             // itself and not about a missing target.
             QFile::rename(path, path + ".real");
             ASSERT_EQ(::symlink((path + ".real").toStdString().c_str(), path.toStdString().c_str()), 0);
         },
         CreateRequestResult::kOpenFailed},
        {"a directory",
         [](auto&, const QString& path, auto&) {
             // A directory can be opened for reading, so this case gets past the open and fails at
             // the size step.
             QFile::remove(path);
             QDir().mkpath(path);
         },
         CreateRequestResult::kSizeFailed},
        {"a pipe",
         [](auto&, const QString& path, auto&) {
             QFile::remove(path);
             // Opening a pipe for reading normally waits for a writer, and there is none here.
             // Reaching kSizeFailed therefore also shows that the open does not hang.
             ASSERT_EQ(::mkfifo(path.toStdString().c_str(), 0600), 0);
         },
         CreateRequestResult::kSizeFailed},
        {"held by someone else, for secure deletion",
         [&held](auto&, const QString& path, CreateRequestSource& source) {
             held = ::open(path.toStdString().c_str(), O_RDONLY | O_CLOEXEC);
             // A flock belongs to the open file description, so this lock conflicts with a second
             // open even within the same process. LOCK_NB makes the setup fail at once where it
             // would otherwise wait.
             ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
             source.exclusive = true;
         },
         CreateRequestResult::kOpenFailed},
        {"no unique id",
         [](commands_fixture::CommandsFixture& f, const QString&, auto&) {
             // The file itself is good here; the failure comes from the engine, and the request
             // must still not be queued.
             f.harness.engine.script.failing_calls.insert("make_object_unique_id");
         },
         CreateRequestResult::kUniqueIdFailed},
    };
    for (const RecipeFailure& failure : failures) {
        SCOPED_TRACE(failure.label);
        commands_fixture::CommandsFixture f;
        ASSERT_TRUE(f.Begin());
        const QString path = f.WorkFolder() + "Plan.txt";
        WriteBytes(path, "text");
        CreateRequestSource source;
        source.path = path;
        failure.arrange(f, path, source);
        EXPECT_EQ(f.doc.QueueCreateRequest(RecipeSettings(), source, {}), failure.expected);
        EXPECT_EQ(f.Queue().Count(), 0u);
        // No message may be left behind either, where a queued request posts one.
        EXPECT_EQ(f.PumpMessages(), 0u);
        if (held >= 0) {
            ::close(held);
            // Back to -1, so that a later case does not close a descriptor number that has since
            // been given to something else.
            held = -1;
        }
    }
}

} // namespace
} // namespace vc::test::create_recipe_test
