#pragma once
// Small lists for the list control's tests: columns from a short table of
// types, rows filled the way the panes fill them (InitRows, user data,
// cells, Redisplay).
#include "ui/components/list/vellum_list_ctrl.h"

#include <memory>
#include <string>
#include <vector>

namespace vc::test {

struct ColumnSpec
{
    std::int32_t type;
    bool resort_on_change = false;
    bool refresh_before_sort = false;
};

inline std::vector<ListColumnDesc> MakeColumns(const std::vector<ColumnSpec>& specs)
{
    std::vector<ListColumnDesc> columns;
    for (std::size_t i = 0; i < specs.size(); ++i) {
        ListColumnDesc desc;
        desc.type = specs[i].type;
        desc.title = "Column " + std::to_string(i);
        desc.width = 60;
        desc.resort_on_change = specs[i].resort_on_change;
        desc.refresh_before_sort = specs[i].refresh_before_sort;
        columns.push_back(desc);
    }
    return columns;
}

inline std::unique_ptr<CVellumListCtrl> MakeList(const std::vector<ColumnSpec>& specs,
                                                 int tie_break_column = 0, int sort_column = -1,
                                                 bool ascending = true)
{
    auto list = std::make_unique<CVellumListCtrl>();
    const std::vector<ListColumnDesc> columns = MakeColumns(specs);
    list->InitColumns(static_cast<int>(columns.size()), tie_break_column, columns.data(), sort_column,
                      ascending);
    return list;
}

// A text column (sorted, resort-on-change) and a second text column, with
// one row per text: user data 1, 2, 3 ... in the given order, then sorted.
inline std::unique_ptr<CVellumListCtrl> MakeTextList(const std::vector<std::string>& texts,
                                                     bool second_flagged = false)
{
    auto list = MakeList({{ColumnText, true}, {ColumnText, second_flagged}});
    list->InitRows(static_cast<int>(texts.size()));
    for (int row = 0; row < static_cast<int>(texts.size()); ++row) {
        list->SetRowUserData(row, static_cast<std::uint64_t>(row + 1));
        list->SetText(row, 0, texts[static_cast<std::size_t>(row)]);
        list->SetText(row, 1, texts[static_cast<std::size_t>(row)]);
    }
    list->Redisplay();
    return list;
}

// The user data of every row in display order.
inline std::vector<std::uint64_t> UserDataInOrder(const CVellumListCtrl& list)
{
    std::vector<std::uint64_t> order;
    for (int row = 0; row < list.GetRowCount(); ++row)
        order.push_back(list.GetRowUserData(row));
    return order;
}

} // namespace vc::test
