// The tree on screen: hit flags, keys, single-expand clicks, double clicks,
// indentation of column 0, button boxes and drag images.
#include "tree_fixture.h"

#include "support/ui/grab.h"
#include "support/ui/wait_until.h"
#include "ui/components/treelist/list_system_colors.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using vc::test::TreeFixture;

namespace {

// Puts the owner and its tree on screen, for tests that send input, read pixels or need final
// positions. A failed wait is recorded and ends this helper, not the test that called it.
void Show(TreeFixture& fixture)
{
    fixture.owner.resize(320, 240);
    fixture.owner.show();
    fixture.owner.activateWindow();
    ASSERT_TRUE(vc::test::WaitUntil([&] { return QApplication::activeWindow() == &fixture.owner; }));
    // Handles the events still pending after activation before a test uses coordinates.
    QApplication::processEvents();
}

// The label's rectangle in viewport coordinates, as the mouse tests use it for clicks. It has to
// be fetched again after rows open or close, since those below move.
QRect Label(SECTreeCtrl* tree, HTREEITEM item)
{
    QRect label;
    tree->GetItemRect(item, label, LVIR_LABEL);
    return label;
}

// A list with one square image, so 0 is its one index. The single colour lets the pixel checks
// recognise the icon.
ListImageList SolidImages(int side, QColor colour)
{
    ListImageList images;
    images.image_size = QSize(side, side);
    QPixmap pixmap(side, side);
    pixmap.fill(colour);
    images.images.push_back(pixmap);
    return images;
}

TEST(TreeHitTest, ListFlagsBecomeTreeFlags)
{
    // The same points are tried with and without buttons. Only the one on the box changes its
    // flag: with no button there, it counts as indent.
    for (const bool buttons : {true, false}) {
        TreeFixture t(WS_CHILD | TVS_HASLINES | TVS_LINESATROOT | (buttons ? TVS_HASBUTTONS : 0));
        const HTREEITEM a = t.tree->InsertItem("A");
        t.tree->InsertItem("A1", a);
        const HTREEITEM b = t.tree->InsertItem("B");
        Show(t);
        const QRect label = Label(t.tree, a);
        const int y = label.center().y();
        // One indent in for lines at root; the 9-pixel box centred 8 pixels
        // into the first indent.
        EXPECT_EQ(label.left(), 20 + SECTreeBaseC::kLabelGap);
        struct Case
        {
            const char* name;
            QPoint point;
            std::uint32_t flags;
            HTREEITEM item;
        };
        // A 9-pixel box centred on 8 covers x from 4 to 12, so 1 and 16 fall on either side of it
        // but within the 20-pixel indent. The tree is 200 pixels high: y 150 is inside it but
        // under the last row, hence TVHT_NOWHERE, while y 1000 is outside and gives TVHT_BELOW.
        const Case cases[] = {
            {"label", label.center(), TVHT_ONITEMROW | TVHT_ONITEMLABEL, a},
            {"right of the label", QPoint(label.right() + 20, y), TVHT_ONITEMROW | TVHT_ONITEMRIGHT, a},
            {"button box", QPoint(8, y), TVHT_ONITEMROW | (buttons ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT),
             a},
            {"indent left of the box", QPoint(1, y), TVHT_ONITEMROW | TVHT_ONITEMINDENT, a},
            {"indent right of the box", QPoint(16, y), TVHT_ONITEMROW | TVHT_ONITEMINDENT, a},
            {"second row", Label(t.tree, b).center(), TVHT_ONITEMROW | TVHT_ONITEMLABEL, b},
            {"below the rows", QPoint(40, 150), TVHT_NOWHERE, nullptr},
            {"above", QPoint(40, -50), TVHT_ABOVE, nullptr},
            {"below", QPoint(40, 1000), TVHT_BELOW, nullptr},
            {"to the left", QPoint(-50, y), TVHT_TOLEFT, nullptr},
            {"to the right", QPoint(1000, y), TVHT_TORIGHT, nullptr},
        };
        for (const Case& c : cases) {
            TVHITTESTINFO info;
            info.pt = c.point;
            // HitTest returns the item and writes the flags back into the same record.
            EXPECT_EQ(t.tree->HitTest(info), c.item) << c.name << " buttons " << buttons;
            EXPECT_EQ(info.flags, c.flags) << c.name << " buttons " << buttons;
        }
    }
}

TEST(TreeKeys, KeysExpandCollapseAndWalkTheLevels)
{
    // Each row runs on A with child A1 and grandchild A1a, followed by the leaf B. Items are named
    // by their text, which is turned into handles further down.
    struct Case
    {
        const char* name;
        const char* caret;
        // Rows that start on A1 set this, so that the caret begins on a visible row.
        bool a_expanded;
        Qt::Key key;
        const char* caret_after;
        std::vector<std::string> rows_after;
    };
    // Right and left work in two stages. On a closed A, right opens it and the caret stays; on an
    // open A it moves the caret to A1. Left closes an open A, and from A1, which is closed, it
    // goes to the parent. Only the asterisk reaches A1a, because it opens A1 as well.
    const Case cases[] = {
        {"right expands", "A", false, Qt::Key_Right, "A", {"A", "A1", "B"}},
        {"right goes to the first child", "A", true, Qt::Key_Right, "A1", {"A", "A1", "B"}},
        {"plus expands", "A", false, Qt::Key_Plus, "A", {"A", "A1", "B"}},
        {"left collapses", "A", true, Qt::Key_Left, "A", {"A", "B"}},
        {"minus collapses", "A", true, Qt::Key_Minus, "A", {"A", "B"}},
        {"left goes to the parent", "A1", true, Qt::Key_Left, "A", {"A", "A1", "B"}},
        {"backspace goes to the parent", "A1", true, Qt::Key_Backspace, "A", {"A", "A1", "B"}},
        {"left on a top-level leaf", "B", false, Qt::Key_Left, "B", {"A", "B"}},
        {"right on a leaf", "B", false, Qt::Key_Right, "B", {"A", "B"}},
        {"asterisk expands everything below", "A", false, Qt::Key_Asterisk, "A", {"A", "A1", "A1a", "B"}},
    };
    for (const Case& c : cases) {
        TreeFixture t(WS_CHILD | TVS_HASBUTTONS);
        const HTREEITEM a = t.tree->InsertItem("A");
        const HTREEITEM a1 = t.tree->InsertItem("A1", a);
        t.tree->InsertItem("A1a", a1);
        const HTREEITEM b = t.tree->InsertItem("B");
        Show(t);
        if (c.a_expanded)
            t.tree->Expand(a, TVE_EXPAND);
        const std::string caret = c.caret;
        // Text other than "A" and "A1" selects B, so a new caret name needs a branch of its own.
        t.tree->Select(caret == "A" ? a : caret == "A1" ? a1 : b, TVGN_CARET);
        t.tree->setFocus();
        QTest::keyClick(t.tree, c.key);
        EXPECT_EQ(t.tree->GetItemText(t.tree->GetSelectedItem()), c.caret_after) << c.name;
        EXPECT_EQ(t.Rows(), c.rows_after) << c.name;
    }
}

TEST(TreeKeys, EnterAndKeysAreReported)
{
    TreeFixture t;
    t.tree->InsertItem("A");
    Show(t);
    t.tree->setFocus();
    // Leaves out what inserting, showing and focusing may have reported, since the whole list is
    // compared below.
    t.owner.notifications.clear();
    QTest::keyClick(t.tree, Qt::Key_Return);
    // The general key notification comes before the one for Enter.
    EXPECT_EQ(t.owner.Codes(), (std::vector<int>{TVN_KEYDOWN, NM_RETURN}));
}

TEST(TreeMouse, SingleExpandFollowsTheClickedItem)
{
    struct Case
    {
        const char* name;
        const char* clicked;
        std::vector<std::string> rows_after;
    };
    // Each row starts with A as the caret and open. Clicking B closes A, because B lies outside
    // it. Clicking A1 opens A1 but spares A, its parent. Clicking A again closes it.
    const Case cases[] = {
        {"a sibling: the old one closes, the new one opens", "B", {"A", "B", "B1"}},
        {"a child: the parent stays open", "A1", {"A", "A1", "A1a", "B"}},
        {"the caret itself toggles", "A", {"A", "B"}},
    };
    for (const Case& c : cases) {
        TreeFixture t(WS_CHILD | TVS_HASBUTTONS | TVS_SINGLEEXPAND);
        const HTREEITEM a = t.tree->InsertItem("A");
        const HTREEITEM a1 = t.tree->InsertItem("A1", a);
        t.tree->InsertItem("A1a", a1);
        const HTREEITEM b = t.tree->InsertItem("B");
        t.tree->InsertItem("B1", b);
        Show(t);
        t.tree->Select(a, TVGN_CARET);
        // TVE_EXPAND rather than a toggle, so A ends up open even if selecting it had already
        // opened it.
        t.tree->Expand(a, TVE_EXPAND);
        const std::string clicked = c.clicked;
        const HTREEITEM target = clicked == "A" ? a : clicked == "A1" ? a1 : b;
        // The position is taken after A was opened, because that moved B down by one row.
        QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, Label(t.tree, target).center());
        EXPECT_EQ(t.tree->GetSelectedItem(), target) << c.name;
        EXPECT_EQ(t.Rows(), c.rows_after) << c.name;
    }
}

