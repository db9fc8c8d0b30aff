/*
 * Draws a fixed picture once, at construction, and copies it on each paint. Its place is worked
 * out from the current size every time, so no resize handler is needed.
 */
#include "ui/shell/frame_parts/host_splash_view.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace vc::shell {

namespace {

constexpr int kPictureWidth = 360;
constexpr int kPictureHeight = 140;

} // namespace

QPixmap DrawSplashPicture()
{
    QPixmap picture(kPictureWidth, kPictureHeight);
    // A new pixmap's pixels are undefined until filled; the black that the inset gradient leaves
    // uncovered forms an 8-pixel frame.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, kPictureWidth, kPictureHeight);
    shade.setColorAt(0, QColor(0x10, 0x18, 0x30));
    shade.setColorAt(1, QColor(0x24, 0x3c, 0x70));
    painter.fillRect(picture.rect().adjusted(8, 8, -8, -8), shade);
    QFont title = painter.font();
    title.setPixelSize(36);
    title.setBold(true);
    painter.setFont(title);
    painter.setPen(QColor(0xe8, 0xec, 0xf4));
    // The title is centred between 16 and 92 pixels down, which keeps its text above the second
    // line, although that one's box already starts at 84.
    painter.drawText(picture.rect().adjusted(24, 16, -24, -48), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Vellumcrest"));
    QFont line = painter.font();
    line.setPixelSize(13);
    line.setBold(false);
    painter.setFont(line);
    painter.setPen(QColor(0xa8, 0xb8, 0xd8));
    painter.drawText(picture.rect().adjusted(26, 84, -24, -16), Qt::AlignLeft | Qt::AlignTop,
                     QStringLiteral("Encrypted collaboration for offices"));
    return picture;
}

CHostSplashView::CHostSplashView(QWidget* parent) : QWidget(parent), picture_(DrawSplashPicture())
{
    // Holds only while paintEvent fills the whole area, since Qt no longer clears the background.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect CHostSplashView::PictureRect() const
{
    // In an area of 500 by 100 the picture starts at (140, 0) and loses its lowest 40 pixels.
    const int left = std::max(0, width() - picture_.width());
    const int top = std::max(0, height() - picture_.height());
    return QRect(left, top, picture_.width(), picture_.height());
}

void CHostSplashView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.drawPixmap(PictureRect().topLeft(), picture_);
}

} // namespace vc::shell
