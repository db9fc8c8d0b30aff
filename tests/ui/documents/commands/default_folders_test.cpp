// The folders proposed for a new document made from a file, by the user's
// folder option.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "commands_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::default_folders_test {
namespace {

using commands_fixture::CommandsFixture;

// Gives the command fixture a real folder tree with the path Projects/Drafts, and a short way to
// ask for the proposed folders under a given option.
class DefaultFoldersFixture : public CommandsFixture
{
public:
    DefaultFoldersFixture()
    {
        tree.view.AddPath(1, false, {"Projects", "Drafts"});
        filter_tree = &tree.view;
    }
    // The tree is a member of this class and is destroyed before the base class, so the base must
    // lose its pointer first.
    ~DefaultFoldersFixture() { filter_tree = nullptr; }
    // A copy would still point at the tree of the object it was made from.
    DefaultFoldersFixture(const DefaultFoldersFixture&) = delete;
    DefaultFoldersFixture& operator=(const DefaultFoldersFixture&) = delete;

    QStringList FoldersFor(std::uint32_t option, const QString& file)
    {
        central->GetUserOptions().SetItem(&COptions::StoredItems::new_document_folder, option);
        // The list goes in filled, so a case that expects no folders also proves that old content
        // is cleared.
        QStringList folders{QStringLiteral("stale")};
        doc.GetDefaultPathFolders(file, folders);
        return folders;
    }

    FilterTreeFixture tree;
};

TEST(DefaultFolders, TheOptionDecidesWhereANewDocumentGoes)
{
    DefaultFoldersFixture f;
    ASSERT_TRUE(f.Begin());
    const QString temp_file = f.folders.GetTempFolder(true) + QStringLiteral("a/b.txt");
    struct Case
    {
        const char* name;
        std::uint32_t option;
        QString file;
        QStringList folders;
    };
    // In the second case the path splits into "Data", an empty part and "Reports 2005 " with a
    // space at the end. The empty part is dropped, the space trimmed and the file name left off.
    // Folders below the temporary folder are never proposed, and its path is compared without
    // regard to case.
    const std::vector<Case> cases = {
        {"import directory", 1, QStringLiteral("/Temp/a/b.txt"), {"Temp", "a"}},
        {"names trimmed, empty ones skipped",
         1,
         QStringLiteral("/Data//Reports 2005 /x.doc"),
         {"Data", "Reports 2005"}},
        {"no directory", 1, QStringLiteral("x.doc"), {}},
        {"the temporary folder", 1, temp_file, {}},
        {"the temporary folder in other letters", 1, temp_file.toUpper(), {}},
        {"none", 0, QStringLiteral("/Data/x.doc"), {}},
        {"an unknown option proposes nothing", 7, QStringLiteral("/Data/x.doc"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(f.FoldersFor(c.option, c.file), c.folders);
    }
}

TEST(DefaultFolders, TheSelectedFolderCountsOnlyUnderAFolderFilter)
{
    DefaultFoldersFixture f;
    ASSERT_TRUE(f.Begin());
    // The same folder stays selected for both checks. Only the filter changes, so the filter alone
    // decides whether the selection is used.
    f.tree.view.setCurrentItem(f.tree.Folder({"Projects", "Drafts"}));
    f.doc.SetFilter(102, false, 101);
    EXPECT_EQ(f.FoldersFor(2, QStringLiteral("/Data/x.doc")), QStringList{});
    f.doc.SetFilter(1100, false, 102);
    EXPECT_EQ(f.FoldersFor(2, QStringLiteral("/Data/x.doc")), (QStringList{"Projects", "Drafts"}));
}

} // namespace
} // namespace vc::test::default_folders_test
