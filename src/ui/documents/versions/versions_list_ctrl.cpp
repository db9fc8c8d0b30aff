/*
 * Lays out the columns of the versions list, keeps them fitted on resize, and runs the
 * right-button menu. A context-menu event first adjusts the selection, then builds a fresh menu,
 * lets listeners set its actions through a signal, and shows it. Chosen commands are routed to the
 * parent first, as the list handles none itself. Columns must be set up once before stretching has
 * any effect.
 */
#include "ui/documents/versions/versions_list_ctrl.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

namespace {

struct VersionsColumnSpec
{
    const char* title;
    double share;
};

// The order must match the VersionsColumn enum, which indexes this table. The shares add up to
// exactly 1.
constexpr VersionsColumnSpec kVersionsColumns[kVersionsColumnCount] = {
    {"ID", 1.0 / 16},        {"Create Time", 0.21875}, {"Creator", 2.0 / 16}, {"Version Size", 2.0 / 16},
    {"File Size", 2.0 / 16}, {"Description", 0.15625}, {"Type", 1.0 / 16},    {"Up%/Down%", 2.0 / 16},
};

} // namespace

CVersionsListCtrl::CVersionsListCtrl(QWidget* parent) : CszListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setAllColumnsShowFocus(true);
    // Otherwise Qt would widen the last column and compete with the stretching of Description.
    header()->setStretchLastSection(false);
}

int CVersionsListCtrl::RowsWidth() const
{
    return std::max(0, viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void CVersionsListCtrl::SetUpColumns()
{
    QStringList titles;
    for (const VersionsColumnSpec& column : kVersionsColumns)
        titles << QString::fromLatin1(column.title);
    setHeaderLabels(titles);
    const int width = RowsWidth();
    // A width of 800 gives ID 50, Create Time 175 and Description 125; fractions of a pixel are
    // dropped.
    for (int column = 0; column < kVersionsColumnCount; ++column)
        setColumnWidth(column, static_cast<int>(width * kVersionsColumns[column].share));
    description_minimum_ = columnWidth(kVersionsColumnDescription);
}

void CVersionsListCtrl::StretchDescription()
{
    // Resize events can arrive before the headers are set, when these column numbers do not apply
    // yet.
    if (columnCount() != kVersionsColumnCount)
        return;
    int others = 0;
    for (int column = 0; column < kVersionsColumnCount; ++column)
        if (column != kVersionsColumnDescription)
            others += columnWidth(column);
    // With starting widths for 800, growing to 1000 leaves 325 for Description. Shrinking to 700
    // would leave 25, so it stays at 125 and the columns exceed the width.
    setColumnWidth(kVersionsColumnDescription, std::max(description_minimum_, RowsWidth() - others));
}

QList<int> CVersionsListCtrl::SelectedRows() const
{
    QList<int> rows;
    for (QTreeWidgetItem* item : selectedItems())
        rows.append(indexOfTopLevelItem(item));
    // Qt does not promise selectedItems in row order, and callers take the front entry as the
    // topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::unique_ptr<QMenu> CVersionsListCtrl::MakeMenu()
{
    auto menu = std::make_unique<QMenu>(this);
    const struct
    {
        int id;
        const char* text;
        bool separator_before;
    } items[] = {
        {kIdVersionsDetails, "&Details...", false}, {kIdVersionsView, "&View", true},
        {kIdVersionsExport, "E&xport...", true},    {kIdVersionsArchive, "&Archive...", false},
        {kIdVersionsCompare, "&Compare", true},     {kIdVersionsRollback, "&Rollback", true},
    };
    for (const auto& entry : items) {
        if (entry.separator_before)
            menu->addSeparator();
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        ConnectCommand(action, static_cast<std::uint32_t>(entry.id), this, CommandRouting::ParentFirst);
    }
    // Emitted once all actions exist, so a directly connected slot can find them by the id in
    // their data and set their states before the menu is returned.
    emit MenuAboutToShow(menu.get());
    return menu;
}

bool CVersionsListCtrl::SelectForMenu(const QPoint& rows_point)
{
    QTreeWidgetItem* row = itemAt(rows_point);
    const QList<int> selected = SelectedRows();
    if (row == nullptr) {
        if (!selected.isEmpty()) {
            QTreeWidgetItem* first = topLevelItem(selected.front());
            first->setSelected(false);
            // The current item is cleared only if it was the deselected row; NoUpdate leaves the
            // other selected rows as they are.
            if (currentItem() == first)
                setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        }
        return false;
    }
    // With rows 2 and 5 selected, a click on 2 keeps both, which a two-row command such as Compare
    // needs. A click on 5 makes it current and, with no modifier key held, the only selected row.
    if (selected.isEmpty() || selected.front() != indexOfTopLevelItem(row))
        setCurrentItem(row);
    return true;
}

bool CVersionsListCtrl::OnCommand(std::uint32_t /*command_id*/)
{
    // False reports the command as not handled here.
    return false;
}

void CVersionsListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    // Accepted even when no menu follows, so the event does not travel on to the parent widget.
    event->accept();
    // The scroll area hands on the viewport's events in its coordinates.
    if (!SelectForMenu(event->pos()))
        return;
    const std::unique_ptr<QMenu> menu = MakeMenu();
    // Blocks until the menu closes; the menu is destroyed when this method returns.
    menu->exec(event->globalPos());
}

void CVersionsListCtrl::resizeEvent(QResizeEvent* event)
{
    CszListCtrl::resizeEvent(event);
    StretchDescription();
}
