// The documents list's input of its own: dragging rows (Tab and the row
// menu are every area list's).
#include "ui/documents/pane/doc_list_view.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QApplication>
#include <QBitmap>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace vc::documents {

namespace {

// Fills the gaps between the dragged rows in the drag image and is then masked out, so it has to
// be a colour the rows do not paint.
const QColor kDragTransparent = QColor::fromRgb(255, 0, 255);

} // namespace

// During a drag the list sees no key presses, and Escape ends the drag without a drop. Mouse
// events of the viewport go to OnDragInput, whose answer decides whether the list still gets them.
bool CDocListView::eventFilter(QObject* watched, QEvent* event)
{
    CVellumListCtrl& list = GetListCtrl();
    if (watched != &list && watched != list.viewport())
        return CAreaListView::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (dragging_) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                ReleaseCapture();
            return true;
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        if (watched == list.viewport())
            return OnDragInput(event);
        break;
    case QEvent::FocusOut:
    case QEvent::Hide:
    case QEvent::WindowDeactivate:
        // The capture is gone with the focus or the window.
        if (dragging_)
            OnCaptureLost();
        break;
    default:
        break;
    }
    return CAreaListView::eventFilter(watched, event);
}

// ---- dragging ----

bool CDocListView::OnDragInput(QEvent* event)
{
    // Before a drag, presses and moves are only noted and passed on, so the list selects rows as
    // usual; once dragging_ is set, every mouse event is kept from it.
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Screen coordinates, because the mouse grab also delivers points outside the list, over the
    // tree or another window.
    const QPoint screen_point = mouse->globalPosition().toPoint();
    if (dragging_) {
        if (event->type() == QEvent::MouseMove)
            DragMoveTo(screen_point);
        else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            DropAt(screen_point);
        return true;
    }
    CVellumListCtrl& list = GetListCtrl();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press beside the rows or with another button leaves this false, so moving the mouse
        // afterwards starts no drag.
        press_on_row_ =
            mouse->button() == Qt::LeftButton && list.indexAt(mouse->position().toPoint()).isValid();
        press_point_ = mouse->position().toPoint();
        return false;
    case QEvent::MouseMove:
        if (press_on_row_ && (mouse->buttons() & Qt::LeftButton) &&
            (mouse->position().toPoint() - press_point_).manhattanLength() >=
                QApplication::startDragDistance()) {
            // Cleared before the attempt, so that a refused drag is not tried again on each
            // further move; it takes a new press.
            press_on_row_ = false;
            if (BeginDrag())
                return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        press_on_row_ = false;
        return false;
    default:
        return false;
    }
}

// Pictures the first column of the selected rows that are in view. With rows 3 to 9 visible and 4
// and 7 selected, the image reaches from row 4 to row 7 and is see-through between them. It is
// null when no selected row shows any of that column.
QPixmap CDocListView::BuildDragImage() const
{
    const CVellumListCtrl& list = GetListCtrl();
    const int rows = list.GetRowCount();
    const QModelIndex top_index = list.indexAt(QPoint(0, 0));
    if (rows == 0 || !top_index.isValid() || list.selectionModel() == nullptr)
        return {};
    const QModelIndex bottom_index = list.indexAt(QPoint(0, list.viewport()->height() - 1));
    // No row at the bottom edge means that the rows end above it, so the last row of the list
    // closes the range.
    const int last = bottom_index.isValid() ? bottom_index.row() : rows - 1;
    const QHeaderView* header = list.header();
    const int column_left = header->sectionViewportPosition(0);
    const int column_right = column_left + header->sectionSize(0);

    std::vector<QRect> pieces;
    QRect united;
    for (int row = top_index.row(); row <= last; ++row) {
        const QModelIndex index = list.model()->index(row, 0);
        if (!list.selectionModel()->isRowSelected(row, QModelIndex()))
            continue;
        QRect rect = list.visualRect(index);
        rect.setLeft(std::max(rect.left(), std::max(0, column_left)));
        // QRect's right edge is inclusive: a column at 0 that is 150 wide ends at 149.
        rect.setRight(std::min(rect.right(), column_right - 1));
        if (rect.isEmpty())
            continue;
        pieces.push_back(rect);
        united = united.united(rect);
    }
    if (pieces.empty())
        return {};
    QPixmap image(united.size());
    image.fill(kDragTransparent);
    {
        // The inner block ends the painter before setMask, which must not be used on a pixmap
        // still being painted.
        QPainter painter(&image);
        for (const QRect& piece : pieces)
            painter.drawPixmap(piece.topLeft() - united.topLeft(), list.viewport()->grab(piece));
    }
    image.setMask(image.createMaskFromColor(kDragTransparent, Qt::MaskInColor));
    return image;
}

