// Creating documents over the stand-in office: the New and Folder commands
// picked from the window's menus run the wizard and upload its file (the
// new document's file stays as alice's work file, read-only once unlocked,
// and bob on its share list lists it); a finished chat's log and a message
// archive handed over through the documents port land in the user's own
// folders, shared with that user alone.
#include "documents_over_office.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/office_versions.h"
#include "support/ui/modal_script.h"
#include "ui/components/users_tree/users_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_page_names.h"
#include "ui/documents/create_wizard/create_wiz_page_share.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/commands/command_table.h"
#include "ui/shell/ports/chat_log_record.h"
#include "ui/shell/ports/documents_area.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <sys/stat.h>

namespace vc::test::create_over_office_test {
namespace {

bool OwnerMayWrite(const QString& path)
{
    struct stat status
    {
    };
    return ::stat(path.toStdString().c_str(), &status) == 0 && (status.st_mode & S_IWUSR) != 0;
}

constexpr int kFolderCommand = 32778;

class CreateOverOffice : public DocumentsOverOffice
{
protected:
    // The user picks the command from the window's menus.
    static void RunMenuCommand(UserWindow& window, int command_id)
    {
        auto* frame = static_cast<app::CMainFrame*>(window.app.MainWindow());
        ASSERT_NE(frame, nullptr);
        QAction* action = frame->CommandAction(command_id);
        ASSERT_NE(action, nullptr);
        // Opening its menu enables the command as the session allows.
        for (QObject* holder : action->associatedObjects()) {
            if (auto* menu = qobject_cast<QMenu*>(holder))
                emit menu->aboutToShow();
        }
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }
};

TEST_F(CreateOverOffice, AChatLogLandsInTheUsersChatLogs)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    ChatLogRecord chat;
    chat.start_time = 1'765'000'000;
    chat.end_time = 1'765'003'600;
    chat.creator = "alice";
    chat.participants = {"alice", "bob"};
    chat.log_text = "{\\rtf1 hello bob}";
    // As the chat area hands it over: through the documents port.
    ASSERT_TRUE(alice->wiring().Central().Documents().CreateChatLogDoc(chat));

    const std::string name =
        ("Chat Log (alice, bob) " +
         CDocInterface::FileNameSafeText(QString::fromStdString(DateTimeFormat(chat.end_time))) + ".rtf")
            .toStdString();
    const std::int64_t id = FindDocument(*alice, name);
    ASSERT_NE(id, 0);
    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(
        id, vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kShareList, info));
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetPathFolders(),
              (std::vector<std::string>{"Users", "alice's documents", "My Chat Logs"}));
    ASSERT_EQ(info.get_share_list().get_share_count(), 1);
    std::int32_t permissions = 0;
    EXPECT_TRUE(info.get_share_list().get_permissions("alice", permissions));
    EXPECT_EQ(permissions, kManager);
    EXPECT_EQ(NewestContent(*alice, id), std::string("{\\rtf1 hello bob}", 18));
    CloseWindow(alice);
}

TEST_F(CreateOverOffice, AMessageArchiveLandsInTheUsersMessageArchives)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const QString archive = QString::fromStdString(data_.path().string()) + "/archive-written.rtf";
    {
        QFile file(archive);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1 kept messages}");
    }
    // As the messages area hands it over: through the documents port.
    ASSERT_TRUE(alice->wiring().Central().Documents().CreateMessageArchive(archive));
    EXPECT_FALSE(QFileInfo::exists(archive));

    std::int64_t id = 0;
    std::vector<std::string> folders;
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::vector<std::int64_t> ids;
            if (!alice->client().get_object_ids(1, ids))
                return false;
            for (const std::int64_t candidate : ids) {
                vellumcrest_object_info info;
                if (!alice->client().get_object_info(candidate, vellumcrest_object_info::kHeaderObject, info))
                    continue;
                const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
                if (header != nullptr && header->GetDocumentName().starts_with("Message Archive ")) {
                    id = candidate;
                    folders = header->GetPathFolders();
                }
            }
            return id != 0;
        },
        kDocumentWait));
    ASSERT_NE(id, 0);
    EXPECT_EQ(folders, (std::vector<std::string>{"Users", "alice's documents", "My Message Archives"}));
    EXPECT_EQ(NewestContent(*alice, id), "{\\rtf1 kept messages}");
    CloseWindow(alice);
}

