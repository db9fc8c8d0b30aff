#pragma once
// What every area's pane asks of the main window: the filter tree that Tab
// reaches, the window that owns the row menu's commands, the marking of the
// menu's default item and the enabling of its items. Each area's host
// interface derives from it and adds what the area's controller answers.
//
// The answers come from the wiring the list host gave (none: no tree, no
// command owner, no default item and no item enabled); a test's host may
// answer them itself.
#include <QPointer>
#include <QWidget>

#include <functional>

class QMenu;

namespace vc::shell {

struct AreaPaneWiring
{
    // Watched, not owned: either may go first.
    QWidget* tree = nullptr;
    QWidget* command_owner = nullptr;
    // Marks the default item of the row menu.
    std::function<void(QMenu&)> set_menu_default;
    // Enables the items of one menu as the window's menus enable theirs.
    std::function<void(QMenu&)> update_menu;
};

class AreaPaneHost
{
public:
    AreaPaneHost() = default;
    explicit AreaPaneHost(AreaPaneWiring wiring);
    virtual ~AreaPaneHost() = default;
    AreaPaneHost(const AreaPaneHost&) = delete;
    AreaPaneHost& operator=(const AreaPaneHost&) = delete;

    virtual void FocusFilterTree();
    // Takes the row menu's commands; null when there is none.
    virtual QWidget* CommandOwner() { return command_owner_; }
    // Marks the command a double click runs as the menu's default item.
    virtual void SetRowMenuDefault(QMenu& menu);
    // Enables the menu's own items (not its submenus') as the command owner
    // enables the same commands in its menus; asked whenever the row menu or
    // one of its submenus is about to show.
    virtual void UpdateRowMenu(QMenu& menu);

protected:
    // Null when there is none.
    QWidget* Tree() const { return tree_; }

private:
    QPointer<QWidget> tree_;
    QPointer<QWidget> command_owner_;
    std::function<void(QMenu&)> set_menu_default_;
    std::function<void(QMenu&)> update_menu_;
};

} // namespace vc::shell
