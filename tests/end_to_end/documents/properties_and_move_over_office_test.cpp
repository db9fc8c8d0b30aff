// Properties and folder moves between users over the stand-in office: alice
// renames a shared document through its Properties page and drops a folder
// (with a subfolder, and a document filed under the folder's name in another
// case) into another folder. Each change runs under the lock the command
// takes first and rewrites the documents' headers; bob's engine, folder tree
// and documents list follow, and the locks are released.
#include "documents_over_office.h"
#include "support/ui/modal_script.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/documents/prompts/move_documents_dialog.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"
#include "ui/shell/filter_tree/folder_tree.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <gtest/gtest.h>

namespace vc::test::properties_and_move_over_office_test {
namespace {

// The document's name and folders as a window's engine holds them.
struct PlaceSeen
{
    std::string name;
    std::vector<std::string> folders;
    bool operator==(const PlaceSeen&) const = default;
};

class PropertiesAndMoveOverOffice : public DocumentsOverOffice
{
protected:
    static PlaceSeen PlaceOf(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        if (!window.client().get_object_info(id, vellumcrest_object_info::kHeaderObject, info))
            return {};
        const auto* header = dynamic_cast<const VellumcrestDocument*>(info.get_header_object());
        return header != nullptr ? PlaceSeen{header->GetDocumentName(), header->GetPathFolders()}
                                 : PlaceSeen{};
    }
    static bool WaitForPlace(UserWindow& window, std::int64_t id, const PlaceSeen& place)
    {
        return WaitUntil([&] { return PlaceOf(window, id) == place; }, kDocumentWait);
    }

    static shell::CHostTreeView& Tree(UserWindow& window)
    {
        shell::CHostTreeView* tree = window.wiring().Panes().HostView()->TreeView();
        EXPECT_NE(tree, nullptr);
        return *tree;
    }
    static bool HasFolder(UserWindow& window, const QStringList& path)
    {
        return Tree(window).FolderTree().FindPath(path, nullptr);
    }
    static bool Listed(UserWindow& window, std::int64_t id)
    {
        documents::CDocView* view = window.wiring().Panes().DocumentsPane();
        return view != nullptr && view->FindRow(id) >= 0;
    }
};

TEST_F(PropertiesAndMoveOverOffice, RenameAndFolderMoveReachBobsTreeAndList)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const share_entries shared{{"alice", kManager}, {"bob", kReader}};
    const std::vector<std::int64_t> ids =
        MakeDocuments(*alice, {{"Plan.txt", {"Projects"}, shared},
                               {"Budget.txt", {"Projects", "2026"}, shared},
                               {"Goals.txt", {"Projects", "2026", "Q1"}, shared},
                               {"Spec.txt", {"projects", "2026", "q1"}, shared},
                               {"Old.txt", {"Archive"}, shared}});
    ASSERT_EQ(ids.size(), 5u);
    const std::int64_t plan = ids[0];
    const std::int64_t budget = ids[1];
    const std::int64_t goals = ids[2];
    const std::int64_t spec = ids[3];
    const std::int64_t old = ids[4];
    for (const std::int64_t id : ids)
        ASSERT_NE(id, 0);
    ASSERT_TRUE(WaitForPlace(*bob, spec, {"Spec.txt", {"projects", "2026", "q1"}}));
    ASSERT_TRUE(Settles(bob->app));

