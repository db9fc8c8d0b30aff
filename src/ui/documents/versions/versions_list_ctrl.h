#pragma once
// The list of the versions dialog: a CszListCtrl with full-row selection
// whose "Description" column takes what the other columns leave of the
// width, whose commands are offered to the dialog first, and whose right
// button shows the versions menu (Details | View | Export, Archive |
// Compare | Rollback). A right click on empty space takes the selection
// from the first selected row and shows nothing; on a row it selects that
// row first, unless it is already the first selected one. The dialog sets
// the menu's states (MenuAboutToShow) before it shows.
#include "ui/components/commands/command_target.h"
#include "ui/components/listview/sz_list_ctrl.h"

#include <QList>

#include <memory>

class QMenu;

inline constexpr int kIdVersionsDetails = 1243;
inline constexpr int kIdVersionsView = 1127;
inline constexpr int kIdVersionsExport = 1374;
inline constexpr int kIdVersionsArchive = 1126;
inline constexpr int kIdVersionsImport = 1090;
inline constexpr int kIdVersionsRollback = 1011;
inline constexpr int kIdVersionsCompare = 1316;

// The columns, in order.
enum VersionsColumn : int {
    kVersionsColumnId = 0,
    kVersionsColumnCreateTime,
    kVersionsColumnCreator,
    kVersionsColumnVersionSize,
    kVersionsColumnFileSize,
    kVersionsColumnDescription,
    kVersionsColumnType,
    kVersionsColumnUpDown,
    kVersionsColumnCount,
};

class CVersionsListCtrl : public CszListCtrl, public CommandTarget
{
    Q_OBJECT

public:
    explicit CVersionsListCtrl(QWidget* parent = nullptr);

    // The headers and the starting widths, as shares of the width the rows
    // have beside a vertical scroll bar.
    void SetUpColumns();
    // Description gets the width the other columns leave (at least its own
    // starting share).
    void StretchDescription();

    // The selected rows' positions, top first.
    QList<int> SelectedRows() const;

    std::unique_ptr<QMenu> MakeMenu();
    // Selects as the right button does at a point of the rows' area; false
    // when no row is there.
    bool SelectForMenu(const QPoint& rows_point);

    bool OnCommand(std::uint32_t command_id) override;

signals:
    void MenuAboutToShow(QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int RowsWidth() const;
    int description_minimum_ = 0;
};
