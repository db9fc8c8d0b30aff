// The kept-picture item delegate: every cell looks as the styled delegate
// draws it, whether the cell is drawn or copied from a picture kept by this
// view or another, on a grab, enlarged, and on the window itself; a change
// of what decides a cell gives the new picture; a cell drawn before is
// copied rather than drawn again.
#include "support/ui/grab.h"
#include "ui/components/cell_pictures/cell_picture_store.h"
#include "ui/components/cell_pictures/kept_picture_item_delegate.h"

#include "support/ui/paint_counter.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QScrollBar>
#include <QStyleFactory>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kept_picture_item_delegate_test {

// A tree view that may colour each row before its cells are drawn: the whole
// row, or a line through it, so that a cell lies over pixels of two colours.
class RowView : public QTreeWidget
{
public:
    QColor under_cells;
    bool line_only = false;

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override
    {
        // The colour goes down before the base class draws the row, so the cells come on top of
        // it; an invalid colour, the default, paints nothing. The line is one pixel high at the
        // row's centre: a row from y 0 to 19 has it at y 9.
        if (under_cells.isValid()) {
            const QRect& row = option.rect;
            painter->fillRect(line_only ? QRect(row.left(), row.center().y(), row.width(), 1) : row,
                              under_cells);
        }
        QTreeWidget::drawRow(painter, option, index);
    }
};

// Counts the cells the style draws.
class CountingStyle : public QProxyStyle
{
public:
    // QProxyStyle takes ownership of the style it is given. Fusion is named outright, so the
    // counts do not depend on the platform's default style.
    CountingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        // The styled delegate draws a whole cell through one CE_ItemViewItem call, so one count is
        // one cell; a cell copied from a kept picture does not get here.
        if (element == CE_ItemViewItem)
            ++cells_drawn;
        QProxyStyle::drawControl(element, option, painter, widget);
    }

    // Mutable because drawControl is const. The count is not reset, so tests compare running
    // totals or differences.
    mutable int cells_drawn = 0;
};

QStyle* WindowsStyle()
{
    // QWidget::setStyle does not take ownership, so this one object is kept for the whole run and
    // shared by the views that use it.
    static const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Windows")));
    return style.get();
}

QPixmap Swatch(QColor colour)
{
    // Each call makes a new pixmap, so two views given the same colour hold icons with equal
    // pixels but different cache keys.
    QPixmap swatch(16, 16);
    swatch.fill(colour);
    return swatch;
}

QPalette Tinted(QPalette palette)
{
    // Without a colour group, setColor sets the active, inactive and disabled groups alike, so the
    // tint shows whether or not the view's window is active.
    palette.setColor(QPalette::Base, QColor(0x20, 0x50, 0x40));
    palette.setColor(QPalette::Text, QColor(0xf0, 0xe0, 0x80));
    palette.setColor(QPalette::Highlight, QColor(0x90, 0x30, 0x60));
    palette.setColor(QPalette::HighlightedText, QColor(0x10, 0x10, 0x10));
    return palette;
}

// The rows every case starts from: three rows of two columns, the first
// with an open child row.
void FillRows(RowView& view)
{
    view.setColumnCount(2);
    view.setHeaderLabels({QStringLiteral("Subject"), QStringLiteral("From")});
    const QStringList subjects{QStringLiteral("Figures 1"),
                               QStringLiteral("The totals of the day are final, and so are the week's"),
                               QStringLiteral("Figures 3")};
    const QStringList senders{QStringLiteral("alice"), QStringLiteral("bob"), QStringLiteral("carol")};
    for (int row = 0; row < 3; ++row)
        view.addTopLevelItem(new QTreeWidgetItem(QStringList{subjects[row], senders[row]}));
    // The child makes a fourth row, which the cell counts below rely on. It has to be added before
    // expandAll, which opens the items present at the time of the call.
    view.topLevelItem(0)->addChild(new QTreeWidgetItem(QStringList{QStringLiteral("Re: Figures 1"), "dave"}));
    view.expandAll();
    view.header()->resizeSection(0, 170);
    view.resize(280, 150);
}

// A view in a state; a focused view takes the keyboard focus before each
// drawing, as only one view holds it at a time.
struct ViewState
{
    // The default does nothing but can be called; an empty std::function would throw when MakeView
    // calls it.
    std::function<void(RowView&)> set_up = [](RowView&) {};
    bool focused = false;
};

void TakeFocus(RowView& view)
{
    // The view must be shown and its window active before it can hold the focus. A failed ASSERT
    // leaves only this helper: the failure is recorded, but the caller goes on to draw.
    view.show();
    QApplication::setActiveWindow(&view);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    ASSERT_TRUE(view.hasFocus());
}

