/*
 * Measures how much room a control needs for its text, so that a caller can enlarge it.
 * RoomForText picks a measure by the control's type. Buttons and read-only fields take the size of
 * the text and add what the style keeps around it, found by asking the style for the contents
 * rectangle at the control's present size. Other controls rely on Qt's own size hints, and lists
 * on the widths of their headings. An empty result means there is nothing to ask for, while a 0
 * leaves just that dimension open.
 */
#include "ui/components/dialogs/text_room.h"

#include "ui/components/dialogs/column_headings.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTreeView>

namespace {

// A line edit keeps this much space between its frame's inside and its text
// on either side, and a pixel for the cursor.
constexpr int kLineEditTextMargin = 2;
constexpr int kCursorWidth = 1;
// Between a push button's icon and its text.
constexpr int kIconTextGap = 4;

// The size that leaves `text` room inside the part of `outer` the style
// draws the text in (`inner`).
QSize AroundText(const QSize& text, const QRect& outer, const QRect& inner)
{
    // The border is the difference between the two rectangles. A text of 60 by 15 with an outer
    // 100 by 30 and an inner 90 by 22 needs 70 by 23.
    return QSize(text.width() + outer.width() - inner.width(),
                 text.height() + outer.height() - inner.height());
}

QStyleOptionButton ButtonOption(const QAbstractButton& button)
{
    QStyleOptionButton option;
    // Sets the rectangle, state, font metrics and palette from the widget; the rectangle is the
    // outer one later given to AroundText.
    option.initFrom(&button);
    option.text = button.text();
    option.icon = button.icon();
    option.iconSize = button.iconSize();
    return option;
}

std::optional<QSize> RoomForLabel(const QLabel& label, int width)
{
    if (label.text().isEmpty())
        return std::nullopt;
    // A wrapped text fits many widths, so the given width is kept and only the height follows from
    // it.
    if (label.wordWrap())
        return QSize(0, label.heightForWidth(width));
    return label.sizeHint();
}

std::optional<QSize> RoomForPushButton(const QPushButton& button)
{
    if (button.text().isEmpty())
        return std::nullopt;
    QStyleOptionButton option = ButtonOption(button);
    // A style may keep a different border for flat, menu and default buttons, so the option has to
    // carry these features before the contents rectangle is asked for.
    if (button.isFlat())
        option.features |= QStyleOptionButton::Flat;
    if (button.menu() != nullptr)
        option.features |= QStyleOptionButton::HasMenu;
    if (button.isDefault())
        option.features |= QStyleOptionButton::DefaultButton;
    if (button.autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // With TextShowMnemonic the ampersand that marks the shortcut letter is not counted in the
    // width.
    QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    if (!button.icon().isNull()) {
        // An icon 16 wide adds 20 to the width; the height is the larger of icon and text.
        text.rwidth() += button.iconSize().width() + kIconTextGap;
        text.setHeight(std::max(text.height(), button.iconSize().height()));
    }
    const QRect inner = button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button);
    return AroundText(text, option.rect, inner);
}

std::optional<QSize> RoomForIndicatorButton(const QAbstractButton& button, QStyle::SubElement contents)
{
    if (button.text().isEmpty())
        return std::nullopt;
    const QStyleOptionButton option = ButtonOption(button);
    const QSize text = button.fontMetrics().size(Qt::TextShowMnemonic, button.text());
    const QRect inner = button.style()->subElementRect(contents, &option, &button);
    return AroundText(text, option.rect, inner);
}

std::optional<QSize> RoomForLineEdit(const QLineEdit& field)
{
    const int height = field.minimumSizeHint().height();
    // What is typed into an editable field does not decide its width, and a masked text is not
    // shown as it is; such fields ask only for the height of a line.
    if (!field.isReadOnly() || field.text().isEmpty() || field.echoMode() != QLineEdit::Normal)
        return QSize(0, height);
    QStyleOptionFrame option;
    option.initFrom(&field);
    // The contents rectangle depends on the line width in the option, which initFrom does not fill
    // in; a field without a frame has none.
    option.lineWidth =
        field.hasFrame() ? field.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &field) : 0;
    const QRect inner = field.style()->subElementRect(QStyle::SE_LineEditContents, &option, &field);
    const QMargins margins = field.textMargins();
    // A text 50 wide without extra margins needs 50 + 4 + 1 = 55 inside the frame.
    const int text = field.fontMetrics().horizontalAdvance(field.text()) + 2 * kLineEditTextMargin +
                     kCursorWidth + margins.left() + margins.right();
    // The text height of 0 is a filler: only the width of this result is used.
    return QSize(AroundText(QSize(text, 0), option.rect, inner).width(), height);
}

// A list with headings needs the width they take together (a column with
// room to spare gives it to another's heading).
std::optional<QSize> RoomForHeadings(const QTreeView& list)
{
    const QHeaderView* header = list.header();
    if (header == nullptr || header->isHidden() || HasChosenColumnWidths(*header))
        return std::nullopt;
    int needed = 0;
    for (int logical = 0; logical < header->count(); ++logical) {
        if (!header->isSectionHidden(logical))
            needed += ColumnWidthNeeded(*header, logical);
    }
    const int room = ColumnRoom(list);
    if (needed <= room)
        return std::nullopt;
    // Only the shortfall is added, so whatever the list uses beside its columns stays accounted
    // for. A list 310 wide with room for 300 and headings needing 320 asks for 330.
    return QSize(list.width() + needed - room, 0);
}

} // namespace

std::optional<QSize> RoomForText(const QWidget& control, int width)
{
    if (const auto* label = qobject_cast<const QLabel*>(&control))
        return RoomForLabel(*label, width);
    if (const auto* button = qobject_cast<const QPushButton*>(&control))
        return RoomForPushButton(*button);
    if (const auto* box = qobject_cast<const QCheckBox*>(&control))
        return RoomForIndicatorButton(*box, QStyle::SE_CheckBoxContents);
    if (const auto* radio = qobject_cast<const QRadioButton*>(&control))
        return RoomForIndicatorButton(*radio, QStyle::SE_RadioButtonContents);
    if (const auto* group = qobject_cast<const QGroupBox*>(&control)) {
        if (group->title().isEmpty())
            return std::nullopt;
        // The title decides only the width; the height belongs to what the box contains.
        return QSize(group->minimumSizeHint().width(), 0);
    }
    if (const auto* field = qobject_cast<const QLineEdit*>(&control))
        return RoomForLineEdit(*field);
    if (const auto* list = qobject_cast<const QTreeView*>(&control))
        return RoomForHeadings(*list);
    // A drop-down list of fixed choices shows the widest of them whole.
    if (const auto* combo = qobject_cast<const QComboBox*>(&control);
        combo != nullptr && !combo->isEditable())
        return QSize(combo->sizeHint().width(), combo->minimumSizeHint().height());
    // Inputs of one line are as tall as their text.
    if (qobject_cast<const QAbstractSpinBox*>(&control) != nullptr ||
        qobject_cast<const QComboBox*>(&control) != nullptr)
        return QSize(0, control.minimumSizeHint().height());
    // Reached by types not handled above. Editable combo boxes do not get here: they fail the
    // fixed-choice test and are caught by the one-line test after it.
    return std::nullopt;
}