TEST(TreeMouse, DoubleClickTogglesUnlessTheOwnerAnswered)
{
    struct Case
    {
        std::intptr_t answer;
        Qt::KeyboardModifiers modifiers;
        bool expanded_after;
    };
    // A double click toggles only without modifiers and with the answer 0. The item starts closed,
    // so false means that nothing was toggled.
    const Case cases[] = {
        {0, Qt::NoModifier, true},
        {1, Qt::NoModifier, false},
        {0, Qt::ShiftModifier, false},
        {0, Qt::ControlModifier, false},
    };
    for (const Case& c : cases) {
        TreeFixture t(WS_CHILD | TVS_HASBUTTONS);
        const HTREEITEM a = t.tree->InsertItem("A");
        t.tree->InsertItem("A1", a);
        Show(t);
        t.owner.double_click_result = c.answer;
        QTest::mouseDClick(t.tree->viewport(), Qt::LeftButton, c.modifiers, Label(t.tree, a).center());
        EXPECT_EQ(t.tree->IsExpanded(a), c.expanded_after) << c.answer << " " << c.modifiers.toInt();
    }
}

TEST(TreeMouse, ClickOnTheButtonToggles)
{
    // TVS_LINESATROOT gives top-level items the indent that holds the button box; x 8 is the
    // centre of that box.
    TreeFixture t(WS_CHILD | TVS_HASBUTTONS | TVS_LINESATROOT);
    const HTREEITEM a = t.tree->InsertItem("A");
    t.tree->InsertItem("A1", a);
    Show(t);
    const QPoint button(8, Label(t.tree, a).center().y());
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, button);
    EXPECT_TRUE(t.tree->IsExpanded(a));
    // The same point works twice, because the child row opens below A and leaves A's row where it
    // was.
    QTest::mouseClick(t.tree->viewport(), Qt::LeftButton, {}, button);
    EXPECT_FALSE(t.tree->IsExpanded(a));
}

