#pragma once
// The tooltip of the row under the cursor. Its text comes from the source
// (the list's view); nothing shows without a source, for an empty text or for
// a point outside the rows. The tip shows once the cursor has rested 200 ms
// on a row (or at once on the application's help event), hides after 20 s,
// when the cursor moves to another row or leaves the rows, and is asked
// again when its row changes. A menu or a dialog opening, a key, a click, a
// context-menu request or the list losing the focus hides it at once and
// drops a tip still waiting to show, so that no tip covers what opened;
// none shows while a menu is open.
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <utility>

class QAbstractItemView;

// The text for the cell at row and column (the column under the cursor).
using ListToolTipSource = std::function<QString(int row, int column)>;

class ListRowTip : public QObject
{
    Q_OBJECT

public:
    static constexpr int kInitialDelayMs = 200;
    static constexpr int kShowTimeMs = 20000;

    explicit ListRowTip(QAbstractItemView* view);

    void SetSource(ListToolTipSource source) { source_ = std::move(source); }
    bool HasSource() const { return static_cast<bool>(source_); }
    // The row the tip belongs to, -1 none.
    int TipRow() const { return tip_row_; }
    // Whether a tip of this list is on screen.
    bool IsShown() const;

    // Points in the view's viewport.
    void MouseMoved(QPoint point);
    void MouseLeft();
    // Shows the tip for the row under point now; false when there is none.
    bool ShowAt(QPoint point);
    // After a repaint of changed rows: mark is a row or CVellumListCtrl's
    // kSeveralRowsChanged.
    void RowsChanged(int mark, int several_rows_mark);

protected:
    // Watches the whole program while a tip shows or waits to show.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Hide();
    void Watch(bool on);
    bool EndsTip(const QObject* watched, const QEvent& event) const;
    int RowAt(QPoint point) const;

    QAbstractItemView* view_;
    ListToolTipSource source_;
    QTimer show_timer_;
    QPoint last_point_;
    int tip_row_ = -1;
    bool shown_ = false;
    bool watching_ = false;
};
