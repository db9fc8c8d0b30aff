#include "ui/security/first_login/user_security_images.h"

#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/first_login/user_security_page.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vc::security {

namespace {

constexpr int kUserSecurityBannerWidth = 600;

// A padlock: open on the opening page, closed once the account is secured.
void DrawUserSecurityLock(QPainter& painter, const QRect& area, bool closed)
{
    const QRect body(area.left(), area.center().y() - 2, area.width(), area.height() / 2);
    QPainterPath shackle;
    const int lift = closed ? 0 : area.height() / 6;
    shackle.moveTo(body.left() + body.width() / 5.0, body.top());
    shackle.arcTo(QRectF(body.left() + body.width() / 5.0, area.top() - lift, body.width() * 3 / 5.0,
                         area.height() / 2.0 + 4),
                  180, -180);
    painter.setPen(QPen(QColor(230, 230, 230), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 196, 64));
    painter.drawRoundedRect(body, 3, 3);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawEllipse(body.center(), 3, 3);
}

// A key, for the pages that take secrets.
void DrawUserSecurityKey(QPainter& painter, const QRect& area)
{
    painter.setPen(QPen(QColor(240, 196, 64), 4));
    painter.setBrush(Qt::NoBrush);
    const int radius = area.height() / 4;
    const QPoint ring(area.left() + radius + 2, area.center().y());
    painter.drawEllipse(ring, radius, radius);
    painter.drawLine(ring.x() + radius, ring.y(), area.right(), ring.y());
    painter.drawLine(area.right() - 6, ring.y(), area.right() - 6, ring.y() + radius);
    painter.drawLine(area.right() - 14, ring.y(), area.right() - 14, ring.y() + radius - 3);
}

} // namespace

QPixmap UserSecurityWizardImage(int image_id)
{
    if (image_id != kUserSecurityFirstImage && image_id != kUserSecurityInputImage &&
        image_id != kUserSecurityWelcomeImage)
        return {};
    const int height = CUserSecurityPage::kBannerHeight;
    QPixmap picture(kUserSecurityBannerWidth, height);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, kUserSecurityBannerWidth, 0);
    band.setColorAt(0, QColor(16, 40, 80));
    band.setColorAt(1, QColor(40, 96, 160));
    painter.fillRect(picture.rect(), band);
    const QRect emblem(kUserSecurityBannerWidth - 16 - (height - 16), 8, height - 16, height - 16);
    if (image_id == kUserSecurityInputImage)
        DrawUserSecurityKey(painter, emblem.adjusted(-12, 0, 0, 0));
    else
        DrawUserSecurityLock(painter, emblem, image_id == kUserSecurityWelcomeImage);
    return picture;
}

} // namespace vc::security
