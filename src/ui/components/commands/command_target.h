#pragma once
// Command ids (menu items, buttons, toolbar entries) reach a widget through
// one small interface instead of a signal per command, so that a window can
// answer a whole range of ids and hand the rest on.
//
// Routing: a command goes to the widget that raised it; where a window asks
// for it, the nearest enclosing window that takes commands is asked first and
// the widget only gets what that window left alone.
#include <cstdint>

class QAbstractButton;
class QAction;
class QWidget;

class CommandTarget
{
public:
    virtual ~CommandTarget() = default;
    // Answers whether the command was handled.
    virtual bool OnCommand(std::uint32_t command_id) = 0;
};

enum class CommandRouting {
    WidgetOnly,
    ParentFirst,
};

// Hands the command to the widget (or, by routing, its parents first).
// Answers whether some target handled it.
bool RouteCommand(QWidget* widget, std::uint32_t command_id,
                  CommandRouting routing = CommandRouting::WidgetOnly);

// A button click or action trigger sends its command id to the widget.
void ConnectCommand(QAbstractButton* button, std::uint32_t command_id, QWidget* widget,
                    CommandRouting routing = CommandRouting::WidgetOnly);
void ConnectCommand(QAction* action, std::uint32_t command_id, QWidget* widget,
                    CommandRouting routing = CommandRouting::WidgetOnly);
