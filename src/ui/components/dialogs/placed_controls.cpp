#include "ui/components/dialogs/placed_controls.h"

#include "ui/components/dialogs/property_page.h"
#include "ui/components/dialogs/room_on_screen.h"
#include "ui/components/dialogs/scalable_design.h"
#include "ui/components/dialogs/text_room.h"

#include <QAbstractScrollArea>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWizardPage>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

using CoordinateMap = ScalableDesign::CoordinateMap;
// How the coordinates of a widget's space move (a page's own texts move
// only what lies on that page).
using MapOf = std::function<CoordinateMap(const QWidget&)>;

// Scaling rounds each edge; the half pixel keeps the rounded room at least
// what the text needs.
constexpr double kRoundingAllowance = 0.5;
// Each round widens, then lengthens; a second round only makes up what the
// first left (a text that took one more line after all).
constexpr int kMaximumRounds = 4;

bool IsScrollViewport(const QWidget& widget)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area != nullptr && area->viewport() == &widget;
}

bool PlacesChildrenByCode(const QWidget& widget)
{
    if (widget.layout() != nullptr || IsScrollViewport(widget))
        return false;
    // A window part that keeps a design places its controls itself.
    if (dynamic_cast<const ScalableDesign*>(&widget) != nullptr)
        return true;
    if (widget.isWindow())
        return qobject_cast<const QDialog*>(&widget) != nullptr;
    if (qobject_cast<const QGroupBox*>(&widget) != nullptr ||
        qobject_cast<const PropertyPage*>(&widget) != nullptr ||
        qobject_cast<const QWizardPage*>(&widget) != nullptr)
        return true;
    // Other widget classes place their own parts.
    const QMetaObject* type = widget.metaObject();
    return type == &QWidget::staticMetaObject || type == &QFrame::staticMetaObject;
}

bool IsPlaced(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    return !widget.isWindow() && parent != nullptr && PlacesChildrenByCode(*parent);
}

bool IsPicture(const QWidget& widget)
{
    const auto* label = qobject_cast<const QLabel*>(&widget);
    return label != nullptr && label->text().isEmpty() && !label->pixmap().isNull();
}

// A page that its tab widget or wizard does not show now is shown later.
bool IsWaitingPage(const QWidget& widget)
{
    const QWidget* parent = widget.parentWidget();
    return qobject_cast<const QWizardPage*>(&widget) != nullptr ||
           (parent != nullptr && qobject_cast<const QStackedLayout*>(parent->layout()) != nullptr);
}

bool CountsAsShown(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* part = &widget; part != nullptr && part != &window; part = part->parentWidget()) {
        if (part->isHidden() && !IsWaitingPage(*part))
            return false;
    }
    return true;
}

const ScalableDesign* DesignOf(const QWidget* widget)
{
    return dynamic_cast<const ScalableDesign*>(widget);
}

std::optional<QRect> RectFromDesign(const QWidget& widget)
{
    const ScalableDesign* design = DesignOf(widget.parentWidget());
    return design != nullptr ? design->DesignRectOf(widget) : std::nullopt;
}

// The widget's rectangle at its window's design size: a control that an
// anchor stretched has only its designed room for sure.
QRect DesignRect(const QWidget& widget)
{
    return RectFromDesign(widget).value_or(widget.geometry());
}

// A tab widget needs what its neediest page's layout needs, plus the tab
// widget's own frame and bar as they stand (a hidden bar takes nothing).
// Pages that place their controls grow with the window instead.
std::optional<QSize> RoomForPages(const QTabWidget& tabs)
{
    const QWidget* current = tabs.currentWidget();
    if (current == nullptr)
        return std::nullopt;
    QSize neediest;
    for (int index = 0; index < tabs.count(); ++index) {
        const QWidget* page = tabs.widget(index);
        if (page->layout() != nullptr)
            neediest = neediest.expandedTo(page->minimumSizeHint());
    }
    if (!neediest.isValid())
        return std::nullopt;
    return neediest + (tabs.size() - current->size());
}

std::optional<QSize> RoomNeeded(const QWidget& widget, const QRect& design)
{
    if (const auto* tabs = qobject_cast<const QTabWidget*>(&widget))
        return RoomForPages(*tabs);
    if (widget.layout() != nullptr) {
        QSize room = widget.minimumSizeHint();
        if (widget.hasHeightForWidth())
            room.setHeight(std::max(room.height(), widget.heightForWidth(design.width())));
        return room;
    }
    return RoomForText(widget, design.width());
}

