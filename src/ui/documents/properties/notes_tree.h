#pragma once
// The multi-column tree of the notes page. Everything but the right button
// is the library tree's: a press of the right button is handed to the page,
// which selects the note under the pointer and shows its menu.
#include "ui/components/treelist/sec_tree_ctrl.h"

#include <QPoint>

class RuvArivEvor : public SECTreeCtrl
{
    Q_OBJECT

public:
    explicit RuvArivEvor(QWidget* parent = nullptr);

signals:
    // The point in the rows' area (as HitTest takes it) and on the screen.
    void RightButtonDown(const QPoint& rows_point, const QPoint& screen_point);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};