TEST_F(CreateOverOffice, TheFolderCommandMakesTheFoldersDescription)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - New Document Folder"))
            .Type(QString::number(1170), QStringLiteral("Projects"))
            .Type(QString::number(1091), QStringLiteral("What the projects hold"))
            .Press(QStringLiteral("Next >"))
            .Press(QStringLiteral("Finish"));
        RunMenuCommand(*alice, kFolderCommand);
        EXPECT_TRUE(script.finished());
    }

    const std::int64_t id = FindDocument(*alice, "Projects Folder.txt");
    ASSERT_NE(id, 0);
    EXPECT_EQ(NewestContent(*alice, id), "What the projects hold");
    // The temporary file is wiped once its upload has left; the session's
    // end waits for the wipe (its progress window closes by itself).
    CloseWindow(alice);
}

TEST_F(CreateOverOffice, TheNewCommandUploadsTheWizardsFileAsTheWorkFile)
{
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    {
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - New Document"))
            .Type(QString::number(kIdNamesName), QStringLiteral("Plan.txt"))
            .Type(QString::number(1170), QStringLiteral("Projects"))
            .Tick(QStringLiteral("Keep locked after upload"), false)
            .Press(QStringLiteral("Next >"))
            .Run([](QWidget* modal) {
                static_cast<CCreateWizDlg*>(modal)->SharePage()->Editor().Tree().SetShareList(
                    make_share_list({{"bob", kReader}}), true);
            })
            .Press(QStringLiteral("Finish"));
        // Bob's key is not signed: alice shares with him all the same.
        script.Expect(QStringLiteral("Vellumcrest - Key Trust Warning")).Press(QStringLiteral("OK"));
        script.Expect(QStringLiteral("Vellumcrest - Untrusted Users")).Press(QStringLiteral("Ignore"));
        // Yes to naming a file with an extension, then yes to sharing with bob.
        alice->prompter.Answer(PromptAnswer::Yes);
        alice->prompter.Answer(PromptAnswer::Yes);
        RunMenuCommand(*alice, shell::kNewOtherCommand);
        EXPECT_TRUE(script.finished());
    }
    const std::int64_t id = FindDocument(*alice, "Plan.txt");
    ASSERT_NE(id, 0);
    EXPECT_EQ(NewestContent(*alice, id), "");
    vellumcrest_object_info info;
    ASSERT_TRUE(alice->client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info));
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetPathFolders(), std::vector<std::string>{"Projects"});

    // The wizard's file became the document's work file; without keep
    // locked it ends as a read-only copy of version 1, unlocked.
    const QString work = WorkFolder("alice") + "Projects/Plan.txt";
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::uint32_t version = 0;
            bool locked = true;
            std::string file;
            return alice->documents().GetStateObject().GetWorkInfo(id, version, locked, file) && !locked &&
                   version != 0 && QString::fromStdString(file) == work;
        },
        kDocumentWait));
    EXPECT_TRUE(WaitForLock(*alice, id, {}));
    EXPECT_TRUE(QFileInfo::exists(work));
    EXPECT_FALSE(OwnerMayWrite(work));

    // Bob, on the share list, lists the new document.
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    EXPECT_EQ(FindDocument(*bob, "Plan.txt"), id);
    SelectRows(*bob, {id});
    CloseWindow(bob);
    CloseWindow(alice);
}

} // namespace
} // namespace vc::test::create_over_office_test
