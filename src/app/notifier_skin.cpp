/*
 * Paints the balloon picture in layers on a pixmap: the cut colour first, then the shaded panel,
 * the dark title band, the outline, the title and the close box. Later layers cover earlier ones,
 * so their order matters.
 */
#include "app/notifier_skin.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vc::app {

namespace {

constexpr int kWidth = 164;
constexpr int kHeight = 90;
// The notifier's own close box (its default rectangle).
constexpr QRect kCloseBox(QPoint(146, 6), QPoint(157, 17));

} // namespace

QPixmap DrawNotifierSkin()
{
    QPixmap skin(kWidth, kHeight);
    skin.fill(QColor(kNotifierSkinTransparent));
    QPainter painter(&skin);
    // Hard edges: a smoothed border would leave pixels near the cut colour.
    painter.setRenderHint(QPainter::Antialiasing, false);

    QPainterPath panel;
    // One pixel short each way, so that the outline drawn along this path stays inside the pixmap,
    // at x 163 and y 89.
    panel.addRoundedRect(QRectF(0, 0, kWidth - 1, kHeight - 1), 8, 8);
    QLinearGradient shade(0, 0, 0, kHeight);
    shade.setColorAt(0, QColor(232, 238, 250));
    shade.setColorAt(1, QColor(196, 210, 238));
    painter.fillPath(panel, shade);
    // Keeps the band's square ends off the rounded corners, which must stay in the cut colour.
    painter.setClipPath(panel);
    painter.fillRect(QRect(0, 0, kWidth, 23), QColor(28, 46, 92));
    painter.setClipping(false);
    painter.setPen(QColor(28, 46, 92));
    painter.drawPath(panel);
    painter.setPen(QColor(232, 238, 250));
    QFont title = painter.font();
    title.setBold(true);
    title.setPointSize(8);
    painter.setFont(title);
    painter.drawText(QRect(10, 1, 120, 22), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Vellumcrest"));

    // Qt draws an outline one pixel beyond the rectangle's size; the adjustment makes it end on
    // 157 and 17.
    painter.drawRect(kCloseBox.adjusted(0, 0, -1, -1));
    painter.drawLine(kCloseBox.topLeft() + QPoint(3, 3), kCloseBox.bottomRight() - QPoint(3, 3));
    painter.drawLine(QPoint(kCloseBox.right() - 3, kCloseBox.top() + 3),
                     QPoint(kCloseBox.left() + 3, kCloseBox.bottom() - 3));
    return skin;
}

QRect NotifierSkinTextRect()
{
    return {10, 28, kWidth - 20, kHeight - 36};
}

} // namespace vc::app
