// What the list shows: value texts by column type, the odd-row shade, bold
// rows and progress cells, checked on the pixels the view draws.
#include "list_fixture.h"
#include "support/fatal_cases.h"
#include "support/ui/grab.h"
#include "support/ui/manual_clock.h"

#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "ui/components/list/list_display.h"
#include "ui/components/list/list_progress_cell.h"
#include "ui/components/list/vellum_list_model.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>

namespace {

using vc::test::GrabImage;
using vc::test::MakeColumns;

// A fixed comma and groups of three digits (the character with value 3 is the group size), so that
// the expected number texts do not depend on the machine's locale.
std::string CommaGrouped(std::int64_t value)
{
    return vc::FormatGroupedNumber(value, ",", "\3");
}

// Noon of 12 May 2026, local time: a day away from midnight either way.
std::int64_t LocalNoon()
{
    // The year counts from 1900 and the month from 0, so 126 and 4 mean May 2026. A
    // daylight-saving field of -1 leaves it to mktime to find out whether summer time applies.
    std::tm fields{};
    fields.tm_year = 126;
    fields.tm_mon = 4;
    fields.tm_mday = 12;
    fields.tm_hour = 12;
    fields.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&fields));
}

// The present time and the grouping function are passed in, so the texts depend on neither the
// clock nor the user's number format. Dates are compared with what the program's own formatting
// functions give, so those cases check which format is chosen and not how it looks.
TEST(ListDisplay, ValueTextsByColumnType)
{
    const std::int64_t now = LocalNoon();
    struct Case
    {
        const char* what;
        std::int32_t type;
        std::int64_t value;
        std::string shown;
    };
    // Sizes from 1024 on are divided by 1024 with the rest dropped: 1048575 is one byte short of
    // 1,024 KB and shows 1,023 KB. There is no larger unit, so a megabyte still reads in KB. The
    // tomorrow case shows that the short time form needs the same calendar day, not just a time
    // that is not in the past.
    const Case cases[] = {
        {"size below 1024", ColumnSize, 1023, "1,023 bytes"},
        {"size of 1024", ColumnSize, 1024, "1 KB"},
        {"whole kilobytes, not rounded", ColumnSize, 1048575, "1,023 KB"},
        {"a megabyte", ColumnSize, 1048576, "1,024 KB"},
        {"empty size", ColumnSize, 0, "0 bytes"},
        {"negative size", ColumnSize, -5, ""},
        {"integer", ColumnInteger, -1234567, "-1,234,567"},
        {"date and time", ColumnDateTime, now, DateTimeFormat(now)},
        {"no time", ColumnTimeIfToday, 0, ""},
        {"earlier today", ColumnTimeIfToday, now - 3600, TimeFormat(now - 3600)},
        {"yesterday", ColumnTimeIfToday, now - 86400, DateTimeFormat(now - 86400)},
        {"tomorrow", ColumnTimeIfToday, now + 86400, DateTimeFormat(now + 86400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListValueText(c.type, c.value, now, &CommaGrouped), c.shown) << c.what;
}

TEST(ListDisplay, TimeIfTodayFollowsTheListsClock)
{
    // Declared before the list and therefore destroyed after it, so the list has its clock for as
    // long as it lives.
    vc::test::ManualClock clock;
    clock.Advance(7); // the mask is drawn from the tick, and never 0
    clock.SetNow(LocalNoon());
    CVellumListCtrl list(clock, nullptr);
    const auto columns = MakeColumns({{ColumnTimeIfToday}});
    list.InitColumns(1, 0, columns.data(), -1, true);
    list.InitRows(2);
    list.SetDate(0, 0, LocalNoon() - 60);
    list.SetDate(1, 0, LocalNoon() - 86400);
    list.Redisplay();
    const VellumListModel& model = *list.ListModel();
    // Redisplay may have put the rows in another order, so the row with today's value is looked up
    // by its date. With two rows, 1 - today is the other one.
    const int today = list.GetItemDate(0, 0) == LocalNoon() - 60 ? 0 : 1;
    EXPECT_EQ(model.DisplayText(today, 0).toStdString(), TimeFormat(LocalNoon() - 60));
    EXPECT_EQ(model.DisplayText(1 - today, 0).toStdString(), DateTimeFormat(LocalNoon() - 86400));
    // Only the clock moves; there is no new date and no Redisplay. The text must change all the
    // same, so it has to be worked out when asked for and cannot be stored with the row.
    clock.SetNow(LocalNoon() + 86400);
    EXPECT_EQ(model.DisplayText(today, 0).toStdString(), DateTimeFormat(LocalNoon() - 60)) << "a day later";
}

// The direction is chosen once for the whole colour. When all channels are at least 10, each loses
// 10, so (10, 10, 10) becomes black. When one is below 10, all gain 10: the 9 in (100, 9, 200)
// makes the other two brighter as well. Without a limit at 255, a channel of 250 comes to 260 and
// wraps to 4.
TEST(ListDisplay, OddRowShade)
{
    struct Case
    {
        QColor background;
        QColor shade;
    };
    const Case cases[] = {
        {QColor(255, 255, 255), QColor(245, 245, 245)}, {QColor(0, 0, 0), QColor(10, 10, 10)},
        {QColor(10, 10, 10), QColor(0, 0, 0)},          {QColor(100, 9, 200), QColor(110, 19, 210)},
        {QColor(5, 128, 250), QColor(15, 138, 4)}, // a channel wraps, as in a colour reference
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadedRowColour(c.background), c.shade) << c.background.name().toStdString();
}

// Each role gets its own colour, so a pixel read from the screen tells which role it was drawn
// with. The remaining roles come from the application's palette.
QPalette TestPalette()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Light, QColor(250, 250, 240));
    palette.setColor(QPalette::Midlight, QColor(200, 220, 160));
    palette.setColor(QPalette::Highlight, QColor(30, 60, 200));
    palette.setColor(QPalette::Dark, QColor(128, 128, 128));
    return palette;
}

