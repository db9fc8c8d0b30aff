/*
 * Gives the task list its right-button menu. A context menu event first settles the selection,
 * then builds the menu, lets listeners adjust it, and runs it until it closes.
 */
#include "ui/documents/properties/tasks_list_ctrl.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace {

constexpr int kTaskMenuNew = 1009;
constexpr int kTaskMenuEdit = 1276;
constexpr int kTaskMenuRemove = 1063;

} // namespace

CTasksListCtrl::CTasksListCtrl(QWidget* parent) : CszListCtrl(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

std::unique_ptr<QMenu> CTasksListCtrl::MakeMenu()
{
    auto menu = std::make_unique<QMenu>(QStringLiteral("&Right Button"), this);
    const struct
    {
        int id;
        const char* text;
    } items[] = {{kTaskMenuNew, "&New..."}, {kTaskMenuEdit, "&Edit..."}, {kTaskMenuRemove, "Re&move"}};
    for (const auto& entry : items) {
        QAction* action = menu->addAction(QString::fromLatin1(entry.text));
        action->setData(entry.id);
        ConnectCommand(action, static_cast<std::uint32_t>(entry.id), this, CommandRouting::ParentFirst);
    }
    // Emitted once all the actions exist, so a listener can find each by the id in its data and
    // set its state before the menu shows.
    emit MenuAboutToShow(menu.get());
    return menu;
}

void CTasksListCtrl::SelectForMenu(const QPoint& rows_point)
{
    QTreeWidgetItem* row = itemAt(rows_point);
    if (row == nullptr) {
        clearSelection();
        // Qt keeps the current item apart from the selection, so both are reset.
        setCurrentItem(nullptr);
        return;
    }
    if (!row->isSelected())
        setCurrentItem(row);
}

bool CTasksListCtrl::OnCommand(std::uint32_t /*command_id*/)
{
    // No command is handled here, whatever its id.
    return false;
}

void CTasksListCtrl::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // The scroll area hands on the viewport's events in its coordinates.
    SelectForMenu(event->pos());
    // Owned here although the list is its QObject parent; deleting it detaches it from the list,
    // so it is not deleted twice.
    const std::unique_ptr<QMenu> menu = MakeMenu();
    menu->exec(event->globalPos());
}
