// The flat header: sections moved by dragging with the drop rule, fixed
// sections that keep their width, width limits, the sort triangle and tips.
#include "ui/components/header/flat_header_ctrl.h"
#include "ui/components/header/section_drop.h"
#include "ui/components/list/vellum_list_ctrl.h"

#include <QPixmap>
#include <QStandardItemModel>
#include <QStyleOptionHeader>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A shown list of five text columns, 100 pixels each.
std::unique_ptr<CVellumListCtrl>
MakeShownList(std::vector<std::int32_t> types = std::vector<std::int32_t>(5, ColumnText),
              int header_image_size = 0)
{
    auto list = std::make_unique<CVellumListCtrl>();
    // A size of 0 leaves the header without an image list.
    if (header_image_size > 0) {
        QPixmap image(header_image_size, header_image_size);
        image.fill(Qt::darkBlue);
        list->SetHeaderImageList({QIcon(image)}, QSize(header_image_size, header_image_size));
    }
    std::vector<ListColumnDesc> columns;
    for (std::size_t i = 0; i < types.size(); ++i) {
        ListColumnDesc desc;
        desc.type = types[i];
        // The titles are numbered by column; the tests for tips and automatic width rely on these
        // texts.
        desc.title = "Title " + std::to_string(i);
        desc.width = 100;
        columns.push_back(desc);
    }
    list->InitColumns(static_cast<int>(columns.size()), 0, columns.data(), -1, true);
    // Five columns take 500 of the 700 pixels, which leaves empty header to the right where a
    // section can be dropped.
    list->resize(700, 200);
    list->show();
    // The mouse tests need a window that is on the screen. EXPECT is used because ASSERT cannot
    // return from a function that has a result.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    return list;
}

// The index is the position on the screen and the value is the column shown there: {0, 2, 1, 3, 4}
// means that column 2 stands second.
std::vector<int> VisualOrder(const QHeaderView& header)
{
    std::vector<int> order;
    for (int position = 0; position < header.count(); ++position)
        order.push_back(header.logicalIndex(position));
    return order;
}

// The offset is not limited to the section's width, so 150 in a section 100 wide gives a point 50
// pixels beyond it.
QPoint SectionPoint(const QHeaderView& header, int logical, int x_offset)
{
    return {header.sectionViewportPosition(logical) + x_offset, header.viewport()->height() / 2};
}

// Moves in steps, as a hand would, so that the header sees movement with the button held before
// the drop. From 250 to 75 the step is rounded to -44, giving 206, 162 and 118; the last move then
// goes to the exact target, so rounding does not shift the drop.
void Drag(QWidget* target, QPoint from, QPoint to)
{
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, from);
    const QPoint step = (to - from) / 4;
    for (int i = 1; i < 4; ++i)
        QTest::mouseMove(target, from + step * i);
    QTest::mouseMove(target, to);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, to);
}

struct DropCase
{
    const char* what;
    // A function rather than a fixed point, because the position is worked out from the header of
    // the list made for that case.
    std::function<QPoint(const QHeaderView&)> drop_point;
    std::vector<int> expected;
};

TEST(FlatHeader, DraggedSectionsLandByTheDropRule)
{
    const std::vector<int> unchanged{0, 1, 2, 3, 4};
    // Every case drags column 2 by its middle, x = 250. The half of the section under the pointer
    // decides the side: x = 75 lands after column 0, x = 25 before it. The left half of the fourth
    // section is the dragged section's own right edge, so nothing moves.
    const DropCase cases[] = {
        {"right half of the first",
         [](const QHeaderView& h) { return SectionPoint(h, 0, 75); },
         {0, 2, 1, 3, 4}},
        {"left half of the first",
         [](const QHeaderView& h) { return SectionPoint(h, 0, 25); },
         {2, 0, 1, 3, 4}},
        {"right half of the last",
         [](const QHeaderView& h) { return SectionPoint(h, 4, 75); },
         {0, 1, 3, 4, 2}},
        {"left half of the fourth", [](const QHeaderView& h) { return SectionPoint(h, 3, 25); }, unchanged},
        {"right half of itself", [](const QHeaderView& h) { return SectionPoint(h, 2, 80); }, unchanged},
        {"left half of the second",
         [](const QHeaderView& h) { return SectionPoint(h, 1, 10); },
         {0, 2, 1, 3, 4}},
        {"right of every section", [](const QHeaderView& h) { return SectionPoint(h, 4, 150); }, unchanged},
        {"below the header",
         [](const QHeaderView& h) {
             return QPoint(h.sectionViewportPosition(0) + 20, h.viewport()->height() + 30);
         },
         unchanged},
    };
    for (const DropCase& c : cases) {
        // A new list for each case, so that one case's order does not carry over into the next.
        auto list = MakeShownList();
        CFlatHeaderCtrl& header = *list->FlatHeader();
        Drag(header.viewport(), SectionPoint(header, 2, 50), c.drop_point(header));
        EXPECT_EQ(VisualOrder(header), c.expected) << c.what;
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(header.sectionSize(column), 100) << c.what;
    }
}

