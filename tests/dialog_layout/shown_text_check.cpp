/*
 * Measures the text of each visible control in a window against the room that its style leaves for
 * it, and turns every shortfall into a line of a list. TextsNotShownWhole hands headers and tab
 * bars to checks that walk their sections, and passes other widgets to RoomOf, which picks a
 * measuring function by class or yields nothing. A measured control is judged twice, by Fits for
 * its text and by UncutRect for its containers, so it can give two lines. Sizes come from the live
 * widgets, so the window has to be shown and laid out first.
 */
#include "dialog_layout/shown_text_check.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextDocument>

#include <optional>

namespace vc::test {

namespace {

// Both sizes are in the widget's own pixels and must cover the same area: whatever needs leaves
// out, such as a margin, has to be left out of has as well. The kind and text serve only the
// report line.
struct TextRoom
{
    QString kind;
    QString text;
    QSize needs;
    QSize has;
};

QString Describe(const QSize& size)
{
    return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
}

// An exact match fits, and both directions count: a text of 80 x 15 does not fit a room of 80 x
// 14.
bool Fits(const TextRoom& room)
{
    return room.needs.width() <= room.has.width() && room.needs.height() <= room.has.height();
}

// initFrom copies only what every widget has, such as its rectangle, state and font metrics. The
// text and icon belong to buttons and have to be set by hand.
QStyleOptionButton ButtonOption(const QAbstractButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

// Chooses between three measures: height at the present width for wrapped text, a laid-out
// document for rich text, and font metrics for plain text. A label that shows a picture has an
// empty text and is passed over.
std::optional<TextRoom> LabelRoom(const QLabel& label)
{
    const QString text = label.text();
    if (text.isEmpty())
        return std::nullopt;
    // A wrapped label adapts to its width, so the needed width is given as 0 and only the height
    // can fail. heightForWidth already counts the margin and frame, which is why it is compared
    // with the full height and not with the inside.
    if (label.wordWrap())
        return TextRoom{QStringLiteral("wrapped label"), text, QSize(0, label.heightForWidth(label.width())),
                        QSize(label.width(), label.height())};
    // For AutoText, Qt's own guess decides, as it does in the label, so markup is not measured as
    // if its tags were visible.
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSize needs;
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        // The document's default margin would count as text, while the label's margin is taken off
        // the room further down. Fractions are rounded up, so 80.2 needs 81.
        document.setDocumentMargin(0);
        document.setHtml(text);
        needs = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    } else {
        // Only a label with a buddy hides the ampersand of its mnemonic: "&Name" is then measured
        // as "Name", and otherwise with the ampersand as a visible character.
        const int flags = Qt::TextExpandTabs | (label.buddy() != nullptr ? Qt::TextShowMnemonic : 0);
        needs = label.fontMetrics().size(flags, text);
    }
    // The label's own arithmetic: contents inside the frame, less the margin
    // on every side and the indent on the aligned side.
    QRect inside =
        label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
    // A negative indent asks for the automatic one: half the width of an x when there is a frame,
    // so 3 for an x of 7, and nothing without a frame. Centred text has no aligned side and loses
    // no room.
    int indent = label.indent();
    if (indent < 0 && label.frameWidth() > 0)
        indent = label.fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0 && (label.alignment() & (Qt::AlignLeft | Qt::AlignRight)) != 0)
        inside.setWidth(inside.width() - indent);
    return TextRoom{QStringLiteral("label"), text, needs, inside.size()};
}

// The contents argument names the rectangle that the style reserves beside or inside the control's
// drawing, which lets check boxes, radio buttons and push buttons share this code.
std::optional<TextRoom> ButtonRoom(const QAbstractButton& button, QStyle::SubElement contents,
                                   const QString& kind)
{
    if (button.text().isEmpty())
        return std::nullopt;
    const QStyleOptionButton option = ButtonOption(button);
    QSize needs = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    // The contents of a push button hold the icon and the text side by side, so 60 of text with an
    // icon 16 wide needs 76.
    if (!button.icon().isNull() && contents == QStyle::SE_PushButtonContents)
        needs.rwidth() += button.iconSize().width();
    const QRect inside = button.style()->subElementRect(contents, &option, &button);
    return TextRoom{kind, button.text(), needs, inside.size()};
}

std::optional<TextRoom> ValueFieldRoom(const QLineEdit& field)
{
    // An editable field scrolls along with its cursor, so only read-only ones are held to showing
    // everything. In other echo modes the field draws something else than text(), and its width
    // would say nothing.
    if (!field.isReadOnly() || field.text().isEmpty() || field.echoMode() != QLineEdit::Normal)
        return std::nullopt;
    QStyleOptionFrame option;
    option.initFrom(&field);
    // The style takes this line width off the field's rectangle, so a field without a frame must
    // pass 0 or it would seem narrower than it is.
    option.lineWidth =
        field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const QRect inside = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    // The field keeps two pixels between its inside and the text on either
    // side, and a pixel for the cursor.
    const int needs = field.fontMetrics().horizontalAdvance(field.text()) + 2 * 2 + 1;
    return TextRoom{QStringLiteral("value field"), field.text(), QSize(needs, field.fontMetrics().height()),
                    inside.size()};
}

std::optional<TextRoom> GroupTitleRoom(const QGroupBox& group)
{
    if (group.title().isEmpty())
        return std::nullopt;
    QStyleOptionGroupBox option;
    option.initFrom(&group);
    option.text = group.title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    // The indicator of a checkable box pushes the title along, and the style allows for that only
    // when this flag is set.
    if (group.isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    // A title 120 wide that starts at 9 in a box 100 wide shows only 91 and is reported.
    const QRect label =
        group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
    // The style lays the title out at its text's size, whatever the box's
    // width: what shows is the part inside the box.
    return TextRoom{QStringLiteral("group box title"), group.title(), label.size(),
                    label.intersected(group.rect()).size()};
}

// The widest of the items a drop-down list offers must show in its field.
std::optional<TextRoom> ComboItemRoom(const QComboBox& combo)
{
    // The file dialog's folder history is Qt's own, of paths it shortens.
    if (combo.isEditable() || combo.count() == 0 ||
        qobject_cast<const QFileDialog*>(combo.window()) != nullptr)
        return std::nullopt;
    // The search starts from 0 and takes only wider texts, so empty items never win and the first
    // of equally wide items is the one named.
    QString widest;
    int needs = 0;
    bool icons = false;
    for (int index = 0; index < combo.count(); ++index) {
        const QString text = combo.itemText(index);
        icons = icons || !combo.itemIcon(index).isNull();
        if (const int width = combo.fontMetrics().horizontalAdvance(text); width > needs) {
            needs = width;
            widest = text;
        }
    }
    if (widest.isEmpty())
        return std::nullopt;
    // One item with an icon is enough to add the icon's width and a gap of 4 to the widest text,
    // even if that text belongs to another item: an icon of 16 adds 20.
    if (icons)
        needs += combo.iconSize().width() + 4;
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = false;
    option.frame = combo.hasFrame();
    option.currentText = widest;
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    return TextRoom{QStringLiteral("drop-down item"), widest, QSize(needs, combo.fontMetrics().height()),
                    field.size()};
}

// None of these classes derives from another in the list, so the order of the tests does not
// affect the result. A widget of any other class gives no room and is not judged, not even for
// being cut.
std::optional<TextRoom> RoomOf(const QWidget& widget)
{
    if (const auto* group = qobject_cast<const QGroupBox*>(&widget))
        return GroupTitleRoom(*group);
    if (const auto* combo = qobject_cast<const QComboBox*>(&widget))
        return ComboItemRoom(*combo);
    if (const auto* label = qobject_cast<const QLabel*>(&widget))
        return LabelRoom(*label);
    if (const auto* box = qobject_cast<const QCheckBox*>(&widget))
        return ButtonRoom(*box, QStyle::SE_CheckBoxContents, QStringLiteral("check box"));
    if (const auto* radio = qobject_cast<const QRadioButton*>(&widget))
        return ButtonRoom(*radio, QStyle::SE_RadioButtonContents, QStringLiteral("radio button"));
    if (const auto* button = qobject_cast<const QPushButton*>(&widget))
        return ButtonRoom(*button, QStyle::SE_PushButtonContents, QStringLiteral("push button"));
    if (const auto* field = qobject_cast<const QLineEdit*>(&widget))
        return ValueFieldRoom(*field);
    return std::nullopt;
}

// The part of the widget that its containers up to the window leave shown;
// a control inside a scrolled area counts as shown whole.
QRect UncutRect(const QWidget& widget, const QWidget& window)
{
    // The rectangle starts in the widget's own coordinates, and each step moves it into the
    // parent's and clips it there. A control 100 wide at x 50 in a parent 120 wide keeps 70.
    QRect shown = widget.rect();
    const QWidget* part = &widget;
    while (part != &window) {
        const QWidget* parent = part->parentWidget();
        // The content of a scroll area sits in a viewport whose parent is the area, so the walk
        // stops there and returns the whole rectangle.
        if (parent == nullptr || qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) != nullptr)
            return widget.rect();
        shown = shown.translated(part->pos()).intersected(parent->rect());
        part = parent;
    }
    // Taking off the widget's position in the window brings the rectangle back to its own
    // coordinates, so the caller can compare it with rect().
    return shown.translated(-widget.mapTo(&window, QPoint(0, 0)));
}

void CheckHeader(const QHeaderView& header, const QString& where, QStringList& problems)
{
    const QAbstractItemModel* model = header.model();
    if (model == nullptr)
        return;
    const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int logical = 0; logical < header.count(); ++logical) {
        if (header.isSectionHidden(logical) || header.sectionSize(logical) == 0)
            continue;
        const QString text = model->headerData(logical, header.orientation(), Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // The margin counts on both sides: a text of 60 with a margin of 4 needs 68. Only the
        // section that carries the sort mark needs the mark and one more margin.
        int needs = header.fontMetrics().horizontalAdvance(text) + 2 * margin;
        if (header.isSortIndicatorShown() && header.sortIndicatorSection() == logical)
            needs += header.style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &header) + margin;
        if (needs > header.sectionSize(logical))
            problems << QStringLiteral("%1: column header \"%2\" needs %3, has %4")
                            .arg(where, text)
                            .arg(needs)
                            .arg(header.sectionSize(logical));
    }
}

