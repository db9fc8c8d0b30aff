#pragma once
// The stored placement of a resizable window: 44 bytes, every field a 32-bit
// little-endian integer, under the profile section "Dialog Settings":
//
//   offset  size  field
//        0     4  length, 44
//        4     4  flags
//        8     4  show command (1 normal, 2 minimised, 3 maximised)
//       12     8  minimised position (x, y)
//       20     8  maximised position (x, y)
//       28    16  normal rectangle (left, top, right, bottom; right and
//                 bottom exclusive), screen coordinates of the client area
//
// A stored value of any other size is not a placement and is ignored.
#include <QByteArray>
#include <QPoint>
#include <QRect>

#include <cstdint>
#include <optional>

inline constexpr const char* kDialogSettingsSection = "Dialog Settings";

struct WindowPlacement
{
    static constexpr int kSize = 44;
    static constexpr std::int32_t kShowNormal = 1;
    static constexpr std::int32_t kShowMinimized = 2;
    static constexpr std::int32_t kShowMaximized = 3;

    std::int32_t flags = 0;
    std::int32_t show_command = kShowNormal;
    QPoint minimized_position{-1, -1};
    QPoint maximized_position{-1, -1};
    QRect normal;
};

QByteArray EncodePlacement(const WindowPlacement& placement);
std::optional<WindowPlacement> DecodePlacement(const QByteArray& bytes);

// The stored size, centred over the reference (halves rounded toward zero),
// then pushed inside the work area: right and bottom first, then left and
// top, so that a window larger than the work area keeps its left and top
// edges inside.
QRect CentreInsideWorkArea(const QRect& stored, const QRect& reference, const QRect& work_area);
