#pragma once
// What the messages pane asks of the rest of the program: the messages
// controller for every gesture on the list (the pane decides nothing about
// messages), the filter tree that Tab reaches, and the main window that owns
// the row menu's commands.
//
// NullMessagesPaneHost answers for a program without a messages
// controller: rows stay empty, gestures go nowhere, no menu item is enabled
// unless it was given the window's enabling; the tree, the command owner and
// the menu's default are the ones it was given.
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class CMsgInterface;
class QMenu;

namespace vc::messages {

class MessagesPaneHost
{
public:
    virtual ~MessagesPaneHost() = default;

    // The controller the search form searches through; null when there is none.
    virtual CMsgInterface* Controller() = 0;
    // Fills the row of the message as the list is about to display it.
    virtual void FillRowOnDemand(std::int64_t id) = 0;
    // The selection changed: the header and body show the selected message,
    // and the status line counts the selection.
    virtual void UpdatePreview() = 0;
    // A double click on a row outside a flag: view or reply, as the user chose.
    virtual void DblClickDefault() = 0;
    // A double click on a row's flag: the Flag command for the selection.
    virtual void FlagMessages() = 0;

    virtual void FocusFilterTree() = 0;
    // Takes the row menu's commands; null when there is none.
    virtual QWidget* CommandOwner() = 0;
    // Marks the command a double click runs as the menu's default item.
    virtual void SetMessageMenuDefault(QMenu& menu) = 0;
    // Enables the row menu's items as the command owner enables the same
    // commands in its menus; asked whenever the menu is about to show.
    virtual void UpdateMessageMenu(QMenu& menu) = 0;
};

class NullMessagesPaneHost : public MessagesPaneHost
{
public:
    NullMessagesPaneHost() = default;
    // The tree and the owner may go first: they are watched, not owned.
    NullMessagesPaneHost(QWidget* tree, QWidget* command_owner,
                         std::function<void(QMenu&)> set_menu_default = {},
                         std::function<void(QMenu&)> update_menu = {});

    CMsgInterface* Controller() override { return nullptr; }
    void FillRowOnDemand(std::int64_t /*id*/) override {}
    void UpdatePreview() override {}
    void DblClickDefault() override {}
    void FlagMessages() override {}
    void FocusFilterTree() override;
    QWidget* CommandOwner() override { return command_owner_; }
    void SetMessageMenuDefault(QMenu& menu) override;
    // By the function it was given; without one no item is enabled.
    void UpdateMessageMenu(QMenu& menu) override;

private:
    QPointer<QWidget> tree_;
    QPointer<QWidget> command_owner_;
    std::function<void(QMenu&)> set_menu_default_;
    std::function<void(QMenu&)> update_menu_;
};

} // namespace vc::messages