std::vector<QWidget*> PartsOf(QWidget& window)
{
    std::vector<QWidget*> parts;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() == &window)
            parts.push_back(widget);
    }
    return parts;
}

// Where each coordinate space of the window starts, in the window's designed
// coordinates: a placed container where its design puts it, any other where
// it is now.
class Origins
{
public:
    explicit Origins(const QWidget& window) : window_(window) {}

    QPoint Of(const QWidget& space)
    {
        if (&space == &window_)
            return {};
        if (const auto found = origins_.find(&space); found != origins_.end())
            return found->second;
        const QPoint origin = IsPlaced(space) ? Of(*space.parentWidget()) + DesignRect(space).topLeft()
                                              : space.mapTo(&window_, QPoint(0, 0));
        origins_.emplace(&space, origin);
        return origin;
    }

private:
    const QWidget& window_;
    std::map<const QWidget*, QPoint> origins_;
};

// The map of a space's own coordinates, given the window's.
CoordinateMap InSpace(const CoordinateMap& map, int origin)
{
    return [map, origin](double value) { return map(origin + value) - map(origin); };
}

// A shown placed control with a text, its designed rectangle and the room
// its text needs.
struct Shown
{
    QWidget* widget;
    QRect design;
    QSize room;
};

std::vector<Shown> ShownTexts(QWidget& window)
{
    std::vector<Shown> shown;
    for (QWidget* widget : PartsOf(window)) {
        if (!IsPlaced(*widget) || !CountsAsShown(*widget, window))
            continue;
        const QRect design = DesignRect(*widget);
        if (design.isEmpty())
            continue;
        if (const std::optional<QSize> room = RoomNeeded(*widget, design))
            shown.push_back({widget, design, *room});
    }
    return shown;
}

// Every coordinate at or beyond an edge moves on by what the edge lacks; the
// pushes of several edges add up.
CoordinateMap Pushing(std::map<int, int> pushes)
{
    return [pushes = std::move(pushes)](double value) {
        double pushed = value;
        for (const auto& [edge, lacking] : pushes) {
            if (edge > value)
                break;
            pushed += lacking;
        }
        return pushed;
    };
}

// The page of a tab widget or stack that the widget lies on, or null.
const QWidget* PageOf(const QWidget& widget, const QWidget& window)
{
    for (const QWidget* part = &widget; part != &window && part != nullptr; part = part->parentWidget()) {
        if (qobject_cast<const QStackedWidget*>(part->parentWidget()) != nullptr)
            return part;
    }
    return nullptr;
}

// What texts lack, by the edge beyond which each pushes, kept by the page
// they lie on: pages share one area, so that one page's texts push only
// what lies on it (and off every page) and the area grows as much as the
// page that pushes furthest.
class Pushes
{
public:
    void Add(const QWidget* page, int edge, int lacking)
    {
        int& most = by_page_[page][edge];
        most = std::max(most, lacking);
    }
    bool Empty() const { return by_page_.empty(); }

    // How the coordinates of the widget's space move.
    CoordinateMap For(const QWidget& widget, const QWidget& window) const
    {
        const QWidget* page = PageOf(widget, window);
        return page != nullptr ? On(page) : Around();
    }
    // How a coordinate off every page moves: as far as the page that moves
    // it furthest.
    CoordinateMap Around() const
    {
        std::vector<CoordinateMap> pages;
        for (const auto& [page, pushes] : by_page_) {
            if (page != nullptr)
                pages.push_back(On(page));
        }
        if (pages.empty())
            return On(nullptr);
        return [pages = std::move(pages)](double value) {
            double furthest = value;
            for (const CoordinateMap& page : pages)
                furthest = std::max(furthest, page(value));
            return furthest;
        };
    }

private:
    CoordinateMap On(const QWidget* page) const
    {
        std::map<int, int> pushes;
        if (const auto off_pages = by_page_.find(nullptr); off_pages != by_page_.end())
            pushes = off_pages->second;
        if (const auto on_page = by_page_.find(page); page != nullptr && on_page != by_page_.end()) {
            for (const auto& [edge, lacking] : on_page->second)
                pushes[edge] = std::max(pushes[edge], lacking);
        }
        return Pushing(std::move(pushes));
    }

