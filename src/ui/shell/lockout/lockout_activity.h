#pragma once
// Which events count as the user's activity for the idle lockout. Only input
// the desktop delivered (spontaneous events) counts, and of it only what the
// person does: keys and input-method text, mouse buttons and double clicks,
// the wheel, moves that bring the pointer to a new global position, touch
// and tablet input, shortcuts. The back and forward buttons arrive as mouse
// buttons or keys. The pointer entering or leaving a window, activation and
// focus changes are no activity: they also come when a window appears or
// vanishes under a resting pointer, as a balloon does at every colleague's
// connect and every message. An entering pointer still tells where it rests,
// so the move the desktop may send with it does not count either; nor does a
// mouse event Qt made up itself. Paints, timers, the engine's posted codes
// (3025 to 3076), the program's other posted window messages and everything
// the program sends itself are no activity.
#include <QEvent>
#include <QPointF>

#include <bitset>
#include <cstddef>
#include <optional>

namespace vc::shell {

class LockoutActivityTable
{
public:
    // Event types at or above this number (the window messages among them)
    // are never activity.
    static constexpr std::size_t kTableSize = 1024;

    // True when the event is the user's own input.
    bool IsUserActivity(const QEvent& event);
    bool IsBuilt() const { return built_; }

private:
    void Build();
    // False for a move that leaves the pointer where it was; every event
    // with a position tells where the pointer is now.
    bool PointerMovedOrOther(const QEvent& event);
    void RememberPointer(const QEvent& event);

    bool built_ = false;
    std::bitset<kTableSize> activity_events_;
    std::optional<QPointF> last_pointer_;
};

} // namespace vc::shell
