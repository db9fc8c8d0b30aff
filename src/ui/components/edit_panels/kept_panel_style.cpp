#include "ui/components/edit_panels/kept_panel_style.h"

#include "ui/components/cell_pictures/kept_picture_painting.h"
#include "ui/components/painting/palette_serial.h"
#include "ui/components/painting/picture_key_words.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <bit>
#include <optional>

namespace {

// The first word of a panel's key: no style serial (the first word of a
// cell's key) is ever this large.
constexpr quint64 kPanelKeyTag = 0x50414e454c000000ull;

std::optional<CellPictureKey> PanelKeyOf(QStyle::PrimitiveElement element, const QStyleOptionFrame& panel,
                                         const QPainter& painter, const QWidget* widget, QStyle& base)
{
    const quint64 colours = PaletteColoursSerial(panel.palette);
    if (colours == 0)
        return std::nullopt;
    CellPictureKey key;
    auto& words = key.words;
    words.reserve(48);
    words.push_back(kPanelKeyTag | static_cast<quint64>(element));
    AddStyleWords(words, &base);
    const QWidget* parent = widget != nullptr ? widget->parentWidget() : nullptr;
    const QPointF origin = painter.brushOrigin() - QPointF(panel.rect.topLeft());
    words.insert(words.end(),
                 {colours, static_cast<quint64>(panel.palette.currentColorGroup()),
                  static_cast<quint64>(panel.type), static_cast<quint64>(panel.version),
                  static_cast<quint64>(panel.state.toInt()), static_cast<quint64>(panel.direction),
                  std::bit_cast<quint64>(panel.fontMetrics.fontDpi()), static_cast<quint64>(panel.lineWidth),
                  static_cast<quint64>(panel.midLineWidth), static_cast<quint64>(panel.features.toInt()),
                  static_cast<quint64>(panel.frameShape),
                  reinterpret_cast<quintptr>(widget != nullptr ? widget->metaObject() : nullptr),
                  reinterpret_cast<quintptr>(parent != nullptr ? parent->metaObject() : nullptr),
                  std::bit_cast<quint64>(origin.x()), std::bit_cast<quint64>(origin.y())});
    return key;
}

// Every call goes to the application's style of the moment; a line edit's
// panel may be copied instead of drawn.
class CKeptPanelStyle final : public QStyle
{
public:
    void polish(QWidget* widget) override { Base().polish(widget); }
    void unpolish(QWidget* widget) override { Base().unpolish(widget); }
    void polish(QApplication* application) override { Base().polish(application); }
    void unpolish(QApplication* application) override { Base().unpolish(application); }
    void polish(QPalette& palette) override { Base().polish(palette); }

    QRect itemTextRect(const QFontMetrics& metrics, const QRect& rect, int flags, bool enabled,
                       const QString& text) const override
    {
        return Base().itemTextRect(metrics, rect, flags, enabled, text);
    }
    QRect itemPixmapRect(const QRect& rect, int flags, const QPixmap& pixmap) const override
    {
        return Base().itemPixmapRect(rect, flags, pixmap);
    }
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole role) const override
    {
        Base().drawItemText(painter, rect, flags, palette, enabled, text, role);
    }
    void drawItemPixmap(QPainter* painter, const QRect& rect, int alignment,
                        const QPixmap& pixmap) const override
    {
        Base().drawItemPixmap(painter, rect, alignment, pixmap);
    }
    QPalette standardPalette() const override { return Base().standardPalette(); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QStyle& base = Base();
        if (!PaintKeptPanel(base, element, option, painter, widget))
            base.drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        Base().drawControl(element, option, painter, widget);
    }
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        return Base().subElementRect(element, option, widget);
    }
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        Base().drawComplexControl(control, option, painter, widget);
    }
    SubControl hitTestComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                     const QPoint& point, const QWidget* widget) const override
    {
        return Base().hitTestComplexControl(control, option, point, widget);
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override
    {
        return Base().subControlRect(control, option, part, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        return Base().pixelMetric(metric, option, widget);
    }
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        return Base().sizeFromContents(type, option, size, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* return_data) const override
    {
        return Base().styleHint(hint, option, widget, return_data);
    }
    QPixmap standardPixmap(StandardPixmap pixmap, const QStyleOption* option,
                           const QWidget* widget) const override
    {
        return Base().standardPixmap(pixmap, option, widget);
    }
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const override
    {
        return Base().standardIcon(icon, option, widget);
    }
    QPixmap generatedIconPixmap(QIcon::Mode mode, const QPixmap& pixmap,
                                const QStyleOption* option) const override
    {
        return Base().generatedIconPixmap(mode, pixmap, option);
    }
    int layoutSpacing(QSizePolicy::ControlType first, QSizePolicy::ControlType second,
                      Qt::Orientation orientation, const QStyleOption* option,
                      const QWidget* widget) const override
    {
        return Base().layoutSpacing(first, second, orientation, option, widget);
    }

private:
    static QStyle& Base() { return *QApplication::style(); }

    static bool PaintKeptPanel(QStyle& base, PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget)
    {
        if (element != PE_PanelLineEdit && element != PE_FrameLineEdit)
            return false;
        const auto* panel = qstyleoption_cast<const QStyleOptionFrame*>(option);
        if (panel == nullptr || painter == nullptr || base.inherits("QStyleSheetStyle"))
            return false;
        return PaintKeptPicture(
            *painter, panel->rect, [&] { return PanelKeyOf(element, *panel, *painter, widget, base); },
            [&](QPainter& drawing) { base.drawPrimitive(element, panel, &drawing, widget); });
    }
};

} // namespace

void KeepLineEditPanels(QLineEdit& field)
{
    // Never destroyed: a field painted while the program's statics go away
    // still finds its style.
    static auto* const style = new CKeptPanelStyle();
    field.setStyle(style);
}
