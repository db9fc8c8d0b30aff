#pragma once
// Numbered window messages between the parts of the user interface, and from
// engine threads to it. A message is one posted event of type QEvent::User
// plus its number, carrying two words and, where a sender hands data over, an
// owned payload that is freed with the event (also when it is never handled).
//
// A receiver overrides QObject::customEvent and asks AsWindowMessage which
// message it got. Numbers run from 0 to QEvent::MaxUser - QEvent::User;
// posting another number is a broken invariant of the caller.
#include <QEvent>

#include <cstdint>
#include <memory>

class QObject;

// Data a message owns, deleted with the event.
class WindowMessagePayload
{
public:
    virtual ~WindowMessagePayload() = default;
};

class WindowMessageEvent : public QEvent
{
public:
    WindowMessageEvent(std::uint32_t number, std::uintptr_t first, std::intptr_t second,
                       std::unique_ptr<WindowMessagePayload> payload = nullptr);

    std::uint32_t number() const { return number_; }
    std::uintptr_t first() const { return first_; }
    std::intptr_t second() const { return second_; }
    WindowMessagePayload* payload() const { return payload_.get(); }
    // Hands the payload to the receiver; the event no longer frees it.
    std::unique_ptr<WindowMessagePayload> take_payload() { return std::move(payload_); }

    static constexpr std::uint32_t kHighestNumber = QEvent::MaxUser - QEvent::User;
    static QEvent::Type EventType(std::uint32_t number);

private:
    std::uint32_t number_;
    std::uintptr_t first_;
    std::intptr_t second_;
    std::unique_ptr<WindowMessagePayload> payload_;
};

// The message an event carries, or null when it is no window message.
WindowMessageEvent* AsWindowMessage(QEvent* event);

// Queues the message for the receiver's thread (QCoreApplication::postEvent);
// safe from any thread while the receiver exists.
void PostWindowMessage(QObject* receiver, std::uint32_t number, std::uintptr_t first, std::intptr_t second,
                       std::unique_ptr<WindowMessagePayload> payload = nullptr);
