// The store-path edit and tree kept in step on a model with the folders
// Reports (with 2005) and Letters: provisional branches for folders that do
// not exist yet, refused names and characters, and the root that neither
// collapses nor takes a new label.
#include "ui/components/images/vellumcrest_image_list.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/components/store_path/store_path_text.h"

#include "test_folder_model.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Members are destroyed in reverse order, so the tree goes first, while the edit and the model it
// was given still exist.
struct PathPair : ::testing::Test
{
    TestFolder model;
    CVellumPathEditCtrl edit;
    CVellumPathTreeCtrl tree;

    void SetUp() override
    {
        // Add returns the new child, which is what nests 2005 under Reports. The model is filled
        // before Init so that the tree starts out with these folders.
        model.Add("Reports").Add("2005");
        model.Add("Letters");
        ASSERT_TRUE(tree.Init(&edit, &model, {}, true));
    }

    // The folder names under the root, depth first, with a "+" on provisional items.
    QStringList Shape() const
    {
        QStringList shape;
        Walk(tree.RootItem(), QString(), shape);
        return shape;
    }

    // Appends each item before its children. The "+" goes only into the listed entry and not into
    // the prefix passed down, so a nested provisional folder reads "Reports\New\Sub+" and not
    // "Reports\New+\Sub+".
    void Walk(QTreeWidgetItem* item, const QString& prefix, QStringList& shape) const
    {
        for (int i = 0; i < item->childCount(); ++i) {
            QTreeWidgetItem* child = item->child(i);
            const QString path = prefix + child->text(0);
            shape.append(path + (tree.InProvisionalBranch(child) ? "+" : ""));
            Walk(child, path + "\\", shape);
        }
    }
};

// Listed in the order in which Walk visits them, since some tests compare it with Shape()
// unsorted.
const QStringList kExisting{"Reports", "Reports\\2005", "Letters"};

QStringList With(const QStringList& extra)
{
    return kExisting + extra;
}

TEST_F(PathPair, InitMakesAnUneditableExpandedRoot)
{
    QTreeWidgetItem* root = tree.RootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), "Documents");
    EXPECT_EQ(root->data(0, CVellumPathTreeCtrl::kImageRole).toInt(), 23);
    EXPECT_TRUE(tree.CreatedRoot());
    EXPECT_TRUE(root->isExpanded());
    EXPECT_EQ(Shape(), kExisting);
    EXPECT_EQ(edit.Tree(), &tree);
    // Without a list of its own the tree shows its folder images (kind 1).
    ASSERT_NE(tree.ImageList(), nullptr);
    EXPECT_EQ(tree.ImageList()->Count(), 8);
    // The item is reached through the model, which also shows that Init bound the folders to their
    // tree items.
    QTreeWidgetItem* reports = model.FindPath({"Reports"});
    EXPECT_EQ(reports->data(0, CVellumPathTreeCtrl::kImageRole).toInt(), 0);
    EXPECT_EQ(reports->data(0, CVellumPathTreeCtrl::kSelectedImageRole).toInt(), 1);
    EXPECT_FALSE(reports->icon(0).isNull());
}

TEST_F(PathPair, TypedPathsShapeTheProvisionalBranch)
{
    struct Step
    {
        const char* typed;
        QStringList shape;
        QStringList selected;
    };
    // Each step starts from the tree the previous one left, so the order matters. Going from
    // "Reports\New\Sub" to "Reports\Newer" must remove the whole old branch, and going from "X\Y"
    // to "X" must remove only Y. "reports\2005" finds the existing folder despite its case and
    // adds nothing.
    const Step steps[] = {
        {"Reports\\New\\Sub", With({"Reports\\New+", "Reports\\New\\Sub+"}), {"Reports", "New", "Sub"}},
        {"Reports\\Newer", With({"Reports\\Newer+"}), {"Reports", "Newer"}},
        {"reports\\2005", kExisting, {"Reports", "2005"}},
        {"Letters\\A", kExisting + QStringList{"Letters\\A+"}, {"Letters", "A"}},
        {"  Reports \\ \\2005 ", kExisting, {"Reports", "2005"}},
        {"X\\Y", kExisting + QStringList{"X+", "X\\Y+"}, {"X", "Y"}},
        {"X", kExisting + QStringList{"X+"}, {"X"}},
        {"", kExisting, {}},
        {"Reports\\New", With({"Reports\\New+"}), {"Reports", "New"}},
        {" \\ \\\\  ", kExisting, {}},
    };
    for (const Step& step : steps) {
        edit.setText(step.typed);
        // Selecting in the tree normally writes the edit. Here the edit started the change, so its
        // text must keep the case, spaces and doubled separators as typed.
        EXPECT_EQ(edit.text(), step.typed) << "the tree does not echo into the edit";
        // Reading the shape tolerates the provisional items' place at the end of their parent.
        QStringList shape = Shape();
        QStringList expected = step.shape;
        shape.sort();
        expected.sort();
        EXPECT_EQ(shape, expected) << step.typed;
        EXPECT_EQ(tree.GetSelectedPath(), step.selected) << step.typed;
        // An empty path must leave nothing selected, not even the root.
        EXPECT_EQ(tree.selectedItems().size(), step.selected.isEmpty() ? 0 : 1) << step.typed;
    }
}