// Ids are given from 1 in the order of the texts passed in, before Redisplay can sort the rows.
// Callers whose texts are not in sorted order should find their rows with FindRow.
std::unique_ptr<CVellumListCtrl> ShownTextList(const std::vector<std::string>& texts)
{
    auto list = vc::test::MakeList({{ColumnText}, {ColumnInteger}});
    list->setPalette(TestPalette());
    list->InitRows(static_cast<int>(texts.size()));
    for (int row = 0; row < static_cast<int>(texts.size()); ++row) {
        list->SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
        list->SetText(row, 0, texts[static_cast<std::size_t>(row)]);
    }
    list->Redisplay();
    list->resize(300, 200);
    list->show();
    return list;
}

TEST(ListDisplay, OddRowsLieOnTheShadedBackground)
{
    auto list = ShownTextList({"a", "b", "c", "d"});
    const QImage image = GrabImage(list->viewport());
    for (int row = 0; row < 4; ++row) {
        const QRect cell = list->visualRect(list->ListModel()->index(row, 1));
        // Rows count from 0, so the second and fourth are shaded: white less 10 on each channel is
        // 245.
        const QColor expected = (row & 1) ? QColor(245, 245, 245) : QColor(Qt::white);
        EXPECT_EQ(image.pixelColor(cell.center()), expected) << "row " << row;
    }
}

// The rightmost pixel of a row's first cell that is darker than mid grey.
int RightmostTextPixel(const QImage& image, QRect cell)
{
    // Stays -1 when the cell has no dark pixel, which the caller has to rule out before comparing
    // widths.
    int rightmost = -1;
    for (int y = cell.top(); y <= cell.bottom(); ++y) {
        for (int x = cell.left(); x <= cell.right(); ++x) {
            // The threshold lets black letters through but neither the white nor the 245 grey
            // background, nor the faint edges of smoothed letters.
            if (qGray(image.pixel(x, y)) < 128)
                rightmost = std::max(rightmost, x);
        }
    }
    return rightmost;
}

