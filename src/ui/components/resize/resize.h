#pragma once
// Anchored controls of a resizable window. Each control follows a share of
// the window's size change with each edge: left and right a share of the
// width change, top and bottom a share of the height change. Rectangles are
// kept in floating point, so fractional moves add up, and truncated when
// applied. A control anchored twice follows the sum of both factor sets.
//
// InitResize records the owner's size; unless kNoMinimumSize it is the
// smallest the window can be made, kFixedWidth and kFixedHeight keep that
// width or height (size limits apply to windows, not to pages inside them).
// Unless kNoSizeGrip a size grip sits in the bottom-right corner and follows
// it. The owner calls ArrangeControls on every size change.
//
// Placement: SavePlacement stores the owner's placement under a section and
// entry of the profile; LoadPlacement restores a stored one with its size,
// centred over a reference window and kept inside the primary screen's
// available area (see window_placement.h). A stored value of another size
// changes nothing.
//
// Rectangles are in the coordinates of the control's parent; anchored
// controls are children of the owner. Anchoring an id that names no child of
// the owner is a broken invariant of the window's layout.
//
// The design (the size at InitResize and the controls' rectangles at that
// size) grows when the window's texts need more room than it was designed
// with (MapDesign); the grown design is then the smallest size. Once the
// owner's controls moved into a scrolled area (the window grew beyond the
// screen), they follow that area's size instead of the owner's.
#include "ui/components/dialogs/scalable_design.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QSizeGrip;

class CResize : public ScalableDesign
{
public:
    enum Option : std::uint32_t {
        kNoSizeGrip = 0x01,
        kFixedWidth = 0x02,
        kFixedHeight = 0x04,
        kNoMinimumSize = 0x08,
        // Clipping of children and transparent group boxes are what Qt does
        // anyway; the options are accepted and mean nothing here.
        kNoClipChildren = 0x10,
        kNoTransparentGroups = 0x20,
    };

    struct Factors
    {
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
        bool operator==(const Factors&) const = default;
    };

    struct FloatRect
    {
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
        bool operator==(const FloatRect&) const = default;
    };

    CResize(std::uint32_t options, QWidget* owner);
    ~CResize() override;
    CResize(const CResize&) = delete;
    CResize& operator=(const CResize&) = delete;

    void AddControl(int control_id, const Factors& factors);
    void AddControl(QWidget* control, const Factors& factors);
    // Anchors a control from a given starting rectangle instead of its own.
    void AddControl(QWidget* control, const Factors& factors, const QRect& start);

    // The size the owner's controls are laid out for, when the owner takes
    // another size before InitResize; it grows with the controls' texts.
    void SetDesignSize(const QSize& size) { design_size_ = size; }
    // Once, when the owner has its designed size: the given one, else the
    // one set before, else the owner's size now.
    void InitResize(std::optional<QSize> start_size = std::nullopt);
    void ArrangeControls();
    // The controls follow the given widget's size from now on (see above).
    void FollowSizeOf(QWidget* area) override;
    void MapDesign(const CoordinateMap& across, const CoordinateMap& down) override;
    std::optional<QRect> DesignRectOf(const QWidget& control) const override;
    std::optional<QSize> DesignSize() const override { return design_size_; }

    bool LoadPlacement(const QWidget* reference, const QString& section, const QString& entry);
    void SavePlacement(const QString& section, const QString& entry) const;

    std::optional<Factors> FactorsOf(const QWidget* control) const;
    std::optional<FloatRect> RectOf(const QWidget* control) const;
    QSizeGrip* SizeGrip() const { return size_grip_; }
    std::uint32_t options() const { return options_; }

private:
    struct Item
    {
        QPointer<QWidget> control;
        Factors factors;
        FloatRect rect;
    };

    const Item* Find(const QWidget* control) const;
    QSize ArrangedSize() const;
    // The item's rectangle at the designed size.
    FloatRect DesignedRect(const Item& item) const;
    void MoveItem(Item& item, const FloatRect& rect);

    QWidget* owner_;
    std::uint32_t options_;
    std::vector<Item> items_;
    std::optional<QSize> remembered_size_;
    std::optional<QSize> design_size_;
    QPointer<QWidget> sized_by_;
    QSizeGrip* size_grip_ = nullptr;
};
