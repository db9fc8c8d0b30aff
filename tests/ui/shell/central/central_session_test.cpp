// Session start and stop of the central interface: the order of the areas,
// what a refused start leaves behind, the wipe at the end, the wipe seed, the
// policy values and the encrypted-folder question.
#include "central_fixture.h"
#include "support/log_capture.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/shell/central/folder_encryption.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::test {
namespace {

using vc::shell::AreaType;

TEST(CentralSession, StartsAreasInOrderAndStopReleasesTheSession)
{
    CentralFixture f;
    // StartSession() joins the login on the fake engine and the start of the interface, so a
    // failure of either stops the test here.
    ASSERT_TRUE(f.StartSession());
    EXPECT_TRUE(f.central->IsLoggedIn());
    EXPECT_EQ(f.order.calls(), (std::vector<std::string>{"documents.Start", "messages.Start",
                                                         "backup.LoadStateObject", "chat.Start"}));
    EXPECT_TRUE(f.harness.panes.Called("OnSessionStart"));
    EXPECT_TRUE(f.harness.users.Called("SetFilter"));
    // Seeded with the engine's bytes, then the buffer wiped.
    ASSERT_EQ(f.harness.secure_deleter.seed.size(), vc::shell::SecureDeleter::kSeedBytes);
    // A value other than zero shows the order of the steps: had the buffer been wiped before the
    // seed was handed over, this byte would be 0.
    EXPECT_EQ(f.harness.secure_deleter.seed[5], 5);
    const auto& buffer = f.central->SeedBuffer();
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
    EXPECT_TRUE(f.harness.secure_deleter.running);
    // Both links to the working folder.
    const QStringList links = f.central->FilesToDeleteAtStop();
    // The list is a copy taken before Stop(), so the same two paths can be checked again once the
    // interface has let them go.
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0].endsWith("documents/My Vellumcrest Files for office - alice"));
    // isSymLink() looks at the link itself. exists() would follow it, and after the stop it could
    // answer false merely because the target is gone.
    for (const QString& link : links)
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    // The history holds the start's empty slot.
    EXPECT_EQ(f.central->History().Position(), 0);
    EXPECT_EQ(f.central->History().Count(), 1);

    f.central->Stop();
    EXPECT_FALSE(f.central->IsLoggedIn());
    EXPECT_EQ(f.harness.panes.active_type, AreaType::Users);
    for (const QString& link : links)
        EXPECT_FALSE(QFileInfo(link).isSymLink()) << link.toStdString();
    EXPECT_FALSE(f.harness.secure_deleter.running);
    EXPECT_TRUE(f.harness.secure_deleter.Called("RequestFlushNotice"));
    EXPECT_TRUE(f.harness.folders.Called("CleanTempFolder"));
    EXPECT_TRUE(f.harness.folders.Called("RemoveEmptyFolders <root>"));
    // Stop() empties the history altogether: the count drops from 1 to 0 and the position from 0
    // to -1, which means no slot at all.
    EXPECT_EQ(f.central->History().Count(), 0);
    EXPECT_EQ(f.central->History().Position(), -1);
}

