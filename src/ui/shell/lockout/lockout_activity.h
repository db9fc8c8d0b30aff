#pragma once
// Which events count as the user's activity for the idle lockout. Only input
// the desktop delivered (spontaneous events) counts, and of it only the
// kinds in the table: keys and input-method text, mouse buttons and double
// clicks, the wheel, moves that bring the pointer to a new position, the
// pointer entering and leaving, focus and activation changes, touch and
// tablet input, shortcuts. The back and forward buttons arrive as mouse
// buttons or keys. Paints, timers, the engine's posted codes (3025 to 3076),
// the program's other posted window messages and everything the program
// sends itself are no activity; neither is a move that leaves the pointer
// where it was.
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
    // False for a pointer event that leaves the pointer where it was.
    bool PointerMovedOrOther(const QEvent& event);

    bool built_ = false;
    std::bitset<kTableSize> activity_events_;
    std::optional<QPointF> last_pointer_;
};

} // namespace vc::shell
