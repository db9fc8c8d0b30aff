#pragma once
// Column headings that the widths a list was given cut: room left unused
// right of the last column is shared out in the columns' proportions, then
// the columns whose heading still needs more room take it from columns that
// have more than their own heading needs, the roomiest first. When the list
// is too narrow for every heading, each column still gets its heading's
// width and the list scrolls. Columns that size themselves (stretched or
// sized to their contents) are left alone, but for a stretched last column
// that gets what the others leave.
#include <map>

class QHeaderView;
class QTreeView;
class QWidget;

// The width the column's heading needs in the header's font and style.
int HeadingWidth(const QHeaderView& header, int logical_index);
// That, and no less than the header makes any column.
int ColumnWidthNeeded(const QHeaderView& header, int logical_index);

// The room a list's columns keep however the list shares out its rows'
// width: less the vertical scroll bar the lists keep free, and less one that
// may still come when the rows arrive.
int ColumnRoom(const QTreeView& list);

// The widths, by logical column, that the columns of one header take within
// the room given; only the columns that change or that the list sizes
// itself, and none when no heading is cut.
std::map<int, int> ColumnWidthsForHeadings(const QHeaderView& header, int room);
// Those widths given to the header's sections.
void FitColumnsToHeadings(QHeaderView& header, int room);
// Every list of the window (hidden pages included), but for the lists whose
// widths the user chose and those that fit their headings themselves.
void FitColumnsToHeadings(QWidget& window);

// The list keeps its own record of its widths and fits its headings through
// it (ColumnWidthsForHeadings); fitting the window leaves it alone.
void LeaveHeadingsToTheList(QHeaderView& header);
bool FitsItsOwnHeadings(const QHeaderView& header);

// The header's widths are the user's (restored from the profile): fitting
// leaves them as they are.
void KeepChosenColumnWidths(QHeaderView& header);
bool HasChosenColumnWidths(const QHeaderView& header);
