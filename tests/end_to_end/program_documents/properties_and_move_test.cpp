// Properties, Move and Jump to Folder in the program: alice renames a shared
// document through its Properties and moves it with Move, each under the
// lock the command takes first; bob's program sees the new name and folder,
// and Jump to Folder takes alice to the document's new folder with its row
// selected.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/prompts/move_documents_dialog.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"
#include "ui/shell/frame_parts/host_view.h"

namespace vc::app::program_documents_test {
namespace {

constexpr int kPropsPropertiesCommand = 32795;
constexpr int kPropsMoveCommand = 32776;
constexpr int kPropsJumpCommand = 32873;
constexpr std::uint32_t kPropsAllDocumentsFilter = 102;

// The document's name and folders as the person's engine holds them.
struct PropsPlace
{
    std::string name;
    std::vector<std::string> folders;
    bool operator==(const PropsPlace&) const = default;
};

PropsPlace PropsPlaceOf(const Person& person, std::int64_t id)
{
    vellumcrest_object_info info;
    if (!person.Info(id, vellumcrest_object_info::kHeaderObject, info))
        return {};
    const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
    return header != nullptr ? PropsPlace{header->GetDocumentName(), header->GetPathFolders()} : PropsPlace{};
}

bool PropsWaitForPlace(const Person& person, std::int64_t id, const PropsPlace& place)
{
    return test::WaitUntil([&] { return PropsPlaceOf(person, id) == place; }, kProgramWait);
}

TEST_F(ProgramDocuments, PropertiesRenameAndMoveReachTheOtherUserAndJumpToFolderFindsTheDocument)
{
    Person alice("alice");
    Person bob("bob");
    const std::int64_t id = LogInAndShare(alice, bob, GeneratedText(16 * 1024, 31));
    ASSERT_NE(id, 0);
    ASSERT_TRUE(PropsWaitForPlace(bob, id, {kDocumentName.toStdString(), {kFolder.toStdString()}}));

    // Properties: the lock first, then the page, where alice types the new name.
    {
        test::ModalScript script;
        script.Expect(QString::fromLatin1(kBasicInfoTitle))
            .Run([](QWidget* page) { PictureOf(*page, QStringLiteral("properties")); })
            .Type(QString::number(kIdBasicInfoName), QStringLiteral("Renamed Survey.txt"))
            .Press(QStringLiteral("OK"));
        ASSERT_TRUE(alice.SelectRow(id));
        ASSERT_TRUE(alice.Run(kPropsPropertiesCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
    }
    const PropsPlace renamed{"Renamed Survey.txt", {kFolder.toStdString()}};
    EXPECT_TRUE(PropsWaitForPlace(alice, id, renamed));
    EXPECT_TRUE(PropsWaitForPlace(bob, id, renamed));
    // The change released the lock the command took.
    EXPECT_TRUE(test::WaitUntil([&] { return alice.LockOf(id) == Person::Lock{}; }, kProgramWait));
    ASSERT_TRUE(alice.WaitSettled());
    // The log pane gets its lines as posted events, after the queue settles.
    EXPECT_TRUE(
        test::WaitUntil([&] { return alice.LogLines().contains("Document update complete"); }, kProgramWait));

    // Move: the lock, then the prompt, where alice types the new folder.
    {
        test::ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Move Documents"))
            .Run([](QWidget* prompt) {
                static_cast<MoveDocumentsDialog*>(prompt)->PathEdit().setText(
                    QStringLiteral("Archive\\2026"));
                PictureOf(*prompt, QStringLiteral("move"));
            })
            .Press(QStringLiteral("OK"));
        ASSERT_TRUE(alice.SelectRow(id));
        ASSERT_TRUE(alice.Run(kPropsMoveCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return script.finished(); }, kProgramWait));
    }
    const PropsPlace moved{"Renamed Survey.txt", {"Archive", "2026"}};
    EXPECT_TRUE(PropsWaitForPlace(alice, id, moved));
    EXPECT_TRUE(PropsWaitForPlace(bob, id, moved));
    EXPECT_TRUE(test::WaitUntil([&] { return alice.LockOf(id) == Person::Lock{}; }, kProgramWait));
    ASSERT_TRUE(alice.WaitSettled());
    EXPECT_TRUE(test::WaitUntil([&] { return alice.LogLines().contains("Properties update complete"); },
                                kProgramWait));

    // Jump to Folder from All Documents: the new folder current, the row selected.
    shell::CHostTreeView* tree = alice.wiring().Panes().HostView()->TreeView();
    ASSERT_NE(tree, nullptr);
    tree->SetFilter(kPropsAllDocumentsFilter);
    ASSERT_TRUE(alice.SelectRow(id));
    ASSERT_TRUE(alice.Run(kPropsJumpCommand));
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            return tree->GetSelectedPath() == QStringList{QStringLiteral("Archive"), QStringLiteral("2026")};
        },
        kProgramWait));
    EXPECT_TRUE(test::WaitUntil(
        [&] { return alice.pane().SelectedCount() == 1 && alice.pane().GetSelectedRowUserData() == id; },
        kProgramWait));
    Picture(alice, QStringLiteral("jump-to-folder"));
    // Bob's tree follows the documents: the new folder is there.
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            shell::CHostTreeView* bob_tree = bob.wiring().Panes().HostView()->TreeView();
            return bob_tree != nullptr && bob_tree->FolderTree().FindPath(
                                              {QStringLiteral("Archive"), QStringLiteral("2026")}, nullptr);
        },
        kProgramWait));
}

} // namespace
} // namespace vc::app::program_documents_test
