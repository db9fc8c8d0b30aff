/*
 * A toolbar that avoids layout and painting when a change leaves its look as it was. It remembers,
 * for each action, the properties that decide room and picture, once for the bar and once for the
 * action's button. An action change that leaves them equal is stopped before the base class or the
 * button handles it, and the button's remaining properties are copied by hand. Enabling or
 * disabling the bar skips the base handling when a trial drawing shows the same panel both ways.
 */
#include "ui/components/menus/steady_tool_bar.h"

#include "ui/components/edit_panels/kept_panel_style.h"

#include <QAccessible>
#include <QAction>
#include <QActionEvent>
#include <QEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>

namespace {

// Wide enough for the panel's edges and lines, narrow enough to draw fast.
constexpr int kPanelStripWidth = 16;

} // namespace

CSteadyToolBar::CSteadyToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
    KeepToolBarPanel(*this);
}

void CSteadyToolBar::changeEvent(QEvent* event)
{
    if (event->type() != QEvent::EnabledChange || !PanelLooksTheSameEnabledOrNot()) {
        QToolBar::changeEvent(event);
        return;
    }
    // What the base would do for the change, apart from painting the bar.
#if QT_CONFIG(accessibility)
    QAccessible::State disabled;
    // The event names the state that changed, not its new value, so this is set for enabling as
    // well as disabling.
    disabled.disabled = true;
    QAccessibleStateChangeEvent change(this, disabled);
    QAccessible::updateAccessibility(&change);
#endif
}

// Tooltip, checked and enabled state are left out on purpose of the comparison, as eventFilter
// copies them itself. Icons are compared by cache key, so a separately loaded icon counts as a
// change even when its picture is the same.
CSteadyToolBar::ActionRoom CSteadyToolBar::RoomOf(const QAction& action)
{
    return {action.isVisible(),       action.isSeparator(), action.text(),         action.iconText(),
            action.icon().cacheKey(), action.font(),        action.menu<QMenu*>(), action.priority()};
}

void CSteadyToolBar::actionEvent(QActionEvent* event)
{
    const QAction* action = event->action();
    switch (event->type()) {
    case QEvent::ActionAdded:
        rooms_.insert(action, RoomOf(*action));
        break;
    case QEvent::ActionRemoved:
        // Both records go, or a later action at the same address would be compared with this
        // one's.
        rooms_.remove(action);
        button_rooms_.remove(action);
        break;
    case QEvent::ActionChanged:
        // A widget's action changes what the bar shows in ways of its own.
        if (qobject_cast<const QWidgetAction*>(action) == nullptr) {
            const ActionRoom room = RoomOf(*action);
            const auto known = rooms_.find(action);
            if (known != rooms_.end() && *known == room)
                return;
            rooms_.insert(action, room);
        }
        break;
    default:
        break;
    }
    QToolBar::actionEvent(event);
    if (event->type() != QEvent::ActionAdded)
        return;
    // Possible only after the base call, which creates the button. The defaultAction test keeps
    // out a tool button that does not present this action.
    if (auto* button = qobject_cast<QToolButton*>(widgetForAction(event->action()));
        button != nullptr && button->defaultAction() == action) {
        button_rooms_.insert(action, RoomOf(*action));
        button->installEventFilter(this);
    }
}

bool CSteadyToolBar::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ActionChanged)
        return QToolBar::eventFilter(watched, event);
    auto* button = qobject_cast<QToolButton*>(watched);
    const QAction* action = static_cast<QActionEvent*>(event)->action();
    // The button receives its own ActionChanged event beside the bar's. With one shared record,
    // whichever came first would update it and the other would see no change.
    const auto known = button_rooms_.find(action);
    if (button == nullptr || button->defaultAction() != action || known == button_rooms_.end())
        return QToolBar::eventFilter(watched, event);
    const ActionRoom room = RoomOf(*action);
    if (*known != room) {
        *known = room;
        return QToolBar::eventFilter(watched, event);
    }
    // What the button takes from its action, apart from its text and picture.
#if QT_CONFIG(tooltip)
    button->setToolTip(action->toolTip());
#endif
#if QT_CONFIG(statustip)
    button->setStatusTip(action->statusTip());
#endif
#if QT_CONFIG(whatsthis)
    button->setWhatsThis(action->whatsThis());
#endif
    button->setCheckable(action->isCheckable());
    button->setChecked(action->isChecked());
    button->setEnabled(action->isEnabled());
    // True keeps the event from the button, which would otherwise take over the whole action
    // again.
    return true;
}

bool CSteadyToolBar::PanelLooksTheSameEnabledOrNot() const
{
    // A floating or movable bar shows more than the plain panel, and a hidden or flat one has
    // nothing to compare; these take the base's way.
    if (isFloating() || isMovable() || !isVisible() || height() <= 0)
        return false;
    QStyleOptionToolBar option;
    initStyleOption(&option);
    // Full height but at most 16 pixels wide: a bar of 400 by 30 is judged by two images of 16 by
    // 30.
    option.rect = QRect(0, 0, std::min(width(), kPanelStripWidth), height());
    // Both drawings share one option and differ only in the enabled flag and the colour group, so
    // any differing pixel comes from the enabled state.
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
