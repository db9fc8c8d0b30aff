#pragma once
// What the messages pane asks of the rest of the program: the messages
// controller for every gesture on the list (the pane decides nothing about
// messages), and the main window (the routing every area's pane shares: the
// tree Tab reaches, the row menu's owner, default and enabling).
//
// NullMessagesPaneHost answers for a program without a messages
// controller: rows stay empty, gestures go nowhere; the window's part is the
// wiring it was given.
#include "ui/shell/area_panes/area_pane_host.h"

#include <cstdint>

class CMsgInterface;

namespace vc::messages {

class MessagesPaneHost : public shell::AreaPaneHost
{
public:
    using AreaPaneHost::AreaPaneHost;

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
};

class NullMessagesPaneHost : public MessagesPaneHost
{
public:
    using MessagesPaneHost::MessagesPaneHost;

    CMsgInterface* Controller() override { return nullptr; }
    void FillRowOnDemand(std::int64_t /*id*/) override {}
    void UpdatePreview() override {}
    void DblClickDefault() override {}
    void FlagMessages() override {}
};

} // namespace vc::messages
