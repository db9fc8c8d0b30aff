/*
 * Keeps a window's controls in step with its size by adding, at each size change, their share of
 * the change to a rectangle kept for each of them. AddControl fills the list, InitResize fixes the
 * size that changes are measured from, and ArrangeControls applies the difference and takes the
 * new size as the next starting point. These steps share two sizes, the design and the size the
 * kept rectangles stand for, and MapDesign replaces both together. InitResize belongs before
 * LoadPlacement, because without a given or preset size it takes the owner's current size as the
 * design.
 */
#include "ui/components/resize/resize.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/profile/profile.h"
#include "ui/components/resize/window_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSizeGrip>

namespace {

// Right and bottom become exclusive here: left 10 and width 100 give right 110, where
// QRect::right() would say 109. MoveItem takes the width as right minus left, so the inclusive
// edge would shrink a control by one pixel.
CResize::FloatRect ToFloatRect(const QRect& rect)
{
    return {static_cast<float>(rect.left()), static_cast<float>(rect.top()),
            static_cast<float>(rect.left() + rect.width()), static_cast<float>(rect.top() + rect.height())};
}

// Covers the widget without its window frame, the same area that geometry() describes for a
// window.
QRect GlobalRect(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

} // namespace

// Only stores the owner's pointer, so a derived class may pass itself while it is still being
// constructed.
CResize::CResize(std::uint32_t options, QWidget* owner) : owner_(owner), options_(options)
{
    VC_CHECK(owner != nullptr, "CResize::CResize");
}

CResize::~CResize() = default;

void CResize::AddControl(int control_id, const Factors& factors)
{
    QWidget* control = FindControl(owner_, control_id);
    VC_CHECK(control != nullptr, "CResize::AddControl");
    AddControl(control, factors);
}

void CResize::AddControl(QWidget* control, const Factors& factors)
{
    VC_CHECK(control != nullptr, "CResize::AddControl");
    AddControl(control, factors, control->geometry());
}

void CResize::AddControl(QWidget* control, const Factors& factors, const QRect& start)
{
    VC_CHECK(control != nullptr, "CResize::AddControl");
    // A repeated control only adds its factors, and the new start is dropped: {0,0,1,0} followed
    // by {0,0,0,1} acts as {0,0,1,1} from the first rectangle.
    for (Item& item : items_) {
        if (item.control == control) {
            item.factors.left += factors.left;
            item.factors.top += factors.top;
            item.factors.right += factors.right;
            item.factors.bottom += factors.bottom;
            return;
        }
    }
    items_.push_back(Item{control, factors, ToFloatRect(start)});
}

void CResize::InitResize(std::optional<QSize> start_size)
{
    // A second call changes nothing, so the recorded design and the single size grip survive it.
    if (remembered_size_)
        return;
    remembered_size_ = start_size.value_or(design_size_.value_or(owner_->size()));
    design_size_ = remembered_size_;
    if (owner_->isWindow()) {
        if (!(options_ & kNoMinimumSize))
            owner_->setMinimumSize(*remembered_size_);
        // A maximum alone would still let the window shrink; it is the minimum set above that
        // holds the width from the other side.
        if (options_ & kFixedWidth)
            owner_->setMaximumWidth(remembered_size_->width());
        if (options_ & kFixedHeight)
            owner_->setMaximumHeight(remembered_size_->height());
    }
    if (!(options_ & kNoSizeGrip)) {
        // The owner is the grip's Qt parent and deletes it. The grip is placed by the remembered
        // size, not the owner's current one, so that its rectangle matches the size later changes
        // are measured from.
        size_grip_ = new QSizeGrip(owner_);
        SetControlId(size_grip_, kIdSizeGrip);
        const QSize grip = size_grip_->sizeHint();
        size_grip_->setGeometry(remembered_size_->width() - grip.width(),
                                remembered_size_->height() - grip.height(), grip.width(), grip.height());
        size_grip_->show();
        AddControl(size_grip_, Factors{1, 1, 1, 1});
    }
}

QSize CResize::ArrangedSize() const
{
    return sized_by_ ? sized_by_->size() : owner_->size();
}

// Keeps the exact rectangle and gives the widget the truncated one. A control that has been
// destroyed reads as null and is skipped, while its entry stays in the list.
void CResize::MoveItem(Item& item, const FloatRect& rect)
{
    item.rect = rect;
    if (item.control)
        item.control->setGeometry(static_cast<int>(rect.left), static_cast<int>(rect.top),
                                  static_cast<int>(rect.right - rect.left),
                                  static_cast<int>(rect.bottom - rect.top));
}

void CResize::ArrangeControls()
{
    if (items_.empty() || !remembered_size_)
        return;
    const QSize size = ArrangedSize();
    const auto width_change = static_cast<float>(size.width() - remembered_size_->width());
    const auto height_change = static_cast<float>(size.height() - remembered_size_->height());
    // Moves start from the kept fractions, not from the widget's geometry. With factor 0.5 and
    // left 10, growing by 3 gives 11.5, shown as 11, and growing by 1 more gives 12; from the
    // shown 11 it would have stayed at 11.
    for (Item& item : items_) {
        const FloatRect moved{item.rect.left + width_change * item.factors.left,
                              item.rect.top + height_change * item.factors.top,
                              item.rect.right + width_change * item.factors.right,
                              item.rect.bottom + height_change * item.factors.bottom};
        if (moved != item.rect)
            MoveItem(item, moved);
    }
    remembered_size_ = size;
}

void CResize::FollowSizeOf(QWidget* area)
{
    // The area's present size becomes the new starting point without moving anything, so the next
    // ArrangeControls applies only what changes afterwards. If the area is destroyed, ArrangedSize
    // falls back to the owner.
    sized_by_ = area;
    if (remembered_size_)
        remembered_size_ = ArrangedSize();
}

// Undoes the moves of ArrangeControls by subtracting each edge's share of the growth since the
// design. Both sizes must be set, which callers check first; InitResize sets them together.
CResize::FloatRect CResize::DesignedRect(const Item& item) const
{
    const auto width_change = static_cast<float>(remembered_size_->width() - design_size_->width());
    const auto height_change = static_cast<float>(remembered_size_->height() - design_size_->height());
    return {item.rect.left - width_change * item.factors.left,
            item.rect.top - height_change * item.factors.top,
            item.rect.right - width_change * item.factors.right,
            item.rect.bottom - height_change * item.factors.bottom};
}

std::optional<QRect> CResize::DesignRectOf(const QWidget& control) const
{
    const Item* item = Find(&control);
    if (item == nullptr || !remembered_size_)
        return std::nullopt;
    const FloatRect rect = DesignedRect(*item);
    return QRect(static_cast<int>(rect.left), static_cast<int>(rect.top),
                 static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
}

void CResize::MapDesign(const CoordinateMap& across, const CoordinateMap& down)
{
    if (!design_size_)
        return;
    const QSize design(qRound(across(design_size_->width())), qRound(down(design_size_->height())));
    if (!remembered_size_) {
        // Nothing anchored yet: the controls moved by themselves.
        design_size_ = design;
        return;
    }
    // The mapped rectangles are shifted from the new design to the actual size. With a design
    // width of 200 mapped to 400 and an actual width of 300, a left edge at 250 with factor 1 has
    // its design position at 150, maps to 300 and is placed at 300 - 100 = 200.
    const QSize size = ArrangedSize();
    const auto width_change = static_cast<float>(size.width() - design.width());
    const auto height_change = static_cast<float>(size.height() - design.height());
    // Design rectangles are worked out while both sizes still hold their old values, which
    // DesignedRect relies on.
    std::vector<FloatRect> designs;
    for (const Item& item : items_)
        designs.push_back(DesignedRect(item));
    for (std::size_t index = 0; index < items_.size(); ++index) {
        Item& item = items_[index];
        FloatRect mapped = designs[index];
        if (item.control == size_grip_) {
            // The grip keeps its size in the corner.
            mapped = {static_cast<float>(design.width()) - (mapped.right - mapped.left),
                      static_cast<float>(design.height()) - (mapped.bottom - mapped.top),
                      static_cast<float>(design.width()), static_cast<float>(design.height())};
        } else {
            mapped = {static_cast<float>(across(mapped.left)), static_cast<float>(down(mapped.top)),
                      static_cast<float>(across(mapped.right)), static_cast<float>(down(mapped.bottom))};
        }
        MoveItem(item, {mapped.left + width_change * item.factors.left,
                        mapped.top + height_change * item.factors.top,
                        mapped.right + width_change * item.factors.right,
                        mapped.bottom + height_change * item.factors.bottom});
    }
    // Both sizes are stored before the limits below, because raising the minimum can resize the
    // owner, and the ArrangeControls that follows must measure from the new values.
    design_size_ = design;
    remembered_size_ = size;
    if (owner_->isWindow()) {
        // Once the controls follow another area, the owner may be smaller than the design, so its
        // minimum is lifted.
        if (!(options_ & kNoMinimumSize))
            owner_->setMinimumSize(sized_by_ ? QSize(0, 0) : design);
        if (options_ & kFixedWidth)
            owner_->setMaximumWidth(design.width());
        if (options_ & kFixedHeight)
            owner_->setMaximumHeight(design.height());
    }
}

bool CResize::LoadPlacement(const QWidget* reference, const QString& section, const QString& entry)
{
    const std::optional<QByteArray> stored = Profile().GetProfileBinary(section, entry);
    if (!stored)
        return false;
    std::optional<WindowPlacement> placement = DecodePlacement(*stored);
    if (!placement)
        return false;
    // Without a reference window the stored position is used as it is, with no check against the
    // screen.
    if (reference != nullptr) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QRect work_area = screen != nullptr ? screen->availableGeometry() : GlobalRect(reference);
        placement->normal = CentreInsideWorkArea(placement->normal, GlobalRect(reference), work_area);
    }
    // The normal rectangle is applied before the maximised state, so that it is the size the
    // window returns to. A placement stored as minimised opens at its normal size.
    owner_->setGeometry(placement->normal);
    if (placement->show_command == WindowPlacement::kShowMaximized)
        owner_->setWindowState(owner_->windowState() | Qt::WindowMaximized);
    return true;
}

void CResize::SavePlacement(const QString& section, const QString& entry) const
{
    WindowPlacement placement;
    // Maximised is tested first, so a window that carries both states is stored as maximised.
    if (owner_->isMaximized())
        placement.show_command = WindowPlacement::kShowMaximized;
    else if (owner_->isMinimized())
        placement.show_command = WindowPlacement::kShowMinimized;
    // A maximised window thus stores the size it would return to. Qt gives an invalid normal
    // rectangle for a child widget, hence the fallback to the current geometry.
    const QRect normal = owner_->normalGeometry();
    placement.normal = normal.isValid() ? normal : owner_->geometry();
    Profile().WriteProfileBinary(section, entry, EncodePlacement(placement));
}

const CResize::Item* CResize::Find(const QWidget* control) const
{
    for (const Item& item : items_) {
        if (item.control == control)
            return &item;
    }
    return nullptr;
}

std::optional<CResize::Factors> CResize::FactorsOf(const QWidget* control) const
{
    const Item* item = Find(control);
    return item ? std::optional(item->factors) : std::nullopt;
}

std::optional<CResize::FloatRect> CResize::RectOf(const QWidget* control) const
{
    const Item* item = Find(control);
    return item ? std::optional(item->rect) : std::nullopt;
}
