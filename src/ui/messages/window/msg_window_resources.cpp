/*
 * Builds the menus, the button strips and the pictures of the compose and view windows and
 * registers them under their ids. RegisterMsgWindowResources is the way in: WindowMenu describes a
 * menu, and Strip hands PictureStrip a callback that draws through DrawMsgWindowPicture. Each
 * window has one button list, which feeds both its large toolbar strip and its small menu images.
 * The drawing helpers share one painter and leave their pen and brush behind, so each helper here
 * sets its own before drawing.
 */
#include "ui/messages/window/msg_window_resources.h"

#include "ui/components/images/pictograms.h"
#include "ui/components/menus/menu_resources.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>

#include <vector>

namespace vc::messages {

namespace {

using namespace pictograms;

// The 0 entries stand between groups of buttons; 0 is no command with a picture. A button added
// here also needs a case in DrawMsgWindowPicture, or its picture is null.
const std::vector<std::uint32_t> kComposeButtons = {
    kSendCommand, 0, kCutCommand, kCopyCommand, kPasteCommand, kUndoCommand, 0, kHelpTopicsCommand};
const std::vector<std::uint32_t> kViewButtons = {
    kReplyToSenderCommand, kReplyToAllCommand, kForwardCommand, 0, kCutCommand,
    kCopyCommand,          kPasteCommand,      kUndoCommand,    0, kHelpTopicsCommand};

// The pictures are drawn on a 16 x 16 grid and scaled to the size asked for.
void DrawPage(QPainter& painter, QPointF offset)
{
    painter.setPen(QPen(kInk, 1));
    painter.setBrush(kPaper);
    // The half unit puts the one-unit pen on whole grid cells: with offset (1, 1) the left edge
    // lies at 1.5 and its stroke covers 1 to 2.
    painter.drawRect(QRectF(offset + QPointF(0.5, 0.5), QSizeF(8, 10)));
    painter.drawLine(offset + QPointF(2, 3.5), offset + QPointF(7, 3.5));
    painter.drawLine(offset + QPointF(2, 5.5), offset + QPointF(7, 5.5));
    painter.drawLine(offset + QPointF(2, 7.5), offset + QPointF(6, 7.5));
}

void DrawScissors(QPainter& painter)
{
    painter.setPen(QPen(kInk, 1.2));
    // The blades cross at about (8, 7.3), so the blade that starts at the upper right ends above
    // the left ring.
    painter.drawLine(QPointF(4, 2), QPointF(10, 10));
    painter.drawLine(QPointF(12, 2), QPointF(6, 10));
    // Keeps the rings open whatever brush was set before.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kBlue, 1.5));
    painter.drawEllipse(QPointF(4.5, 12.5), 2.2, 2.2);
    painter.drawEllipse(QPointF(11.5, 12.5), 2.2, 2.2);
}

void DrawClipboard(QPainter& painter)
{
    painter.setPen(QPen(kAmber.darker(170), 1));
    painter.setBrush(kAmber);
    painter.drawRect(QRectF(1.5, 2.5, 9, 12));
    painter.setBrush(kInk);
    painter.drawRect(QRectF(4, 1, 4, 3));
    // Drawn last, because the page has to cover the lower right part of the board.
    DrawPage(painter, {6, 5});
}

void DrawUndo(QPainter& painter)
{
    QPainterPath curve;
    curve.moveTo(4, 7);
    curve.cubicTo(7, 3, 14, 4, 13, 12);
    painter.setPen(QPen(kBlue, 2, Qt::SolidLine, Qt::RoundCap));
    // QPainter fills even an open path, closing it with a straight line, so the brush stays off
    // until the arrowhead.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(curve);
    painter.setPen(QPen(kBlue.darker(150), 1));
    painter.setBrush(kBlue);
    painter.drawPolygon(QPolygonF({{1, 8}, {7, 9}, {4, 3}}));
}

void DrawHelp(QPainter& painter)
{
    painter.setPen(QPen(kBlue.darker(160), 1));
    painter.setBrush(kBlue);
    painter.drawEllipse(QPointF(8, 8), 6.5, 6.5);
    QFont font = painter.font();
    // The size is in grid units, since the painter is already scaled: on a 44 x 32 button the
    // factor is 1.5 and the 11 becomes 16.5 pixels.
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(1.5, 1.5, 13, 13), Qt::AlignCenter, QStringLiteral("?"));
}

// Just the Message popup depends on the window: it starts with Send or with the two replies and
// Forward, and ends with Close either way. Edit, View and Help are the same for both.
MenuDescription WindowMenu(bool compose)
{
    std::vector<MenuItemDescription> message;
    if (compose) {
        message.push_back(MenuCommand(QStringLiteral("&Send Message\tCtrl+Enter"), kSendCommand));
    } else {
        message.push_back(MenuCommand(QStringLiteral("&Reply to Sender"), kReplyToSenderCommand));
        message.push_back(MenuCommand(QStringLiteral("Reply to &All"), kReplyToAllCommand));
        message.push_back(MenuCommand(QStringLiteral("Forward"), kForwardCommand));
    }
    message.push_back(MenuSeparator());
    message.push_back(MenuCommand(QStringLiteral("&Close\tEsc"), kCloseCommand));
    return {MenuPopup(QStringLiteral("&Message"), std::move(message)),
            MenuPopup(QStringLiteral("&Edit"),
                      {MenuCommand(QStringLiteral("&Undo\tCtrl+Z"), kUndoCommand), MenuSeparator(),
                       MenuCommand(QStringLiteral("Cu&t\tCtrl+X"), kCutCommand),
                       MenuCommand(QStringLiteral("&Copy\tCtrl+C"), kCopyCommand),
                       MenuCommand(QStringLiteral("&Paste\tCtrl+V"), kPasteCommand), MenuSeparator(),
                       MenuCommand(QStringLiteral("Select A&ll\tCtrl+A"), kSelectAllCommand)}),
            MenuPopup(QStringLiteral("&View"), {MenuCommand(QStringLiteral("&Toolbar"), kToolbarCommand)}),
            MenuPopup(QStringLiteral("&Help"),
                      {MenuCommand(QStringLiteral("&Help Topics..."), kHelpTopicsCommand)})};
}

ToolbarDescription Strip(const std::vector<std::uint32_t>& buttons, QSize size)
{
    return pictograms::PictureStrip(
        buttons, size, [size](std::uint32_t button) { return DrawMsgWindowPicture(button, size); });
}

} // namespace

