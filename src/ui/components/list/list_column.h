#pragma once
// The typed columns of the list control: what a column stores, how it is
// aligned and what its owner declares about it.
#include <cstdint>
#include <string>

enum ListColumnType : std::int32_t {
    ColumnText = 0,        // text, at most 255 bytes
    ColumnSubject = 1,     // text; orders without one leading "re:" or "fwd:"
    ColumnDateTime = 2,    // signed seconds since 1970 (UTC)
    ColumnTimeIfToday = 3, // the same; shows the time alone for today
    ColumnSize = 4,        // signed byte count
    ColumnImage = 5,       // no value: the cell image is the content
    ColumnProgress = 6,    // two floats, first and second
    ColumnInteger = 7,     // signed 64-bit integer
};

inline constexpr std::int32_t kListColumnTypeCount = 8;

// Built by the owner, one per column, read once by InitColumns.
struct ListColumnDesc
{
    std::int32_t type = ColumnText;
    std::string title;
    std::int32_t image = -1;          // header image index, -1 none
    std::int32_t width = 100;         // pixels; ignored for image columns
    bool resort_on_change = false;    // a changed value may move the row
    bool refresh_before_sort = false; // refresh every row before sorting by it
};

// What the control keeps of each column; title, image and width live in the header.
struct ListColumnInfo
{
    std::int32_t type = ColumnText;
    bool refresh_before_sort = false;
    bool resort_on_change = false;
};