    // Properties: the lock, then the page, where alice types the new name.
    {
        ModalScript script;
        script.Expect(QString::fromLatin1(kBasicInfoTitle))
            .Type(QString::number(kIdBasicInfoName), QStringLiteral("Plan 2026.txt"))
            .Press(QStringLiteral("OK"));
        SelectRows(*alice, {plan});
        EXPECT_TRUE(alice->documents().EditBasicProperties(nullptr));
        ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait));
    }
    const PlaceSeen renamed{"Plan 2026.txt", {"Projects"}};
    EXPECT_TRUE(WaitForPlace(*alice, plan, renamed));
    EXPECT_TRUE(WaitForPlace(*bob, plan, renamed));
    EXPECT_TRUE(WaitForLock(*alice, plan, {}));
    EXPECT_TRUE(WaitForLock(*bob, plan, {}));
    ASSERT_TRUE(Settles(alice->app));

    // Bob looks at the folder that is about to move.
    const QStringList moved_folder{QStringLiteral("Projects"), QStringLiteral("2026")};
    bob->documents().SelectDocumentsInFolder(moved_folder, {budget});
    ASSERT_TRUE(WaitUntil([&] { return Listed(*bob, budget); }, kDocumentWait));

    // The folder dropped into Archive: the lock of all three, then the
    // folder prompt over the destination the drop proposed.
    const QStringList destination{QStringLiteral("Archive"), QStringLiteral("2026")};
    {
        QStringList proposed;
        ModalScript script;
        script.Expect(QStringLiteral("Vellumcrest - Move Folder"))
            .Run([&](QWidget* prompt) {
                proposed = static_cast<MoveDocumentsDialog*>(prompt)->Tree().GetSelectedPath();
            })
            .Press(QStringLiteral("OK"));
        EXPECT_TRUE(alice->documents().MoveFolderToFolder(destination, moved_folder));
        ASSERT_TRUE(WaitUntil([&] { return script.finished(); }, kDocumentWait));
        EXPECT_EQ(proposed, destination);
    }
    const std::vector<std::pair<std::int64_t, PlaceSeen>> expected = {
        {plan, renamed},
        {budget, {"Budget.txt", {"Archive", "2026"}}},
        {goals, {"Goals.txt", {"Archive", "2026", "Q1"}}},
        {old, {"Old.txt", {"Archive"}}},
    };
    for (const auto& [id, place] : expected) {
        EXPECT_TRUE(WaitForPlace(*alice, id, place)) << place.name;
        EXPECT_TRUE(WaitForPlace(*bob, id, place)) << place.name;
        EXPECT_TRUE(WaitForLock(*alice, id, {})) << place.name;
        EXPECT_TRUE(WaitForLock(*bob, id, {})) << place.name;
    }
    // The two spellings of the subfolder were one folder, moved as one: the
    // document filed under the other case follows to the same place.
    const PlaceSeen spec_moved{"Spec.txt", PlaceOf(*alice, goals).folders};
    EXPECT_TRUE(WaitForPlace(*alice, spec, spec_moved));
    EXPECT_TRUE(WaitForPlace(*bob, spec, spec_moved));
    EXPECT_TRUE(WaitForLock(*alice, spec, {}));
    ASSERT_TRUE(Settles(alice->app));
    ASSERT_TRUE(Settles(bob->app));

    // Bob's tree: the folder left Projects (which keeps the renamed plan)
    // and stands under Archive with its subfolder, one folder for both cases.
    EXPECT_TRUE(WaitUntil([&] { return !HasFolder(*bob, moved_folder); }, kDocumentWait));
    EXPECT_TRUE(HasFolder(*bob, {QStringLiteral("Projects")}));
    EXPECT_TRUE(HasFolder(*bob, {QStringLiteral("Archive"), QStringLiteral("2026"), QStringLiteral("Q1")}));
    const std::uint32_t new_folder = Tree(*bob).GetPathID(destination);
    ASSERT_NE(new_folder, 0u);
    std::vector<std::int64_t> under_new;
    Tree(*bob).GetObjIDsInFilter(new_folder, under_new, true);
    std::sort(under_new.begin(), under_new.end());
    std::vector<std::int64_t> moved{budget, goals, spec};
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(under_new, moved);

    // Bob's list: the moved rows left the folder he was looking at, and
    // his own Jump to the new folder lists them.
    EXPECT_TRUE(WaitUntil([&] { return !Listed(*bob, budget); }, kDocumentWait));
    bob->documents().SelectDocumentsInFolder(destination, {budget});
    EXPECT_TRUE(WaitUntil([&] { return Listed(*bob, budget); }, kDocumentWait));
    EXPECT_EQ(Tree(*bob).GetSelectedPath(), destination);
    EXPECT_FALSE(Listed(*bob, plan));
    EXPECT_FALSE(Listed(*bob, old));

    EXPECT_TRUE(alice->prompter.asked().empty());
    EXPECT_TRUE(bob->prompter.asked().empty());
    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test::properties_and_move_over_office_test
