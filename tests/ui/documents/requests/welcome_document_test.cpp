// The welcome document of a new user: its file in the work folder, the
// create request it queues, and what each failing step leaves behind.
#include "../commands/commands_fixture.h"
#include "../creation/created_document_parts.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "support/log_capture.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/shell/central/engine_callbacks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::welcome_document_test {
namespace {

using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

// The name as it is shown to the user; the unique id uses the same name in lower case.
const char* const kWelcomeName = "Welcome to Vellumcrest.rtf";
const std::string kNoPathLine = "CDocInterface::CreateWelcomeDocument - unable to create working file name";
const std::string kNoFileLine = "CDocInterface::CreateWelcomeDocument - unable to create welcome file";
const std::string kNoWriteLine = "CDocInterface::CreateWelcomeDocument - unable to write welcome file";
const std::string kNoUsersLine =
    "CDocInterface::CreateWelcomeDocument - unable to get local users information";
const std::string kNoUniqueIdLine = "CDocInterface::CreateWelcomeDocument - unable to make object unique id";

class WelcomeFixture : public commands_fixture::CommandsFixture
{
public:
    WelcomeFixture()
    {
        // The newest timestamp, 75, belongs to bob, who is neither first nor last nor the user
        // signed in. The create request must carry 75, so taking alice's own 40 or the stamp at
        // either end would fail.
        harness.engine.script.local_users_info = [] {
            auto users = std::make_unique<vellumcrest_user_info>();
            for (const auto& [name, stamp] :
                 {std::pair{"alice", 40}, std::pair{"bob", 75}, std::pair{"carol", 12}}) {
                auto user = std::make_unique<vellumcrest_user>();
                user->set_username(name);
                user->set_timestamp(stamp);
                users->add(std::move(user));
            }
            return users;
        };
    }
    QString UsersFolder() { return WorkFolder() + "Users/alice's documents/"; }
    QString WelcomePath() { return UsersFolder() + kWelcomeName; }
    // True for a plain file only. A folder at the path does not count, which the failing "file"
    // step relies on, as it puts one there.
    bool RegularFileAt(const QString& path) const { return QFileInfo(path).isFile(); }
};

// Read through LoadRTF instead of spelled out, so a new wording of the text needs no change here.
std::string BuiltInWelcome()
{
    std::string text;
    LoadRTF(208, text);
    return text;
}

// Runs once with the built-in text and once with the policy's. Everything but the content and its
// size must be the same in both.
TEST(WelcomeDocument, QueuesTheCreateWithTheFileOpenAtItsStart)
{
    for (const std::string& custom : {std::string(), std::string("{\\rtf1 Hello from the office}")}) {
        SCOPED_TRACE(custom.empty() ? "built-in text" : "the policy's text");
        WelcomeFixture f;
        ASSERT_TRUE(f.Begin());
        f.harness.frame.policy.SetWelcomeDocumentText(custom.c_str());
        const std::string expected = custom.empty() ? BuiltInWelcome() : custom;

        ASSERT_TRUE(f.doc.CreateWelcomeDocument());
        EXPECT_EQ(ReadBytes(f.WelcomePath()).toStdString(), expected);
        // The word struct is needed, because stat is also the name of the function called below.
        struct stat status
        {
        };
        ASSERT_EQ(::stat(f.WelcomePath().toStdString().c_str(), &status), 0);
        // The mask removes the file type from the mode. What remains must be read and write for
        // the owner and nothing for others.
        EXPECT_EQ(status.st_mode & 0777, 0600u);

        ASSERT_EQ(f.Queue().Count(), 1u);
        const Action& create = f.Queue().At(0);
        EXPECT_EQ(create.type, 9);
        EXPECT_EQ(create.object_kind, 1);
        EXPECT_NE(create.owner_id, 0u);
        EXPECT_EQ(create.start_text, "Creating welcome document...");
        EXPECT_EQ(create.completion_text, "Welcome document created");
        EXPECT_EQ(create.file_paths, QStringList{f.WelcomePath()});
        ASSERT_EQ(create.open_handles.size(), 1u);
        // Moving by 0 from the current place changes nothing and returns the position. It must be
        // 0: after the text was written the handle stands at the end, and reading from there would
        // find nothing to upload.
        EXPECT_EQ(::lseek(create.open_handles[0], 0, SEEK_CUR), 0);
        EXPECT_EQ(create.version_numbers, std::vector<std::int32_t>{1});
        EXPECT_TRUE(create.upload_flag);
        EXPECT_TRUE(create.force_busy);
        EXPECT_TRUE(create.login_sequence);
        // One message is posted along with the request; the failing steps further down expect
        // none.
        EXPECT_EQ(f.PumpMessages(), 1u);

        ASSERT_EQ(create.create_parameters.size(), 1u);
        const CreateObjectEntry& entry = create.create_parameters[0];
        EXPECT_EQ(entry.fields.user_directory_timestamp, 75);
        EXPECT_EQ(entry.fields.object_kind, 1u);
        EXPECT_TRUE(entry.fields.skip_unique_id_check);
        EXPECT_TRUE(entry.fields.lock_after_creation);
        EXPECT_EQ(entry.fields.first_version_value, 1u);
        ASSERT_EQ(entry.fields.share_list.get_share_count(), 1);
        // Starts at 0, so a lookup that leaves the value unset cannot pass the comparison below.
        std::int32_t permissions = 0;
        EXPECT_TRUE(entry.fields.share_list.get_permissions("alice", permissions));
        EXPECT_EQ(permissions, 4095);
        // The name comes first, then the folders from the outermost inwards, all in lower case.
        // The header below keeps the original spelling of the same parts.
        EXPECT_EQ(f.harness.engine.unique_id_parts(),
                  (std::vector<std::string>{"welcome to vellumcrest.rtf", "users", "alice's documents"}));

        // The entry still owns the header; the pointer is only used while the queue holds the
        // request.
        const auto* header = dynamic_cast<const VellumcrestDocument*>(entry.header.get());
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->GetDocumentName(), kWelcomeName);
        EXPECT_EQ(header->GetPathFolders(), (std::vector<std::string>{"Users", "alice's documents"}));
        EXPECT_EQ(header->GetDescription(), "Vellumcrest welcome document");
        const VellumcrestDocumentVersionMetadata* version = FirstVersionOfCreated(entry, header);
        ASSERT_NE(version, nullptr);
        // The size of what the file holds: no terminating zero is written.
        EXPECT_EQ(version->Size, expected.size());
        EXPECT_EQ(entry.private_data, nullptr);
    }
}

