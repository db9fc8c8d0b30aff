// Detect New Work Files over the stand-in office: a file alice saved into
// her work folder is offered when she disconnects; Import and the wizard's
// Finish make it a document at the office, the disconnect waits for the
// import, and bob, with whom she shared it, sees it.
#include "documents_over_office.h"

#include "support/ui/modal_script.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/frame/main_frame_session.h"
#include "ui/shell/options/user_options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vc::test::detect_work_files_over_office_test {
namespace {

using DetectWorkFilesOverOffice = DocumentsOverOffice;

TEST_F(DetectWorkFilesOverOffice, ANewWorkFileIsImportedBeforeTheDisconnectAndBobSeesIt)
{
    auto alice = OpenWindow("alice");
    alice->wiring().Central().GetUserOptions().SetShowWarning(WarningShowFlag::Import, false);
    const QString path = WorkFolder("alice") + "Projects/Minutes.txt";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("minutes of the meeting");
    }

    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Detect New Work Files")).Press(QStringLiteral("Import"));
        script.Expect(QStringLiteral("Vellumcrest - Import Detected Documents"))
            .Press(QStringLiteral("Next >"));
        script.Run([](QWidget* modal) {
            static_cast<CCreateWizDlg*>(modal)->SharePage()->Editor().Tree().SetShareList(
                make_share_list({{"bob", kReader}}), true);
        });
        script.Press(QStringLiteral("Finish"));
        // Bob's key is not signed: alice shares with him all the same.
        script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
        alice->prompter.Answer(PromptAnswer::Yes);
        RunCommand(alice->app, shell::CMainFrameSession::kDisconnectCommand);
        EXPECT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait));
    }

    // The disconnect waited: the session carries the import through.
    EXPECT_NE(ConnectionPane(alice->app), "Disconnected");
    const std::int64_t id = FindDocument(*alice, "Minutes.txt");
    ASSERT_NE(id, 0);
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::vector<std::int64_t> batches;
            alice->documents().GetStateObject().GetFileIteratorIDs(batches);
            std::vector<std::int64_t> uploads;
            std::vector<std::string> sources;
            alice->documents().GetStateObject().GetUploads(uploads, sources);
            return batches.empty() && uploads.empty();
        },
        kDocumentWait));
    EXPECT_NE(ConnectionPane(alice->app), "Disconnected");

    auto bob = OpenWindow("bob");
    const std::int64_t seen = FindDocument(*bob, "Minutes.txt");
    ASSERT_NE(seen, 0);
    vellumcrest_object_info info;
    ASSERT_TRUE(bob->client().get_object_info(seen, vellumcrest_object_info::kHeaderObject, info));
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetPathFolders(), std::vector<std::string>{"Projects"});

    // The imported file is the document's now: the next disconnect offers nothing.
    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::detect_work_files_over_office_test
