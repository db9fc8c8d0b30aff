// Two people share, edit and check in a document in the program.
// Everything happens through the windows' menus, dialogs and panes, and the
// modal windows are answered as a person would; "editing" writes to the file
// the recording native application was handed. A picture of each window is
// kept after the document was made, seen, checked in and locked by bob.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include "server/store/office_version_chunks.h"

namespace vc::app::program_documents_test {
namespace {

// One story in six steps, each resting on the state the one before left: id, v1, v2 and the edited
// bytes pass from block to block. ASSERT therefore guards what later steps need and ends the test
// at once, while EXPECT records a failure and lets the story go on.
TEST_F(ProgramDocuments, TwoPeopleShareEditAndCheckInADocument)
{
    // Alice's file, ready before her window starts.
    const QByteArray original = GeneratedText(kFileSize, 11);
    const QString alice_file = WriteAliceFile(original);

    Person alice("alice");
    Person bob("bob");
    {
        SCOPED_TRACE("1: first logins and key signing");
        LogInBothAndSignKeys(alice, bob);
        // A fatal assertion inside a helper only leaves that helper, so the test has to look for
        // it here before it goes on without keys signed.
        ASSERT_FALSE(HasFatalFailure());
    }

    std::int64_t id = 0;
    {
        SCOPED_TRACE("2: alice imports her file as a document shared with bob as an author");
        id = ImportSharedWithBob(alice, alice_file);
        ASSERT_NE(id, 0);
        vellumcrest_object_info info;
        ASSERT_TRUE(alice.Info(id, vellumcrest_object_info::kShareList, info));
        // Starting from 0 makes a failed lookup miss the comparison below as well, since
        // EXPECT_TRUE does not stop the test.
        std::int32_t permissions = 0;
        EXPECT_TRUE(info.get_share_list().get_permissions("bob", permissions));
        EXPECT_EQ(permissions, 499) << "bob shares it as an author";
        EXPECT_GE(alice.pane().FindRow(id), 0);
        Picture(alice, "2-made");
        Picture(bob, "2-made");
    }

    // Read once from alice's program: the mark that bob's program must reach in step 3, and the
    // version handed to her check-in in step 4.
    const std::uint32_t v1 = alice.CompleteVersion(id);
    {
        SCOPED_TRACE("3: bob sees the document unread and views it");
        ASSERT_EQ(bob.FindDocument(kDocumentName), id);
        ASSERT_TRUE(test::WaitUntil([&] { return bob.CompleteVersion(id) == v1; }, kProgramWait));
        // The row is looked up afresh on every poll, because the pane may not list the document
        // yet; a negative row ends the check before GetRowBold is asked about it.
        ASSERT_TRUE(test::WaitUntil(
            [&] {
                const int row = bob.pane().FindRow(id);
                return row >= 0 && bob.list().GetRowBold(row);
            },
            kProgramWait))
            << "a bold row in bob's documents pane";
        shell::CHostTreeView& tree = *bob.wiring().Panes().HostView()->TreeView();
        tree.SetFilter(shell::kUnreadDocumentsFilter);
        EXPECT_TRUE(test::WaitUntil([&] { return bob.pane().FindRow(id) >= 0; }, kProgramWait))
            << "listed in Unread Documents";
        const CSystemTray* tray = bob.wiring().Background().Indicators().TrayIcon();
        ASSERT_NE(tray, nullptr) << "the tray shows unread documents";
        Picture(alice, "3-seen");
        Picture(bob, "3-seen");

        // The last argument counts the files handed to the native application so far, by both
        // people together: 1 is this view, 2 alice's check-out, 3 bob's second view. A step added
        // in between that opens a file shifts the later numbers.
        const QString viewed = ViewNotYetDownloaded(bob, id, 1);
        ASSERT_FALSE(viewed.isEmpty());
        EXPECT_TRUE(ReadBytes(viewed) == original)
            << "bob's view differs from alice's file: " << ReadBytes(viewed).size() << " bytes";
    }

    // Kept outside the block because step 5 compares bob's second view with the same bytes.
    const QByteArray edited = EditedOnePercent(original);
    std::uint32_t v2 = 0;
    {
        SCOPED_TRACE("4: alice checks out, edits 1 % and checks in");
        const QString work = CheckOutAndEdit(alice, id, 2);
        ASSERT_FALSE(work.isEmpty());
        EXPECT_TRUE(QFileInfo(work).isWritable()) << work.toStdString();
        // Checked before the write, which would otherwise hide what the check-out delivered.
        ASSERT_TRUE(ReadBytes(work) == original);
        ASSERT_TRUE(WriteBytes(work, edited));
        v2 = CheckIn(alice, id, v1, QStringLiteral("one percent edited"));
        ASSERT_NE(v2, 0u);
        // The office holds the new version as a delta.
        std::uint64_t held = 0;
        // Looks straight into the office's folder on disk, so the size does not depend on what
        // either program reports.
        const auto chunks = office::office_version_chunks::in_folder(
            root_ / "office" / office::office_version_chunks::kFolderName);
        ASSERT_TRUE(chunks->held_size(static_cast<std::uint64_t>(id), v2, held).is_ok());
        EXPECT_GT(held, 0u);
        // A tenth of the file is the ceiling: for 1,000,000 edited bytes at most 100,000 may be
        // held, so a plain full copy would fail while a delta for a 1 % edit has ample room.
        EXPECT_LE(held, static_cast<std::uint64_t>(edited.size() / 10));
        Picture(alice, "4-checked-in");
        Picture(bob, "4-checked-in");
    }

    {
        SCOPED_TRACE("5: bob is told, downloads, views, checks out and undoes it");
        const QString told = QStringLiteral("Document modified by alice: ") + kDocumentName;
        EXPECT_TRUE(test::WaitUntil([&] { return bob.LogLines().contains(told); }, kProgramWait))
            << bob.LogLines().join(QLatin1Char('|')).toStdString();
        // Reaching v2 here does not yet mean that bob holds its bytes; the download below is what
        // fetches them.
        ASSERT_TRUE(test::WaitUntil([&] { return bob.CompleteVersion(id) == v2; }, kProgramWait));
        ASSERT_TRUE(bob.SelectRow(id));
        test::ModalScript warned;
        // The new version's row is written as its upload completes.
        ASSERT_TRUE(test::WaitUntil([&] { return bob.IsEnabled(kDownloadCommand); }, kProgramWait));
        ASSERT_TRUE(bob.Run(kDownloadCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return bob.Downloaded(id) && bob.Settled(); }, kProgramWait));
        // Queued before View runs, so that the modal warning finds its answer waiting.
        warned.Expect(QStringLiteral("Vellumcrest - View Warning")).Press(QStringLiteral("OK"));
        ASSERT_TRUE(bob.Run(kViewCommand));
        QString viewed;
        ASSERT_TRUE(WaitForOpened(3, viewed));
        EXPECT_TRUE(ReadBytes(viewed) == edited) << "bob's view differs from alice's new file";
        ASSERT_TRUE(bob.WaitSettled());

        ASSERT_TRUE(bob.Run(kCheckOutCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return bob.LockOf(id).here; }, kProgramWait));
        EXPECT_TRUE(test::WaitUntil([&] { return alice.LockedBy(id) == "bob"; }, kProgramWait))
            << alice.LockedBy(id);
        ASSERT_TRUE(bob.WaitSettled());
        Picture(alice, "5-locked-by-bob");
        Picture(bob, "5-locked-by-bob");
        ASSERT_TRUE(bob.Run(kUndoCheckOutCommand));
        // Compared with a whole default Lock, not just its here flag, so nothing of the check-out
        // may linger.
        ASSERT_TRUE(test::WaitUntil([&] { return bob.LockOf(id) == Person::Lock{}; }, kProgramWait));
        EXPECT_TRUE(test::WaitUntil([&] { return alice.LockedBy(id).empty(); }, kProgramWait))
            << alice.LockedBy(id);
        ASSERT_TRUE(bob.WaitSettled());
    }

