/*
 * Packs a number, two words and an optional owned payload into a Qt event, queues it, and
 * recognises it again on the receiving side.
 */
#include "ui/components/messages/window_message.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <QCoreApplication>
#include <QObject>

WindowMessageEvent::WindowMessageEvent(std::uint32_t number, std::uintptr_t first, std::intptr_t second,
                                       std::unique_ptr<WindowMessagePayload> payload)
    : QEvent(EventType(number)), number_(number), first_(first), second_(second), payload_(std::move(payload))
{}

QEvent::Type WindowMessageEvent::EventType(std::uint32_t number)
{
    // Checked while still unsigned: a huge number could turn negative in the cast and land among
    // Qt's own event types.
    VC_CHECK(number <= kHighestNumber, "WindowMessageEvent::EventType");
    return static_cast<QEvent::Type>(QEvent::User + static_cast<int>(number));
}

WindowMessageEvent* AsWindowMessage(QEvent* event)
{
    if (event == nullptr || event->type() < QEvent::User || event->type() > QEvent::MaxUser)
        return nullptr;
    // Other code may use the same range of user types, so the type alone does not prove the class.
    return dynamic_cast<WindowMessageEvent*>(event);
}

void PostWindowMessage(QObject* receiver, std::uint32_t number, std::uintptr_t first, std::intptr_t second,
                       std::unique_ptr<WindowMessagePayload> payload)
{
    VC_CHECK(receiver != nullptr, "PostWindowMessage");
    // The queue owns the event from here and deletes it after delivery.
    QCoreApplication::postEvent(receiver, new WindowMessageEvent(number, first, second, std::move(payload)));
}
