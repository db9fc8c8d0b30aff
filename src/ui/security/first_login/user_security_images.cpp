/*
 * Paints the wizard's banner for a picture id. UserSecurityWizardImage checks the id, describes
 * the background and passes PaintEmblemBanner a callback that draws a key for the input pages or a
 * padlock for the opening and closing pages. The pictures depend on nothing but the id.
 */
#include "ui/security/first_login/user_security_images.h"

#include "ui/components/images/wizard_emblem_banner.h"
#include "ui/security/first_login/user_security_ids.h"
#include "ui/security/first_login/user_security_page.h"

#include <QPainter>
#include <QPainterPath>

namespace vc::security {

namespace {

// Equal to the width of CUserSecurityDlg::kFixedSize, so the two change together.
constexpr int kUserSecurityBannerWidth = 600;

// A padlock: open on the opening page, closed once the account is secured.
void DrawUserSecurityLock(QPainter& painter, const QRect& area, bool closed)
{
    const QRect body(area.left(), area.center().y() - 2, area.width(), area.height() / 2);
    QPainterPath shackle;
    // Raises the shackle of an open lock by a sixth of the height: 6 pixels for an area 40 high.
    const int lift = closed ? 0 : area.height() / 6;
    shackle.moveTo(body.left() + body.width() / 5.0, body.top());
    // Starts at the left end (180 degrees) and sweeps clockwise over the top. arcTo first joins
    // the current point to that start, which draws the left leg.
    shackle.arcTo(QRectF(body.left() + body.width() / 5.0, area.top() - lift, body.width() * 3 / 5.0,
                         area.height() / 2.0 + 4),
                  180, -180);
    painter.setPen(QPen(QColor(230, 230, 230), 4));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shackle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 196, 64));
    // Painted after the shackle so that it covers the foot of the leg.
    painter.drawRoundedRect(body, 3, 3);
    painter.setBrush(QColor(60, 60, 60));
    painter.drawEllipse(body.center(), 3, 3);
}

} // namespace

QPixmap UserSecurityWizardImage(int image_id)
{
    // With other ids gone here, the else branch below sees only the opening and closing pictures.
    if (image_id != kUserSecurityFirstImage && image_id != kUserSecurityInputImage &&
        image_id != kUserSecurityWelcomeImage)
        return {};
    const EmblemBannerLook look{kUserSecurityBannerWidth, CUserSecurityPage::kBannerHeight,
                                QColor(16, 40, 80), QColor(40, 96, 160)};
    return PaintEmblemBanner(look, [image_id](QPainter& painter, const QRect& emblem) {
        if (image_id == kUserSecurityInputImage)
            DrawKeyEmblem(painter, emblem.adjusted(-12, 0, 0, 0));
        else
            DrawUserSecurityLock(painter, emblem, image_id == kUserSecurityWelcomeImage);
    });
}

} // namespace vc::security