TEST(FlatHeader, TheOwnerMayRefuseADragAsItStartsOrItsDrop)
{
    const struct
    {
        const char* what;
        bool refuse_begin;
        bool refuse_end;
        std::vector<int> expected;
    } cases[] = {{"allowed", false, false, {0, 2, 1, 3, 4}},
                 {"refused as it starts", true, false, {0, 1, 2, 3, 4}},
                 {"drop refused", false, true, {0, 1, 2, 3, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto list = MakeShownList();
        CFlatHeaderCtrl& header = *list->FlatHeader();
        std::vector<int> asked_begin;
        std::vector<int> asked_end;
        // The first function is asked as the drag starts and the second at the drop; true refuses.
        // Both note the section they were given.
        header.SetDragVeto({[&](int section) {
                                asked_begin.push_back(section);
                                return c.refuse_begin;
                            },
                            [&](int section) {
                                asked_end.push_back(section);
                                return c.refuse_end;
                            }});
        int clicks = 0;
        QObject::connect(&header, &QHeaderView::sectionClicked, [&clicks] { ++clicks; });
        Drag(header.viewport(), SectionPoint(header, 2, 50), SectionPoint(header, 0, 75));
        EXPECT_EQ(VisualOrder(header), c.expected);
        EXPECT_EQ(asked_begin, std::vector<int>{2});
        // A drag refused at its start does not reach the drop, so the second question is not
        // asked.
        EXPECT_EQ(asked_end, c.refuse_begin ? std::vector<int>{} : std::vector<int>{2});
        EXPECT_EQ(clicks, 0) << "a drag is no click";
    }
}

TEST(FlatHeader, DropRuleTable)
{
    struct Case
    {
        // Slots are the gaps between sections, from 0 before the first to 5 after the last of
        // five. Taking a section out moves those to its right down by one, so from 2 to slot 5
        // ends at position 4. Slots 2 and 3 are the edges of section 2 itself and give -1, no
        // move, as does the missing slot -1.
        int from, slot, target;
    } const cases[] = {{2, 1, 1}, {2, 0, 0}, {2, 2, -1}, {2, 3, -1},
                       {2, 5, 4}, {0, 5, 4}, {4, 0, 0},  {2, -1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(DropTargetPosition(c.from, c.slot), c.target) << c.from << " to slot " << c.slot;
    // The section at position 1 runs from 100 to 200 with its middle at 150: 149 still gives the
    // slot before it, 150 the slot after it.
    EXPECT_EQ(DropSlotAt(1, 149, 100, 100), 1);
    EXPECT_EQ(DropSlotAt(1, 150, 100, 100), 2);
    EXPECT_EQ(DropSlotAt(-1, 150, 100, 100), -1);
}

TEST(FlatHeader, FixedSectionsKeepTheirWidth)
{
    // 16-pixel header images: the image column is 32 wide and fixed; the
    // text columns may not get narrower than that.
    auto list = MakeShownList({ColumnText, ColumnImage, ColumnText}, 16);
    CFlatHeaderCtrl& header = *list->FlatHeader();
    EXPECT_EQ(header.sectionSize(1), 32);
    EXPECT_EQ(header.sectionResizeMode(1), QHeaderView::Fixed);

    // Dragging the dividers: the text column follows, the image column does not.
    const QPoint text_divider = SectionPoint(header, 0, 99);
    Drag(header.viewport(), text_divider, text_divider + QPoint(40, 0));
    EXPECT_EQ(header.sectionSize(0), 140);
    // Worked out after the first drag, since the wider text column has pushed the image column 40
    // pixels to the right.
    const QPoint image_divider = SectionPoint(header, 1, 31);
    Drag(header.viewport(), image_divider, image_divider + QPoint(40, 0));
    EXPECT_EQ(header.sectionSize(1), 32);
    EXPECT_EQ(VisualOrder(header), (std::vector<int>{0, 1, 2}))
        << "a press on a fixed divider starts no drag";

    // Limits do not apply to a fixed section; it reports its width as both.
    HDITEMEX extension;
    ASSERT_EQ(header.GetItemEx(1, &extension), 1);
    // The call is accepted and answers 1, yet the minimum of 50 has no effect on the fixed width,
    // and reading back gives 32.
    extension.min_width = 50;
    ASSERT_EQ(header.SetItemEx(1, extension), 1);
    EXPECT_EQ(header.sectionSize(1), 32);
    ASSERT_EQ(header.GetItemEx(1, &extension), 1);
    EXPECT_EQ(extension.min_width, 32);
    EXPECT_EQ(extension.max_width, 32);
    EXPECT_EQ(extension.tip_text, "Title 1");

    // Other sections stay within their limits, however they are resized.
    header.resizeSection(2, 10);
    EXPECT_EQ(header.sectionSize(2), 32);
    ASSERT_EQ(header.GetItemEx(2, &extension), 1);
    EXPECT_EQ(extension.flags, 0x1Au);
    // The values were just read from section 2, so writing them back changes the maximum and keeps
    // the rest. A width of 200 is then cut to 80, as 10 was raised to 32 before.
    extension.max_width = 80;
    header.SetItemEx(2, extension);
    header.resizeSection(2, 200);
    EXPECT_EQ(header.sectionSize(2), 80);
}

TEST(FlatHeader, ExtensionsPastTheCountAnswerZero)
{
    auto list = MakeShownList({ColumnText, ColumnText});
    HDITEMEX extension;
    // With two columns the valid indexes are 0 and 1, so 2 is the first one past the end. Reading
    // and writing both answer 0 there, and writing does so for a negative index too.
    EXPECT_EQ(list->FlatHeader()->GetItemEx(2, &extension), 0);
    EXPECT_EQ(list->FlatHeader()->SetItemEx(2, extension), 0);
    EXPECT_EQ(list->FlatHeader()->SetItemEx(-1, extension), 0);
}

TEST(FlatHeader, AutomaticWidthCountsTheParts)
{
    auto list = MakeShownList({ColumnText, ColumnText});
    CFlatHeaderCtrl& header = *list->FlatHeader();
    // Measured with the header's own font, so the expected width holds whatever font the machine
    // provides.
    const int text = header.fontMetrics().horizontalAdvance("Title 0");
    HDITEMEX extension;
    extension.flags = kHeaderAutoWidth | kHeaderAutoWidthArrow;
    ASSERT_EQ(header.SetItemEx(0, extension), 1);
    // The fixed parts add up to 26 pixels: a title 50 wide would give a section of 76.
    EXPECT_EQ(header.sectionSize(0), 6 + text + 6 + 8 + 6);
    extension.flags = kHeaderAutoWidth;
    extension.min_width = 300;
    header.SetItemEx(0, extension);
    EXPECT_EQ(header.sectionSize(0), 300) << "the minimum wins over the content";
}

// The functions that fill a style option are protected in QHeaderView; deriving from the header
// makes the arrow it would paint readable without comparing pixels.
struct StyleProbe : CFlatHeaderCtrl
{
    QStyleOptionHeader::SortIndicator ArrowOf(int logical) const
    {
        QStyleOptionHeader option;
        // The general state of the header is filled in first, then what belongs to the one
        // section, which includes the arrow.
        initStyleOption(&option);
        initStyleOptionForIndex(&option, logical);
        return option.sortIndicator;
    }
};

TEST(FlatHeader, SortTrianglePointsUpWhenAscending)
{
    // Three model columns give the header its sections without a list around it. The model is
    // declared first, so it outlives the header that uses it.
    QStandardItemModel model(1, 3);
    StyleProbe header;
    header.setModel(&model);
    header.SetSortColumn(1, true);
    EXPECT_EQ(header.ArrowOf(1), QStyleOptionHeader::SortUp);
    EXPECT_EQ(header.ArrowOf(0), QStyleOptionHeader::None);
    // The same column again with the other direction: the arrow has to turn, not just appear.
    header.SetSortColumn(1, false);
    EXPECT_EQ(header.ArrowOf(1), QStyleOptionHeader::SortDown);
}

TEST(FlatHeader, TipsAreTheColumnTitles)
{
    auto list = MakeShownList({ColumnText, ColumnText});
    const CFlatHeaderCtrl& header = *list->FlatHeader();
    EXPECT_EQ(header.TipTextAt(SectionPoint(header, 1, 50)), "Title 1");
    // Section 1 is 100 wide, so an offset of 150 lies on the empty part of the header, where the
    // answer is an empty text.
    EXPECT_EQ(header.TipTextAt(SectionPoint(header, 1, 150)), "") << "past the last section";
}

} // namespace