TEST_F(PathPair, RefusedPathsLeaveTheTreeAsItWas)
{
    // A provisional branch is put in place first, so that a refused path which cleared or changed
    // it would be noticed.
    edit.setText("Reports\\New");
    const QStringList before = Shape();
    // One bad name refuses the whole path: "a\..\b" must not even create "a". The names "." and
    // ".." are refused, and so are control characters such as TAB and newline.
    for (const QString& text :
         {QString("Reports\\.."), QString(".."), QString("Reports\\.\\x"), QString("a\\..\\b"),
          QString("Reports\\Ne\x01w"), QString("Reports\tX\\\nY")}) {
        EXPECT_FALSE(tree.SelectPathText(text)) << text.toStdString();
        EXPECT_EQ(Shape(), before) << text.toStdString();
        EXPECT_EQ(tree.GetSelectedPath(), QStringList({"Reports", "New"}));
    }
    // Dots inside a name are an ordinary name.
    EXPECT_TRUE(tree.SelectPathText("Reports\\v1.2\\...x"));
    EXPECT_EQ(tree.GetSelectedPath(), QStringList({"Reports", "v1.2", "...x"}));
}

TEST(SplitStorePath, NamesBetweenSeparators)
{
    EXPECT_EQ(SplitStorePath("  Reports \\ \\2005"), QStringList({"Reports", "2005"}));
    EXPECT_EQ(SplitStorePath("\\\\ "), QStringList());
    EXPECT_EQ(SplitStorePath("a b\\c"), QStringList({"a b", "c"}));
    EXPECT_FALSE(SplitStorePath("a\\ .. ").has_value());
}

TEST_F(PathPair, SelectingInTheTreeWritesTheEdit)
{
    tree.setCurrentItem(model.FindPath({"Reports", "2005"}));
    // The path starts below the root, so "Documents" does not appear in it.
    EXPECT_EQ(edit.text(), "Reports\\2005");
    EXPECT_EQ(edit.cursorPosition(), edit.text().size());
}

TEST_F(PathPair, RefusedCharactersTypedOrPastedHaveNoEffect)
{
    edit.show();
    edit.setFocus();
    // Typed characters arrive one at a time, so only the ':' and the '*' are lost.
    QTest::keyClicks(&edit, "Rep:or*ts");
    EXPECT_EQ(edit.text(), "Reports");
    // A paste is accepted or refused as a whole: the text stays "Reports" and does not become
    // "Reports\ab".
    QApplication::clipboard()->setText("\\a:b");
    edit.paste();
    EXPECT_EQ(edit.text(), "Reports");
    QApplication::clipboard()->setText("\\2005");
    // The cursor still stands at the end after the typing, so the paste extends the path, and the
    // tree follows to the existing folder.
    edit.paste();
    EXPECT_EQ(edit.text(), "Reports\\2005");
    EXPECT_EQ(tree.GetSelectedPath(), QStringList({"Reports", "2005"}));
}

TEST_F(PathPair, LabelEditRenamesThroughTheSelectedPath)
{
    tree.show();
    edit.setText("Reports\\New\\Sub");
    // Typing a path makes its last folder the current item, which is the one renamed below.
    QTreeWidgetItem* sub = tree.currentItem();
    ASSERT_EQ(sub->text(0), "Sub");
    tree.editItem(sub);
    // The label editor is a line edit that exists below the tree only while a label is being
    // edited, so finding one shows that editing has begun.
    auto* editor = tree.findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Ba:s*e");
    EXPECT_EQ(editor->text(), "Base");
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's standard item delegate queues the commit after Return, so events must be processed
    // before the result is read.
    QApplication::processEvents();
    EXPECT_EQ(tree.GetSelectedPath(), QStringList({"Reports", "New", "Base"}));
    EXPECT_EQ(edit.text(), "Reports\\New\\Base");

    // Renaming an existing folder to another existing one selects that one.
    tree.OnLabelEdited(model.FindPath({"Reports"}), "letters");
    // The name "letters" matches Letters regardless of case. Reports keeps its label, and the
    // provisional New\Base branch disappears because the selected path no longer runs through it.
    EXPECT_EQ(tree.GetSelectedPath(), QStringList({"Letters"}));
    EXPECT_EQ(model.FindPath({"Reports"})->text(0), "Reports");
    EXPECT_EQ(Shape(), kExisting);
}

TEST_F(PathPair, RootNeitherCollapsesNorTakesANewLabel)
{
    tree.show();
    QTreeWidgetItem* root = tree.RootItem();
    tree.collapseItem(root);
    EXPECT_TRUE(root->isExpanded());
    // No line edit may appear under the tree, so the root's label cannot be opened for editing.
    tree.editItem(root);
    EXPECT_EQ(tree.findChild<QLineEdit*>(), nullptr);
    // Calling the handler directly checks that it refuses the root by itself, without relying on
    // the editor staying closed.
    tree.OnLabelEdited(root, "Mine");
    EXPECT_EQ(root->text(0), "Documents");
}

} // namespace