// Every tab shows its whole text, and every tab shows on its bar (a bar
// with more tabs than room scrolls them out of sight).
void CheckTabs(const QTabBar& bar, const QString& where, QStringList& problems)
{
    // The style's figure is the whole horizontal padding of a tab, so it is added once and not per
    // side.
    const int padding = bar.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &bar);
    for (int index = 0; index < bar.count(); ++index) {
        if (!bar.isTabVisible(index))
            continue;
        const QString text = bar.tabText(index);
        const QRect tab = bar.tabRect(index);
        int needs = bar.fontMetrics().size(Qt::TextShowMnemonic, text).width() + padding;
        if (!bar.tabIcon(index).isNull())
            needs += bar.iconSize().width() + 4;
        if (needs > tab.width())
            problems << QStringLiteral("%1: tab \"%2\" needs %3, has %4")
                            .arg(where, text)
                            .arg(needs)
                            .arg(tab.width());
        // Tested apart from the width, since a tab wide enough for its text can still run off the
        // bar: one 60 wide that starts at 180 leaves a bar of 200.
        if (!bar.rect().contains(tab))
            problems << QStringLiteral("%1: tab \"%2\" lies beyond its bar of %3")
                            .arg(where, text, Describe(bar.size()));
    }
}

} // namespace

QStringList TextsNotShownWhole(const QWidget& window)
{
    QStringList problems;
    const QString where = QStringLiteral("\"%1\"").arg(window.windowTitle());
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        // The search also descends into child dialogs, which are windows of their own and are
        // skipped. So are controls on pages that are not showing, which means a hidden page is
        // judged only while it is in front.
        if (widget->window() != &window || !widget->isVisible())
            continue;
        if (const auto* header = qobject_cast<const QHeaderView*>(widget)) {
            CheckHeader(*header, where, problems);
            continue;
        }
        if (const auto* bar = qobject_cast<const QTabBar*>(widget)) {
            CheckTabs(*bar, where, problems);
            continue;
        }
        const std::optional<TextRoom> room = RoomOf(*widget);
        if (!room)
            continue;
        if (!Fits(*room))
            problems << QStringLiteral("%1: %2 \"%3\" needs %4, has %5")
                            .arg(where, room->kind, room->text, Describe(room->needs), Describe(room->has));
        const QRect uncut = UncutRect(*widget, window);
        if (uncut != widget->rect())
            problems << QStringLiteral("%1: %2 \"%3\" is cut by its container to %4 of %5")
                            .arg(where, room->kind, room->text, Describe(uncut.size()),
                                 Describe(widget->size()));
    }
    return problems;
}

QString WindowBeyond(const QWidget& window, const QSize& room)
{
    // The frame includes the title bar and borders that the window system adds, which take screen
    // room as well. A window exactly as large as the room fits.
    const QSize frame = window.frameGeometry().size();
    if (frame.width() <= room.width() && frame.height() <= room.height())
        return {};
    return QStringLiteral("\"%1\" needs %2, the screen has %3")
        .arg(window.windowTitle(), Describe(frame), Describe(room));
}

} // namespace vc::test
