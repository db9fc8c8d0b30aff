// Tree styles and the list options they mirror, label editing of column 0,
// the drop-target pause, selection by mouse and wrapped labels with a
// hanging indent.
#include "tree_fixture.h"

#include "support/ui/grab.h"
#include "support/ui/wait_until.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/treelist/sec_list_label_edit.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using vc::test::TreeFixture;
using vc::test::TreeNotify;

namespace tree_styles_test {
namespace {

// Returns nothing because ASSERT_TRUE needs a void function. If it fails, only this helper ends
// and the calling test goes on with its failure recorded.
void Show(TreeFixture& fixture)
{
    fixture.owner.resize(320, 240);
    fixture.owner.show();
    fixture.owner.activateWindow();
    // A window becomes active some time after the request, so this waits for it and does not
    // assume it.
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &fixture.owner; }));
    QApplication::processEvents();
}

TEST(TreeStyles, StylesSplitBetweenTreeAndList)
{
    TreeFixture t(WS_CHILD | TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_SINGLEEXPAND);
    // Only the tree's own bits come back: WS_CHILD was passed in as well but is not part of the
    // answer.
    EXPECT_EQ(t.tree->GetTreeStyle(), TVS_HASLINES | TVS_EDITLABELS | TVS_SHOWSELALWAYS | TVS_SINGLEEXPAND);
    // Label editing and the lasting selection are list features, so these two tree bits must show
    // up as the list's styles.
    EXPECT_TRUE(t.tree->HasStyle(LVS_EDITLABELS | LVS_SHOWSELALWAYS));
    // The first argument is removed and the second added. TVS_HASLINES is in neither, so it must
    // survive.
    t.tree->ModifyTreeStyle(TVS_EDITLABELS, TVS_HASBUTTONS, false);
    EXPECT_FALSE(t.tree->HasStyle(LVS_EDITLABELS));
    EXPECT_TRUE(t.tree->HasTreeStyle(TVS_HASBUTTONS | TVS_HASLINES));

    struct Case
    {
        std::uint32_t tree_bit;
        // A plain function pointer is enough, as the lambdas below capture nothing and get the
        // tree as an argument.
        bool (*list_has)(const SECTreeCtrl&);
    };
    const Case cases[] = {
        {TVXS_MULTISEL, [](const SECTreeCtrl& tree) { return tree.IsMultiSelect(); }},
        {TVXS_WORDWRAP, [](const SECTreeCtrl& tree) { return tree.IsLabelWrapping(); }},
        {TVXS_COLUMNHEADER, [](const SECTreeCtrl& tree) { return tree.IsHeaderShown(); }},
        {TVXS_FLYBYTOOLTIPS, [](const SECTreeCtrl& tree) { return tree.GetTipsEnabled(); }},
    };
    // Each option is checked off, on and off again, so the list follows the tree bit both ways and
    // the next case starts from an unchanged tree.
    for (const Case& c : cases) {
        EXPECT_FALSE(c.list_has(*t.tree)) << c.tree_bit;
        t.tree->ModifyTreeStyleEx(0, c.tree_bit, false);
        EXPECT_TRUE(c.list_has(*t.tree)) << c.tree_bit;
        t.tree->ModifyTreeStyleEx(c.tree_bit, 0, false);
        EXPECT_FALSE(c.list_has(*t.tree)) << c.tree_bit;
    }
}

TEST(TreeStyles, CreatedFromADialogItemWithTips)
{
    QWidget dialog;
    auto* placeholder = new QWidget(&dialog);
    SetControlId(placeholder, 1234);
    // The placeholder carries what the tree is to take over: its control id and its window style.
    placeholder->setProperty(SECListBaseC::kWindowStyleProperty, WS_CHILD | TVS_HASBUTTONS);
    auto* tree = new SECTreeCtrl();
    ASSERT_TRUE(tree->CreateFromDlgItem(1234, &dialog));
    // The placeholder's style says nothing about tips, so creation from a dialog item switches
    // them on by itself.
    EXPECT_TRUE(tree->GetTreeStyleEx() & TVXS_FLYBYTOOLTIPS);
    EXPECT_TRUE(tree->GetTipsEnabled());
    EXPECT_TRUE(tree->HasTreeStyle(TVS_HASBUTTONS));
    EXPECT_EQ(tree->GetDlgCtrlID(), 1234);
    // No child of the dialog has the id 999, so there is nothing to replace and creation reports
    // failure.
    EXPECT_FALSE(SECTreeCtrl().CreateFromDlgItem(999, &dialog));
}

