#pragma once
// The task list of the tasks page: a CszListCtrl whose commands are offered
// to the page first and whose right button shows the task menu
// ("&Right Button": New, Edit, Remove). A right click on empty space clears
// the selection, on another row selects it; the page sets the menu's states
// (MenuAboutToShow) before it shows.
#include "ui/components/commands/command_target.h"
#include "ui/components/listview/sz_list_ctrl.h"

#include <memory>

class QMenu;

class CTasksListCtrl : public CszListCtrl, public CommandTarget
{
    Q_OBJECT

public:
    explicit CTasksListCtrl(QWidget* parent = nullptr);

    // The menu as the right button shows it, with the page's states set.
    std::unique_ptr<QMenu> MakeMenu();
    // Selects as the right button does at a point of the rows' area.
    void SelectForMenu(const QPoint& rows_point);

    bool OnCommand(std::uint32_t command_id) override;

signals:
    void MenuAboutToShow(QMenu* menu);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};