// Both states are refused before anything is made, so neither a file nor a request may be found
// afterwards.
TEST(WelcomeDocument, OfflineOrShuttingDownMakesNothing)
{
    for (const bool offline : {true, false}) {
        SCOPED_TRACE(offline ? "offline" : "shutting down");
        WelcomeFixture f;
        if (offline) {
            // Begin is not used here: the harness starts offline, and the central part and the
            // documents are then started by hand, in that order.
            ASSERT_TRUE(f.harness.StartOffline());
            ASSERT_TRUE(f.central->Start({}));
            ASSERT_TRUE(f.doc.Start({}));
        } else {
            ASSERT_TRUE(f.Begin());
            // Called after Begin, so the shutdown meets a session that was up and running.
            vc::shell::StoreStateCallback(false);
        }
        EXPECT_FALSE(f.doc.CreateWelcomeDocument());
        EXPECT_FALSE(QFileInfo::exists(f.WelcomePath()));
        EXPECT_TRUE(f.Queue().IsEmpty());
    }
}

// The cases follow the order of the work: path, file, text, users, unique id. From the third one
// on a file exists by the time of the failure and has to be cleared away.
TEST(WelcomeDocument, EachFailingStepLogsAndLeavesNoFileNorRequest)
{
    struct Case
    {
        const char* step;
        // Runs after Begin, when the work folder is known, and before the call under test.
        std::function<void(WelcomeFixture&)> arrange;
        std::string line;
        bool file_made;
    };
    const std::vector<Case> cases = {
        {"working path",
         [](WelcomeFixture& f) {
             // A plain file named Users takes the place of the folder, so the folders below it
             // cannot be made. The answer for the prompt is set beforehand, since the call would
             // otherwise have nobody to reply.
             WriteBytes(f.WorkFolder() + "Users", "in the way");
             f.harness.prompter.Answer(PromptAnswer::Ok);
         },
         kNoPathLine, false},
        {"file", [](WelcomeFixture& f) { QDir().mkpath(f.WelcomePath()); }, kNoFileLine, false},
        // A pipe opens and takes the text, but cannot be wound back.
        {"write",
         [](WelcomeFixture& f) {
             // mkfifo makes no parent folders, so they have to exist first.
             QDir().mkpath(f.UsersFolder());
             ASSERT_EQ(::mkfifo(f.WelcomePath().toStdString().c_str(), 0600), 0);
         },
         kNoWriteLine, true},
        {"users",
         [](WelcomeFixture& f) { f.harness.engine.script.failing_calls.insert("get_local_users_info"); },
         kNoUsersLine, true},
        {"unique id",
         [](WelcomeFixture& f) { f.harness.engine.script.failing_calls.insert("make_object_unique_id"); },
         kNoUniqueIdLine, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        WelcomeFixture f;
        ASSERT_TRUE(f.Begin());
        c.arrange(f);
        // Capturing starts after the arrangement, so only lines written by the call itself can
        // match.
        const LogCapture log;
        EXPECT_FALSE(f.doc.CreateWelcomeDocument());
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(f.Queue().IsEmpty());
        EXPECT_EQ(f.PumpMessages(), 0u);
        // A file it made goes to the secure deleter, closed.
        EXPECT_EQ(f.Wiped(f.WelcomePath()), c.file_made);
        if (!c.file_made) {
            EXPECT_FALSE(f.RegularFileAt(f.WelcomePath()));
        }
    }
}

// The path is already claimed by another document in the state object, once as work and once as an
// upload. The call must fail and leave the content as it is, neither overwritten nor wiped.
TEST(WelcomeDocument, AnotherDocumentsWorkFileAtThePathIsLeftAlone)
{
    for (const bool upload : {false, true}) {
        SCOPED_TRACE(upload ? "an upload's file" : "a work file");
        WelcomeFixture f;
        ASSERT_TRUE(f.Begin());
        WriteBytes(f.WelcomePath(), "edited by alice");
        std::string tokenized;
        // The state object is given the tokenized form of the path, so the plain path is converted
        // before the entry is added.
        ASSERT_TRUE(f.doc.GetStateObject().TokenizeWorkPath(f.WelcomePath().toStdString(), tokenized));
        if (upload)
            f.doc.GetStateObject().AddUpload(5, 1, tokenized, false, true, false, 0, 0, 0);
        else
            f.doc.GetStateObject().AddWork(5, 1, true, tokenized, {});
        const LogCapture log;

        EXPECT_FALSE(f.doc.CreateWelcomeDocument());
        EXPECT_EQ(ReadBytes(f.WelcomePath()), "edited by alice");
        EXPECT_FALSE(f.Wiped(f.WelcomePath()));
        EXPECT_TRUE(f.Queue().IsEmpty());
        // Only the start of the line is compared, so the test does not fix which step reports the
        // refusal.
        EXPECT_TRUE(log.contains_prefix("CDocInterface::CreateWelcomeDocument - "));
    }
}

} // namespace
} // namespace vc::test::welcome_document_test
