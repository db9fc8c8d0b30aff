/*
 * Checks how the documents controller turns a request into dialogs, prompts, engine calls and the
 * wiping of files. A test scripts what the harness will answer, calls a method on doc, then
 * compares the return value, the output flags and what the harness recorded. Tests that touch real
 * files keep them under targets/ in the harness's data folder, which SetUp creates once the
 * session has started. The misuse test at the end builds its own fixtures and starts no session,
 * because it expects its calls to end fatally.
 */
#include "doc_interface_fixture.h"

#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "support/fatal_cases.h"
#include "support/file_holder.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/state/doc_state.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace vc::test {
namespace doc_interface_test {

// %1 takes the path and %2 the caller's reason. The test fills both with one two-argument arg()
// call, which substitutes in a single pass, so a percent sign in the path is not taken for a
// placeholder.
const QString kOpenElsewhereText = QStringLiteral(
    "The following document is currently open in a native application:\n\n%1\n\n%2\n\nDo you wish to retry?");

// The assertion leaves only this helper, so after a failed open the calling test runs on with a
// failure recorded. The QFile closes at the end of the scope, so the text is on disk when the
// caller continues.
void WriteText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

// A file that cannot be opened reads as empty, just like an empty one, so callers should compare
// with text that is not empty.
QByteArray ReadText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GoogleTest builds a new object for each test, so prompts, queues and scripted dialogs never
// carry over from one test to the next. Within a test they do, which is why the loops below clear
// or count them.
class DocInterfaceTest : public ::testing::Test, public DocInterfaceFixture
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests may rely on a
        // started session and an existing folder.
        ASSERT_TRUE(StartSession());
        // Ends in a slash so that tests can append a bare file name.
        targets_folder = harness.data_folder.path() + "/targets/";
        ASSERT_TRUE(QDir().mkpath(targets_folder));
    }
    QString targets_folder;
};

TEST_F(DocInterfaceTest, UsersDocumentsFolderAsNamesAndAsStoredPath)
{
    harness.frame.user_name = QStringLiteral("ann");
    // The list starts with an entry to prove that the call replaces the contents and does not
    // append to them.
    QStringList names{QStringLiteral("left over")};
    doc.GetUsersDocumentsFolder(names);
    EXPECT_EQ(names, (QStringList{"Users", "ann's documents"}));
    // The same two folder names as above, joined by one backslash.
    EXPECT_EQ(doc.GetUsersDocumentsPath(), QStringLiteral("Users\\ann's documents"));
}

TEST_F(DocInterfaceTest, WritingNoFilesShowsNoDialog)
{
    // Both flags start at true, so finding them false shows that the call wrote them even though
    // there was nothing to do.
    bool aborted = true;
    bool needs_download = true;
    std::vector<CDocInterface::ChecksumList> checksums;
    EXPECT_TRUE(doc.WriteDocumentToDisk(aborted, {}, {}, {}, nullptr, false, true, &checksums, needs_download,
                                        nullptr));
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(needs_download);
    EXPECT_EQ(dialogs.reconstructions, 0);
}

TEST_F(DocInterfaceTest, AWrittenVersionHandsBackItsChecksumList)
{
    const QString target = targets_folder + "plan.doc";
    // Runs inside the WriteVersionsToDisk call, so capturing the local target by reference is
    // sound. It checks the request first and then fills in the outcome that the controller
    // evaluates.
    dialogs.reconstruction = [&](const ReconstructionRequest& request, ReconstructionOutcome& outcome) {
        // The single version arrives as lists of one element: object 7, version 3 and one path.
        EXPECT_EQ(request.object_ids, std::vector<std::int64_t>{7});
        EXPECT_EQ(request.version_ids, std::vector<std::uint32_t>{3});
        EXPECT_EQ(request.file_paths, std::vector<std::string>{target.toStdString()});
        EXPECT_EQ(request.display_names, nullptr);
        EXPECT_TRUE(request.with_metadata);
        EXPECT_TRUE(request.checksums_wanted);
        EXPECT_FALSE(request.secure_folders);
        outcome.success = true;
        outcome.needs_download = {false};
        // One checksum list per written file. The only one here must come back unchanged in the
        // caller's single ChecksumList.
        outcome.checksums = {{0, 5, 42}};
        return vc::shell::kResultOk;
    };
    CDocInterface::ChecksumList checksum;
    bool aborted = true;
    bool needs_download = true;
    EXPECT_TRUE(
        doc.WriteVersionsToDisk(&checksum, 7, 3, target, true, false, aborted, needs_download, nullptr));
    EXPECT_EQ(checksum, (CDocInterface::ChecksumList{0, 5, 42}));
    EXPECT_FALSE(aborted);
    EXPECT_FALSE(needs_download);
    // Only failed writes hand files over for wiping, so a success must leave the queue empty.
    EXPECT_TRUE(harness.secure_deleter.queued.empty());
}