    std::map<const QWidget*, std::map<int, int>> by_page_;
};

// What the texts lack down, by the edge below which each pushes, were every
// placed control as wide as its design times the factor.
Pushes PushesDown(QWidget& window, const std::vector<Shown>& texts, double factor)
{
    Origins origins(window);
    Pushes pushes;
    for (const Shown& text : texts) {
        QRect design = text.design;
        design.setWidth(static_cast<int>(design.width() * factor));
        const std::optional<QSize> room = factor == 1 ? text.room : RoomNeeded(*text.widget, design);
        const int lacking = (room ? room->height() : 0) - design.height();
        if (lacking <= 0)
            continue;
        const int edge = origins.Of(*text.widget->parentWidget()).y() + design.top() + design.height();
        pushes.Add(PageOf(*text.widget, window), edge, lacking);
    }
    return pushes;
}

MapOf PushingOn(Pushes pushes, const QWidget& window)
{
    return
        [pushes = std::move(pushes), &window](const QWidget& widget) { return pushes.For(widget, window); };
}

// Wrapped texts take fewer lines when wider. Where the lines they need at
// the factor would push the window beyond its screen's available height,
// the factor grows to the smallest that keeps the window inside, as far as
// the screen's width allows.
double FactorFittingDown(QWidget& window, const std::vector<Shown>& texts, double factor)
{
    const QSize room = RoomInside(window);
    const double widest = static_cast<double>(room.width()) / window.width();
    const auto fits_down = [&](double tried) {
        return PushesDown(window, texts, tried).Around()(window.height()) <= room.height();
    };
    if (widest <= factor || fits_down(factor))
        return factor;
    if (!fits_down(widest))
        return widest;
    double too_narrow = factor;
    double wide_enough = widest;
    // Down to a pixel of the window's width.
    while ((wide_enough - too_narrow) * window.width() > 1) {
        const double middle = (too_narrow + wide_enough) / 2;
        (fits_down(middle) ? wide_enough : too_narrow) = middle;
    }
    return wide_enough;
}

// Across, every placed control widens by the one factor the neediest text
// asks for: columns stay aligned; more where the window would otherwise
// grow beyond its screen's height (FactorFittingDown). When that would take
// the window beyond its screen's width (one cramped text in a wide window),
// a text that needs more room pushes what lies right of its right edge on
// by what it lacks instead, and what spans that edge grows as much, when
// that is narrower.
std::optional<MapOf> Widening(QWidget& window)
{
    const std::vector<Shown> texts = ShownTexts(window);
    double factor = 1;
    for (const Shown& text : texts) {
        if (text.room.width() > text.design.width())
            factor = std::max(factor, (text.room.width() + kRoundingAllowance) / text.design.width());
    }
    const int width = window.width();
    if (PlacesChildrenByCode(window) && factor * width <= RoomInside(window).width())
        factor = FactorFittingDown(window, texts, factor);
    if (factor <= 1)
        return std::nullopt;
    const CoordinateMap scaling = [factor](double value) { return value * factor; };
    const MapOf scaling_everywhere = [scaling](const QWidget&) { return scaling; };
    if (scaling(width) <= RoomInside(window).width())
        return scaling_everywhere;
    Origins origins(window);
    Pushes pushes;
    for (const Shown& text : texts) {
        const int lacking = text.room.width() - text.design.width();
        if (lacking <= 0)
            continue;
        const int edge =
            origins.Of(*text.widget->parentWidget()).x() + text.design.left() + text.design.width();
        pushes.Add(PageOf(*text.widget, window), edge, lacking);
    }
    if (pushes.Around()(width) < scaling(width))
        return PushingOn(std::move(pushes), window);
    return scaling_everywhere;
}

// Down, a text that needs more lines pushes what lies below its bottom edge
// down by what it lacks, and what spans that edge (a group, a list beside
// it, the window) grows as much; texts ending at the same height push once.
std::optional<MapOf> Lengthening(QWidget& window)
{
    Pushes pushes = PushesDown(window, ShownTexts(window), 1);
    if (pushes.Empty())
        return std::nullopt;
    return PushingOn(std::move(pushes), window);
}

QRect MappedRect(const QRect& rect, const CoordinateMap& across, const CoordinateMap& down)
{
    const int left = qRound(across(rect.left()));
    const int top = qRound(down(rect.top()));
    return QRect(left, top, qRound(across(rect.left() + rect.width())) - left,
                 qRound(down(rect.top() + rect.height())) - top);
}

