#pragma once
// A window part that keeps its own record of a designed layout (anchored
// controls and the size they were designed at). When a window's placed
// controls grow to fit their texts (placed_controls.h), the record grows
// with them, so that later size changes keep following the design;
// when they move into a scrolled area (scrolled_content.h), they follow that
// area's size.
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QWidget;

class ScalableDesign
{
public:
    virtual ~ScalableDesign() = default;

    // A growing map of coordinates in the owner, 0 staying 0.
    using CoordinateMap = std::function<double(double)>;

    // Maps the designed geometry (every edge of the designed rectangles, the
    // designed size), then places the controls the record holds for the
    // owner's current size.
    virtual void MapDesign(const CoordinateMap& across, const CoordinateMap& down) = 0;
    // The control's rectangle at the designed size, when the record holds it.
    virtual std::optional<QRect> DesignRectOf(const QWidget& control) const = 0;
    // The size the record's owner was designed at, once known.
    virtual std::optional<QSize> DesignSize() const = 0;
    // The controls follow the area's size from now on: the owner's content
    // moved into it.
    virtual void FollowSizeOf(QWidget* area) = 0;
};
