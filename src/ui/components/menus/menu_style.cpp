/*
 * Adjusts the application style for menus: it switches off two keyboard and highlight habits,
 * reports the menu's own icon size, and draws menu items from an altered copy of their options.
 * The base style paints the item without its accelerator text, which is then drawn on top in a
 * column of its own.
 */
#include "ui/components/menus/menu_style.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

namespace {

// Room right of the accelerator column, as wide as the styles keep for the
// submenu arrow.
constexpr int kAcceleratorRightMargin = 15;

} // namespace

OwMenuStyle::OwMenuStyle() = default;

int OwMenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                           QStyleHintReturn* return_data) const
{
    // With its own keyboard search off, QMenu leaves typed characters to OwMenu::keyPressEvent.
    switch (hint) {
    case SH_Menu_AllowActiveAndDisabled:
    case SH_Menu_KeyboardSearch:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, return_data);
    }
}

int OwMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    // The metric is a single number, so the larger side counts: 16 by 15 gives 16.
    if (metric == PM_SmallIconSize)
        return qMax(icon_size_.width(), icon_size_.height());
    return QProxyStyle::pixelMetric(metric, option, widget);
}

void OwMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (element != CE_MenuItem || item == nullptr) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    QStyleOptionMenuItem own(*item);
    const bool enabled = own.state.testFlag(State_Enabled);
    if (!enabled)
        own.state &= ~State_Selected;
    if (own.menuItemType == QStyleOptionMenuItem::DefaultItem)
        own.font.setBold(true);
    // The style gets the text without its accelerator, which is drawn here
    // right-aligned, so that the column looks the same in every style.
    QString accelerator;
    // "Open\tCtrl+O" is split into "Open" for the base style and "Ctrl+O" for the column.
    if (const qsizetype tab = own.text.indexOf(u'\t'); tab >= 0) {
        accelerator = own.text.mid(tab + 1);
        own.text.truncate(tab);
    }
    QProxyStyle::drawControl(element, &own, painter, widget);
    if (accelerator.isEmpty())
        return;
    const QRect column = own.rect.adjusted(0, 0, -kAcceleratorRightMargin, 0);
    // Read from the copy, where a disabled item has already lost its selection, so its accelerator
    // does not get the highlight colour either.
    const bool selected = own.state.testFlag(State_Selected);
    painter->save();
    painter->setFont(own.font);
    drawItemText(painter, column, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, own.palette,
                 enabled, accelerator, selected ? QPalette::HighlightedText : QPalette::Text);
    painter->restore();
}