TEST(ListDisplay, BoldRowsUseABoldCopyOfTheListFont)
{
    auto list = ShownTextList({"WWWW", "x", "WWWW"});
    // Wide enough that the bold text is not shortened, which would hide the difference in width.
    list->header()->resizeSection(0, 200);
    // Equal texts in rows 1 and 3 make the font the only difference between them. The "x" sorts
    // elsewhere, so both rows are found by id.
    const int plain_row = list->FindRow(1);
    const int bold_row = list->FindRow(3);
    list->SetRowBold(bold_row, true);
    list->Redisplay();
    // The model's font may set the weight alone. Resolving it against the list's font fills in the
    // rest, as the view does when drawing, and the family and size can then be compared.
    const QFont font = list->ListModel()
                           ->data(list->ListModel()->index(bold_row, 0), Qt::FontRole)
                           .value<QFont>()
                           .resolve(list->font());
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_EQ(font.family(), list->font().family());
    EXPECT_EQ(font.pointSizeF(), list->font().pointSizeF());

    const QImage image = GrabImage(list->viewport());
    const int plain = RightmostTextPixel(image, list->visualRect(list->ListModel()->index(plain_row, 0)));
    const int bold = RightmostTextPixel(image, list->visualRect(list->ListModel()->index(bold_row, 0)));
    ASSERT_GT(plain, 0);
    EXPECT_GT(bold, plain) << "the same text is wider in bold";
}

TEST(ListDisplay, ProgressLabels)
{
    struct Case
    {
        float first;
        const char* label;
    };
    const Case cases[] = {
        {0.9996F, "99.9%"}, {1.0F, "100.0%"}, {-0.5F, "50.0%"},     {0.8F, "80.0%"},
        {0.0F, "0.0%"},     {1.5F, "150.0%"}, {-0.99996F, "99.9%"}, {0.12345F, "12.3%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProgressLabel(c.first).toStdString(), c.label) << c.first;
}

// Half of 295 is 147.5 and gives 147 pixels, and the sign makes no difference. Unlike the label,
// the length stops at the full width.
TEST(ListDisplay, ProgressBarLengthTruncates)
{
    EXPECT_EQ(ProgressBarLength(295, 0.5), 147);
    EXPECT_EQ(ProgressBarLength(295, -0.5), 147);
    EXPECT_EQ(ProgressBarLength(100, 0.999), 99);
    EXPECT_EQ(ProgressBarLength(100, 1.0), 100);
    EXPECT_EQ(ProgressBarLength(100, 2.0), 100) << "never past the cell";
}

// Light stands for the palette's Midlight, not for QPalette::Light, which is the colour of the
// empty part of the bar.
enum class Fill { None, Light, Highlight };

// Both ends are fractions of the bar's width without a sign, so a first value of -0.5 has a
// long_end of 0.5. The value of short_end counts only when short_bar is not None.
struct ProgressCase
{
    const char* what;
    float first;
    float second;
    Fill long_bar;   // from the bar's start to the first value
    Fill short_bar;  // from the bar's start to the second value, when it shows
    double long_end; // the fraction where the long bar ends
    double short_end;
};

// The colour most pixels of the bar area's column x have (labels cover a few).
QColor StripColour(const QImage& image, int x, const ProgressCellLayout& box)
{
    // The colour with the most pixels wins, so a label crossing the column does not change the
    // answer. The area must have at least one line of pixels, as an empty map has no largest entry
    // to read.
    std::map<QRgb, int> counts;
    for (int y = box.bar_top; y < box.bottom; ++y)
        ++counts[image.pixel(x, y)];
    return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                      return a.second < b.second;
                  })->first);
}

