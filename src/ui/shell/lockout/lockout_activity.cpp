/*
 * Decides whether an event is the user's own input, with a bit table of event types and a few
 * checks on the single event. IsUserActivity runs the checks in a fixed order: delivered by the
 * desktop, pointer entering, mouse event made by Qt, type in the table, and last the pointer's
 * position. That position is kept from call to call, so events have to be passed in the order they
 * arrive.
 */
#include "ui/shell/lockout/lockout_activity.h"

#include <QMouseEvent>

#include <array>

namespace vc::shell {
namespace {

constexpr std::array kActivityEvents{
    // keys
    QEvent::KeyPress,
    QEvent::KeyRelease,
    QEvent::InputMethod,
    QEvent::Shortcut,
    // mouse in the client area and on the window frame
    QEvent::MouseMove,
    QEvent::MouseButtonPress,
    QEvent::MouseButtonRelease,
    QEvent::MouseButtonDblClick,
    QEvent::Wheel,
    QEvent::NonClientAreaMouseMove,
    QEvent::NonClientAreaMouseButtonPress,
    QEvent::NonClientAreaMouseButtonRelease,
    QEvent::NonClientAreaMouseButtonDblClick,
    // touch and tablet
    QEvent::TouchBegin,
    QEvent::TouchUpdate,
    QEvent::TouchEnd,
    QEvent::TabletPress,
    QEvent::TabletMove,
    QEvent::TabletRelease,
};

constexpr bool AllInsideTable()
{
    for (const QEvent::Type type : kActivityEvents) {
        if (static_cast<std::size_t>(type) >= LockoutActivityTable::kTableSize)
            return false;
    }
    return true;
}
// A listed type of 1024 or more stops the build here; otherwise bitset::set in Build would throw
// at run time.
static_assert(AllInsideTable(), "an activity event type lies outside the table");

bool IsMove(QEvent::Type type)
{
    return type == QEvent::MouseMove || type == QEvent::NonClientAreaMouseMove || type == QEvent::TabletMove;
}

// Qt makes up mouse events of its own, for instance to tell widgets that a
// window appeared or vanished under the pointer.
bool SynthesizedByQt(const QEvent& event)
{
    const auto* mouse = dynamic_cast<const QMouseEvent*>(&event);
    return mouse != nullptr && mouse->source() == Qt::MouseEventSynthesizedByQt;
}

} // namespace

void LockoutActivityTable::Build()
{
    activity_events_.reset();
    for (const QEvent::Type type : kActivityEvents)
        activity_events_.set(static_cast<std::size_t>(type));
    built_ = true;
}

bool LockoutActivityTable::IsUserActivity(const QEvent& event)
{
    if (!event.spontaneous())
        return false;
    if (!built_)
        Build();
    // Enter is not in the table, so it has to be caught before the lookup for its position to be
    // kept.
    if (event.type() == QEvent::Enter) {
        // Where the pointer rests, not that it moved.
        RememberPointer(event);
        return false;
    }
    if (SynthesizedByQt(event))
        return false;
    const auto type = static_cast<std::size_t>(event.type());
    if (type >= kTableSize || !activity_events_.test(type))
        return false;
    return PointerMovedOrOther(event);
}

bool LockoutActivityTable::PointerMovedOrOther(const QEvent& event)
{
    // The old position is copied before RememberPointer overwrites it. An empty one differs from
    // every point, so the first move counts. A move from (10, 20) to (10, 20) does not count, but
    // a button press there does.
    const std::optional<QPointF> before = last_pointer_;
    RememberPointer(event);
    return !IsMove(event.type()) || before != last_pointer_;
}

void LockoutActivityTable::RememberPointer(const QEvent& event)
{
    // The flag makes the cast valid. Keys and multi-point touch events leave the stored position
    // alone.
    if (event.isSinglePointEvent())
        last_pointer_ = static_cast<const QSinglePointEvent&>(event).globalPosition();
}

} // namespace vc::shell
