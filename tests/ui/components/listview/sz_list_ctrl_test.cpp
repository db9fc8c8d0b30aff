// The dialogs' plain list keeps its column widths in the profile.
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/profile/profile.h"

#include <QHeaderView>

#include <gtest/gtest.h>

namespace {

std::unique_ptr<CszListCtrl> ListWithColumns(int count)
{
    auto list = std::make_unique<CszListCtrl>();
    list->setColumnCount(count);
    return list;
}

TEST(SzListCtrl, WidthsRoundTripAsFourLittleEndianBytesEach)
{
    auto saved = ListWithColumns(3);
    // A stretched last section would take the remaining width and override the 77 set for column
    // 2. The loading list below needs the same setting.
    saved->header()->setStretchLastSection(false);
    const int widths[] = {50, 300, 77};
    for (int column = 0; column < 3; ++column)
        saved->header()->resizeSection(column, widths[column]);
    saved->SaveColumnWidths(kDialogSettingsSection, kTasksListEntry);

    const std::optional<QByteArray> value =
        Profile().GetProfileBinary(kDialogSettingsSection, kTasksListEntry);
    ASSERT_TRUE(value.has_value());
    // 50 is 0x32 and 77 is 0x4d, so each needs one byte. 300 is 0x012c, stored low byte first as
    // 2c 01 00 00, which makes the byte order visible.
    EXPECT_EQ(*value, QByteArray::fromHex("32000000"
                                          "2c010000"
                                          "4d000000"));

    // A second list is used so that the widths can only have come from the profile.
    auto loaded = ListWithColumns(3);
    loaded->header()->setStretchLastSection(false);
    loaded->LoadColumnWidths(kDialogSettingsSection, kTasksListEntry);
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(loaded->header()->sectionSize(column), widths[column]) << column;
}

TEST(SzListCtrl, StoredValuesThatDoNotFitAreIgnored)
{
    struct Case
    {
        const char* what;
        QByteArray value;
        int first_width_after; // of a 2-column list whose first column is 90 wide
    };
    // Two columns need exactly 8 bytes, so values of 4 and 9 bytes leave the width at 90. In the
    // last case the first four bytes are 0x00010028, or 65576. Only the low 16 bits, 0x0028, are
    // used, which gives 40.
    const Case cases[] = {
        {"one column short", QByteArray::fromHex("28000000"), 90},
        {"one byte more",
         QByteArray::fromHex("28000000"
                             "28000000"
                             "00"),
         90},
        {"the high half is dropped",
         QByteArray::fromHex("28000100"
                             "28000000"),
         40},
    };
    for (const Case& c : cases) {
        Profile().WriteProfileBinary(kDialogSettingsSection, kVersionsListEntry, c.value);
        auto list = ListWithColumns(2);
        list->header()->resizeSection(0, 90);
        list->LoadColumnWidths(kDialogSettingsSection, kVersionsListEntry);
        EXPECT_EQ(list->header()->sectionSize(0), c.first_width_after) << c.what;
    }
}

TEST(SzListCtrl, AMissingValueChangesNothing)
{
    auto list = ListWithColumns(2);
    list->header()->resizeSection(0, 90);
    // Counts on this entry never having been written: the tests above store under other entries.
    list->LoadColumnWidths(kDialogSettingsSection, kAuditListEntry);
    EXPECT_EQ(list->header()->sectionSize(0), 90);
}

} // namespace
