// Clearing read-only work files (never a checked-out copy; a file another
// process holds is offered to the user to close) and opening the work
// folder, or the selected folder's place in it, in the file manager.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "work_with_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <optional>

namespace vc::test::work_files_test {
namespace {

using work_with_fixture::WorkWithFixture;

const char* const kClearSelected = "Do you wish to clear read-only work files for the selected documents?";
const char* const kClearAll = "Do you wish to clear all read-only work files?";
const char* const kClearSubFolders = "Do you wish to clear the work files of all sub-folders as well?";

// Projects holds 1 and 2, with Drafts below it holding 3; Empty holds nothing.
class WorkFilesFixture : public WorkWithFixture
{
public:
    WorkFilesFixture()
    {
        tree.view.AddPath(1, false, {"Projects"});
        tree.view.AddPath(2, false, {"Projects"});
        tree.view.AddPath(3, false, {"Projects", "Drafts"});
        tree.view.RegisterFolderPath({"Empty"});
        // The pointer refers to a member of this class, which is destroyed before the base class.
        // The destructor therefore resets it while the tree still exists, so nothing that runs
        // later can follow a dangling pointer.
        filter_tree = &tree.view;
    }
    ~WorkFilesFixture() { filter_tree = nullptr; }
    WorkFilesFixture(const WorkFilesFixture&) = delete;
    WorkFilesFixture& operator=(const WorkFilesFixture&) = delete;

    // Read-only copies of 1 and 3, and 2 checked out here.
    void ThreeWorkFiles()
    {
        // The ids match the tree built in the constructor: 1 and 2 sit in Projects, 3 in
        // Projects/Drafts. Only 2 is marked as locked here and gets the two extra true flags, so
        // it is the one that must survive every clearing.
        Know(1, {.name = "A.odt"});
        Know(2, {.name = "B.odt", .locked_here = true});
        Know(3, {.name = "C.odt", .folders = {"Projects", "Drafts"}});
        first = WorkFile(1, WorkingName("A.odt"), 2);
        checked_out = WorkFile(2, WorkingName("B.odt"), 2, true, true);
        third = WorkFile(3, WorkingName("C.odt", "Projects/Drafts/"), 2);
    }
    bool SelectFolder(const QStringList& path, bool focus)
    {
        // A false result means the folder is not in the tree or, when focus is wanted, that the
        // window did not become active with focus in the tree. Callers assert on it so that a case
        // never runs with the wrong selection.
        QTreeWidgetItem* item = tree.Folder(path);
        if (item == nullptr)
            return false;
        tree.view.setCurrentItem(item);
        if (!focus)
            return true;
        tree.view.show();
        tree.view.activateWindow();
        tree.view.setFocus();
        // Activation is asynchronous, so the focus is only tested once the wait has succeeded.
        return QTest::qWaitForWindowActive(&tree.view) && tree.view.HasFocus();
    }
    std::vector<QUrl> Opened() const { return harness.launcher.opened(); }

