// Stored window placements: the 44-byte value, values of another size
// ignored, and a stored window reopened centred over its parent and pushed
// inside the screen's available area.
#include "ui/components/profile/profile.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/resize/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

namespace {

// Every stored value in these tests goes under this one entry, and
// MissingOrWrongSizedValuesChangeNothing expects it to be absent at its start, so a value must not
// survive from one test into the next.
constexpr const char* kPlacementEntry = "Notes Dialog";

// Writes through EncodePlacement, so LoadPlacement is fed the same byte layout that
// FortyFourLittleEndianBytes pins down.
void Store(const QRect& normal, std::int32_t show_command = WindowPlacement::kShowNormal)
{
    WindowPlacement placement;
    placement.show_command = show_command;
    placement.normal = normal;
    Profile().WriteProfileBinary(kDialogSettingsSection, kPlacementEntry, EncodePlacement(placement));
}

// The expected rectangles are built from the real available area, so they hold for any screen size
// and for a task bar on any side.
QRect WorkArea()
{
    return QGuiApplication::primaryScreen()->availableGeometry();
}

TEST(WindowPlacement, FortyFourLittleEndianBytes)
{
    WindowPlacement placement;
    placement.flags = 2;
    placement.show_command = WindowPlacement::kShowMaximized;
    placement.minimized_position = {-1, -1};
    placement.maximized_position = {-8, -8};
    // QRect built from two points includes both corners, so this one is 100 x 200, while the bytes
    // hold the edges one past them: 110 is 6e and 220 is dc.
    placement.normal = QRect(QPoint(10, 20), QPoint(109, 219)); // right 110, bottom 220 exclusive
    const QByteArray bytes = EncodePlacement(placement);
    // The first four bytes hold the length, 44 or 2c. Negative coordinates are two's complement
    // with the low byte first, so -8 becomes f8ffffff.
    EXPECT_EQ(bytes.toHex().toStdString(), "2c000000"
                                           "02000000"
                                           "03000000"
                                           "ffffffffffffffff"
                                           "f8fffffff8ffffff"
                                           "0a000000140000006e000000dc000000");
    const std::optional<WindowPlacement> decoded = DecodePlacement(bytes);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->flags, 2);
    EXPECT_EQ(decoded->show_command, 3);
    EXPECT_EQ(decoded->maximized_position, QPoint(-8, -8));
    EXPECT_EQ(decoded->normal, placement.normal);
}

TEST(WindowPlacement, OtherSizesAreNoPlacement)
{
    const QByteArray valid = EncodePlacement(WindowPlacement{});
    // The length has to match exactly: 0, 43, 45 and 88 bytes are refused, although the last two
    // begin with a complete valid value.
    for (const QByteArray& bytes : {QByteArray(), valid.left(43), valid + '\0', valid + valid})
        EXPECT_FALSE(DecodePlacement(bytes).has_value()) << bytes.size();
}

TEST(LoadPlacement, ReopensCentredOverTheParentInsideTheWorkArea)
{
    const QRect work = WorkArea();
    struct Case
    {
        const char* what;
        QRect reference;
        QRect stored;
        QRect expected;
    };
    // The stored size counts here, not the stored position. In the first case left is 100 + (400 -
    // 200) / 2 = 200 from the work area's edge. In the third, centring gives right - 150, so the
    // 300 wide window would stick out and is moved back; the + 1 is there because QRect::right()
    // is the last pixel inside. A window larger than the area keeps its size and is aligned to the
    // left and top.
    const Case cases[] = {
        {"stored on another monitor", QRect(work.left() + 100, work.top() + 100, 400, 300),
         QRect(work.right() + 2000, 40, 200, 100), QRect(work.left() + 200, work.top() + 200, 200, 100)},
        {"halves rounded toward zero", QRect(work.left() + 100, work.top() + 100, 401, 301),
         QRect(0, 0, 201, 101), QRect(work.left() + 200, work.top() + 200, 201, 101)},
        {"pushed back from the right and bottom", QRect(work.right() - 100, work.bottom() - 100, 200, 200),
         QRect(0, 0, 300, 250), QRect(work.right() + 1 - 300, work.bottom() + 1 - 250, 300, 250)},
        {"pushed back from the left and top", QRect(work.left() - 300, work.top() - 300, 200, 200),
         QRect(0, 0, 300, 250), QRect(work.left(), work.top(), 300, 250)},
        {"larger than the work area", QRect(work.left() + 100, work.top() + 100, 400, 300),
         QRect(0, 0, work.width() + 200, work.height() + 100),
         QRect(work.left(), work.top(), work.width() + 200, work.height() + 100)},
    };
    for (const Case& c : cases) {
        QWidget parent;
        parent.setGeometry(c.reference);
        CResizeDialog dialog(&parent);
        // Overwrites the entry of the case before, so the cases don't depend on their order.
        Store(c.stored);
        EXPECT_TRUE(dialog.LoadPlacement(&parent, kDialogSettingsSection, kPlacementEntry)) << c.what;
        EXPECT_EQ(dialog.geometry(), c.expected) << c.what;
        EXPECT_FALSE(dialog.windowState() & Qt::WindowMaximized) << c.what;
    }
}

TEST(LoadPlacement, ShowCommandThreeMaximises)
{
    CResizeDialog dialog;
    Store(QRect(50, 60, 200, 100), WindowPlacement::kShowMaximized);
    ASSERT_TRUE(dialog.LoadPlacement(nullptr, kDialogSettingsSection, kPlacementEntry));
    EXPECT_TRUE(dialog.windowState() & Qt::WindowMaximized);
}

// Both ways of having no usable value are tried, first no entry and then 40 bytes instead of 44.
// The geometry set beforehand shows that a refused load leaves the dialog alone.
TEST(LoadPlacement, MissingOrWrongSizedValuesChangeNothing)
{
    CResizeDialog dialog;
    dialog.setGeometry(30, 40, 250, 150);
    EXPECT_FALSE(dialog.LoadPlacement(nullptr, kDialogSettingsSection, kPlacementEntry));
    Profile().WriteProfileBinary(kDialogSettingsSection, kPlacementEntry, QByteArray(40, '\1'));
    EXPECT_FALSE(dialog.LoadPlacement(nullptr, kDialogSettingsSection, kPlacementEntry));
    EXPECT_EQ(dialog.geometry(), QRect(30, 40, 250, 150));
}

TEST(SavePlacement, StoresWhatLoadRestores)
{
    {
        CResizeDialog dialog;
        dialog.setGeometry(70, 80, 260, 170);
        dialog.SavePlacement(kDialogSettingsSection, kPlacementEntry);
    }
    // The saving dialog is gone by now, so what follows can come from the profile alone.
    const std::optional<QByteArray> stored =
        Profile().GetProfileBinary(kDialogSettingsSection, kPlacementEntry);
    ASSERT_TRUE(stored.has_value());
    // The size is asserted first because DecodePlacement returns an empty optional for any other
    // size, and the lines below dereference its result unchecked.
    ASSERT_EQ(stored->size(), WindowPlacement::kSize);
    EXPECT_EQ(DecodePlacement(*stored)->normal, QRect(70, 80, 260, 170));
    EXPECT_EQ(DecodePlacement(*stored)->show_command, WindowPlacement::kShowNormal);

    CResizeDialog reopened;
    // Without a parent there is nothing to centre over, so the window returns to its stored
    // position, 70, 80.
    ASSERT_TRUE(reopened.LoadPlacement(nullptr, kDialogSettingsSection, kPlacementEntry));
    EXPECT_EQ(reopened.geometry(), QRect(70, 80, 260, 170));
}

} // namespace
