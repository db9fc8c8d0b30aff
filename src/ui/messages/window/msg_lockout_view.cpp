/*
 * Draws the lockout picture in code and shows it centred on black over the area it is given. Views
 * take the picture from Qt's pixmap cache at construction and keep their own handle to it.
 * Painting depends on PictureRect for the position, and fills everything else itself because the
 * background is not erased beforehand.
 */
#include "ui/messages/window/msg_lockout_view.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include <algorithm>

QPixmap DrawLockoutPicture()
{
    QPixmap picture(CMsgLockoutView::kPictureWidth, CMsgLockoutView::kPictureHeight);
    picture.fill(QColor(0x18, 0x20, 0x38));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x50, 0x64, 0x98), 2));
    painter.drawRect(picture.rect().adjusted(1, 1, -2, -2));

    // A padlock on the left: the shackle, then the body over it.
    const QColor lock_colour(0xd8, 0xb0, 0x48);
    painter.setPen(QPen(lock_colour, 6, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle;
    shackle.moveTo(26, 50);
    shackle.lineTo(26, 36);
    // The arc's box is centred on (38, 36). Starting at 180 degrees and sweeping -180 goes
    // clockwise over the top, from (26, 36) to (50, 36), where the right leg begins.
    shackle.arcTo(26, 22, 24, 28, 180, -180);
    shackle.lineTo(50, 50);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lock_colour);
    painter.drawRoundedRect(QRectF(18, 48, 40, 32), 4, 4);
    // The keyhole is painted in the background colour, so it looks cut through the body.
    painter.setBrush(QColor(0x18, 0x20, 0x38));
    painter.drawEllipse(QPointF(38, 60), 4, 4);
    painter.drawRect(QRectF(36.5, 60, 3, 10));

    painter.setPen(QColor(0xe8, 0xec, 0xf4));
    QFont title = painter.font();
    title.setPixelSize(18);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(70, 24, 148, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vellumcrest"));
    // This copies the title's font, so both the size and the bold flag have to be set again.
    QFont line = painter.font();
    line.setPixelSize(12);
    line.setBold(false);
    painter.setFont(line);
    painter.setPen(QColor(0xa8, 0xb8, 0xd8));
    painter.drawText(QRect(70, 54, 148, 24), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Session locked"));
    return picture;
}

namespace {

// Every message and chat window holds a lockout view: the picture, always
// the same, is drawn once and shared.
QPixmap SharedLockoutPicture()
{
    const QString key = QStringLiteral("vc-lockout-picture");
    QPixmap picture;
    // The cache may drop entries to stay within its limit, so a miss can happen again later and
    // the picture is then redrawn.
    if (!QPixmapCache::find(key, &picture)) {
        picture = DrawLockoutPicture();
        QPixmapCache::insert(key, picture);
    }
    return picture;
}

} // namespace

CMsgLockoutView::CMsgLockoutView(QWidget* parent) : QWidget(parent), picture_(SharedLockoutPicture())
{
    // Qt skips erasing the background, so paintEvent has to cover every pixel of the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect CMsgLockoutView::PictureRect() const
{
    // At width 425 the picture starts at 100. At width 101 the halved difference is -62, which is
    // raised to 0.
    const int left = std::max(0, (width() - picture_.width()) / 2);
    const int top = std::max(0, (height() - picture_.height()) / 2);
    return QRect(left, top, picture_.width(), picture_.height());
}

void CMsgLockoutView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect picture = PictureRect();
    // Black only around the picture, so the picture is painted once.
    const QRegion around = QRegion(rect()).subtracted(QRegion(picture));
    for (const QRect& part : around)
        painter.fillRect(part, Qt::black);
    painter.drawPixmap(picture.topLeft(), picture_);
}