// Returns false before the cursor, the grab or dragging_ is touched; from there on all three are
// set together, and OnCaptureLost undoes them together.
bool CDocListView::BeginDrag()
{
    if (dragging_ || SelectedCount() == 0)
        return false;
    CVellumListCtrl& list = GetListCtrl();
    // Escape reaches eventFilter only while the list has the focus, and losing the focus ends the
    // drag.
    list.setFocus(Qt::MouseFocusReason);
    delete drag_image_.data();
    const QPixmap image = BuildDragImage();
    if (image.isNull())
        return false;
    // A window of its own, so that it can leave the list's area. It takes neither input nor
    // activation: activating it would deactivate the list's window, which eventFilter treats as
    // the end of the drag.
    auto* label = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowTransparentForInput |
                                          Qt::WindowDoesNotAcceptFocus);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setPixmap(image);
    label->resize(image.size());
    label->setProperty("hotSpot", QPoint(0, image.height() / 2));
    drag_image_ = label;
    label->move(QCursor::pos() - QPoint(0, image.height() / 2));
    label->show();
    dragging_ = true;
    // Pushes one override cursor for the whole drag; SetDragCursor changes that one in place, so
    // the single restore in OnCaptureLost is enough.
    QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    drag_cursor_ = Qt::ArrowCursor;
    list.viewport()->grabMouse();
    return true;
}

QLabel* CDocListView::DragImage() const
{
    return drag_image_.data();
}

void CDocListView::SetDragCursor(Qt::CursorShape shape)
{
    drag_cursor_ = shape;
    QGuiApplication::changeOverrideCursor(QCursor(shape));
}

void CDocListView::DragMoveTo(const QPoint& screen_point)
{
    if (!dragging_)
        return;
    if (drag_image_ != nullptr)
        drag_image_->move(screen_point - drag_image_->property("hotSpot").toPoint());
    shell::CHostTreeView* tree = host_ != nullptr ? host_->FilterTree() : nullptr;
    // The tree counts every point above or below its rows as its scrolling
    // band; only points over the tree itself are its business.
    const bool over_tree =
        tree != nullptr && tree->isVisible() &&
        QRect(tree->viewport()->mapToGlobal(QPoint(0, 0)), tree->viewport()->size()).contains(screen_point);
    if (over_tree && tree->OnDragOver(screen_point)) {
        if (drag_image_ != nullptr)
            drag_image_->hide();
        const bool accepts = tree->OnDragScroll(screen_point);
        SetDragCursor(accepts ? Qt::ArrowCursor : Qt::ForbiddenCursor);
        if (drag_image_ != nullptr)
            drag_image_->show();
    } else if (host_ != nullptr && host_->IsClientWindowAtPoint(screen_point)) {
        SetDragCursor(Qt::ArrowCursor);
    } else if (tree == nullptr || !tree->IsOverDropFolder(screen_point)) {
        // While the tree still reports a drop folder at the point, this is not reached and the
        // cursor stays as it was.
        SetDragCursor(Qt::ForbiddenCursor);
    }
}

// A folder in the tree is tried first, then a client window; anywhere else the drag just ends.
void CDocListView::DropAt(const QPoint& screen_point)
{
    if (!dragging_)
        return;
    shell::CHostTreeView* tree = host_ != nullptr ? host_->FilterTree() : nullptr;
    QStringList folders;
    if (tree != nullptr && tree->OnDrop(screen_point, folders)) {
        // The ids are collected before the drag is ended and the move starts. The host is called
        // only after ReleaseCapture, so that it runs with the mouse and the cursor free again.
        Ids ids;
        GetSelectedObjectIDs(ids);
        ReleaseCapture();
        host_->MoveDocuments(ids, folders);
    } else if (host_ != nullptr && host_->IsClientWindowAtPoint(screen_point)) {
        ReleaseCapture();
        host_->OnDropDocumentsOnWindow(screen_point);
    } else {
        ReleaseCapture();
    }
}

void CDocListView::ReleaseCapture()
{
    if (!dragging_)
        return;
    GetListCtrl().viewport()->releaseMouse();
    OnCaptureLost();
}

void CDocListView::OnCaptureLost()
{
    if (!dragging_)
        return;
    // Cleared first: releasing the mouse and closing the label can send events back through
    // eventFilter, and a second call must return at once, or the override cursor would be restored
    // twice.
    dragging_ = false;
    // Coming from ReleaseCapture the grab is already gone; after a loss of focus the viewport may
    // still hold it.
    if (QWidget::mouseGrabber() == GetListCtrl().viewport())
        GetListCtrl().viewport()->releaseMouse();
    if (drag_image_ != nullptr)
        drag_image_->close();
    // Closing the label also deletes it (WA_DeleteOnClose), though later, so the pointer is
    // dropped here.
    drag_image_ = nullptr;
    QGuiApplication::restoreOverrideCursor();
    drag_cursor_ = Qt::ArrowCursor;
    if (host_ != nullptr) {
        if (shell::CHostTreeView* tree = host_->FilterTree())
            tree->EndFolderDrag(); // stops its expand timer and takes the drop highlight away
    }
}

} // namespace vc::documents