TEST(TreeEditing, AcceptedLabelEditStoresTheTextAndSendsTheEndMessage)
{
    TreeFixture t(WS_CHILD | TVS_EDITLABELS);
    const HTREEITEM item = t.tree->InsertItem("old");
    Show(t);
    SECListLabelEdit* editor = t.tree->EditLabel(item);
    ASSERT_NE(editor, nullptr);
    // This changes the editor only. The item gets the text when the edit is ended with true.
    editor->setPlainText("new");
    t.tree->EndLabelEdit(true);
    EXPECT_EQ(t.tree->GetItemText(item), "new");
    const std::vector<int> codes = t.owner.Codes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), TVN_BEGINLABELEDIT), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), TVN_ENDLABELEDIT), codes.end());
    // The end message is recorded apart from the notifications and names the edited item.
    EXPECT_EQ(t.owner.end_edit_messages, (std::vector<HTREEITEM>{item}));

    // A cancelled edit keeps the text and sends no end message.
    editor = t.tree->EditLabel(item);
    ASSERT_NE(editor, nullptr);
    editor->setPlainText("dropped");
    t.tree->EndLabelEdit(false);
    EXPECT_EQ(t.tree->GetItemText(item), "new");
    EXPECT_EQ(t.owner.end_edit_messages.size(), 1u);
}

TEST(TreeMouse, ClickSelectsWithTreeNotifications)
{
    TreeFixture t;
    const HTREEITEM a = t.tree->InsertItem("A");
    const HTREEITEM b = t.tree->InsertItem("B");
    Show(t);
    // The caret starts on A, so that the click has an old item to report, and the notices of this
    // first selection are then cleared.
    t.tree->Select(a, TVGN_CARET);
    t.owner.notifications.clear();
    QRect label;
    t.tree->GetItemRect(b, label, LVIR_LABEL);
    // The click goes to the viewport, whose coordinates the label rectangle is in.
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, label.center());
    const std::vector<TreeNotify> changing = t.owner.Of(TVN_SELCHANGING);
    const std::vector<TreeNotify> changed = t.owner.Of(TVN_SELCHANGED);
    ASSERT_EQ(changing.size(), 1u);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].item, b);
    EXPECT_EQ(changed[0].old_item, a);
    EXPECT_EQ(changed[0].action, TVC_BYMOUSE);
    EXPECT_EQ(t.tree->GetSelectedItem(), b);

    // The owner's veto keeps the caret.
    t.owner.selchanging_result = 1;
    t.tree->GetItemRect(a, label, LVIR_LABEL);
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, label.center());
    EXPECT_EQ(t.tree->GetSelectedItem(), b);
}

TEST(TreeDropTarget, ACollapsedDropTargetOpensAfterThePause)
{
    TreeFixture t;
    t.tree->SetTreeStyleEx(TVXS_EXPANDDROPTARGET, false);
    const HTREEITEM folder = t.tree->InsertItem("folder");
    t.tree->InsertItem("inside", folder);
    Show(t);
    ASSERT_TRUE(t.tree->SelectDropTarget(folder));
    // Becoming the drop target does not open the folder at once.
    EXPECT_FALSE(t.tree->IsExpanded(folder));
    // The folder opens by itself while events are processed. The 3000 is only the upper limit of
    // the wait, which ends as soon as the folder is open.
    EXPECT_TRUE(vc::test::WaitUntil([&] { return t.tree->IsExpanded(folder); }, 3000));
}

