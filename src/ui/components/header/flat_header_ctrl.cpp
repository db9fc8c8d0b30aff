/*
 * Holds a record per section beside Qt's header: SetItemEx applies it when it is stored, and the
 * resize handler clamps later widths against it. A column drag runs through press, move and
 * release on shared state, while Qt sees most of the same events for its feedback; at the release
 * Qt's own result is undone before the drop rule's move is made. A full paint leaves a Picture
 * behind, which the next layout compares with the present state to decide on a repaint. Records go
 * by logical index, so a moved section keeps its own.
 */
#include "ui/components/header/flat_header_ctrl.h"

#include "ui/components/header/section_drop.h"

#include <QApplication>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>

#include <algorithm>

CFlatHeaderCtrl::CFlatHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    // mouseMoveEvent tests this property too, so turning it off stops the drop rule here as well
    // as Qt's drag.
    setSectionsMovable(true);
    setFirstSectionMovable(true);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    setMinimumSectionSize(0);     // the extensions hold the limits
    setSortIndicatorShown(false); // the triangle comes from initStyleOptionForIndex
    connect(this, &QHeaderView::sectionCountChanged, this, &CFlatHeaderCtrl::OnSectionCountChanged);
    connect(this, &QHeaderView::sectionResized, this, &CFlatHeaderCtrl::OnSectionResized);
}

void CFlatHeaderCtrl::OnSectionCountChanged(int /*old_count*/, int new_count)
{
    // The vector changes at its end: going from 3 to 5 sections leaves records 0 to 2 alone and
    // adds two default ones.
    extensions_.resize(static_cast<std::size_t>(std::max(new_count, 0)));
}

void CFlatHeaderCtrl::OnSectionResized(int logical_index, int /*old_size*/, int new_size)
{
    if (logical_index < 0 || static_cast<std::size_t>(logical_index) >= extensions_.size())
        return;
    const HDITEMEX& extension = extensions_[static_cast<std::size_t>(logical_index)];
    if (extension.flags & kHeaderFixedWidth)
        return;
    // A max_width of 0 means no upper limit. With limits 40 and 100, a width of 20 becomes 40 and
    // 130 becomes 100; were the maximum below the minimum, the maximum would win.
    int width = std::max(new_size, static_cast<int>(extension.min_width));
    if (extension.max_width > 0)
        width = std::min(width, static_cast<int>(extension.max_width));
    if (width != new_size)
        resizeSection(logical_index, width); // re-enters once with a width inside the limits
}

int CFlatHeaderCtrl::AutomaticWidth(int index, std::uint32_t flags) const
{
    // One leading gap, then each part present brings a gap of its own: the arrow and a text 50
    // pixels wide give 6 + 14 + 56 = 76.
    int width = kSpacing;
    if (model() != nullptr && model()->headerData(index, orientation(), Qt::DecorationRole).isValid())
        width += image_size_.width() + kSpacing;
    if (flags & kHeaderAutoWidthArrow)
        width += kArrowWidth + kSpacing;
    const QString text = model() != nullptr
                             ? model()->headerData(index, orientation(), Qt::DisplayRole).toString()
                             : QString();
    if (!text.isEmpty())
        width += fontMetrics().horizontalAdvance(text) + kSpacing;
    return width;
}

int CFlatHeaderCtrl::SetItemEx(int index, const HDITEMEX& extension)
{
    if (index < 0 || static_cast<std::size_t>(index) >= extensions_.size())
        return 0;
    int width = sectionSize(index);
    // Measured once, at this call: a later change of the label, font or image size leaves the
    // width alone until SetItemEx is called again.
    if (extension.flags & kHeaderAutoWidth)
        width = AutomaticWidth(index, extension.flags);
    if (!(extension.flags & kHeaderFixedWidth)) {
        width = std::max(width, static_cast<int>(extension.min_width));
        if (extension.max_width > 0)
            width = std::min(width, static_cast<int>(extension.max_width));
    }
    // Stored before the resize below, because resizeSection runs OnSectionResized, which must
    // clamp against the new limits and not the old ones.
    extensions_[static_cast<std::size_t>(index)] = extension;
    setSectionResizeMode(index, (extension.flags & kHeaderFixedWidth) ? Fixed : Interactive);
    // Fixed mode stops the user but not resizeSection, so a fixed section can still take its
    // automatic width here.
    if (width != sectionSize(index))
        resizeSection(index, width);
    return 1;
}

