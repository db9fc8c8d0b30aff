#pragma once
// The fixed filters of the filter tree, in the order every pass over them
// runs: their labels, the group item they stand under and their images in
// the program's image list.
#include "ui/shell/filter_tree/sorted_object_ids.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

class QTreeWidgetItem;

namespace vc::shell {

enum class FilterGroup : std::int32_t {
    Root = 0,
    Messages = 2,
    Documents = 3,
};

struct FilterInfo
{
    std::uint32_t id = 0;
    FilterGroup group = FilterGroup::Root;
    QString name;
    // Null while the filter is not shown.
    QTreeWidgetItem* tree_item = nullptr;
    ObjectIds object_ids;
    // -1 for the filters that are never shown.
    std::int32_t image = -1;
    std::int32_t selected_image = -1;
};

inline constexpr std::size_t kFilterInfoCount = 20;

inline constexpr std::uint32_t kUsersFilter = 401;
inline constexpr std::uint32_t kBackupJobsFilter = 301;
inline constexpr std::uint32_t kMessageInboxFilter = 201;
inline constexpr std::uint32_t kUnreadMessagesFilter = 206;
inline constexpr std::uint32_t kDownloadMessagesFilter = 207;
inline constexpr std::uint32_t kRecentDocumentsFilter = 101;
inline constexpr std::uint32_t kLockedByMeFilter = 105;
inline constexpr std::uint32_t kUnreadDocumentsFilter = 107;
inline constexpr std::uint32_t kTrulyUnreadDocumentsFilter = 111;

inline constexpr std::int32_t kLockedByMeHeldImage = 9;

// The twenty records at their table values (no item, no ids), in order.
std::array<FilterInfo, kFilterInfoCount> DefaultFilterInfos();

// The filters that hold ids but never get an item.
bool IsNeverShownFilter(std::uint32_t id);

// The record's position for a fixed filter id, none for any other id.
std::optional<std::size_t> FilterInfoIndex(std::uint32_t id);

} // namespace vc::shell