TEST_F(DocInterfaceTest, AFailedWriteWipesWhatItWroteAndKeepsUntouchedExistingFiles)
{
    const QStringList targets{targets_folder + "one.doc", targets_folder + "two.doc",
                              targets_folder + "three.doc"};
    // The user's files at the first and third targets (an export after "Yes to All").
    WriteText(targets[0], "the user's first");
    WriteText(targets[2], "the user's third");
    struct Case
    {
        const char* what;
        bool cancelled;
        bool needs_download;
    };
    // Three ways for the second of three files to go wrong. The wiping must be the same in all of
    // them; only the two output flags differ.
    const Case cases[] = {
        {"the second version fails", false, false},
        {"the second version is not downloaded", false, true},
        {"the user cancels during the second", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The harness is shared by the three rounds, so entries of the round before must go first.
        harness.secure_deleter.queued.clear();
        // Leaves the disk as a write broken off midway would: the first target is a new file with
        // new content, the second is cut short and the third still holds the user's text.
        dialogs.reconstruction = [&](const ReconstructionRequest&, ReconstructionOutcome& outcome) {
            // The first target replaced by a new file, the second partial.
            QFile::remove(targets[0]);
            WriteText(targets[0], "version one");
            WriteText(targets[1], "vers");
            outcome.cancelled = c.cancelled;
            outcome.success = false;
            outcome.needs_download = {false, c.needs_download, false};
            return c.cancelled ? vc::shell::kResultCancel : vc::shell::kResultOk;
        };
        // Each flag starts as the opposite of what is expected. In the cancel case aborted starts
        // false and must become true; in the other two it starts true and must become false.
        bool aborted = !c.cancelled;
        bool needs_download = !c.needs_download;
        EXPECT_FALSE(doc.WriteDocumentToDisk(aborted, {1, 1, 1}, {10, 11, 12}, targets, nullptr, false, true,
                                             nullptr, needs_download, nullptr));
        EXPECT_EQ(aborted, c.cancelled);
        EXPECT_EQ(needs_download, c.needs_download);
        // The first target is queued although a user's file lay there before, because the write
        // replaced it. The third was never touched, so it must be neither queued nor changed.
        EXPECT_EQ(harness.secure_deleter.queued, (std::vector<QString>{targets[0], targets[1]}));
        EXPECT_EQ(ReadText(targets[2]), QByteArray("the user's third"));
        // Restores the starting point of the first round, in which no file lies at the second
        // target.
        QFile::remove(targets[1]);
    }
}

TEST_F(DocInterfaceTest, AKilledWriteLeavesTheFlagsAsTheyWere)
{
    // The outcome is left unfilled and only the killed result comes back. The controller must
    // return false without copying anything from the outcome into the caller's flags.
    dialogs.reconstruction = [](const ReconstructionRequest&, ReconstructionOutcome&) {
        return kKilledResult;
    };
    bool aborted = true;
    bool needs_download = true;
    EXPECT_FALSE(doc.WriteDocumentToDisk(aborted, {1}, {10}, {targets_folder + "x.doc"}, nullptr, false, true,
                                         nullptr, needs_download, nullptr));
    EXPECT_TRUE(aborted);
    EXPECT_TRUE(needs_download);
}

TEST_F(DocInterfaceTest, CanOpenFileProbesAndAsksOnlyForAHeldFile)
{
    const QString free_file = targets_folder + "free.doc";
    const QString held_file = targets_folder + "held.doc";
    WriteText(free_file, "x");
    WriteText(held_file, "x");
    // Holds the file until the end of the test. Without the check on the next line, a hold that
    // was not obtained would make the held cases fail for a misleading reason.
    FlockHolder holder(held_file);
    ASSERT_TRUE(holder.holding());
    const QString reason =
        QStringLiteral("It must be closed in order to check the status of the file on disk.");
    using State = vc::shell::FrameSessionState;

    // The answers double as the expected number of prompts: an empty list means that CanOpenFile
    // must decide without asking.
    struct Case
    {
        const char* what;
        QString path;
        bool with_reason;
        bool with_cancelled;
        std::vector<PromptAnswer> answers;
        State session;
        bool result;
        bool cancelled;
    };
    // A prompt needs both a held file and a reason. After Yes the file is probed again; it is
    // still held, so Yes followed by No makes two prompts. Once the session is disconnected, Yes
    // leads to no second prompt, while the offline session still retries.
    const Case cases[] = {
        {"a free file", free_file, true, true, {}, State::Online, true, false},
        {"a missing file, without a prompt",
         targets_folder + "missing.doc",
         true,
         true,
         {},
         State::Online,
         false,
         false},
        {"a missing folder, without a prompt",
         targets_folder + "none/missing.doc",
         true,
         false,
         {},
         State::Online,
         false,
         false},
        {"a held file without a reason, one probe", held_file, false, true, {}, State::Online, false, false},
        {"held: Yes retries, No leaves it",
         held_file,
         true,
         true,
         {PromptAnswer::Yes, PromptAnswer::No},
         State::Offline,
         false,
         false},
        {"held: Cancel sets cancelled",
         held_file,
         true,
         true,
         {PromptAnswer::Cancel},
         State::Online,
         false,
         true},
        {"held: Yes after the session ended",
         held_file,
         true,
         true,
         {PromptAnswer::Yes},
         State::Disconnected,
         false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        harness.frame.session_state = c.session;
        // The prompter keeps the prompts of earlier cases, so only those past this count belong to
        // the current one.
        const std::size_t asked_before = harness.prompter.asked().size();
        for (const PromptAnswer answer : c.answers)
            harness.prompter.Answer(answer);
        // Starts inverted, so that a call which leaves the flag alone is noticed.
        bool cancelled = !c.cancelled;
        EXPECT_EQ(doc.CanOpenFile(CDocInterface::kOpenExclusive, c.path, c.with_reason ? &reason : nullptr,
                                  c.with_cancelled ? &cancelled : nullptr),
                  c.result);
        if (c.with_cancelled) {
            EXPECT_EQ(cancelled, c.cancelled);
        }
        const auto& asked = harness.prompter.asked();
        ASSERT_EQ(asked.size(), asked_before + c.answers.size());
        for (std::size_t i = asked_before; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].text, kOpenElsewhereText.arg(c.path, reason));
            EXPECT_EQ(asked[i].icon, PromptIcon::Warning);
            EXPECT_EQ(asked[i].buttons, c.with_cancelled ? PromptButtons::YesNoCancel : PromptButtons::YesNo);
        }
    }
}

