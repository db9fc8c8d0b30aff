/*
 * Lets tool bars, menu bars and line edits reuse pictures of drawings that the application's style
 * would otherwise repeat at each paint. The Keep functions give the widget one shared style
 * object, which forwards its calls to the application's style. Only for line edit panels and
 * frames, tool bar backgrounds and menu bar items does it first try PaintKeptPicture, handing it a
 * key builder and a drawing function. The key must hold whatever can change the look of the
 * drawing, since two drawings with equal keys may share a picture. Where no picture is used, the
 * application's style draws directly.
 */
#include "ui/components/edit_panels/kept_panel_style.h"

#include "ui/components/cell_pictures/kept_picture_painting.h"
#include "ui/components/painting/palette_serial.h"
#include "ui/components/painting/picture_key_words.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QWidget>

#include <bit>
#include <optional>
#include <vector>

namespace {

// The first word of a panel's key: no style serial (the first word of a
// cell's key) is ever this large.
constexpr quint64 kPanelKeyTag = 0x50414e454c000000ull;
// Differs from the panel tag, so a primitive and a control element with the same number get
// different keys. The low bits of both tags are zero and take the element's number.
constexpr quint64 kControlKeyTag = 0x434f4e54524f0000ull;

// What decides any kept drawing of the style: the drawing's kind (tag), the
// style objects, the widget's and its parent's classes (a style may draw a
// field inside a spin box or a bar outside a main window differently), the
// palette's colours and group, the option's kind, state, direction and font
// resolution, and the painter's brush origin against the drawing.
std::optional<CellPictureKey> OptionKeyOf(quint64 tag, const QStyleOption& option, const QPainter& painter,
                                          const QWidget* widget, QStyle& base)
{
    // A serial of 0 gives no key, and the drawing is then not kept.
    const quint64 colours = PaletteColoursSerial(option.palette);
    if (colours == 0)
        return std::nullopt;
    CellPictureKey key;
    auto& words = key.words;
    // Room for the words added here and for those the callers append, so the list need not grow in
    // steps.
    words.reserve(48);
    words.push_back(tag);
    AddStyleWords(words, &base);
    const QWidget* parent = widget != nullptr ? widget->parentWidget() : nullptr;
    // Taken relative to the drawing, so equal drawings at different places share a key. With the
    // rectangle at (40, 10), a brush origin at (40, 10) gives (0, 0), but an origin at (0, 0)
    // gives (-40, -10), and a patterned brush would look different there.
    const QPointF origin = painter.brushOrigin() - QPointF(option.rect.topLeft());
    // The addresses of the meta objects stand for the classes, with 0 for no widget or no parent.
    // Floating point values go in bit by bit, so even a small difference makes another key. A new
    // input that affects the drawing has to be added here, or in the callers if only one kind of
    // option has it.
    words.insert(words.end(),
                 {reinterpret_cast<quintptr>(widget != nullptr ? widget->metaObject() : nullptr),
                  reinterpret_cast<quintptr>(parent != nullptr ? parent->metaObject() : nullptr), colours,
                  static_cast<quint64>(option.palette.currentColorGroup()), static_cast<quint64>(option.type),
                  static_cast<quint64>(option.version), static_cast<quint64>(option.state.toInt()),
                  static_cast<quint64>(option.direction),
                  std::bit_cast<quint64>(option.fontMetrics.fontDpi()), std::bit_cast<quint64>(origin.x()),
                  std::bit_cast<quint64>(origin.y())});
    return key;
}

std::optional<CellPictureKey> PanelKeyOf(QStyle::PrimitiveElement element, const QStyleOptionFrame& panel,
                                         const QPainter& painter, const QWidget* widget, QStyle& base)
{
    // The element is part of the first word, so the panel and the bare frame of a line edit never
    // share a key.
    std::optional<CellPictureKey> key =
        OptionKeyOf(kPanelKeyTag | static_cast<quint64>(element), panel, painter, widget, base);
    // These frame fields are not in the base QStyleOption and so are missing from the common
    // words. The rectangle's size is not added either; PaintKeptPicture gets the rectangle itself.
    if (key)
        key->words.insert(key->words.end(),
                          {static_cast<quint64>(panel.lineWidth), static_cast<quint64>(panel.midLineWidth),
                           static_cast<quint64>(panel.features.toInt()),
                           static_cast<quint64>(panel.frameShape)});
    return key;
}

// Adds what only a tool bar or a menu item option holds. Any other option type ends in no key,
// because its extra fields would be left out of the comparison.
std::optional<CellPictureKey> ControlKeyOf(QStyle::ControlElement element, const QStyleOption& option,
                                           const QPainter& painter, const QWidget* widget, QStyle& base)
{
    std::optional<CellPictureKey> key =
        OptionKeyOf(kControlKeyTag | static_cast<quint64>(element), option, painter, widget, base);
    if (!key)
        return std::nullopt;
    auto& words = key->words;
    // qstyleoption_cast checks the option's type and version and gives null when they do not fit,
    // so the fields read below do exist.
    if (const auto* bar = qstyleoption_cast<const QStyleOptionToolBar*>(&option)) {
        words.insert(words.end(),
                     {static_cast<quint64>(bar->toolBarArea), static_cast<quint64>(bar->positionOfLine),
                      static_cast<quint64>(bar->positionWithinLine),
                      static_cast<quint64>(bar->features.toInt()), static_cast<quint64>(bar->lineWidth),
                      static_cast<quint64>(bar->midLineWidth)});
        return key;
    }
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(&option)) {
        // Text and font have their own places in the key, as they do not fit into a number.
        key->text = item->text;
        key->font = item->font;
        // The icon is represented by its cache key, which changes when the icon is altered.
        // Whether the shortcut letter is underlined is not stored in the option but answered by
        // the style, and can change while the item stays the same, so it is asked for each key.
        words.insert(words.end(),
                     {static_cast<quint64>(item->menuItemType), static_cast<quint64>(item->checkType),
                      static_cast<quint64>(item->checked), static_cast<quint64>(item->menuHasCheckableItems),
                      static_cast<quint64>(item->menuRect.x()), static_cast<quint64>(item->menuRect.y()),
                      static_cast<quint64>(item->menuRect.width()),
                      static_cast<quint64>(item->menuRect.height()), static_cast<quint64>(item->maxIconWidth),
                      static_cast<quint64>(item->reservedShortcutWidth),
                      static_cast<quint64>(item->icon.cacheKey()),
                      static_cast<quint64>(base.styleHint(QStyle::SH_UnderlineShortcut, &option, widget))});
        return key;
    }
    return std::nullopt;
}