    {
        SCOPED_TRACE("6: both disconnect, and their clear work files are wiped");
        // The newest window first: the engines report their sessions' ends
        // to the newest window still open.
        for (Person* person : {&bob, &alice}) {
            // The session's end stores the work files encrypted and wipes
            // them; its progress window closes by itself.
            test::ModalScript wiping;
            wiping.Expect(QStringLiteral("Vellumcrest - Secure Delete"));
            ASSERT_TRUE(person->Run(shell::CMainFrameSession::kDisconnectCommand));
            ASSERT_TRUE(test::WaitUntil([&] { return person->connection() == "Disconnected"; }, kProgramWait))
                << person->user;
            // The folder names are appended without a separator, so this path has to end in one.
            const QString root = UserRoot(person->user);
            for (const char* folder : {"work", "temp", "wipe"})
                EXPECT_TRUE(FilesBelow(root + folder).isEmpty())
                    << person->user << " " << folder << ": "
                    << FilesBelow(root + folder).join(QLatin1Char(' ')).toStdString();
        }
    }
    // A second loop, so both sessions have ended before either window closes; each program exits
    // only after its window has gone.
    for (Person* person : {&bob, &alice}) {
        person->window().close();
        ASSERT_TRUE(test::WaitUntil([&] { return !person->window().isVisible(); }, kProgramWait));
        person->app.ExitInstance(0);
    }
}

} // namespace
} // namespace vc::app::program_documents_test
