#pragma once
// The user list's place in the users filter, kept by the Back and Forward
// history: the top visible row and the selected users by name (row ids do
// not outlive a refill, names do).
#include "ui/shell/area_panes/list_filter_state.h"

#include <QStringList>

#include <cstdint>

namespace vc::users {

inline constexpr std::uint32_t kUsersFilter = 401;

class UserDirFilterStateData final : public shell::ListFilterStateData
{
public:
    QStringList selected_user_names;
};

// The one users filter the tree offers.
constexpr bool IsUserDirFilter(std::uint32_t filter)
{
    return filter == kUsersFilter;
}

} // namespace vc::users
