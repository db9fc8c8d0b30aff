#pragma once
// The header of every list control. It keeps an extension per section
// (HDITEMEX: automatic width, fixed width, width limits, tip text), shows the
// sort column's triangle (up when ascending), shows the tip text as the
// section's tooltip and moves sections by dragging with its own drop rule
// (section_drop.h). Qt's drag feedback and style do the drawing. The owner
// may refuse a column drag as it starts, or its drop (SetDragVeto); a
// refused drag moves nothing and is no click either.
//
// The view lays its rows out again for every row added or moved, and Qt's
// layout then repaints the whole header; the header repaints after a layout
// only when what it draws (the sections' order, places, widths and labels,
// the scroll offset, the sort triangle) differs from its last full paint.
//
// Fixed-width sections cannot be resized: their dividers ignore presses and
// double clicks. Other sections are held within their limits whenever their
// width changes. SetItemEx and GetItemEx answer 0 for an index at or past the
// number of sections.
#include "ui/components/header/header_item_ex.h"

#include <QHeaderView>
#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class CFlatHeaderCtrl : public QHeaderView
{
    Q_OBJECT

public:
    // The owner's say over a column drag, each given the dragged section's
    // logical index: begin answers true to refuse the drag about to start,
    // end answers true to refuse its drop. Unset parts refuse nothing.
    struct DragVeto
    {
        std::function<bool(int section)> begin;
        std::function<bool(int section)> end;
    };

    static constexpr int kSpacing = 6;
    static constexpr int kArrowWidth = 8;

    explicit CFlatHeaderCtrl(QWidget* parent = nullptr);

    int SetItemEx(int index, const HDITEMEX& extension);
    int GetItemEx(int index, HDITEMEX* extension) const;

    // The size of the images the header shows (what the Windows header took
    // from its image list).
    void SetImageSize(QSize size) { image_size_ = size; }
    QSize ImageSize() const { return image_size_; }

    // The triangle shown; the sort it already shows repaints nothing.
    void SetSortColumn(int column, bool ascending);
    int GetSortColumn() const { return sort_column_; }
    bool GetSortAscending() const { return ascending_; }

    // The tooltip for a point of the viewport: the tip text of the section
    // under it, empty over none.
    QString TipTextAt(QPoint point) const;

    void SetDragVeto(DragVeto veto) { drag_veto_ = std::move(veto); }
    // The width an automatic-width section takes from its content.
    int AutomaticWidth(int index, std::uint32_t flags) const;

    void doItemsLayout() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // What a full paint of the header draws, as far as the header's state
    // decides it.
    struct Picture
    {
        struct Section
        {
            int logical = 0;
            int position = 0;
            int size = 0;
            bool hidden = false;
            QString text;
            qint64 icon = 0;
            bool operator==(const Section&) const = default;
        };
        std::vector<Section> sections;
        int offset = 0;
        QSize area;
        int sort_column = -1;
        bool ascending = false;
        bool operator==(const Picture&) const = default;
    };
    Picture CurrentPicture() const;

    void OnSectionCountChanged(int old_count, int new_count);
    void OnSectionResized(int logical_index, int old_size, int new_size);
    // The section whose divider lies under x, -1 for none (the same grip as Qt's).
    int DividerSectionAt(int x) const;
    // The drop slot for a viewport point, -1 outside every section.
    int DropSlotAtPoint(QPoint point) const;

    std::vector<HDITEMEX> extensions_;
    QSize image_size_;
    int sort_column_ = -1;
    bool ascending_ = false;
    // What the last full paint drew; none before it.
    std::optional<Picture> painted_;

    // Qt's own release handling without its click, sort flip or move.
    void QuietRelease(QMouseEvent* event);

    int pressed_section_ = -1; // pressed on its face, a drag may start
    QPoint press_point_;
    bool dragging_ = false;
    bool drag_refused_ = false; // the owner refused the drag under way
    DragVeto drag_veto_;
};