// Two bars appear only when the second value is above 0 and below the first: for 0.8 and 0.3 the
// long bar turns light and the short one takes the highlight colour. With a second value that is
// equal, larger or -1, the first bar has the highlight colour alone. A negative first value gives
// a single light bar.
TEST(ListDisplay, ProgressCellsOnScreen)
{
    const ProgressCase cases[] = {
        {"almost done", 0.9996F, -1.0F, Fill::Highlight, Fill::None, 0.9996, 0},
        {"done", 1.0F, 1.0F, Fill::Highlight, Fill::None, 1.0, 0},
        {"nothing done yet", 0.0F, 0.0F, Fill::Highlight, Fill::None, 0.0, 0},
        {"negative: a light bar", -0.5F, 0, Fill::Light, Fill::None, 0.5, 0},
        {"second below first", 0.8F, 0.3F, Fill::Light, Fill::Highlight, 0.8, 0.3},
        {"no second", 0.8F, -1.0F, Fill::Highlight, Fill::None, 0.8, 0},
        {"second above first", 0.3F, 0.8F, Fill::Highlight, Fill::None, 0.3, 0},
    };
    const QPalette palette = TestPalette();
    const auto colour_of = [&palette](Fill fill) {
        return fill == Fill::Light ? palette.color(QPalette::Midlight) : palette.color(QPalette::Highlight);
    };
    const int rows = static_cast<int>(std::size(cases));
    auto list = vc::test::MakeList({{ColumnText}, {ColumnProgress}});
    list->setPalette(palette);
    list->header()->resizeSection(1, 300);
    list->InitRows(rows);
    for (int row = 0; row < rows; ++row) {
        list->SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
        // The letters "a", "b", "c" and on sort in the order of the cases, so after Redisplay row
        // n on the screen is still cases[n].
        list->SetText(row, 0, std::string(1, static_cast<char>('a' + row)));
        list->SetProgress(row, 1, cases[row].first, cases[row].second);
    }
    list->Redisplay();
    list->resize(420, 300);
    list->show();
    const QImage image = GrabImage(list->viewport());

    for (int row = 0; row < rows; ++row) {
        const ProgressCase& c = cases[row];
        const QRect cell = list->visualRect(list->ListModel()->index(row, 1));
        const ProgressCellLayout box = LayOutProgressCell(cell);
        // The row's own background, shaded on odd rows. The label of a full bar is looked for in
        // this colour further down.
        const QColor window = (row & 1) ? ShadedRowColour(Qt::white) : QColor(Qt::white);
        EXPECT_EQ(image.pixelColor(box.left, box.bottom), palette.color(QPalette::Dark)) << c.what;
        EXPECT_EQ(image.pixelColor(box.left + 1, box.top + 1), QColor(Qt::black)) << c.what;

        // The first pixel past the bar: its last one is long_end - 1. At a value of 0 this equals
        // bar_left and there is no bar to check.
        const int long_end = box.bar_left + ProgressBarLength(box.bar_width, c.long_end);
        if (long_end > box.bar_left) {
            // Both bars start at the same place and the short one lies on top, so where there is
            // one, it decides the colour at the start.
            const Fill first_strip = c.short_bar == Fill::None ? c.long_bar : c.short_bar;
            EXPECT_EQ(StripColour(image, box.bar_left + 1, box), colour_of(first_strip)) << c.what;
            EXPECT_EQ(StripColour(image, long_end - 2, box), colour_of(c.long_bar)) << c.what;
        }
        // Left out for bars that end at or near the right edge, where no empty part is wide enough
        // to look at.
        if (long_end + 2 < box.right) {
            EXPECT_EQ(StripColour(image, box.right - 2, box), palette.color(QPalette::Light)) << c.what;
        }
        // The exact end is checked only for bars that end more than 0.2 away from the middle, so
        // 0.8 is checked and 0.5 is not. The pixel past the end must also still lie inside the
        // box, which rules out a full bar.
        if (std::abs(c.long_end - 0.5) > 0.2 && long_end > box.bar_left && long_end < box.right) {
            EXPECT_EQ(StripColour(image, long_end - 1, box), colour_of(c.long_bar))
                << c.what << ": last pixel";
            EXPECT_EQ(StripColour(image, long_end, box), palette.color(QPalette::Light))
                << c.what << ": past it";
        }
        // Looks just inside and just past the end of the short bar: the highlight colour has to
        // change to the light bar beneath it, not to the empty colour.
        if (c.short_bar != Fill::None) {
            const int short_end = box.bar_left + ProgressBarLength(box.bar_width, c.short_end);
            EXPECT_EQ(StripColour(image, short_end - 2, box), colour_of(c.short_bar)) << c.what;
            EXPECT_EQ(StripColour(image, short_end + 1, box), colour_of(c.long_bar)) << c.what;
        }
        if (c.first >= 1.0F) {
            // A QRect built from two corners includes both, hence the 1 taken off the right and
            // bottom edges.
            const QRect bar(QPoint(box.bar_left, box.bar_top), QPoint(box.right - 1, box.bottom - 1));
            EXPECT_GT(vc::test::CountPixels(image.copy(bar), window), 0)
                << c.what << ": the label over the bar";
            // On a full bar no part of the label may be left in the normal black text colour.
            EXPECT_EQ(vc::test::CountPixels(image.copy(bar), Qt::black), 0) << c.what;
        }
    }
}