// Maps the 16 x 16 grid onto the middle of the pixmap first, so that the cases below can use grid
// coordinates at every size.
QPixmap DrawMsgWindowPicture(std::uint32_t command_id, QSize size)
{
    QPixmap pixmap(size);
    // A new pixmap has undefined content; without the fill, stray pixels could show around the
    // picture.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // A square picture in the middle of the button, with a margin on the big ones.
    const int shorter = std::min(size.width(), size.height());
    // A 44 x 32 button gets a picture of 24 pixels (32 * 3 / 4), a 16 x 16 menu image the full 16.
    const int side = shorter > 16 ? shorter * 3 / 4 : shorter;
    // The shift comes before the scaling, so it counts in pixels: (44 - 24) / 2 = 10 and (32 - 24)
    // / 2 = 4. After the scaling it would grow by the factor 1.5.
    painter.translate((size.width() - side) / 2.0, (size.height() - side) / 2.0);
    painter.scale(side / 16.0, side / 16.0);
    switch (command_id) {
    case kSendCommand:
        DrawEnvelope(painter);
        DrawArrow(painter, kGreen, {15, 12}, {1, 0});
        break;
    case kReplyToSenderCommand:
        DrawEnvelope(painter);
        DrawArrow(painter, kBlue, {7, 12}, {-1, 0});
        break;
    case kReplyToAllCommand:
        DrawEnvelope(painter);
        DrawArrow(painter, kBlue, {5, 12}, {-1, 0});
        // The second arrow, four units to the right, tells this picture from the reply to the
        // sender alone.
        DrawArrow(painter, kBlue, {9, 12}, {-1, 0});
        break;
    case kForwardCommand:
        DrawEnvelope(painter);
        DrawArrow(painter, kBlue, {15, 12}, {1, 0});
        break;
    case kCutCommand:
        DrawScissors(painter);
        break;
    case kCopyCommand:
        DrawPage(painter, {1, 1});
        DrawPage(painter, {6, 5});
        break;
    case kPasteCommand:
        DrawClipboard(painter);
        break;
    case kUndoCommand:
        DrawUndo(painter);
        break;
    case kHelpTopicsCommand:
        DrawHelp(painter);
        break;
    default:
        // Close, Select All and the 0 entries of the button lists end here and get a null pixmap,
        // not a blank one.
        painter.end();
        return {};
    }
    return pixmap;
}

void RegisterMsgWindowResources()
{
    // Skips the work when both menus and both toolbars are found. If one of the four is missing,
    // the whole set is registered again; the image strips are not looked up.
    if (FindMenuDescription(kComposeMenu) != nullptr && FindMenuDescription(kViewMenu) != nullptr &&
        FindToolbarDescription(kComposeToolbar) != nullptr && FindToolbarDescription(kViewToolbar) != nullptr)
        return;
    RegisterMenu(kComposeMenu, WindowMenu(true));
    RegisterMenu(kViewMenu, WindowMenu(false));
    RegisterToolbar(kComposeToolbar, Strip(kComposeButtons, kToolbarButtonSize));
    RegisterToolbar(kViewToolbar, Strip(kViewButtons, kToolbarButtonSize));
    const QSize small(kMenuImageSize, kMenuImageSize);
    // The image strips carry the same numbers as their menus, 10 and 49, but go through
    // RegisterToolbar, as the toolbars do.
    RegisterToolbar(kComposeMenuImages, Strip(kComposeButtons, small));
    RegisterToolbar(kViewMenuImages, Strip(kViewButtons, small));
}

} // namespace vc::messages
