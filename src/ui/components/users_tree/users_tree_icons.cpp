/*
 * Paints the small pictures of the users tree and hands them out as two image lists. The drawing
 * functions use fixed coordinates on a transparent canvas, so changing kSize alone would not scale
 * them. The two functions at the end put the pictures in order. The place in a list is the number
 * an item uses for its icon or check state, so the order must stay in step with the constants in
 * users_tree_defs.h.
 */
#include "ui/components/users_tree/users_tree_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSize = 16;

QPixmap Blank()
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// The offsets shift the whole key. TwoKeys moves its second key by 1 and 4, which puts the far
// edges at 15 and still fits the 16 pixels; a larger shift would be cut off.
void DrawKey(QPainter& painter, const QColor& colour, int dx, int dy)
{
    painter.setPen(QPen(colour.darker(160), 1));
    painter.setBrush(colour);
    painter.drawEllipse(QRect(1 + dx, 4 + dy, 6, 6));
    painter.drawRect(QRect(7 + dx, 6 + dy, 7, 2));
    painter.drawRect(QRect(11 + dx, 8 + dy, 2, 3));
}

QPixmap Key(const QColor& colour)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawKey(painter, colour, 0, 1);
    return pixmap;
}

QPixmap CrossedKey()
{
    QPixmap pixmap = Key(QColor(200, 160, 40));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 0, 0), 2));
    painter.drawLine(2, 2, 14, 14);
    painter.drawLine(14, 2, 2, 14);
    return pixmap;
}

QPixmap TwoKeys()
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawKey(painter, QColor(150, 150, 150), 0, -3);
    DrawKey(painter, QColor(220, 180, 40), 1, 4);
    return pixmap;
}

QPixmap People()
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The figures are 8 wide and start at 1 and 7, so the second one covers a small strip of the
    // first.
    for (const auto& [x, colour] : {std::pair{1, QColor(60, 90, 170)}, std::pair{7, QColor(80, 140, 80)}}) {
        painter.setBrush(colour);
        painter.drawEllipse(QRect(x + 2, 2, 5, 5));
        painter.drawRoundedRect(QRect(x, 8, 8, 7), 3, 3);
    }
    return pixmap;
}

QPixmap Folder()
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setPen(QColor(150, 120, 30));
    painter.setBrush(QColor(240, 200, 90));
    painter.drawRect(QRect(1, 3, 6, 2));
    painter.drawRect(QRect(1, 5, 14, 9));
    return pixmap;
}

QPixmap CheckBox(int state)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box(2, 2, 12, 12);
    painter.setPen(QColor(80, 80, 80));
    // State 1 matches no case below and stays an empty white box; state 4 differs from it only by
    // the grey fill.
    painter.setBrush(state == 4 ? QColor(210, 210, 210) : QColor(Qt::white));
    painter.drawRect(box);
    if (state == 2) {
        painter.fillRect(box.adjusted(3, 3, -2, -2), QColor(110, 110, 110));
    } else if (state == 3) {
        QPainterPath tick;
        tick.moveTo(4.5, 8);
        tick.lineTo(7, 11);
        tick.lineTo(12, 4.5);
        painter.setPen(QPen(QColor(0, 0, 0), 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
    }
    return pixmap;
}

} // namespace

ListImageList MakeUsersTreeIcons()
{
    ListImageList list;
    list.image_size = QSize(kSize, kSize);
    list.images = {Key(QColor(230, 180, 30)),  CrossedKey(), People(), TwoKeys(),
                   Key(QColor(160, 160, 160)), Folder()};
    return list;
}

ListImageList MakeCheckStateIcons()
{
    ListImageList list;
    list.image_size = QSize(kSize, kSize);
    // The blank picture holds index 0, so a check state serves as the index without any shift.
    list.images = {Blank(), CheckBox(1), CheckBox(2), CheckBox(3), CheckBox(4)};
    return list;
}
