// The selection step of the document commands: a folder of the focused
// filter tree (asking about its sub-folders only when it has some), or the
// rows of the list, and nothing at all while the idle lockout is up.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "commands_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace vc::test::doc_selection_test {
namespace {

using commands_fixture::CommandsFixture;

// The command number picks the wording of the sub-folder question: with 43 it speaks of checking
// out the sub-folders, with 51 of deleting all documents in them.
constexpr int kCheckOut = 43;
constexpr int kDelete = 51;

// Projects holds 1 and 2 with Drafts below it (3); Empty holds nothing.
class SelectionFixture : public CommandsFixture
{
public:
    // Adding document 3 under Drafts is what gives Projects a sub-folder, so Projects raises the
    // question and Drafts does not. Empty is registered by path alone, which makes a folder that
    // exists without any document.
    SelectionFixture()
    {
        tree.view.AddPath(1, false, {"Projects"});
        tree.view.AddPath(2, false, {"Projects"});
        tree.view.AddPath(3, false, {"Projects", "Drafts"});
        tree.view.RegisterFolderPath({"Empty"});
        filter_tree = &tree.view;
    }
    // The tree is a member of this class and is destroyed before the base class part. Clearing the
    // pointer first keeps the base from holding the address of a view that is gone.
    ~SelectionFixture() { filter_tree = nullptr; }
    // A copy would share the pointer to the first fixture's tree, and whichever of the two died
    // first would clear it for the other.
    SelectionFixture(const SelectionFixture&) = delete;
    SelectionFixture& operator=(const SelectionFixture&) = delete;

    // The folder selected in the tree, which has the focus.
    bool FocusFolder(const QStringList& path)
    {
        QTreeWidgetItem* item = tree.Folder(path);
        // A path the tree does not know ends here with false, which the callers' ASSERT_TRUE turns
        // into a clear failure instead of a null item being selected.
        if (item == nullptr)
            return false;
        tree.view.setCurrentItem(item);
        tree.view.show();
        // Keyboard focus goes to widgets of the active window, and activation arrives
        // asynchronously. The window is therefore shown, activated and waited for, and the tree is
        // asked about its focus only after that. If the platform does not activate the window, the
        // result is false.
        tree.view.activateWindow();
        tree.view.setFocus();
        return QTest::qWaitForWindowActive(&tree.view) && tree.view.HasFocus();
    }