std::unique_ptr<RowView> MakeView(const ViewState& state, bool keeps_pictures)
{
    auto view = std::make_unique<RowView>();
    // The delegate is the one difference between a plain view and a keeping one. setItemDelegate
    // does not take ownership, so the view is made the delegate's parent.
    if (keeps_pictures)
        view->setItemDelegate(new CKeptPictureItemDelegate(view.get()));
    FillRows(*view);
    // Runs after FillRows because the set-ups reach for rows that must exist by then, and some
    // replace the width it gave to column 0.
    state.set_up(*view);
    return view;
}

QImage Drawn(RowView& view, const ViewState& state)
{
    if (state.focused)
        TakeFocus(view);
    // One pixel format for all images lets == compare the pixels; QImage treats images of
    // different formats as unequal.
    return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The view drawn through a painter that enlarges it, as a zoomed preview draws it.
QImage DrawnEnlarged(RowView& view, const ViewState& state)
{
    if (state.focused)
        TakeFocus(view);
    return vc::test::RenderEnlarged(view);
}

void Select(RowView& view, int row)
{
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.topLevelItem(row)->setSelected(true);
}

TEST(KeptPictureItemDelegate, DrawsWhatTheStyledDelegateDraws)
{
    struct Case
    {
        const char* what;
        ViewState state;
    };
    const Case cases[] = {
        {"plain", {}},
        {"a selected row", {.set_up = [](RowView& view) { Select(view, 1); }}},
        {"a selected cell",
         {.set_up =
              [](RowView& view) {
                  view.setSelectionBehavior(QAbstractItemView::SelectItems);
                  view.topLevelItem(2)->setSelected(true);
              }}},
        {"the current row in a focused view",
         {.set_up = [](RowView& view) { view.setCurrentItem(view.topLevelItem(1), 0); }, .focused = true}},
        {"the current row, selected, in a focused view",
         {.set_up =
              [](RowView& view) {
                  view.setCurrentItem(view.topLevelItem(1), 1);
                  Select(view, 1);
              },
          .focused = true}},
        {"a disabled view",
         {.set_up =
              [](RowView& view) {
                  Select(view, 0);
                  view.setEnabled(false);
              }}},
        {"a disabled row",
         {.set_up = [](RowView& view) { view.topLevelItem(1)->setFlags(Qt::ItemIsSelectable); }}},
        {"an elided text", {.set_up = [](RowView& view) { view.header()->resizeSection(0, 90); }}},
        {"a text elided in the middle",
         {.set_up =
              [](RowView& view) {
                  view.setTextElideMode(Qt::ElideMiddle);
                  view.header()->resizeSection(0, 90);
              }}},
        {"a text longer than its cell, not elided",
         {.set_up =
              [](RowView& view) {
                  view.setTextElideMode(Qt::ElideNone);
                  view.header()->resizeSection(0, 90);
              }}},
        {"images",
         {.set_up =
              [](RowView& view) {
                  view.topLevelItem(0)->setIcon(0, QIcon(Swatch(QColor(0x30, 0x90, 0x30))));
                  view.topLevelItem(1)->setIcon(1, QIcon(Swatch(QColor(0x90, 0x30, 0x30))));
                  Select(view, 1);
              }}},
        {"check marks",
         {.set_up =
              [](RowView& view) {
                  view.topLevelItem(0)->setCheckState(0, Qt::Checked);
                  view.topLevelItem(1)->setCheckState(0, Qt::Unchecked);
                  view.topLevelItem(2)->setCheckState(0, Qt::PartiallyChecked);
              }}},
        {"right to left",
         {.set_up =
              [](RowView& view) {
                  view.setLayoutDirection(Qt::RightToLeft);
                  view.topLevelItem(2)->setIcon(0, QIcon(Swatch(QColor(0x30, 0x30, 0x90))));
                  Select(view, 0);
              }}},
        {"another palette",
         {.set_up =
              [](RowView& view) {
                  view.setPalette(Tinted(view.palette()));
                  Select(view, 2);
              }}},
        {"another font", {.set_up = [](RowView& view) { view.setFont(QFont(QStringLiteral("Serif"), 14)); }}},
        {"a bold row",
         {.set_up =
              [](RowView& view) {
                  QFont bold = view.font();
                  bold.setBold(true);
                  // An item keeps a font for each column, so both have to be set to make the whole
                  // row bold.
                  view.topLevelItem(1)->setFont(0, bold);
                  view.topLevelItem(1)->setFont(1, bold);
              }}},
        {"alternating rows",
         {.set_up =
              [](RowView& view) {
                  // The tree view paints the alternate row colour itself before it calls the
                  // delegate, so here a cell's background comes from outside the delegate.
                  view.setAlternatingRowColors(true);
                  Select(view, 1);
              }}},
        {"text and background colours of their own",
         {.set_up =
              [](RowView& view) {
                  view.topLevelItem(0)->setBackground(0, QColor(0xe0, 0xd0, 0x60));
                  view.topLevelItem(2)->setForeground(1, QColor(0x20, 0x60, 0xc0));
              }}},
        {"a gradient background",
         {.set_up =
              [](RowView& view) {
                  QLinearGradient gradient(0, 0, 100, 0);
                  gradient.setColorAt(0, Qt::white);
                  gradient.setColorAt(1, QColor(0x40, 0x80, 0xc0));
                  view.topLevelItem(1)->setBackground(0, gradient);
              }}},
        {"another style",
         {.set_up =
              [](RowView& view) {
                  view.setStyle(WindowsStyle());
                  Select(view, 1);
              }}},
        {"a colour under the cells",
         {.set_up = [](RowView& view) { view.under_cells = QColor(0xd0, 0xe0, 0xf0); }}},
        {"lines under the cells",
         {.set_up =
              [](RowView& view) {
                  view.under_cells = QColor(0xc0, 0x40, 0x40);
                  view.line_only = true;
              }}},
        {"a style sheet",
         {.set_up =
              [](RowView& view) {
                  // A style sheet makes Qt draw the view through a wrapper around its style, so
                  // the cells take their text colour and padding from the rules.
                  view.setStyleSheet(QStringLiteral("QTreeView::item { color: #a03070; padding-left: 3px }"));
              }}},
        {"scrolled sideways",
         {.set_up =
              [](RowView& view) {
                  // A column of 400 in a view 280 wide gives the scroll bar a range; a value set
                  // without one would be cut to 0.
                  view.setTextElideMode(Qt::ElideNone);
                  view.header()->resizeSection(0, 400);
                  view.horizontalScrollBar()->setValue(37);
              }}},
    };
    for (const Case& c : cases) {
        // The plain view keeps no pictures and so gives the standard. Views are made anew for each
        // case, but kept pictures are shared between views and can carry over, so even the first
        // drawing below may copy cells that an earlier case has drawn.
        const auto plain = MakeView(c.state, false);
        const QImage expected = Drawn(*plain, c.state);
        const auto first = MakeView(c.state, true);
        EXPECT_EQ(Drawn(*first, c.state), expected) << c.what;
        EXPECT_EQ(Drawn(*first, c.state), expected) << c.what << ", drawn again";
        // Another view in the same state copies the first one's pictures.
        const auto second = MakeView(c.state, true);
        EXPECT_EQ(Drawn(*second, c.state), expected) << c.what << ", kept by another view";
        // Pictures kept at normal size exist by now; the enlarged drawing must match a true
        // enlarged drawing and not come out as a stretched copy of them.
        EXPECT_EQ(DrawnEnlarged(*second, c.state), DrawnEnlarged(*plain, c.state)) << c.what << ", enlarged";
    }
}

TEST(KeptPictureItemDelegate, AChangeOfACellGivesItsNewPicture)
{
    struct Case
    {
        const char* what;
        std::function<void(RowView&)> change;
        bool focused = false;
    };
    const Case cases[] = {
        {"another text",
         [](RowView& view) { view.topLevelItem(2)->setText(0, QStringLiteral("Figures 4")); }},
        {"selected", [](RowView& view) { Select(view, 2); }},
        {"current in a focused view", [](RowView& view) { view.setCurrentItem(view.topLevelItem(2), 1); },
         true},
        {"a narrower column", [](RowView& view) { view.header()->resizeSection(0, 120); }},
        {"another elision", [](RowView& view) { view.setTextElideMode(Qt::ElideLeft); }},
        {"another alignment",
         [](RowView& view) { view.topLevelItem(0)->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter); }},
        {"another font", [](RowView& view) { view.setFont(QFont(QStringLiteral("Serif"), 12)); }},
        {"bold",
         [](RowView& view) {
             QFont bold = view.font();
             bold.setBold(true);
             view.topLevelItem(2)->setFont(0, bold);
         }},
        {"another palette", [](RowView& view) { view.setPalette(Tinted(view.palette())); }},
        {"a text colour of its own",
         [](RowView& view) { view.topLevelItem(1)->setForeground(0, Qt::darkRed); }},
        {"disabled", [](RowView& view) { view.setEnabled(false); }},
        {"an image", [](RowView& view) { view.topLevelItem(0)->setIcon(0, QIcon(Swatch(Qt::darkCyan))); }},
        {"checked", [](RowView& view) { view.topLevelItem(0)->setCheckState(1, Qt::Checked); }},
        {"right to left", [](RowView& view) { view.setLayoutDirection(Qt::RightToLeft); }},
        {"another style", [](RowView& view) { view.setStyle(WindowsStyle()); }},
        {"another colour under the cells",
         [](RowView& view) { view.under_cells = QColor(0xd0, 0xe0, 0xf0); }},
        {"another background role",
         [](RowView& view) { view.viewport()->setBackgroundRole(QPalette::AlternateBase); }},
    };
    for (const Case& c : cases) {
        const ViewState start{.focused = c.focused};
        const auto plain = MakeView(start, false);
        const auto kept = MakeView(start, true);
        // Drawing before the change leaves the old pictures in the store. A change that the
        // delegate overlooked would then bring an old picture back and fail the comparison below.
        const QImage before = Drawn(*kept, start);
        c.change(*plain);
        c.change(*kept);
        const QImage expected = Drawn(*plain, start);
        // If a change showed nothing, a stale picture would pass unnoticed, so such a case ends
        // the test here, before the remaining cases.
        ASSERT_NE(expected, before) << c.what << " changes nothing";
        EXPECT_EQ(Drawn(*kept, start), expected) << c.what;
    }
}