// The session's end wipes the clear files: the user directory and the backup
// state are let go and the temporary folder emptied into the queue first,
// then the flush dialog waits for the queue before the deleter stops.
TEST(CentralSession, StopWaitsForTheWipeBeforeItStopsTheDeleter)
{
    // In each row the dialog runs exactly when a file is queued. Whether a file is logged as left
    // depends on what is still unwiped afterwards, not on the dialog's result.
    struct Case
    {
        const char* name;
        bool file_queued;
        bool runs_empty; // the queue runs empty while the dialog is up
        int result;      // how the dialog ends
        bool dialog_runs;
        bool forgotten; // the window lets the dialog go
        bool left_logged;
    };
    // Only the killed result keeps the dialog object in the window. Even the row in which no
    // dialog runs lets it go.
    const Case cases[] = {
        {"nothing to wipe: no dialog", false, false, vc::shell::kResultOk, false, true, false},
        {"wiped while the dialog waits", true, true, 2, true, true, false},
        {"skipped: the file stays queued", true, false, kIdCancel, true, true, true},
        {"killed: let go with the next one", true, false, kKilledResult, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CentralFixture f;
        ASSERT_TRUE(f.StartSession());
        FakeSecureDeleter& deleter = f.harness.secure_deleter;
        auto dialog = std::make_unique<FakeSecureDeleteFlushDialog>(deleter);
        dialog->run_result = c.result;
        // These checks run inside Stop(), while the dialog is up, because the state after the stop
        // could not show the order. The deleter must still be running here, or the wait would
        // never see the queue run empty.
        dialog->while_running = [&f, &deleter, &c] {
            EXPECT_TRUE(f.harness.users.Called("Stop"));
            EXPECT_TRUE(f.backup.Called("Stop"));
            EXPECT_TRUE(f.harness.folders.Called("CleanTempFolder"));
            EXPECT_TRUE(deleter.running);
            if (c.runs_empty)
                deleter.wiped = deleter.queued.size();
        };
        // The fixture owns the dialog from here on. The interface reaches it through the
        // flush_dialog port and drops it through forget_flush_dialog, so a null pointer afterwards
        // means that it was let go.
        f.flush_dialog = std::move(dialog);
        if (c.file_queued)
            deleter.queued.push_back(QStringLiteral("wipe/clear.wipe"));
        // Drops the calls made by the session start, so that the list compared below holds only
        // what Stop() causes.
        deleter.ClearCalls();
        const LogCapture log;

        f.central->Stop();
        std::vector<std::string> expected{"RequestFlushNotice"};
        if (c.dialog_runs)
            expected.push_back("Run");
        expected.push_back("Stop");
        std::vector<std::string> calls = deleter.calls();
        // Directory removals are taken out by their prefix, which leaves the notice, the dialog's
        // run and the stop to be compared as one exact sequence.
        std::erase_if(calls,
                      [](const std::string& call) { return call.starts_with("SecureRemoveDirectory"); });
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(f.flush_dialog == nullptr, c.forgotten);
        // The number in the text is the queue less what was wiped. With one file queued and none
        // wiped it is 1, and when the dialog saw the queue run empty nothing is logged.
        EXPECT_EQ(
            log.contains("CCentralInterface::Stop - 1 file(s) left in the secure-delete queue until the "
                         "next session"),
            c.left_logged);
    }
}

// A session that ended without a logout (a kill, a crash) left its clear
// copies in the temporary folder: the next start hands them to its wipe.
TEST(CentralSession, StartHandsWhatTheTemporaryFolderHoldsToTheRunningWipe)
{
    CentralFixture f;
    bool wipe_running = false;
    // Takes the deleter's state at the moment of the cleaning. After the start the deleter runs in
    // any case, so a check made later would not show which came first.
    f.harness.folders.while_cleaning = [&f, &wipe_running] {
        wipe_running = f.harness.secure_deleter.running;
    };
    ASSERT_TRUE(f.StartSession());
    EXPECT_TRUE(f.harness.folders.Called("CleanTempFolder"));
    EXPECT_TRUE(wipe_running) << "queued, not left for the next logout";
}

TEST(CentralSession, AnAreaThatRefusesEndsTheStartAndReleasesWhatItMade)
{
    struct Case
    {
        const char* failing;
        std::size_t areas_started;
    };
    // The count includes the area that refuses, because the ordered fakes log the call before they
    // answer. For the backup that is documents, messages and backup, so 3, and the chat is never
    // asked.
    const Case cases[] = {{"documents", 1}, {"messages", 2}, {"backup", 3}, {"chat", 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        CentralFixture f;
        // Held as std::string so that == compares the text and not the addresses of two literals.
        const std::string failing = c.failing;
        if (failing == "documents")
            f.documents.answers["Start"] = false;
        if (failing == "messages")
            f.messages.answers["Start"] = false;
        // The key is the name of the call that can refuse. The backup area takes part in the start
        // through LoadStateObject, the others through Start.
        if (failing == "backup")
            f.backup.answers["LoadStateObject"] = false;
        if (failing == "chat")
            f.chat.answers["Start"] = false;
        // The login is asserted by itself, so that a failed login cannot pass for the refused
        // start that is expected next.
        ASSERT_TRUE(f.harness.StartOnline());
        EXPECT_FALSE(f.central->Start({}));
        EXPECT_EQ(f.order.calls().size(), c.areas_started);
        EXPECT_FALSE(f.central->IsLoggedIn());
        EXPECT_FALSE(f.harness.secure_deleter.running);
        EXPECT_TRUE(f.central->FilesToDeleteAtStop().isEmpty());
        // The two folders were made by the fixture and stay. What has to be gone are the links
        // that the start would put into them.
        EXPECT_TRUE(QDir(f.links_folder() + "documents").isEmpty());
        EXPECT_TRUE(QDir(f.links_folder() + "desktop").isEmpty());
        // A later stop has nothing left to do but show the users.
        f.central->Stop();
        // The session never came to be, so its end is not announced to the panes either.
        EXPECT_FALSE(f.harness.panes.Called("OnSessionEnd"));
    }
}

TEST(CentralSession, SecureDeletePolicyFromTheOfficeIsCheckedNotTrusted)
{
    struct Case
    {
        std::int32_t method;
        std::int32_t passes;
        const char* started; // the deleter's start: procedure and passes
    };
    // Method 0 becomes procedure 1, while 1 and the unknown values 7 and -1 become 3. Passes below
    // 1 are raised to 1, so the pair 0 and -5 starts with "Start 1 1".
    const Case cases[] = {
        {0, 3, "Start 1 3"},  {1, 1, "Start 3 1"},  {7, 2, "Start 3 2"},
        {-1, 0, "Start 3 1"}, {0, -5, "Start 1 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        CentralFixture f;
        // The policy has to be in place before the session starts, because the deleter is started
        // from within Start().
        f.harness.frame.policy.SecureDeleteProcedure = c.method;
        f.harness.frame.policy.SecureDeleteIterations = c.passes;
        ASSERT_TRUE(f.StartSession());
        EXPECT_TRUE(f.harness.secure_deleter.Called(c.started));
    }
}

TEST(CentralSession, WithoutRandomBytesOrWithoutEncryptionTheStartEndsBeforeMakingAnything)
{
    {
        CentralFixture f;
        f.harness.frame.policy.UseEFS = true;
        // Answering No to the encryption question ends the start. As the deleter has not been
        // seeded by then, the question comes before the seeding.
        f.harness.prompter.Answer(PromptAnswer::No);
        ASSERT_TRUE(f.harness.StartOnline());
        EXPECT_FALSE(f.central->Start({}));
        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_TRUE(f.harness.prompter.asked()[0].text.contains("Encrypted File System"));
        EXPECT_FALSE(f.harness.secure_deleter.Called("Seed"));
    }
    {
        CentralFixture f; // already encrypted: no question
        f.harness.frame.policy.UseEFS = true;
        // It is enough to set this after the interface was made: the port is a lambda that reads
        // the member each time it is called.
        f.folder_encrypted = true;
        EXPECT_TRUE(f.StartSession());
        EXPECT_TRUE(f.harness.prompter.asked().empty());
    }
    {
        CentralFixture f; // no session in the engine: no random bytes
        // Marks only the window's side as online, without the login on the engine that
        // StartOnline() would do. The start then fails for lack of random bytes, before the first
        // area is asked.
        f.harness.frame.SetOnline();
        EXPECT_FALSE(f.central->Start({}));
        EXPECT_FALSE(f.harness.secure_deleter.Called("Seed"));
        EXPECT_TRUE(f.order.calls().empty());
    }
}

TEST(CentralSession, RetrieveStateLogsTheEngineErrorAndAnswersNone)
{
    CentralFixture f;
    ASSERT_TRUE(f.harness.StartOnline());
    // Replaces the engine's local state work by one that fails with a text. RetrieveState() must
    // turn that into a null result, which callers have to be ready for.
    f.harness.engine.script.local_state_work = [](const std::atomic<bool>*, vellumcrest_notification_callback,
                                                  std::uintptr_t, std::string& error_text) {
        error_text = "state unreadable";
        return false;
    };
    EXPECT_EQ(f.central->RetrieveState(1), nullptr);
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

TEST(CentralSession, AnOrdinaryFolderHasNoEncryptionPolicy)
{
    // Asks the real function about a real folder, where the fixture answers the same question from
    // its folder_encrypted flag. A path that does not exist counts as not encrypted and is no
    // error.
    QTemporaryDir folder;
    EXPECT_FALSE(vc::shell::FolderHasEncryptionPolicy(folder.path()));
    EXPECT_FALSE(vc::shell::FolderHasEncryptionPolicy(folder.path() + "/missing"));
}

} // namespace
} // namespace vc::test

namespace vc::test {
namespace {

TEST(CentralSession, LinksThatCannotBeMadeAreNoReasonToRefuseTheSession)
{
    CentralFixture f;
    // The fixture made this folder together with the interface, so it has to be removed between
    // the construction and the start for the link to fail.
    QDir(f.links_folder() + "documents").removeRecursively();
    ASSERT_TRUE(f.StartSession());
    // The desktop folder is still there, yet it holds no link either: when the one in documents
    // cannot be made, none is kept.
    EXPECT_TRUE(f.central->FilesToDeleteAtStop().isEmpty());
    EXPECT_TRUE(QDir(f.links_folder() + "desktop").isEmpty());
    f.central->Stop();
    // Unlike after a refused start, the session did run, so its end is announced.
    EXPECT_TRUE(f.harness.panes.Called("OnSessionEnd"));
}

TEST(CentralSession, OptionsAndPolicyOfTheWindowOrTheBuiltInOnes)
{
    CentralFixture f;
    // Addresses are compared, not values, since the question is which object is handed out. Before
    // the login it must not be the window's own.
    EXPECT_NE(&f.central->GetUserOptions(), &f.harness.frame.options);
    // Null here is how a caller can tell that no policy is loaded. GetOfficeOptions() hides that
    // difference by falling back to the built-in one.
    EXPECT_EQ(f.central->GetLoadedOfficeOptions(), nullptr);
    EXPECT_EQ(&f.central->GetOfficeOptions(), &CCentralInterface::DefaultOfficeOptions());
    EXPECT_FALSE(f.central->IsOnline(false));
    ASSERT_TRUE(f.StartSession());
    EXPECT_EQ(&f.central->GetUserOptions(), &f.harness.frame.options);
    EXPECT_EQ(f.central->GetLoadedOfficeOptions(), &f.harness.frame.policy);
    EXPECT_TRUE(f.central->IsOnline(false));
    EXPECT_TRUE(f.central->CanChangeOptions());
}

TEST(CentralSession, StatusTextComesFromTheActiveArea)
{
    struct Case
    {
        vc::shell::AreaType area;
        // Pointing at the call log they share lets areas of different types stand in one table.
        const CallLog* asked;
    };
    // Declared before the table, which points into it, and used for all rounds. Each area keeps
    // its own log, so calls of earlier rounds do not disturb the later checks.
    CentralFixture f;
    const Case cases[] = {{vc::shell::AreaType::Messages, &f.messages},
                          {vc::shell::AreaType::Backup, &f.backup},
                          {vc::shell::AreaType::Users, &f.harness.users}};
    for (const Case& c : cases) {
        f.central->SetActiveType(c.area, 0);
        f.central->UpdateStatusMessage();
        EXPECT_TRUE(c.asked->Called("UpdateStatusText")) << static_cast<int>(c.area);
    }
    // Documents stands apart from the table because it is asked through GetStatusText and not
    // through UpdateStatusText.
    f.central->SetActiveType(vc::shell::AreaType::Documents, 0);
    f.central->UpdateStatusMessage();
    EXPECT_TRUE(f.documents.Called("GetStatusText"));
}

} // namespace
} // namespace vc::test