// Every call goes to the application's style of the moment; a line edit's
// panel may be copied instead of drawn.
class CKeptPanelStyle final : public QStyle
{
public:
    // When a widget changes its style, Qt has the old one unpolish it and the new one polish it.
    // Forwarding both lets the application's style prepare the widget as it does for widgets that
    // use it directly.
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
        // Fetched once per call, so the key and the drawing come from the same style.
        QStyle& base = Base();
        // False means that nothing was painted from a picture, and the drawing still has to be
        // done here. The same holds in drawControl.
        if (!PaintKeptPanel(base, element, option, painter, widget))
            base.drawPrimitive(element, option, painter, widget);
    }
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QStyle& base = Base();
        if (!PaintKeptControl(base, element, option, painter, widget))
            base.drawControl(element, option, painter, widget);
    }
    // Measures and hints are passed on unchanged, as are those below, so a widget keeps the layout
    // it would have with the application's style.
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        return Base().subElementRect(element, option, widget);
    }
    // Not kept. The application's style draws the parts of a complex control itself and knows
    // nothing of this object, so those parts do not pass through drawPrimitive above.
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
    // Looked up at each call, so a change of the application's style takes effect without touching
    // the widgets. The shared style must therefore never become the application's style itself:
    // each call would lead back here without end.
    static QStyle& Base() { return *QApplication::style(); }

    static bool PaintKeptPanel(QStyle& base, PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget)
    {
        // Other primitives go straight to the application's style. To keep one more, its option
        // type needs a key that covers all its fields.
        if (element != PE_PanelLineEdit && element != PE_FrameLineEdit)
            return false;
        const auto* panel = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // With an application style sheet, QApplication::style() is Qt's internal
        // QStyleSheetStyle. Its rules can depend on a widget's name, properties and ancestors,
        // which the key does not hold, so two different fields could get one picture. The class is
        // not public, hence the test by name.
        if (panel == nullptr || painter == nullptr || base.inherits("QStyleSheetStyle"))
            return false;
        // The option is passed on with its rectangle unshifted, so the painter given to the second
        // function has to work in that rectangle's coordinates. Drawing goes to the base style and
        // not to this object, which would try to keep the same panel again.
        return PaintKeptPicture(
            *painter, panel->rect, [&] { return PanelKeyOf(element, *panel, *painter, widget, base); },
            [&](QPainter& drawing) { base.drawPrimitive(element, panel, &drawing, widget); });
    }

    static bool PaintKeptControl(QStyle& base, ControlElement element, const QStyleOption* option,
                                 QPainter* painter, const QWidget* widget)
    {
        // The option is tested for null here because its rectangle is read below without a cast
        // that would catch it. CE_ToolBar comes with a tool bar option and CE_MenuBarItem with a
        // menu item option, the two types ControlKeyOf can handle.
        if ((element != CE_ToolBar && element != CE_MenuBarItem) || option == nullptr || painter == nullptr ||
            base.inherits("QStyleSheetStyle"))
            return false;
        return PaintKeptPicture(
            *painter, option->rect, [&] { return ControlKeyOf(element, *option, *painter, widget, base); },
            [&](QPainter& drawing) { base.drawControl(element, option, &drawing, widget); });
    }
};

QStyle& SharedStyle()
{
    // Never destroyed: a widget painted while the program's statics go away
    // still finds its style.
    static auto* const style = new CKeptPanelStyle();
    return *style;
}

} // namespace

void KeepToolBarPanel(QToolBar& bar)
{
    // setStyle does not take ownership, so any number of widgets can share the object. It does not
    // reach child widgets either: the buttons on the bar keep their own style.
    bar.setStyle(&SharedStyle());
}

void KeepMenuBarItems(QMenuBar& bar)
{
    // Only the items are kept; the empty part of the bar is a different control element and is
    // drawn directly.
    bar.setStyle(&SharedStyle());
}

void KeepLineEditPanels(QLineEdit& field)
{
    // Covers both the panel and the bare frame the field may ask for. The text, cursor and
    // selection are drawn by the field itself, so typing does not call for a new picture.
    field.setStyle(&SharedStyle());
}