// Either button held and moved off an item tells the owner of a drag from
// it, by the button's code, unless the tree takes no drags.
TEST(TreeMouse, ADragOffAnItemIsToldByItsButton)
{
    struct Case
    {
        Qt::MouseButton button;
        std::uint32_t style;
        int code;
        // How many notifications with this code are expected; 0 in the rows with
        // TVS_DISABLEDRAGDROP.
        std::size_t drags;
    };
    const Case cases[] = {
        {Qt::LeftButton, 0, TVN_BEGINDRAG, 1},
        {Qt::RightButton, 0, TVN_BEGINRDRAG, 1},
        {Qt::LeftButton, TVS_DISABLEDRAGDROP, TVN_BEGINDRAG, 0},
        {Qt::RightButton, TVS_DISABLEDRAGDROP, TVN_BEGINRDRAG, 0},
    };
    for (const Case& c : cases) {
        TreeFixture t(WS_CHILD | c.style);
        t.tree->InsertItem("A");
        const HTREEITEM b = t.tree->InsertItem("B");
        Show(t);
        QWidget* rows = t.tree->viewport();
        const QPoint press = Label(t.tree, b).center();
        QTest::mousePress(rows, c.button, {}, press);
        // In a move event no button changes state, so the first button argument is NoButton and
        // the held one goes into the second, which tells a drag from mere hovering. The step of 12
        // and 6 pixels is 18 in Manhattan length, more than Qt's default drag distance of 10.
        QMouseEvent move(QEvent::MouseMove, press + QPoint(12, 6), rows->mapToGlobal(press + QPoint(12, 6)),
                         Qt::NoButton, c.button, Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
        const std::vector<vc::test::TreeNotify> drags = t.owner.Of(c.code);
        ASSERT_EQ(drags.size(), c.drags) << c.code << " style " << c.style;
        if (c.drags > 0)
            EXPECT_EQ(drags.front().item, b) << c.code;
        // The other button's code must be absent, so a left drag is not also told as a right one.
        EXPECT_TRUE(t.owner.Of(c.code == TVN_BEGINDRAG ? TVN_BEGINRDRAG : TVN_BEGINDRAG).empty()) << c.code;
        // Ends the press before the fixture is destroyed.
        QTest::mouseRelease(rows, c.button, {}, press + QPoint(12, 6));
    }
}

TEST(TreeDrawing, DepthTwoItemIsDrawnOneIndentIn)
{
    const QColor red(255, 0, 0);
    // Declared before the fixture and so destroyed after it, because the tree is given a pointer
    // to this list.
    ListImageList images = SolidImages(16, red);
    TreeFixture t;
    t.tree->SetImageList(&images, LVSIL_NORMAL);
    const HTREEITEM a = t.tree->InsertItem("A", 0, 0);
    const HTREEITEM a1 = t.tree->InsertItem("A1", 0, 0, a);
    t.tree->Expand(a, TVE_EXPAND);
    Show(t);
    QRect row_a, row_a1;
    t.tree->GetItemRect(a, row_a, LVIR_BOUNDS);
    t.tree->GetItemRect(a1, row_a1, LVIR_BOUNDS);
    EXPECT_EQ(row_a.height() % 2, 0);
    EXPECT_EQ(Label(t.tree, a1).left() - Label(t.tree, a).left(), 20);
    QWidget* rows = t.tree->viewport();
    // Without lines at root, A's 16-pixel icon starts at the left edge and covers x 4. A1 sits one
    // 20-pixel indent further in, so x 4 is empty in its row and x 24 lies on its icon.
    EXPECT_EQ(vc::test::PixelAt(rows, QPoint(4, row_a.center().y())), red);
    EXPECT_NE(vc::test::PixelAt(rows, QPoint(4, row_a1.center().y())), red);
    EXPECT_EQ(vc::test::PixelAt(rows, QPoint(24, row_a1.center().y())), red);
}

TEST(TreeDrawing, ButtonBoxFollowsTheImageHeight)
{
    struct Case
    {
        int icon; // 0: no image list
        int side;
    };
    // Without images and with 16-pixel images the box is 9 pixels wide; 32-pixel images raise it
    // to 15. Both sides are odd, so the box has a middle pixel.
    const Case cases[] = {{0, 9}, {16, 9}, {32, 15}};
    for (const Case& c : cases) {
        // A size of 0 would make a null pixmap, so the case without a list builds a 1-pixel image
        // and leaves it unattached.
        ListImageList images = SolidImages(std::max(c.icon, 1), Qt::blue);
        TreeFixture t(WS_CHILD | TVS_HASBUTTONS | TVS_LINESATROOT);
        if (c.icon > 0)
            t.tree->SetImageList(&images, LVSIL_NORMAL);
        const HTREEITEM a = t.tree->InsertItem("A", 0, 0);
        t.tree->InsertItem("A1", 0, 0, a);
        // The box is asked for by row, not by handle. The tree is not shown here, so the geometry
        // must be available without painting.
        const QRect box = t.tree->GetButtonRect(t.tree->RowOf(a));
        EXPECT_EQ(box.width(), c.side) << c.icon;
        EXPECT_EQ(box.height(), c.side) << c.icon;
    }
}

TEST(TreeDrawing, DragImageHoldsTheIconAndTheLabelBesideIt)
{
    const QColor red(255, 0, 0);
    ListImageList images = SolidImages(16, red);
    TreeFixture t;
    const HTREEITEM a = t.tree->InsertItem("Label", 0, 0);
    EXPECT_TRUE(t.tree->CreateDragImage(a).isNull()) << "no image list, no drag image";
    t.tree->SetImageList(&images, LVSIL_NORMAL);
    const QPixmap image = t.tree->CreateDragImage(a);
    ASSERT_FALSE(image.isNull());
    // Wider than icon and gap together means that the label's text takes up room as well.
    EXPECT_GT(image.width(), 16 + SECTreeBaseC::kLabelGap);
    EXPECT_EQ(image.toImage().pixelColor(4, 4), red);
    // x 18 lies just right of the 16-pixel icon. It must be fully transparent, so the drag image
    // has no background beside the icon.
    EXPECT_EQ(image.toImage().pixelColor(16 + 2, 4).alpha(), 0);
}

} // namespace

