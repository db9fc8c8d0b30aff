/*
 * Keeps the fixed filters in one constant table and derives from it both the starting records and
 * the lookup from id to position. Records are built in row order, so a position from
 * FilterInfoIndex is valid for the table and for the array DefaultFilterInfos returns.
 */
#include "ui/shell/filter_tree/filter_info.h"

namespace vc::shell {

namespace {

struct FilterRow
{
    std::uint32_t id;
    const char* name;
    FilterGroup group;
    std::int32_t image;
};

// Row order is the order of the records. A row too many does not compile, but a missing one would
// leave a zeroed row with a null name at the end. The rows with image -1 are the same three that
// IsNeverShownFilter names, so change both together.
constexpr FilterRow kRows[kFilterInfoCount] = {
    {401, "Users", FilterGroup::Root, 17},
    {301, "Backup Jobs", FilterGroup::Root, 20},
    {201, "Message Inbox", FilterGroup::Messages, 11},
    {202, "Sent Messages", FilterGroup::Messages, 12},
    {204, "Flagged Messages", FilterGroup::Messages, 25},
    {205, "Search Messages", FilterGroup::Messages, 24},
    {203, "Deleted Messages", FilterGroup::Messages, 16},
    {206, "Unread Messages", FilterGroup::Messages, -1},
    {207, "Download Messages", FilterGroup::Messages, -1},
    {101, "Recent Documents", FilterGroup::Documents, 4},
    {107, "Unread Documents", FilterGroup::Documents, 14},
    {105, "Locked By Me", FilterGroup::Documents, 10},
    {106, "Flagged Documents", FilterGroup::Documents, 13},
    {104, "Incomplete Tasks", FilterGroup::Documents, 8},
    {110, "Transfer Documents", FilterGroup::Documents, 19},
    {109, "Download Documents", FilterGroup::Documents, 18},
    {103, "Search Documents", FilterGroup::Documents, 6},
    {102, "All Documents", FilterGroup::Documents, 5},
    {108, "Deleted Documents", FilterGroup::Documents, 15},
    {111, "Truly Unread Documents", FilterGroup::Documents, -1},
};

} // namespace

std::array<FilterInfo, kFilterInfoCount> DefaultFilterInfos()
{
    std::array<FilterInfo, kFilterInfoCount> infos;
    for (std::size_t i = 0; i < kFilterInfoCount; ++i) {
        infos[i].id = kRows[i].id;
        infos[i].group = kRows[i].group;
        infos[i].name = QString::fromLatin1(kRows[i].name);
        infos[i].image = kRows[i].image;
        infos[i].selected_image = kRows[i].image;
    }
    return infos;
}

bool IsNeverShownFilter(std::uint32_t id)
{
    return id == kUnreadMessagesFilter || id == kDownloadMessagesFilter || id == kTrulyUnreadDocumentsFilter;
}

// For example, 201 gives 2, as it is the third row, and 999 gives none.
std::optional<std::size_t> FilterInfoIndex(std::uint32_t id)
{
    for (std::size_t i = 0; i < kFilterInfoCount; ++i) {
        if (kRows[i].id == id)
            return i;
    }
    return std::nullopt;
}

} // namespace vc::shell
