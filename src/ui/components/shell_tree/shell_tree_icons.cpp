/*
 * Picks a node's icon by type and adds what the tree shows on top: an arrow for links, a greyed
 * picture for unreadable entries. Each finished picture is kept in built_, so nodes that look
 * alike share one icon and drawing happens once per look.
 */
#include "ui/components/shell_tree/shell_tree_icons.h"

#include "ui/components/images/image_strips.h"
#include "ui/components/shell_tree/shell_tree_node.h"

#include <QPainter>
#include <QPixmap>

namespace {

void DrawLinkArrow(QPixmap& pixmap)
{
    QPainter painter(&pixmap);
    // The lower left corner; with a side of 16 the shaft runs from (2, 13) up to (5, 10), where
    // both strokes of the head meet.
    const QRect corner(0, kImageSide - 7, 7, 7);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::white);
    painter.drawRect(corner);
    painter.drawLine(corner.left() + 2, corner.bottom() - 2, corner.right() - 1, corner.top() + 1);
    painter.drawLine(corner.right() - 1, corner.top() + 1, corner.right() - 4, corner.top() + 1);
    painter.drawLine(corner.right() - 1, corner.top() + 1, corner.right() - 1, corner.top() + 4);
}

} // namespace

QIcon ShellTreeIcons::IconFor(const ShellTreeNode& node)
{
    // Roots and folders by "/"; other entries by their name, whose extension picks the type.
    const bool open = node.folder && node.expanded && !node.link;
    const QString typed_name = node.folder ? node.path + QLatin1Char('/') : node.name;
    const int index = system_.GetIconIndex(typed_name, true, open);
    // An unreadable link with index 3 gets the key 3lg. The open state needs no letter, as it went
    // into the index lookup.
    const QString key =
        QStringLiteral("%1%2%3").arg(index).arg(node.link ? "l" : "").arg(node.readable ? "" : "g");
    const auto found = built_.constFind(key);
    if (found != built_.constEnd())
        return *found;

    const QIcon base = system_.Icon(index, true);
    QPixmap pixmap = base.pixmap(kImageSide, kImageSide, node.readable ? QIcon::Normal : QIcon::Disabled);
    // A blank picture of full size stands in, so the link arrow still has something to be painted
    // on.
    if (pixmap.isNull()) {
        pixmap = QPixmap(kImageSide, kImageSide);
        pixmap.fill(Qt::transparent);
    }
    if (node.link)
        DrawLinkArrow(pixmap);
    const QIcon icon(pixmap);
    built_.insert(key, icon);
    return icon;
}
