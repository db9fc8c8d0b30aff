#pragma once
// The base of the list panes' views (documents, messages, user directory,
// backup jobs): a widget that holds one list control filling it and hands
// the focus to it. A derived view configures the list, passes its extra
// list styles at construction and composes the row tooltips in
// GetToolTipText; the base's GetToolTipText is fatal.
//
// Row tooltips show only while the view's window is the active window and
// the cursor lies over a row; the derived view's text decides the rest (an
// empty text shows nothing).
#include "ui/components/list/vellum_list_ctrl.h"

#include <QString>
#include <QWidget>

class Clock;

// Extra list styles, with the values of the platform list styles they stand for.
enum ListViewStyle : unsigned {
    ListStyleSingleSelection = 0x0004, // one selected row at most
    ListStyleEditLabels = 0x0200,      // a row's first cell is edited in place
    ListStyleNoSortHeader = 0x8000,    // header clicks do not sort
};

class CVellumListView : public QWidget
{
    Q_OBJECT

public:
    explicit CVellumListView(unsigned extra_styles = 0, QWidget* parent = nullptr);
    // The clock reaches the list (its mask and its "today"); it outlives the view.
    CVellumListView(unsigned extra_styles, const Clock& clock, QWidget* parent);
    ~CVellumListView() override;

    CVellumListCtrl& GetListCtrl() { return *list_; }
    const CVellumListCtrl& GetListCtrl() const { return *list_; }
    unsigned ExtraStyles() const { return extra_styles_; }

    // The tooltip of row; column is the cell under the cursor. Every derived
    // view overrides it.
    virtual void GetToolTipText(int row, int column, QString& text);

private:
    void ApplyStyles();
    QString OnToolTipNeedText(int row, int column);

    unsigned extra_styles_;
    CVellumListCtrl* list_;
    // Kept between questions, as the tooltip shows the last answer.
    QString tool_tip_text_;
};
