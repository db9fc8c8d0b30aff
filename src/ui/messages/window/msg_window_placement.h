#pragma once
// The remembered size of message windows ("Main Window Position" under
// "Message Type Settings"): "top left bottom right show-command". The
// desktop places the windows; the value gives a window only its size, at
// least 200 pixels each way, or its maximised state (show command 3).
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

namespace vc::messages {

inline constexpr int kMsgShowNormal = 5;
inline constexpr int kMsgShowMaximized = 3;
inline constexpr int kMsgSmallestSide = 200;
inline constexpr int kMsgEdgeMargin = 100;

struct MsgWindowPlacement
{
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    // 5 when the value holds only four numbers.
    int show_command = kMsgShowNormal;
};

// Empty for an empty value or one that does not start with four numbers.
std::optional<MsgWindowPlacement> ParseMsgWindowPosition(const QString& value);
QString FormatMsgWindowPosition(const MsgWindowPlacement& placement);
// The size a stored placement gives a window (not maximised) on a desktop
// whose work area is given: top and left at least 0, each side at least
// 200; a top or left within 100 pixels of the work area's far edge is taken
// back by 100 (not below 0), which only enlarges the size.
QSize RestoredMsgWindowSize(const MsgWindowPlacement& placement, const QRect& work_area);

} // namespace vc::messages
