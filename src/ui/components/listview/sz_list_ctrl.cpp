/*
 * Shows a flat tree widget and keeps its column widths in the profile as one binary value, four
 * bytes per column with the low byte first. Loading applies the value only when its size matches
 * the current column count, so the columns must be set up before it is called.
 */
#include "ui/components/listview/sz_list_ctrl.h"

#include "ui/components/dialogs/column_headings.h"
#include "ui/components/profile/profile.h"

#include <QHeaderView>

#include <cstdint>

namespace {

constexpr int kBytesPerWidth = 4;

} // namespace

CszListCtrl::CszListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
}

void CszListCtrl::SaveColumnWidths(const QString& section, const QString& entry) const
{
    const int count = header()->count();
    QByteArray value(count * kBytesPerWidth, '\0');
    for (int column = 0; column < count; ++column) {
        const auto width = static_cast<std::uint32_t>(header()->sectionSize(column));
        // A width of 300 is stored as the bytes 44, 1, 0, 0 and comes back as 44 + 1 * 256.
        for (int byte = 0; byte < kBytesPerWidth; ++byte)
            value[column * kBytesPerWidth + byte] = static_cast<char>((width >> (8 * byte)) & 0xFF);
    }
    Profile().WriteProfileBinary(section, entry, value);
}

void CszListCtrl::LoadColumnWidths(const QString& section, const QString& entry)
{
    const std::optional<QByteArray> value = Profile().GetProfileBinary(section, entry);
    const int count = header()->count();
    if (!value || value->size() != static_cast<qsizetype>(count) * kBytesPerWidth)
        return;
    for (int column = 0; column < count; ++column) {
        // Without the unsigned cast, a byte of 200 would read as -56 where char is signed.
        const auto low = static_cast<unsigned char>((*value)[column * kBytesPerWidth]);
        const auto high = static_cast<unsigned char>((*value)[column * kBytesPerWidth + 1]);
        header()->resizeSection(column, low | (high << 8));
    }
    KeepChosenColumnWidths(*header());
}