// A folder, a link or a pipe where the file should be is no file another
// program holds: asking the user to close it and retry would never end.
TEST_F(DocInterfaceTest, CanOpenFileSaysWhenThePathIsNoRegularFile)
{
    const QString folder = targets_folder + "folder.doc";
    const QString link = targets_folder + "link.doc";
    const QString pipe = targets_folder + "pipe.doc";
    const QString target = targets_folder + "target.doc";
    WriteText(target, "x");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The link leads to an ordinary file, so a check that followed links would wrongly accept it.
    ASSERT_EQ(symlink(target.toStdString().c_str(), link.toStdString().c_str()), 0);
    // A blocking open of a pipe waits for a peer at the other end. Nobody opens that end here, so
    // the type has to be known before any such open.
    ASSERT_EQ(mkfifo(pipe.toStdString().c_str(), 0600), 0);
    const QString reason = QStringLiteral("It must be closed.");
    for (const QString& path : {folder, link, pipe}) {
        SCOPED_TRACE(path.toStdString());
        // The refusal must not depend on the mode: three paths in three modes give nine calls with
        // one prompt each.
        for (const int mode :
             {CDocInterface::kOpenExclusive, CDocInterface::kOpenRead, CDocInterface::kOpenWrite}) {
            const std::size_t asked_before = harness.prompter.asked().size();
            harness.prompter.Answer(PromptAnswer::Ok);
            bool cancelled = true;
            EXPECT_FALSE(doc.CanOpenFile(mode, path, &reason, &cancelled));
            EXPECT_FALSE(cancelled);
            const auto& asked = harness.prompter.asked();
            // Exactly one prompt, with just an OK button, shows that no retry is offered.
            ASSERT_EQ(asked.size(), asked_before + 1);
            EXPECT_EQ(
                asked.back().text,
                QStringLiteral("The following is not a regular file (it is a folder, a link or a special "
                               "file), so it cannot be used as the document's file:\n\n%1")
                    .arg(path));
            EXPECT_EQ(asked.back().buttons, PromptButtons::Ok);
        }
    }
}