QSize MappedSize(const QSize& size, const CoordinateMap& across, const CoordinateMap& down)
{
    return QSize(qRound(across(size.width())), qRound(down(size.height())));
}

void MovePlaced(QWidget& widget, const CoordinateMap& across, const CoordinateMap& down)
{
    const QRect rect = widget.geometry();
    if (IsPicture(widget)) {
        const QPoint centre = rect.center();
        widget.move(qRound(across(centre.x())) - rect.width() / 2,
                    qRound(down(centre.y())) - rect.height() / 2);
        return;
    }
    widget.setGeometry(MappedRect(rect, across, down));
}

// A container that places its controls inside a layout: the layout learns
// its new size through its minimum.
void GrowPlacingContainer(QWidget& container)
{
    const QRect children = container.childrenRect();
    const QSize around(children.left() + children.width() + std::max(0, children.left()),
                       children.top() + children.height() + std::max(0, children.top()));
    container.setMinimumSize(container.minimumSize().expandedTo(around));
}

void GrowWindow(QWidget& window, const CoordinateMap& across, const CoordinateMap& down)
{
    const QSize size = window.size();
    if (const ScalableDesign* design = DesignOf(&window); design != nullptr && design->DesignSize()) {
        // The design already holds the new smallest size.
        window.resize(size.expandedTo(*design->DesignSize()));
        return;
    }
    const QSize target = MappedSize(size, across, down);
    const QSize growth = target - size;
    const QSize maximum = window.maximumSize();
    window.setMaximumSize(
        maximum.width() < QWIDGETSIZE_MAX ? maximum.width() + growth.width() : QWIDGETSIZE_MAX,
        maximum.height() < QWIDGETSIZE_MAX ? maximum.height() + growth.height() : QWIDGETSIZE_MAX);
    const QSize minimum = window.minimumSize();
    window.setMinimumSize(minimum.width() > 0 ? minimum.width() + growth.width() : 0,
                          minimum.height() > 0 ? minimum.height() + growth.height() : 0);
    window.resize(target);
}

void Grow(QWidget& window, const MapOf& across, const MapOf& down)
{
    const std::vector<QWidget*> parts = PartsOf(window);
    // Every space's origin before anything moves.
    Origins origins(window);
    for (QWidget* widget : parts)
        origins.Of(*widget);
    const auto grow_design = [&](QWidget& widget) {
        const QPoint origin = origins.Of(widget);
        const CoordinateMap local_across = InSpace(across(widget), origin.x());
        const CoordinateMap local_down = InSpace(down(widget), origin.y());
        if (auto* design = dynamic_cast<ScalableDesign*>(&widget))
            design->MapDesign(local_across, local_down);
        if (auto* page = qobject_cast<PropertyPage*>(&widget))
            page->SetDesignedSize(MappedSize(page->DesignedSize(), local_across, local_down));
    };
    grow_design(window);
    for (QWidget* widget : parts)
        grow_design(*widget);
    for (QWidget* widget : parts) {
        if (!IsPlaced(*widget) || RectFromDesign(*widget))
            continue;
        const QPoint origin = origins.Of(*widget->parentWidget());
        MovePlaced(*widget, InSpace(across(*widget), origin.x()), InSpace(down(*widget), origin.y()));
    }
    for (QWidget* widget : parts) {
        if (!IsPlaced(*widget) && PlacesChildrenByCode(*widget) &&
            qobject_cast<PropertyPage*>(widget) == nullptr &&
            widget->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly) != nullptr)
            GrowPlacingContainer(*widget);
    }
    if (PlacesChildrenByCode(window))
        GrowWindow(window, across(window), down(window));
}

CoordinateMap Same(const QWidget& /*widget*/)
{
    return [](double value) { return value; };
}

} // namespace

void GrowPlacedControlsToTexts(QWidget& window)
{
    window.ensurePolished();
    for (int round = 0; round < kMaximumRounds; ++round) {
        const std::optional<MapOf> widening = Widening(window);
        if (widening)
            Grow(window, *widening, &Same);
        const std::optional<MapOf> lengthening = Lengthening(window);
        if (lengthening)
            Grow(window, &Same, *lengthening);
        if (!widening && !lengthening)
            return;
    }
}