namespace {

TEST(TreeDrawing, TopLevelLinesOnlyWithLinesAtRoot)
{
    for (const bool at_root : {false, true}) {
        TreeFixture t(WS_CHILD | TVS_HASLINES | (at_root ? TVS_LINESATROOT : 0));
        // A white background keeps the colour of the lines apart from that of the empty area,
        // since the dots are counted by exact colour.
        t.tree->SetBkColor(Qt::white);
        const HTREEITEM a = t.tree->InsertItem("A");
        t.tree->InsertItem("B");
        Show(t);
        const QRect label = Label(t.tree, a);
        EXPECT_EQ(label.left(), (at_root ? 20 : 0) + SECTreeBaseC::kLabelGap) << at_root;
        // The dotted horizontal line left of the label, on the item's centre.
        const QImage image = vc::test::GrabImage(t.tree->viewport());
        int dots = 0;
        // Scans the full label height, so the count does not depend on the exact row of the line.
        // The columns end 3 pixels short of the label, which keeps its own drawing out of the
        // count.
        for (int y = label.top(); y <= label.bottom(); ++y)
            for (int x = 0; x < label.left() - 3; ++x)
                dots += image.pixelColor(x, y).rgb() == ListSystemColors::Get().button_shadow.rgb() ? 1 : 0;
        if (at_root)
            EXPECT_GE(dots, 4);
        else
            EXPECT_EQ(dots, 0);
    }
}

} // namespace
