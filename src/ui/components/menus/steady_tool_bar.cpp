#include "ui/components/menus/steady_tool_bar.h"

#include <QAccessible>
#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>

#include <algorithm>

namespace {

// Wide enough for the panel's edges and lines, narrow enough to draw fast.
constexpr int kPanelStripWidth = 16;

} // namespace

CSteadyToolBar::CSteadyToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent) {}

void CSteadyToolBar::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::EnabledChange || !PanelLooksTheSameEnabledOrNot()) {
        QToolBar::changeEvent(event);
        return;
    }
    // What the base would do for the change, apart from painting the bar.
#if QT_CONFIG(accessibility)
    QAccessible::State disabled;
    disabled.disabled = true;
    QAccessibleStateChangeEvent change(this, disabled);
    QAccessible::updateAccessibility(&change);
#endif
}

bool CSteadyToolBar::PanelLooksTheSameEnabledOrNot() const
{
    if (isFloating() || isMovable() || !isVisible() || height() <= 0)
        return false;
    QStyleOptionToolBar option;
    initStyleOption(&option);
    option.rect = QRect(0, 0, std::min(width(), kPanelStripWidth), height());
    const auto draw = [&](bool enabled) {
        QStyleOptionToolBar state = option;
        state.state.setFlag(QStyle::State_Enabled, enabled);
        state.palette.setCurrentColorGroup(
            enabled ? (isActiveWindow() ? QPalette::Active : QPalette::Inactive) : QPalette::Disabled);
        QImage strip(state.rect.size(), QImage::Format_ARGB32_Premultiplied);
        strip.fill(Qt::transparent);
        QPainter painter(&strip);
        // As the bar paints itself when its layout is expanded.
        painter.fillRect(state.rect, state.palette.window());
        style()->drawControl(QStyle::CE_ToolBar, &state, &painter, this);
        painter.end();
        return strip;
    };
    return draw(true) == draw(false);
}