int CFlatHeaderCtrl::GetItemEx(int index, HDITEMEX* extension) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= extensions_.size())
        return 0;
    *extension = extensions_[static_cast<std::size_t>(index)];
    // A fixed section reports its present width as both limits; the stored record keeps the limits
    // it was given.
    if (extension->flags & kHeaderFixedWidth) {
        extension->min_width = sectionSize(index);
        extension->max_width = sectionSize(index);
    }
    return 1;
}

void CFlatHeaderCtrl::SetSortColumn(int column, bool ascending)
{
    if (column == sort_column_ && ascending == ascending_)
        return;
    sort_column_ = column;
    ascending_ = ascending;
    viewport()->update();
}

CFlatHeaderCtrl::Picture CFlatHeaderCtrl::CurrentPicture() const
{
    Picture picture;
    picture.offset = offset();
    picture.area = viewport()->size();
    picture.sort_column = sort_column_;
    picture.ascending = ascending_;
    // Listed in visual order, so swapping two sections of equal width still gives a different
    // picture.
    for (int visual = 0; visual < count(); ++visual) {
        Picture::Section section;
        section.logical = logicalIndex(visual);
        // This position ignores scrolling, which is why the offset is recorded apart.
        section.position = sectionPosition(section.logical);
        section.size = sectionSize(section.logical);
        section.hidden = isSectionHidden(section.logical);
        if (model() != nullptr) {
            section.text = model()->headerData(section.logical, orientation(), Qt::DisplayRole).toString();
            // Icons are compared by cache key, 0 for none. A model that builds a new icon at each
            // call gives a new key, and so a repaint, each time.
            section.icon = model()
                               ->headerData(section.logical, orientation(), Qt::DecorationRole)
                               .value<QIcon>()
                               .cacheKey();
        }
        picture.sections.push_back(std::move(section));
    }
    return picture;
}

void CFlatHeaderCtrl::doItemsLayout()
{
    // While a section is dragged or resized, or sections show the selection,
    // Qt's layout keeps its repaint.
    if (!painted_ || state() != NoState || highlightSections()) {
        QHeaderView::doItemsLayout();
        return;
    }
    // QHeaderView's layout less its repaint of the whole header.
    initializeSections();
    // Has to run before the comparison, since the section places and viewport size that
    // CurrentPicture reads may change here.
    updateGeometries();
    if (CurrentPicture() != *painted_)
        viewport()->update();
}

void CFlatHeaderCtrl::paintEvent(QPaintEvent* event)
{
    QHeaderView::paintEvent(event);
    // A partial paint leaves the rest as drawn before: only a full one is
    // what the whole header shows.
    if (event->rect().contains(viewport()->rect()))
        painted_ = CurrentPicture();
}

void CFlatHeaderCtrl::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // Both branches assign, so whatever indicator the base call set is replaced. A sort column of
    // -1 matches no section and shows no triangle.
    if (logicalIndex == sort_column_)
        option->sortIndicator = ascending_ ? QStyleOptionHeader::SortUp : QStyleOptionHeader::SortDown;
    else
        option->sortIndicator = QStyleOptionHeader::None;
}

QString CFlatHeaderCtrl::TipTextAt(QPoint point) const
{
    const int logical = logicalIndexAt(point);
    if (logical < 0 || static_cast<std::size_t>(logical) >= extensions_.size())
        return {};
    return QString::fromStdString(extensions_[static_cast<std::size_t>(logical)].tip_text);
}

bool CFlatHeaderCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = TipTextAt(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, viewport());
        // Handled even when the tip is empty; otherwise Qt would go on to show the model's own
        // header tooltip.
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

// With a grip of 4 and sections A at 0 to 99 and B at 100 to 199, x = 102 gives A, x = 197 gives B
// and x = 150 gives -1.
int CFlatHeaderCtrl::DividerSectionAt(int x) const
{
    int visual = visualIndexAt(x);
    if (visual < 0)
        return -1;
    const int logical = logicalIndex(visual);
    const int left = sectionViewportPosition(logical);
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    if (x < left + grip) {
        // Hidden sections have no visible edge, so the divider belongs to the nearest shown
        // section before it; at the first shown one there is none.
        while (--visual >= 0) {
            if (!isSectionHidden(logicalIndex(visual)))
                return logicalIndex(visual);
        }
        return -1;
    }
    if (x > left + sectionSize(logical) - grip)
        return logical;
    return -1;
}

int CFlatHeaderCtrl::DropSlotAtPoint(QPoint point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    const int visual = visualIndexAt(point.x());
    if (visual < 0)
        return -1;
    const int logical = logicalIndex(visual);
    return DropSlotAt(visual, point.x(), sectionViewportPosition(logical), sectionSize(logical));
}

void CFlatHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    // Reset for every button, so a gesture whose release did not arrive cannot carry over into
    // this one.
    pressed_section_ = -1;
    dragging_ = false;
    drag_refused_ = false;
    if (event->button() == Qt::LeftButton) {
        const QPoint point = event->position().toPoint();
        const int divider = DividerSectionAt(point.x());
        if (divider >= 0 && static_cast<std::size_t>(divider) < extensions_.size() &&
            (extensions_[static_cast<std::size_t>(divider)].flags & kHeaderFixedWidth)) {
            event->accept(); // a fixed section's divider does not react
            return;
        }
        // On a divider pressed_section_ stays -1: that press is Qt's to resize with and must not
        // become a column drag.
        if (divider < 0) {
            pressed_section_ = logicalIndexAt(point);
            press_point_ = point;
        }
    }
    QHeaderView::mousePressEvent(event);
}

void CFlatHeaderCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int divider = DividerSectionAt(event->position().toPoint().x());
    if (divider >= 0 && static_cast<std::size_t>(divider) < extensions_.size() &&
        (extensions_[static_cast<std::size_t>(divider)].flags & kHeaderFixedWidth)) {
        // Passed on, this would be announced as a handle double click, which Qt's table and tree
        // views answer by fitting the column to its contents.
        event->accept();
        return;
    }
    QHeaderView::mouseDoubleClickEvent(event);
}

void CFlatHeaderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (pressed_section_ >= 0 && (event->buttons() & Qt::LeftButton) && sectionsMovable()) {
        if (drag_refused_) {
            event->accept(); // Qt would show its own drag of the section
            return;
        }
        // Only horizontal travel counts. With a drag distance of 10, a press at x = 50 asks the
        // owner on reaching 40 or 60, and once per gesture, as either answer sets a flag that ends
        // the asking.
        if (!dragging_ && std::abs(point.x() - press_point_.x()) >= QApplication::startDragDistance()) {
            if (drag_veto_.begin && drag_veto_.begin(pressed_section_)) {
                drag_refused_ = true;
                event->accept();
                return;
            }
            dragging_ = true;
        }
        if (dragging_)
            viewport()->setCursor(DropSlotAtPoint(point) < 0 ? Qt::ForbiddenCursor : Qt::ArrowCursor);
    }
    QHeaderView::mouseMoveEvent(event);
}

void CFlatHeaderCtrl::QuietRelease(QMouseEvent* event)
{
    // Qt ends its drag (feedback, state) and may move by its own rule, or
    // take the release for a click that flips its sort indicator; all of it
    // is undone quietly.
    std::vector<int> order(static_cast<std::size_t>(count()));
    for (int visual = 0; visual < count(); ++visual)
        order[static_cast<std::size_t>(visual)] = logicalIndex(visual);
    const int sort_section = sortIndicatorSection();
    const Qt::SortOrder sort_order = sortIndicatorOrder();
    const bool blocked = blockSignals(true);
    QHeaderView::mouseReleaseEvent(event);
    // Restores the order from the left, so places already passed stay right. If Qt turned 0 1 2
    // into 1 2 0, section 0 is found at 2 and moved to 0, and the rest then match.
    for (int visual = 0; visual < count(); ++visual) {
        const int now = visualIndex(order[static_cast<std::size_t>(visual)]);
        if (now != visual)
            moveSection(now, visual);
    }
    setSortIndicator(sort_section, sort_order);
    // Puts back the earlier blocking state, so a caller that had blocked signals itself keeps them
    // blocked.
    blockSignals(blocked);
}

void CFlatHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (drag_refused_) {
        drag_refused_ = false;
        pressed_section_ = -1;
        // Qt saw the press, so it needs the release to end its own state, but must not make a
        // click of it.
        QuietRelease(event);
        return;
    }
    if (!dragging_) {
        pressed_section_ = -1;
        QHeaderView::mouseReleaseEvent(event);
        return;
    }
    const int dragged = pressed_section_;
    // Taken before Qt handles the release. QuietRelease brings this order back, so from and target
    // still hold at the move below.
    const int from = visualIndex(dragged);
    int target = DropTargetPosition(from, DropSlotAtPoint(event->position().toPoint()));
    pressed_section_ = -1;
    dragging_ = false;
    viewport()->unsetCursor();
    // Asked even when the drop has no place to go, so an owner hears the end of a drag wherever it
    // is released.
    if (drag_veto_.end && drag_veto_.end(dragged))
        target = -1;
    QuietRelease(event);
    // Made with signals as they were before, so listeners hear of this move and not of Qt's undone
    // one.
    if (target >= 0)
        moveSection(from, target);
    viewport()->update();
    if (auto* view = qobject_cast<QAbstractItemView*>(parentWidget()))
        view->viewport()->update();
}