TEST_F(DocInterfaceTest, ShareListFromUsersUnitesTheDocumentsDirectlyInTheFolder)
{
    const std::int64_t plan = 5;
    const std::int64_t budget = 6;
    const std::int64_t below = 7;
    folder_tree.AddPath({"Reports"}, &plan);
    folder_tree.AddPath({"Reports"}, &budget);
    // This document lies one level deeper, so it must be missing from the ids for "Reports" and be
    // the only one for "Reports/2024".
    folder_tree.AddPath({"Reports", "2024"}, &below);
    const struct
    {
        QStringList folder;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {{"Reports"}, {plan, budget}},
        {{"Reports", "2024"}, {below}},
        {{"Missing"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.join('/').toStdString());
        vellumcrest_object_share_list list;
        // A share set beforehand must be gone after the call. The missing folder also counts as a
        // success, with no ids.
        list.set_full_share("left over");
        EXPECT_TRUE(doc.SetShareListFromUsers(list, c.folder));
        EXPECT_EQ(harness.engine.united_share_list_ids, c.ids);
        EXPECT_EQ(list.get_entry_count(), 0);
    }
    // Makes the engine call fail, which must reach the caller as false.
    harness.engine.script.failing_calls.insert("get_united_share_list");
    vellumcrest_object_share_list list;
    EXPECT_FALSE(doc.SetShareListFromUsers(list, {"Reports"}));
}

TEST_F(DocInterfaceTest, ActiveUploadFilesLeaveTheListQueuedOnesStay)
{
    // The active path appears twice and once more in capitals. One active upload takes out only
    // its first exact match, so the second copy and the capitals stay.
    QStringList paths{"/w/queued.doc", "/w/active.doc", "/w/other.doc", "/w/active.doc", "/w/ACTIVE.doc"};
    const QStringList all = paths;
    doc.ExcludeActiveUploadFiles(paths);
    EXPECT_EQ(paths, all) << "no state, nothing excluded";

    CDocState state;
    state.AddUpload(1, 1, "/w/active.doc", false, false, false, 0, 0, 0);
    state.AddUpload(2, 1, "/w/queued.doc", false, false, false, 0, 0, 0);
    // Only upload 1 remains active; the path of upload 2 must therefore stay in the list.
    state.SetUploadActive(2, false);
    doc.SetDocState(&state);
    doc.ExcludeActiveUploadFiles(paths);
    EXPECT_EQ(paths, (QStringList{"/w/queued.doc", "/w/other.doc", "/w/active.doc", "/w/ACTIVE.doc"}));
    // The state is a local while doc belongs to the fixture and outlives it, so the pointer has to
    // be withdrawn before the state is destroyed.
    doc.SetDocState(nullptr);
}

TEST(DocInterfaceMisuse, BrokenInvariantsAreFatal)
{
    // Each entry pairs a call that breaks a precondition with the function name expected in the
    // failure. For the last entry that is SessionStateInit, although the call made is
    // SessionStateRestore.
    const FatalCase cases[] = {
        {"counts differ",
         [] {
             DocInterfaceFixture fixture;
             bool aborted = false;
             bool needs_download = false;
             // Two object ids meet one version and one path; the three lists must have equal
             // length.
             fixture.doc.WriteDocumentToDisk(aborted, {1, 2}, {1}, {"/tmp/a"}, nullptr, false, false, nullptr,
                                             needs_download, nullptr);
         },
         "CDocInterface::WriteDocumentToDisk"},
        {"a checksum output that is not empty",
         [] {
             DocInterfaceFixture fixture;
             bool aborted = false;
             bool needs_download = false;
             std::vector<CDocInterface::ChecksumList> checksums(1);
             fixture.doc.WriteDocumentToDisk(aborted, {1}, {1}, {"/tmp/a"}, nullptr, false, false, &checksums,
                                             needs_download, nullptr);
         },
         "CDocInterface::WriteDocumentToDisk"},
        {"an empty path",
         [] {
             DocInterfaceFixture fixture;
             fixture.doc.CanOpenFile(CDocInterface::kOpenRead, QString(), nullptr, nullptr);
         },
         "CDocInterface::CanOpenFile"},
        {"an unknown mode",
         [] {
             DocInterfaceFixture fixture;
             fixture.doc.CanOpenFile(4, QStringLiteral("/tmp/a"), nullptr, nullptr);
         },
         "CDocInterface::CanOpenFile"},
        {"the state asked for before the session started",
         [] {
             DocInterfaceFixture fixture;
             fixture.doc.GetStateObject();
         },
         "CDocInterface::GetStateObject"},
        {"a restoration without a state",
         [] {
             DocInterfaceFixture fixture;
             std::vector<std::int64_t> changed;
             fixture.doc.SessionStateRestore(changed);
         },
         "CDocInterface::SessionStateInit"},
    };
    expect_fatal_cases(cases);
}

} // namespace doc_interface_test
} // namespace vc::test
