#include "ui/shell/lockout/lockout_activity.h"

#include <QMouseEvent>

#include <array>

namespace vc::shell {
namespace {

constexpr std::array kActivityEvents{
    // activation and focus
    QEvent::WindowActivate,
    QEvent::WindowDeactivate,
    QEvent::FocusIn,
    QEvent::FocusOut,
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
    QEvent::Enter,
    QEvent::Leave,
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
static_assert(AllInsideTable(), "an activity event type lies outside the table");

bool IsMove(QEvent::Type type)
{
    return type == QEvent::MouseMove || type == QEvent::NonClientAreaMouseMove;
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
    const auto type = static_cast<std::size_t>(event.type());
    if (type >= kTableSize || !activity_events_.test(type))
        return false;
    return PointerMovedOrOther(event);
}

bool LockoutActivityTable::PointerMovedOrOther(const QEvent& event)
{
    if (!event.isPointerEvent())
        return true;
    const auto* mouse = dynamic_cast<const QMouseEvent*>(&event);
    if (mouse == nullptr)
        return true;
    const QPointF position = mouse->globalPosition();
    const bool same_place = last_pointer_.has_value() && *last_pointer_ == position;
    last_pointer_ = position;
    return !(IsMove(event.type()) && same_place);
}

} // namespace vc::shell