// A first value of -1 means that there is no progress at all, unlike -0.5, which draws a light bar
// of half the width. The cell must then be plain background across its whole area.
TEST(ListDisplay, NoProgressShowsTheRowColour)
{
    const QPalette palette = TestPalette();
    auto list = vc::test::MakeList({{ColumnProgress}});
    list->setPalette(palette);
    list->InitRows(3);
    for (int row = 0; row < 3; ++row) {
        list->SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
        list->SetProgress(row, 0, -1.0, 0);
    }
    list->Redisplay();
    list->resize(300, 200);
    list->show();
    list->selectionModel()->select(list->ListModel()->index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The selection colour expected for the last row is the one of a list without focus. With
    // focus the row would be drawn in another colour, so the test stops here.
    ASSERT_FALSE(list->hasFocus());
    const QImage image = GrabImage(list->viewport());
    const QColor expected[] = {Qt::white, ShadedRowColour(Qt::white), palette.color(QPalette::Midlight)};
    for (int row = 0; row < 3; ++row) {
        const QRect cell = list->visualRect(list->ListModel()->index(row, 0));
        // The count has to equal the whole area of the cell, so a single pixel of a frame or label
        // fails the test.
        EXPECT_EQ(vc::test::CountPixels(image.copy(cell), expected[row]), cell.width() * cell.height())
            << "row " << row << ": no box, no label";
    }
}

struct FillLog
{
    CVellumListCtrl* list = nullptr;
    std::vector<std::uint64_t> filled;
};

// Writes to the list while the list is being drawn. The row is found by its user data, since the
// ids 7 and 8 say nothing about where the rows stand.
void FillProgressRow(std::uint64_t user_data, void* context)
{
    auto* log = static_cast<FillLog*>(context);
    log->filled.push_back(user_data);
    const int row = log->list->FindRow(user_data);
    log->list->SetProgress(row, 0, 0.5, -1.0, true);
    log->list->SetRowBold(row, true, true);
}

// Here the fill is set off by painting, not by a direct question to the model. Redisplay alone
// must not ask for anything, and a second painting must not ask again.
TEST(ListDisplay, StaleRowsAreFilledOnceWhenFirstDrawn)
{
    auto list = vc::test::MakeList(
        {{ColumnProgress}, {ColumnText}, {ColumnText}, {ColumnText}, {ColumnDateTime}}, 4, 4);
    FillLog log{list.get(), {}};
    list->SetRowRefreshCallback(&FillProgressRow, &log);
    list->SetRowOnDemand(7, 100);
    list->SetRowOnDemand(8, 200);
    list->Redisplay();
    ASSERT_TRUE(log.filled.empty());
    list->resize(300, 200);
    list->show();
    GrabImage(list->viewport());
    // Which row is drawn first does not matter; what counts is that both ids are there once, even
    // if a row's cells are drawn in several steps.
    std::sort(log.filled.begin(), log.filled.end());
    EXPECT_EQ(log.filled, (std::vector<std::uint64_t>{7, 8}));
    EXPECT_EQ(list->GetItemProgress(0, 0).first, 0.5);
    GrabImage(list->viewport());
    EXPECT_EQ(log.filled.size(), 2u) << "filled rows are no longer stale";
}

// The fatal cases below hold plain function addresses, so the calls are wrapped in functions
// without arguments. Image columns have no value text, and asking for one has to end the program.
void TextOfAnImageColumnType()
{
    ListValueText(ColumnImage, 1, 0);
}

void TextOfAnUnknownType()
{
    ListValueText(8, 1, 0);
}

// The name ends in DeathTest because googletest runs such suites ahead of the others, before more
// threads may have been started.
TEST(ListDisplayDeathTest, ValueTextsOfOtherTypesAreFatal)
{
    const vc::test::FatalCase cases[] = {
        {"image column", &TextOfAnImageColumnType, "CVellumListCtrl::OnGetDispInfo"},
        {"type 8", &TextOfAnUnknownType, "CVellumListCtrl::OnGetDispInfo"},
    };
    vc::test::expect_fatal_cases(cases);
}

} // namespace