    FilterTreeFixture tree;
    QString first;
    QString checked_out;
    QString third;
};

TEST(ClearWorkFiles, ReadOnlyCopiesGoAndCheckedOutOnesStay)
{
    WorkFilesFixture f;
    ASSERT_TRUE(f.Begin());
    f.ThreeWorkFiles();

    // Id 4 has no work file and 2 is checked out, yet the call must still return true: skipping
    // such documents does not count as a failure.
    EXPECT_TRUE(f.doc.ClearWorkFiles({1, 2, 3, 4}));

    EXPECT_TRUE(f.Wiped(f.first));
    EXPECT_TRUE(f.Wiped(f.third));
    EXPECT_FALSE(f.Wiped(f.checked_out));
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(1));
    EXPECT_FALSE(f.doc.GetStateObject().HasWork(3));
    EXPECT_TRUE(f.doc.IsOpenForEditing(2));
    EXPECT_TRUE(f.StatusShown("Work files cleared"));
    EXPECT_TRUE(f.harness.prompter.asked().empty());
}

TEST(ClearWorkFiles, AFileHeldByAnotherProcessIsOfferedToClose)
{
    struct Case
    {
        const char* name;
        PromptAnswer answer;
        bool result;
        // Document 1 comes before 3 in the list, yet it must keep its copy on Cancel. Clearing 1
        // before the question about 3 is answered would fail this case.
        bool other_cleared;
    };
    const std::vector<Case> cases = {
        {"Cancel stops everything", PromptAnswer::Cancel, false, false},
        {"No leaves that file alone", PromptAnswer::No, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFilesFixture f;
        ASSERT_TRUE(f.Begin());
        f.ThreeWorkFiles();
        // Declared after the fixture, so it is destroyed first and holds the file until all checks
        // of the case are done.
        FlockHolder holder(f.third);
        ASSERT_TRUE(holder.holding());
        f.harness.prompter.Answer(c.answer);

        EXPECT_EQ(f.doc.ClearWorkFiles({1, 3}), c.result);

        ASSERT_EQ(f.harness.prompter.asked().size(), 1u);
        EXPECT_TRUE(f.harness.prompter.asked()[0].text.contains(
            "It must be closed so that it can be cleared from disk."));
        EXPECT_FALSE(f.Wiped(f.third));
        EXPECT_TRUE(f.doc.GetStateObject().HasWork(3));
        EXPECT_EQ(f.Wiped(f.first), c.other_cleared);
        EXPECT_EQ(f.doc.GetStateObject().HasWork(1), !c.other_cleared);
    }
}

TEST(ClearWorkFiles, TheCommandAsksAboutTheRowsOrTheSubFolders)
{
    struct Case
    {
        const char* name;
        // Without a value no folder is selected and the command is expected to act on the selected
        // rows.
        std::optional<QStringList> folder;
        std::vector<PromptAnswer> answers;
        std::vector<QString> questions;
        std::vector<std::int64_t> cleared;
    };
    // The rows are always 1 and 2, so Yes clears just 1. No means different things: for rows it
    // clears nothing, while for Projects it spares only the sub-folders, so 1 still goes and 3
    // stays.
    const std::vector<Case> cases = {
        {"rows, Yes", std::nullopt, {PromptAnswer::Yes}, {kClearSelected}, {1}},
        {"rows, No", std::nullopt, {PromptAnswer::No}, {kClearSelected}, {}},
        {"a folder with sub-folders, Yes",
         QStringList{"Projects"},
         {PromptAnswer::Yes},
         {kClearSubFolders},
         {1, 3}},
        {"a folder with sub-folders, No",
         QStringList{"Projects"},
         {PromptAnswer::No},
         {kClearSubFolders},
         {1}},
        {"a folder without sub-folders asks nothing", QStringList{"Projects", "Drafts"}, {}, {}, {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFilesFixture f;
        ASSERT_TRUE(f.Begin());
        f.ThreeWorkFiles();
        // The rows stay selected in the folder cases too. With Drafts focused only 3 may go,
        // although 1 is a selected row, which shows that the focused folder wins.
        f.pane.selected = {1, 2};
        if (c.folder) {
            ASSERT_TRUE(f.SelectFolder(*c.folder, true));
        }
        for (const PromptAnswer answer : c.answers)
            f.harness.prompter.Answer(answer);

        f.doc.ClearWorkFilesCommand();

        // Comparing the whole list also catches a surplus question, or any question at all in the
        // last case.
        EXPECT_EQ(f.PromptTexts(), c.questions);
        for (const std::int64_t id : {1, 3}) {
            const bool cleared = std::count(c.cleared.begin(), c.cleared.end(), id) != 0;
            EXPECT_EQ(f.doc.GetStateObject().HasWork(id), !cleared) << id;
        }
        EXPECT_TRUE(f.doc.IsOpenForEditing(2));
    }
}

TEST(ClearWorkFiles, ClearAllAsksOnlyWhenThereAreReadOnlyCopies)
{
    WorkFilesFixture f;
    ASSERT_TRUE(f.Begin());
    const QString checked_out = f.WorkFile(2, f.WorkingName("B.odt"), 2, true, true);
    // The only work file is checked out, so there is nothing to clear: the result is false and no
    // question appears.
    EXPECT_FALSE(f.doc.ClearAllWorkFiles());
    EXPECT_TRUE(f.harness.prompter.asked().empty());

    f.ThreeWorkFiles();
    f.harness.prompter.Answer(PromptAnswer::Yes);
    EXPECT_TRUE(f.doc.ClearAllWorkFiles());
    EXPECT_EQ(f.PromptTexts(), std::vector<QString>{kClearAll});
    // Of the three work files, 1 and 3 are gone and only the checked-out 2 is left.
    EXPECT_EQ(f.doc.GetStateObject().GetWorkCount(), 1);
    EXPECT_TRUE(f.doc.IsOpenForEditing(2));
}

TEST(ExploreWorkFiles, OpensTheRootOrTheSelectedFoldersPlace)
{
    struct Case
    {
        const char* name;
        std::optional<QStringList> folder;
        bool work_below;
        bool folder_is_link;
        // Relative to the work folder; empty means that the work folder itself is opened.
        QString expected;
    };
    const std::vector<Case> cases = {
        {"nothing selected", std::nullopt, true, false, ""},
        {"a folder with a work file below", QStringList{"Projects"}, true, false, "Projects/"},
        {"a folder without work files", QStringList{"Empty"}, false, false, ""},
        {"a folder whose place is a link", QStringList{"Projects"}, true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WorkFilesFixture f;
        ASSERT_TRUE(f.Begin());
        // In the link case this is the only copy, which keeps the name Projects free: QFile::link
        // fails if something already exists there.
        if (c.work_below)
            f.WorkFile(3, f.WorkingName("C.odt", "Elsewhere/"), 2);
        if (c.work_below && !c.folder_is_link)
            f.WorkFile(3, f.WorkingName("C.odt", "Projects/Drafts/"), 2);
        if (c.folder_is_link) {
            const QString outside = f.harness.data_folder.path() + "/outside";
            ASSERT_TRUE(QDir().mkpath(outside));
            ASSERT_TRUE(QFile::link(outside, f.WorkFolder() + "Projects"));
        }
        if (c.folder) {
            // The tree is neither shown nor focused here, so the current item alone must be enough
            // to choose the place.
            ASSERT_TRUE(f.SelectFolder(*c.folder, false));
        }

        // Falling back to the work folder counts as success, so all the cases expect true.
        EXPECT_TRUE(f.doc.ExploreWorkFiles());

        ASSERT_EQ(f.Opened().size(), 1u);
        // QUrl comparison is exact, so the trailing slash in "Projects/" matters. For the link
        // case the work folder is expected, not the link or its target.
        EXPECT_EQ(f.Opened()[0], QUrl::fromLocalFile(f.WorkFolder() + c.expected));
    }
}

} // namespace
} // namespace vc::test::work_files_test