    FilterTreeFixture tree;
};

TEST(DocSelection, AFolderGivesItsDocumentsAndAsksAboutSubFoldersOnlyWhenItHasSome)
{
    struct Case
    {
        const char* name;
        QStringList folder;
        int command;
        // Without a value no answer is queued, which goes with the cases that expect no question.
        std::optional<PromptAnswer> answer;
        bool selected;
        std::vector<std::int64_t> ids;
        const char* question;
    };
    const std::vector<Case> cases = {
        {"no sub-folders", {"Projects", "Drafts"}, kCheckOut, std::nullopt, true, {3}, nullptr},
        {"yes",
         {"Projects"},
         kCheckOut,
         PromptAnswer::Yes,
         true,
         {1, 2, 3},
         "Do you wish to check out all sub-folders as well?"},
        {"no",
         {"Projects"},
         kDelete,
         PromptAnswer::No,
         true,
         {1, 2},
         "Do you wish to delete all documents in sub-folders as well?"},
        {"cancel",
         {"Projects"},
         kCheckOut,
         PromptAnswer::Cancel,
         false,
         {},
         "Do you wish to check out all sub-folders as well?"},
        {"empty folder", {"Empty"}, kCheckOut, std::nullopt, false, {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        ASSERT_TRUE(f.Begin());
        ASSERT_TRUE(f.FocusFolder(c.folder));
        // The list's selection does not count while a folder is chosen.
        f.pane.selected = {9};
        // The answer must be queued before the command runs, because the question is asked and
        // answered inside that one call.
        if (c.answer)
            f.harness.prompter.Answer(*c.answer);
        // The 99 is a leftover the command has to remove. In the cancel and empty folder cases the
        // call returns false and the vector must still come back empty, so old ids cannot slip
        // into a command.
        std::vector<std::int64_t> ids{99};
        EXPECT_EQ(f.doc.SelectDocumentsForCommand(c.command, ids), c.selected);
        EXPECT_EQ(ids, c.ids);
        // Fatal on purpose: the lines below read entry 0, which exists only when the count is
        // right.
        ASSERT_EQ(f.harness.prompter.asked().size(), c.question != nullptr ? 1u : 0u);
        if (c.question != nullptr) {
            EXPECT_EQ(f.harness.prompter.asked()[0].text, c.question);
            EXPECT_EQ(f.harness.prompter.asked()[0].buttons, PromptButtons::YesNoCancel);
        }
    }
}

TEST(DocSelection, WhatTheFolderHoldsAfterItsQuestionIsWhatIsSelected)
{
    struct Case
    {
        const char* name;
        // The office at work while the sub-folder question is open.
        std::function<void(vc::shell::CHostTreeView&)> meanwhile;
        bool selected;
        std::vector<std::int64_t> ids;
    };
    // Document 3 lies in Drafts, so removing 1 and 2 alone would leave Projects standing as the
    // parent of Drafts. With all three gone the folder itself goes.
    const auto empty_projects = [](vc::shell::CHostTreeView& view) {
        for (const std::int64_t id : {1, 2, 3})
            view.RemoveObjIDfromAllFilters(id, true);
    };
    const std::vector<Case> cases = {
        {"emptied: the folder is gone", empty_projects, false, {}},
        {"emptied, then a new document made the folder again",
         [&empty_projects](vc::shell::CHostTreeView& view) {
             // The folder made here has the same path as the one selected before the question. The
             // expected result {4} shows that the contents are looked up after the answer, not
             // remembered from before it.
             empty_projects(view);
             view.AddPath(4, false, {"Projects"});
         },
         true,
         {4}},
        {"one document left it",
         [](vc::shell::CHostTreeView& view) { view.RemoveObjIDfromAllFilters(2, true); },
         true,
         {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionFixture f;
        ASSERT_TRUE(f.Begin());
        ASSERT_TRUE(f.FocusFolder({"Projects"}));
        // The hook runs while the question is open, so the tree changes between the command's
        // first look at the folder and its use of the answer. Both references stay valid, since
        // the prompt happens within this iteration.
        f.harness.prompter.on_prompt = [&f, &c](const QString&) { c.meanwhile(f.tree.view); };
        // Yes includes Drafts. When document 2 leaves meanwhile, that gives 1 from Projects and 3
        // from Drafts.
        f.harness.prompter.Answer(PromptAnswer::Yes);
        std::vector<std::int64_t> ids{99};
        EXPECT_EQ(f.doc.SelectDocumentsForCommand(kCheckOut, ids), c.selected);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(f.harness.prompter.asked().size(), 1u);
    }
}

TEST(DocSelection, WithoutAFocusedFolderTheListRowsAreTaken)
{
    SelectionFixture f;
    ASSERT_TRUE(f.Begin());
    // The folder is made current but gets no focus, and that difference alone sends the command to
    // the list rows.
    f.tree.view.setCurrentItem(f.tree.Folder({"Projects"}));
    std::vector<std::int64_t> ids;
    // With no row selected there is nothing to fall back on: the folder's documents 1, 2 and 3 are
    // not taken in place of the missing rows.
    EXPECT_FALSE(f.doc.SelectDocumentsForCommand(kCheckOut, ids));
    f.pane.selected = {5, 7};
    EXPECT_TRUE(f.doc.SelectDocumentsForCommand(kCheckOut, ids));
    EXPECT_EQ(ids, (std::vector<std::int64_t>{5, 7}));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

TEST(DocSelection, UnderTheLockoutCheckOutAsksAndQueuesNothing)
{
    SelectionFixture f;
    ASSERT_TRUE(f.Begin());
    f.Lockable(5);
    f.pane.selected = {5};
    // The lockout comes after the start and after a row is selected, so the command has a document
    // it could work on and still must refuse.
    f.harness.frame.locked_out = true;
    EXPECT_FALSE(f.doc.CheckOutCommand(0));
    // The ids are passed in directly here, past the selection step. The refusal must therefore
    // hold in this method too and not just in the command that reads the selection.
    EXPECT_FALSE(f.doc.CheckOutDocuments({5}, 0));
    EXPECT_TRUE(f.Queue().IsEmpty());
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

} // namespace
} // namespace vc::test::doc_selection_test
