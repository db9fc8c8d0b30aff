// Column 0 of the tree: its layout (indentation, state image, icon, label),
// its drawing (lines, buttons, bold and wrapped labels, highlight and focus)
// and the drag image.
#include "ui/components/treelist/list_system_colors.h"
#include "ui/components/treelist/sec_tree_base.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Used by LevelX in place of half the icon width when the node's stored image index has no
// picture, so a row without an icon still gets a line and button position.
constexpr int kNoIconHalfWidth = 8;
constexpr int kNoImageButtonSide = 8;
constexpr int kMaxButtonSide = 15;
constexpr double kButtonImageRatio = 1.65;
constexpr int kLabelRightGap = 5;
// Only a starting width for a single unwrapped column: MeasureLabel replaces it with the real text
// width.
constexpr int kUnboundedLabelRight = 10000;
constexpr int kHighlightLead = 3;
constexpr int kMultiColumnHighlightGap = 2;

// Accepts a null list, a negative index such as kTreeNoImage and an index past the end, so callers
// can pass item values unchecked.
bool ValidImage(const ListImageList* images, int index)
{
    return images != nullptr && index >= 0 && index < static_cast<int>(images->images.size());
}

} // namespace

// The normal image list wins over the small one. The result is null when neither is set, which
// ValidImage tolerates but a direct dereference would not.
const ListImageList* SECTreeBaseC::ItemImages() const
{
    if (const ListImageList* normal = GetImageList(LVSIL_NORMAL))
        return normal;
    return GetImageList(LVSIL_SMALL);
}

// A null node gives the plain label font. Boldness is read from the node's stored state, so
// measuring and drawing agree on the width.
QFont SECTreeBaseC::FontOf(const SECTreeItemNode* node) const
{
    QFont font = GetLabelFont();
    if (node != nullptr && (node->item.state & TVIS_BOLD) != 0)
        font.setWeight(QFont::Bold);
    return font;
}

// Gives the x where a row's content starts, relative to the cell. With indent_ 20, a node at depth
// 3 starts at 40, or at 60 when lines at root leave an extra step for the top-level buttons or
// lines. The node must not be null.
int SECTreeBaseC::IndentOf(const SECTreeItemNode* node) const
{
    int x = indent_ * (node->GetDepth() - 1);
    if (HasTreeStyle(TVS_LINESATROOT) && (HasTreeStyle(TVS_HASBUTTONS) || HasTreeStyle(TVS_HASLINES)))
        x += indent_;
    return x;
}