TEST(TreeDrawing, HangingIndentWrapsTheBodyRightOfTheHead)
{
    // The run without the marker is the control: it proves that text does reach the inspected
    // area, so an empty area in the other run means something.
    for (const bool marker : {true, false}) {
        TreeFixture t;
        // Long enough to wrap over several lines in whatever font the tree has.
        std::string body;
        // Measured with the tree's own font, so the text is at least four times as wide as the
        // tree on any machine.
        const QFontMetrics metrics(t.tree->GetLabelFont());
        while (metrics.horizontalAdvance(QString::fromStdString(body)) < 4 * t.tree->width())
            body += " the body of this label wraps over several lines";
        t.tree->SetTreeStyleEx(TVXS_WORDWRAP, false);
        // Black on white lets the count below treat every pixel that is not white as text.
        t.tree->SetTextColor(Qt::black);
        t.tree->SetBkColor(Qt::white);
        t.tree->SetTextBkColor(Qt::white);
        // The marker is a backslash followed by {HI}. A plain space takes its place in the control
        // run, so the label is otherwise the same.
        const HTREEITEM item = t.tree->InsertItem(std::string("Head") + (marker ? "\\{HI}" : " ") + body);
        const HTREEITEM other = t.tree->InsertItem("other");
        Show(t);
        // The selection is moved to the other item, since a selection colour behind the wrapped
        // label would be counted as ink.
        t.tree->Select(other, TVGN_CARET);
        QApplication::processEvents();
        QRect label;
        t.tree->GetItemRect(item, label, LVIR_LABEL);
        const int line = QFontMetrics(t.tree->GetLabelFont()).height();
        // Also needed for the area below: with a shorter label there would be no full second line
        // to look at.
        ASSERT_GT(label.height(), 2 * line) << "the label wraps";
        // Under the head, from the second line down: empty with the marker,
        // the wrapped text without it.
        const QImage image = vc::test::GrabImage(t.tree->viewport());
        // Two pixels are left free at the top and at the bottom, away from the first line and the
        // edge. With a line of 16 and a label of 80, the area starts at 18, is 60 high and ends at
        // 78.
        const QRect under_head(label.left(), label.top() + line + 2, 20, label.height() - line - 4);
        int ink = 0;
        for (int y = under_head.top(); y <= under_head.bottom(); ++y)
            for (int x = under_head.left(); x <= under_head.right(); ++x)
                ink += image.pixelColor(x, y).rgb() != QColor(Qt::white).rgb() ? 1 : 0;
        if (marker)
            EXPECT_EQ(ink, 0);
        else
            EXPECT_GT(ink, 0);
    }
}

} // namespace

namespace {

// A tree that handles its own expansion notices, as application trees do.
class SelfHandlingTree : public SECTreeCtrl
{
public:
    // Returning true keeps the notice from the owner, while false lets it travel on.
    bool ReflectNotify(NMHDR& record, std::intptr_t& result) override
    {
        if (record.code != TVN_ITEMEXPANDED)
            return false;
        // The cast is valid only because the code was tested first: this notice comes with a tree
        // view record.
        handled.push_back(static_cast<NMTREEVIEWA&>(record).itemNew.hItem);
        result = 1;
        return true;
    }
    std::vector<HTREEITEM> handled;
};

TEST(TreeNotifications, TheTreeSeesItsOwnNotificationsFirst)
{
    vc::test::RecordingTreeOwner owner;
    auto* tree = new SelfHandlingTree();
    tree->Create(WS_CHILD, QRect(0, 0, 200, 100), &owner, vc::test::kTreeId);
    const HTREEITEM item = tree->InsertItem("item");
    // The item needs a child, so that there is something to expand.
    tree->InsertItem("child", item);
    ASSERT_TRUE(tree->Expand(item, TVE_EXPAND));
    EXPECT_EQ(tree->handled, (std::vector<HTREEITEM>{item}));
    // The owner still gets the notice before the expansion, which the tree passes on, but not the
    // one after it, which the tree handled itself.
    EXPECT_EQ(owner.Codes(), (std::vector<int>{TVN_ITEMEXPANDING}));
}

} // namespace

} // namespace tree_styles_test