TEST(KeptPictureItemDelegate, ACellDrawnBeforeIsCopied)
{
    // Declared before the view, which does not own its style, so that it outlives the view.
    CountingStyle style;
    const auto view = MakeView({.set_up = [&style](RowView& view) { view.setStyle(&style); }}, true);
    view->grab();
    // Four open rows, the child included, times two columns.
    EXPECT_EQ(style.cells_drawn, 8);
    view->grab();
    EXPECT_EQ(style.cells_drawn, 8) << "drawn again";
    // The rows below the new one move down unchanged.
    view->insertTopLevelItem(0, new QTreeWidgetItem(QStringList{QStringLiteral("Figures 0"), "erin"}));
    view->grab();
    // Just the new row's two cells are added: 8 + 2. The old rows now lie lower and are still
    // found, so a cell's position in the view does not decide its picture.
    EXPECT_EQ(style.cells_drawn, 10);
    // A session's end forgets every picture: all cells are drawn anew.
    ForgetCellPictures();
    view->grab();
    // Five rows of two cells on top of the count so far: 10 + 10.
    EXPECT_EQ(style.cells_drawn, 20);
}

QImage OnScreen(QWidget& window)
{
    // Reads the pixels the window has on the screen, including what scrolling and partial repaints
    // left there; QWidget::grab would draw the widget afresh and hide such remains.
    return window.screen()
        ->grabWindow(window.winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A log pane's way: each new line is added at the bottom and scrolled to,
// and the window repaints what changed.
TEST(KeptPictureItemDelegate, DrawsOnTheWindowWhatTheStyledDelegateDraws)
{
    CountingStyle style;
    const auto set_up = [&style](RowView& view) {
        view.setStyle(&style);
        view.setTextElideMode(Qt::ElideNone);
        view.header()->setStretchLastSection(false);
        // At 330 the first column is wider than the 280-pixel view, so its cells run past the
        // visible edge. Stretching is off so that the second column keeps its own width.
        view.header()->resizeSection(0, 330);
    };
    const auto plain = MakeView({.set_up = set_up}, false);
    const auto kept = MakeView({.set_up = set_up}, true);
    for (RowView* view : {plain.get(), kept.get()}) {
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
    }
    // Eight lines on top of the four open rows make 12 in a window 150 pixels high, so the later
    // lines also test scrolling.
    for (int line = 0; line < 8; ++line) {
        int cells_drawn[2] = {};
        for (int view = 0; view < 2; ++view) {
            RowView& shown = view == 0 ? *plain : *kept;
            // Both views share the style and its count runs on, so each view's part is the
            // difference taken around its own change: the plain view's in cells_drawn[0], the
            // keeping view's in cells_drawn[1].
            const int drawn_before = style.cells_drawn;
            shown.addTopLevelItem(
                new QTreeWidgetItem(QStringList{QStringLiteral("Line %1 of the log").arg(line), "frank"}));
            shown.scrollToBottom();
            // The repaints may still be queued at this point; they must be done before the count
            // is read and before the other view starts to draw with the same style.
            vc::test::SettleRepaints();
            cells_drawn[view] = style.cells_drawn - drawn_before;
        }
        EXPECT_EQ(OnScreen(*kept), OnScreen(*plain)) << "line " << line;
        // Only the new line's cells are drawn; the others are copied.
        EXPECT_GT(cells_drawn[0], 2) << "line " << line;
        // The plain view draws more than the two new cells, which shows that the repaint reached
        // older lines too; the keeping view takes those from its pictures.
        EXPECT_EQ(cells_drawn[1], 2) << "line " << line;
    }
}

} // namespace kept_picture_item_delegate_test