// On entry the width of rect is the space available for wrapping; on return its width and height
// are those of the text, with 2 pixels added to the height. The position is left alone. In
// wrapping mode the split at the hanging-indent marker is also stored in the node, where DrawCell
// picks it up.
void SECTreeBaseC::MeasureLabel(const QFontMetrics& metrics, SECTreeItemNode& node, const QString& text,
                                QRect& rect) const
{
    // Without wrapping only the text up to the first line break counts, and the available width is
    // ignored. The node's hanging-indent fields are not refreshed here, so they may be used only
    // while wrapping is on.
    if (!IsLabelWrapping()) {
        const qsizetype line_end = text.indexOf(QLatin1Char('\n'));
        const QString line = line_end < 0 ? text : text.left(line_end);
        rect.setWidth(metrics.horizontalAdvance(line));
        rect.setHeight(metrics.height() + 2);
        return;
    }
    const int width = std::max(1, rect.width());
    const QString marker = QString::fromLatin1(kHangingIndentMarker);
    const qsizetype at = text.indexOf(marker);
    node.hanging_indent = at >= 0;
    // The text before the marker stays on the first line and the rest wraps in a column to its
    // right. With 100 pixels available and a head 20 wide, the body wraps at 80 and the label is
    // 20 plus the body's width. The maximum with 1 keeps the wrap width positive when the head
    // fills the space.
    if (node.hanging_indent) {
        node.head_text = text.left(at);
        node.body_text = text.mid(at + marker.size());
        node.head_width = metrics.horizontalAdvance(node.head_text);
        const QRect body =
            metrics.boundingRect(QRect(0, 0, std::max(1, width - node.head_width), INT_MAX / 2),
                                 Qt::TextWordWrap | Qt::TextExpandTabs, node.body_text);
        rect.setWidth(node.head_width + body.width());
        rect.setHeight(std::max(body.height(), metrics.height()) + 2);
        return;
    }
    const QRect bounds =
        metrics.boundingRect(QRect(0, 0, width, INT_MAX / 2), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    rect.setWidth(bounds.width());
    rect.setHeight(bounds.height() + 2);
}

// Lays out one row lazily: it returns at once unless the row is marked dirty, so anything that
// changes the label, images or font has to go through Remeasure or InvalidateLayout first. The
// rectangles it stores are relative to the cell, and DrawCell and GetButtonRect translate them or
// add the cell's origin.
void SECTreeBaseC::MeasureRow(int row_index) const
{
    auto* row = static_cast<SECTreeRowRec*>(GetRow(row_index));
    if (row == nullptr || !row->dirty)
        return;
    SECTreeItemNode* node = row->node;
    const int incoming = node != nullptr ? node->row_height : 0;
    // Set before the list measures the other columns; the height it leaves in the row is read back
    // below as a lower bound for column 0.
    row->height = incoming;
    // The list measures the other columns; column 0 is the tree's alone.
    if (GetColumnCount() >= 2 || node == nullptr)
        SECListBaseC::MeasureRow(row_index);
    if (node == nullptr)
        return;
    TVITEMA values;
    values.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_HANDLE;
    values.hItem = node;
    values.stateMask = 0xFFFF;
    GetItem(values, false, true);

    const QFontMetrics& metrics = MetricsOf(node);
    int x = IndentOf(node);
    int height = std::max(incoming, GetColumnCount() >= 2 ? row->height : 0);
    row->state_rect = QRect();
    row->icon_rect = QRect();
    const ListImageList* states = GetImageList(LVSIL_STATE);
    const int state_image = static_cast<int>((values.state & TVIS_STATEIMAGEMASK) >> 12);
    // Index 0 means no state image. A state of 0x2000 gives index 2, the reverse of
    // INDEXTOSTATEIMAGEMASK. Each picture present moves x to the right and can raise the row
    // height.
    if (state_image != 0 && ValidImage(states, state_image)) {
        row->state_rect = QRect(QPoint(x, 0), states->image_size);
        x += states->image_size.width();
        height = std::max(height, states->image_size.height());
    }
    const ListImageList* images = ItemImages();
    if (ValidImage(images, values.iImage)) {
        row->icon_rect = QRect(QPoint(x, 0), images->image_size);
        x += images->image_size.width();
        height = std::max(height, images->image_size.height());
    }
    const int left = x + kLabelGap;
    int right = kUnboundedLabelRight;
    if (GetColumnCount() >= 2)
        right = GetColumnWidth(0) - kLabelRightGap;
    else if (IsLabelWrapping())
        right = viewport()->width() - kLabelRightGap;
    // At least one pixel wide, even when the indentation has used up the whole column or viewport.
    QRect label(left, 0, std::max(1, right - left), 0);
    MeasureLabel(metrics, *node, QString::fromStdString(CutListText(values.text.str(), kListTextBufferSize)),
                 label);
    height = std::max(height, label.height());
    // Heights are rounded up to even, so stacked rows keep the same parity and the dotted lines,
    // which use even coordinates, continue from row to row. A 17-pixel label alone gives a row of
    // 18.
    height += height % 2;
    // Only the label is centred; the state image and icon stay at the top of the row. A 17-pixel
    // label in a 32-pixel row starts at 7.
    if (label.height() < height)
        label.moveTop((height - label.height()) / 2);
    row->label_rect = label;
    row->height = height;
    row->dirty = false;
}

// Returns the cache for the node's weight, rebuilding it when the label font has changed. The
// reference points into the tree itself, and a later font change replaces what it refers to.
SECTreeBaseC::LabelMetrics& SECTreeBaseC::MetricsCacheOf(const SECTreeItemNode* node) const
{
    // Measuring asks for the same two fonts row after row: keep their metrics.
    const QFont font = FontOf(node);
    const bool bold = node != nullptr && (node->item.state & TVIS_BOLD) != 0;
    LabelMetrics& cache = bold ? bold_metrics_ : plain_metrics_;
    if (!cache.metrics.has_value() || cache.font != font) {
        cache.metrics.emplace(font);
        cache.font = font;
        // Marks every character advance as not yet measured; GetLabelExtent fills them in on
        // demand.
        cache.advances.fill(-1);
        // A new font makes the estimated extents of all rows stale, not just this row's, so the
        // generation moves on.
        ++layout_generation_;
    }
    return cache;
}

const QFontMetrics& SECTreeBaseC::MetricsOf(const SECTreeItemNode* node) const
{
    return *MetricsCacheOf(node).metrics;
}

// Estimates where a row's label ends without doing the full layout, by adding up cached character
// advances. The row stays dirty and MeasureRow still has to run before it is drawn. Summing single
// characters ignores kerning and shaping, so the result can differ slightly from the measured
// width.
int SECTreeBaseC::GetLabelExtent(int row_index) const
{
    const auto* row = static_cast<const SECTreeRowRec*>(GetRow(row_index));
    // The shortcut holds only for an unmeasured row with stored text in a single unwrapped column.
    // Everything else, including a row that is already measured, goes to the list's own method.
    if (row == nullptr || !row->dirty || row->node == nullptr || row->node->item.text.IsCallback() ||
        GetColumnCount() >= 2 || IsLabelWrapping())
        return SECListBaseC::GetLabelExtent(row_index);
    // An estimate counts only if it was made in the current layout generation; -1 marks one
    // dropped by Remeasure.
    if (row->estimate_generation == layout_generation_ && row->estimated_extent >= 0)
        return row->estimated_extent;
    const SECTreeItemNode* node = row->node;
    int x = IndentOf(node);
    const ListImageList* states = GetImageList(LVSIL_STATE);
    if (const int state_image = static_cast<int>((node->item.state & TVIS_STATEIMAGEMASK) >> 12);
        state_image != 0 && ValidImage(states, state_image))
        x += states->image_size.width();
    if (const ListImageList* images = ItemImages(); ValidImage(images, node->item.iImage))
        x += images->image_size.width();
    LabelMetrics& cache = MetricsCacheOf(node);
    const auto advance_of = [&cache](char16_t code) {
        // Characters beyond the table are measured each time; those within it are measured once
        // per font.
        if (code >= cache.advances.size())
            return cache.metrics->horizontalAdvance(QChar(code));
        std::int16_t& advance = cache.advances[code];
        if (advance < 0)
            advance = static_cast<std::int16_t>(cache.metrics->horizontalAdvance(QChar(code)));
        return static_cast<int>(advance);
    };
    const std::string& utf8 = node->item.text.str();
    int width = 0;
    bool ascii = true;
    // In UTF-8 a byte below 0x80 is a whole character, so plain ASCII text needs no conversion.
    // The first higher byte abandons the sum, and the text is counted again from zero as UTF-16.
    // Both loops stop at the first line break, as MeasureLabel does.
    for (const char byte : utf8) {
        if (byte == '\n')
            break;
        if (static_cast<unsigned char>(byte) >= 0x80) {
            ascii = false;
            break;
        }
        width += advance_of(static_cast<char16_t>(byte));
    }
    if (!ascii) {
        width = 0;
        for (const QChar character : QString::fromStdString(utf8)) {
            if (character == QLatin1Char('\n'))
                break;
            width += advance_of(character.unicode());
        }
    }
    row->estimated_extent = x + kLabelGap + width;
    // Read after MetricsCacheOf, which may have advanced the generation; an earlier value would
    // make this estimate stale as soon as it was stored.
    row->estimate_generation = layout_generation_;
    return row->estimated_extent;
}

// Drops both the layout and the estimate of one row. An index without a row is ignored.
void SECTreeBaseC::Remeasure(int row_index) const
{
    if (auto* row = static_cast<SECTreeRowRec*>(GetRow(row_index))) {
        MarkRowForMeasuring(row_index);
        row->estimated_extent = -1;
    }
}

// Advancing the generation outdates every row's estimate without visiting the rows.
void SECTreeBaseC::InvalidateLayout()
{
    ++layout_generation_;
    SECListCtrl::InvalidateLayout();
}

// The height, relative to the cell, at which the branch line and button sit: the middle of the
// icon, or of the label when there is no icon. Odd values are rounded up to even to fall on the
// dot grid. The row must already be measured.
int SECTreeBaseC::ItemCentreY(const SECTreeRowRec& row) const
{
    const QRect& anchor = !row.icon_rect.isEmpty() ? row.icon_rect : row.label_rect;
    const int y = anchor.top() + anchor.height() / 2;
    return y + (y & 1);
}

// The x of the vertical line for a given depth, one indent step left of the content at that depth.
// With indent_ 20, a 16-pixel icon and lines at root, depth 1 gives 8 - 20 + 20 = 8 and depth 2
// gives 28, while the content starts at 20 and 40. The half width comes from the node being drawn,
// even when the depth is an ancestor's.
int SECTreeBaseC::LevelX(const SECTreeItemNode* node, int depth) const
{
    const ListImageList* images = ItemImages();
    const int half =
        ValidImage(images, node->item.iImage) ? images->image_size.width() / 2 : kNoIconHalfWidth;
    int x = half + indent_ * (depth - 2);
    x += x & 1;
    if (HasTreeStyle(TVS_LINESATROOT))
        x += indent_;
    return x;
}

// Relative to the cell, and empty for a row without a node. The row is measured first because the
// size and centre come from its rectangles.
QRect SECTreeBaseC::GetButtonRect(int row_index) const
{
    const auto* row = static_cast<const SECTreeRowRec*>(GetRow(row_index));
    if (row == nullptr || row->node == nullptr)
        return QRect();
    MeasureRow(row_index);
    const QRect& image = !row->icon_rect.isEmpty() ? row->icon_rect : row->state_rect;
    // A 16-pixel image gives 16 / 1.65, cut to 9; a 32-pixel one would give 19 and is limited to
    // 15.
    const int side = image.isEmpty()
                         ? kNoImageButtonSide
                         : std::min(kMaxButtonSide, static_cast<int>(image.height() / kButtonImageRatio));
    const int centre_x = LevelX(row->node, row->node->GetDepth());
    const int centre_y = ItemCentreY(*row);
    // The side is made odd so that the plus and minus signs have a true middle pixel: 8 becomes 9,
    // while 9 stays 9.
    const int extent = side + (side % 2 == 0 ? 1 : 0);
    return QRect(centre_x - side / 2, centre_y - side / 2, extent, extent);
}

// Dots fall on even coordinates whatever the end points, so separately drawn segments of one line
// join without a break in the pattern. The ends may come in either order.
void SECTreeBaseC::DrawDottedHorz(QPainter& painter, int x1, int x2, int y) const
{
    if (x1 > x2)
        std::swap(x1, x2);
    for (int x = x1 + (x1 & 1); x <= x2; x += 2)
        painter.drawPoint(x, y);
}

void SECTreeBaseC::DrawDottedVert(QPainter& painter, int x, int y1, int y2) const
{
    if (y1 > y2)
        std::swap(y1, y2);
    for (int y = y1 + (y1 & 1); y <= y2; y += 2)
        painter.drawPoint(x, y);
}

// Each row draws only its own slice of the tree lines, clear of its neighbours: the stub to its
// content, the link upwards, the start of the line to its children, and the lines of ancestors
// passing through. DrawCell calls it directly with the column's cell.
void SECTreeBaseC::drawBranches(QPainter* painter, const QRect& cell, const QModelIndex& index) const
{
    const int row_index = index.row();
    const auto* row = static_cast<const SECTreeRowRec*>(GetRow(row_index));
    if (row == nullptr || row->node == nullptr)
        return;
    const SECTreeItemNode* node = row->node;
    const int depth = node->GetDepth();
    const bool at_root = HasTreeStyle(TVS_LINESATROOT);
    painter->save();
    painter->setPen(QPen(ListSystemColors::Get().button_shadow, 1));
    const int x = cell.left() + LevelX(node, depth);
    const int centre_y = cell.top() + ItemCentreY(*row);
    const QRect* first = !row->state_rect.isEmpty()  ? &row->state_rect
                         : !row->icon_rect.isEmpty() ? &row->icon_rect
                                                     : &row->label_rect;
    if (depth > 1 || at_root)
        DrawDottedHorz(*painter, x, cell.left() + first->left() - 1, centre_y);
    if (row_index != 0)
        DrawDottedVert(*painter, x, cell.top(), centre_y);
    // Starts below the icon or label at the children's depth and runs to the cell's bottom, where
    // the first child's own upward link takes over.
    if (node->IsExpanded() && HasAnyChildren(node)) {
        const QRect& anchor = !row->icon_rect.isEmpty() ? row->icon_rect : row->label_rect;
        DrawDottedVert(*painter, cell.left() + LevelX(node, depth + 1), cell.top() + anchor.bottom() + 1,
                       cell.bottom());
    }
    // Without lines at root the top level has no line, so the walk stops at depth 2.
    const int lowest = at_root ? 1 : 2;
    const SECTreeNode* level_node = node;
    // Climbs from the node to its ancestors, with level and level_node moving together. A level
    // gets a line only if a sibling follows there: from the centre down for the node itself,
    // through the full cell for an ancestor.
    for (int level = depth; level >= lowest && level_node != nullptr; --level) {
        if (level_node->GetNextSibling() != nullptr)
            DrawDottedVert(*painter, cell.left() + LevelX(node, level),
                           level_node == node ? centre_y : cell.top(), cell.bottom());
        level_node = level_node->GetParent();
    }
    painter->restore();
}

void SECTreeBaseC::DrawButton(QPainter& painter, const QRect& cell, int row_index) const
{
    const auto* row = static_cast<const SECTreeRowRec*>(GetRow(row_index));
    if (row == nullptr || row->node == nullptr || !HasAnyChildren(row->node))
        return;
    const QRect box = GetButtonRect(row_index).translated(cell.topLeft());
    painter.save();
    painter.fillRect(box, isEnabled() ? QColor(Qt::white) : GetBkColor());
    painter.setPen(QPen(ListSystemColors::Get().button_shadow, 1));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws a rectangle one pixel larger than its size, hence the reduction to
    // stay inside the box.
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    const int reach = box.width() / 3;
    const int centre_x = box.left() + box.width() / 2;
    const int centre_y = box.top() + box.height() / 2;
    // For a box of 9 the reach is 3, so the stroke runs from 2 pixels left of the centre to 2
    // right. The vertical stroke that turns the minus into a plus is added only while the node is
    // collapsed.
    painter.drawLine(centre_x - reach + 1, centre_y, centre_x + reach - 1, centre_y);
    if (!row->node->IsExpanded())
        painter.drawLine(centre_x, centre_y - reach + 1, centre_x, centre_y + reach - 1);
    painter.restore();
}

// Paints the tree's column from back to front: background, images, lines, button, highlight, label
// and focus frame. Other columns, and rows without a node, are left to the list.
void SECTreeBaseC::DrawCell(QPainter& painter, const QRect& cell, int row_index, int column)
{
    const auto* row = static_cast<const SECTreeRowRec*>(GetRow(row_index));
    const SECListColumnRec* column_record = GetColumnRec(column);
    // The column is recognised by its subitem, not by its number. A missing column record also
    // counts as the tree column.
    const bool tree_column = column_record == nullptr || column_record->iSubItem == 0;
    if (!tree_column || row == nullptr || row->node == nullptr) {
        SECListCtrl::DrawCell(painter, cell, row_index, column);
        return;
    }
    // Brings the rectangles used below up to date; it costs almost nothing when the row is clean.
    MeasureRow(row_index);
    const SECTreeItemNode* node = row->node;
    TVITEMA values;
    values.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_STATE | TVIF_HANDLE | TVIF_SELECTEDIMAGE;
    values.hItem = const_cast<SECTreeItemNode*>(node);
    values.stateMask = 0xFFFF;
    GetItem(values, true, true);
    const bool selected = SECListBaseC::IsItemSelected(row_index);
    const bool drop = GetDropHilite() == row_index;
    const bool focused = hasFocus();
    const bool full_row = HasStyleEx(LVXS_FULLROWSELECT);
    const bool gray = (row->ext_state & kExGrayText) != 0;
    const bool edited = GetEditedItem() == row_index && GetCurrentColumn() == column;
    const ListSystemColors& system = ListSystemColors::Get();

    painter.fillRect(cell, GetBkColor());
    if (const ListImageList* states = GetImageList(LVSIL_STATE);
        states != nullptr && !row->state_rect.isEmpty()) {
        int index = static_cast<int>((values.state & TVIS_STATEIMAGEMASK) >> 12);
        index = ValidImage(states, index) ? index : 0;
        if (index != 0)
            painter.drawPixmap(cell.topLeft() + row->state_rect.topLeft(),
                               states->images[static_cast<std::size_t>(index)]);
    }
    if (const ListImageList* images = ItemImages(); images != nullptr && !row->icon_rect.isEmpty()) {
        int index = selected ? values.iSelectedImage : values.iImage;
        // Falls back to the first picture when the chosen index is out of range, for instance a
        // selected image that was never given a valid index. State images differ: there 0 means
        // draw nothing.
        index = ValidImage(images, index) ? index : 0;
        if (ValidImage(images, index))
            painter.drawPixmap(cell.topLeft() + row->icon_rect.topLeft(),
                               images->images[static_cast<std::size_t>(index)]);
    }
    if (HasTreeStyle(TVS_HASLINES))
        drawBranches(&painter, cell, listModel()->index(row_index, 0));
    // Drawn after the lines, so that the button's filled box covers the place where they cross.
    if (HasTreeStyle(TVS_HASBUTTONS))
        DrawButton(painter, cell, row_index);

    QColor text_colour;
    QColor highlight_colour;
    // The order of the tests matters. A selected row in an unfocused tree looks unselected unless
    // LVS_SHOWSELALWAYS is set; with that style it gets the full selection colours while an edit
    // control exists, and the menu colours otherwise.
    if (!isEnabled()) {
        text_colour = GetGrayTextColor();
        highlight_colour = system.menu;
    } else if (!selected || (!focused && !HasStyle(LVS_SHOWSELALWAYS))) {
        text_colour = gray ? GetGrayTextColor() : GetTextColor();
        highlight_colour = GetTextBkColor();
    } else if (focused || GetEditControl() != nullptr) {
        text_colour = gray ? GetGrayTextColor() : GetSelTextColor();
        highlight_colour = GetSelBkColor();
    } else {
        text_colour = system.menu_text;
        highlight_colour = system.menu;
    }
    // The drop target overrides every case above, whether or not the row is selected.
    if (drop) {
        text_colour = GetSelTextColor();
        highlight_colour = GetSelBkColor();
    }

    const QRect label = row->label_rect.translated(cell.topLeft());
    // Starts with no width; the right edge is set next, to the cell's edge for full-row selection
    // or just past the label otherwise. With several columns the label's highlight also stops
    // short of the column's end.
    QRect highlight(label.left() - kHighlightLead, cell.top(), 0, cell.height());
    if (full_row)
        highlight.setRight(cell.right());
    else if (GetColumnCount() < 2)
        highlight.setRight(label.right() + kHighlightLead);
    else
        highlight.setRight(std::min(label.right() + kHighlightLead,
                                    cell.left() + GetColumnWidth(0) - kMultiColumnHighlightGap));
    const QString text = QString::fromStdString(values.text.str());
    // The label and its highlight are left out while this cell is being edited.
    if (!edited) {
        painter.fillRect(highlight, highlight_colour);
        painter.setFont(FontOf(node));
        painter.setPen(text_colour);
        int right = highlight.right();
        if (GetColumnCount() >= 2)
            right = std::min(right, cell.right() - kLabelRightGap);
        const QRect text_rect(label.left(), label.top() + 1, std::max(0, right - label.left() + 1),
                              label.height());
        // Wrapping is tested as well because the node keeps its old split when wrapping is turned
        // off. The head and body were stored by MeasureLabel, which ran at the latest in the
        // MeasureRow call above.
        if (IsLabelWrapping() && node->hanging_indent) {
            const QFontMetrics metrics(FontOf(node));
            painter.drawText(QRect(text_rect.left(), text_rect.top(), node->head_width, metrics.height()),
                             Qt::TextSingleLine | Qt::TextExpandTabs, node->head_text);
            painter.drawText(text_rect.adjusted(node->head_width, 0, 0, 0),
                             Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignTop, node->body_text);
        } else if (IsLabelWrapping()) {
            painter.drawText(text_rect, Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignVCenter, text);
        } else {
            const QFontMetrics metrics(FontOf(node));
            const qsizetype line_end = text.indexOf(QLatin1Char('\n'));
            const QString line = line_end < 0 ? text : text.left(line_end);
            const int room = std::max(text_rect.width(), label.width());
            painter.drawText(QRect(text_rect.left(), text_rect.top(), room, text_rect.height() - 1),
                             Qt::TextSingleLine | Qt::TextExpandTabs | Qt::AlignVCenter,
                             metrics.elidedText(line, Qt::ElideRight, room));
        }
    }
    const bool caret = GetFocusItem() == row_index;
    // No frame in a full-row list with several columns, where it would enclose column 0 alone.
    if (caret && focused && !edited && !(full_row && GetColumnCount() > 1)) {
        painter.save();
        painter.setPen(QPen(text_colour, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(highlight.adjusted(0, 0, -1, -1));
        painter.restore();
    }
}

QPixmap SECTreeBaseC::CreateDragImage(HTREEITEM item, QPoint* hot_spot)
{
    const ListImageList* images = ItemImages();
    const std::vector<int> selected = GetSelectedItems();
    if (selected.size() > 1) {
        QRect united;
        for (int row : selected) {
            QRect bounds;
            SECListBaseC::GetItemRect(row, 0, bounds, LVIR_ICON);
            QRect label;
            SECListBaseC::GetItemRect(row, 0, label, LVIR_LABEL);
            united = united.united(bounds.united(label));
        }
        if (united.isEmpty())
            return QPixmap();
        QPixmap image(united.size());
        image.fill(GetBkColor());
        QPainter painter(&image);
        for (int row : selected) {
            QPoint origin;
            const QPixmap part = CreateDragImage(ItemAtRow(row), &origin);
            if (!part.isNull())
                painter.drawPixmap(origin - united.topLeft(), part);
        }
        if (hot_spot != nullptr)
            *hot_spot = united.topLeft();
        return image;
    }
    // Without an image list or a node for the item there is no drag image, and hot_spot keeps its
    // value.
    if (images == nullptr || ItemNodeOf(item) == nullptr)
        return QPixmap();
    QRect icon_rect;
    GetItemRect(item, icon_rect, LVIR_ICON);
    if (hot_spot != nullptr)
        *hot_spot = icon_rect.topLeft();
    TVITEMA values;
    values.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_IMAGE;
    values.hItem = item;
    GetItem(values, true, true);
    const QFont font = FontOf(AsItem(item));
    const QFontMetrics metrics(font);
    const QString text = QString::fromStdString(values.text.str());
    const QSize text_size(metrics.horizontalAdvance(text), metrics.height());
    const QSize icon_size = ValidImage(images, values.iImage) ? images->image_size : QSize(0, 0);
    const int text_left = icon_size.width() + kLabelGap;
    QPixmap image(text_left + text_size.width(), std::max(icon_size.height(), text_size.height()));
    // A new pixmap has undefined content, so it is cleared first; transparency lets the tree show
    // through around the icon and text.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    if (ValidImage(images, values.iImage))
        painter.drawPixmap(0, 0, images->images[static_cast<std::size_t>(values.iImage)]);
    painter.setFont(font);
    painter.setPen(GetTextColor());
    painter.drawText(QRect(QPoint(text_left, (image.height() - text_size.height()) / 2), text_size),
                     Qt::AlignCenter | Qt::TextExpandTabs, text);
    return image;
}

// The row is marked for measuring before the repaint is requested, so DrawCell lays it out afresh
// with the changed values. An item without a row is skipped.
void SECTreeBaseC::RedrawItem(HTREEITEM item, bool label_only, bool erase, bool to_bottom, bool now)
{
    const int row = RowOf(item);
    if (row >= 0) {
        Remeasure(row);
        SECListCtrl::RedrawItem(row, label_only, erase, to_bottom, now);
    }
}
