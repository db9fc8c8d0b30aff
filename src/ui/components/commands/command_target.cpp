/*
 * Carries a command id from a click or trigger to widgets that implement CommandTarget. Both
 * ConnectCommand overloads end in RouteCommand, which stops at the first target whose OnCommand
 * answers true.
 */
#include "ui/components/commands/command_target.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <QAbstractButton>
#include <QAction>
#include <QPointer>
#include <QWidget>

namespace {

// A widget that is no CommandTarget counts as one that left the command alone.
bool SendTo(QWidget* widget, std::uint32_t command_id)
{
    auto* target = dynamic_cast<CommandTarget*>(widget);
    return target != nullptr && target->OnCommand(command_id);
}

} // namespace

bool RouteCommand(QWidget* widget, std::uint32_t command_id, CommandRouting routing)
{
    VC_CHECK(widget != nullptr, "RouteCommand");
    if (routing == CommandRouting::ParentFirst) {
        for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            if (dynamic_cast<CommandTarget*>(parent) != nullptr) {
                if (SendTo(parent, command_id))
                    return true;
                // Only the nearest target above is asked: when it declines, the widget itself
                // comes next, even if a farther ancestor would take the command.
                break;
            }
        }
    }
    return SendTo(widget, command_id);
}

void ConnectCommand(QAbstractButton* button, std::uint32_t command_id, QWidget* widget,
                    CommandRouting routing)
{
    VC_CHECK(button != nullptr && widget != nullptr, "ConnectCommand");
    // The widget is also the connection's context, so Qt drops the connection with it and the
    // captured pointer is not used afterwards.
    QObject::connect(button, &QAbstractButton::clicked, widget,
                     [widget, command_id, routing] { RouteCommand(widget, command_id, routing); });
}

void ConnectCommand(QAction* action, std::uint32_t command_id, QWidget* widget, CommandRouting routing)
{
    VC_CHECK(action != nullptr && widget != nullptr, "ConnectCommand");
    QObject::connect(action, &QAction::triggered, widget,
                     [widget, command_id, routing] { RouteCommand(widget, command_id, routing); });
}
