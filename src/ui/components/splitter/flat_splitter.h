#pragma once
// Splitters drawn flat: a plain one-pixel frame (shadow colour at the top
// left, highlight at the bottom right) and 5-pixel handles. The frozen
// splitter is a grid of panes whose rows are a hairline (1 pixel) apart while
// its columns keep 5 pixels; it is a vertical splitter of horizontal rows.
#include <QSplitter>

#include <vector>

class CFlatSplitterWnd : public QSplitter
{
    Q_OBJECT

public:
    static constexpr int kHandleWidth = 5;

    explicit CFlatSplitterWnd(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CFrozenSplitterWnd : public CFlatSplitterWnd
{
    Q_OBJECT

public:
    static constexpr int kRowHandleWidth = 1;

    CFrozenSplitterWnd(int rows, int columns, QWidget* parent = nullptr);

    int RowCount() const { return static_cast<int>(rows_.size()); }
    int ColumnCount() const { return columns_; }
    // The splitter that holds one row's panes side by side.
    CFlatSplitterWnd* Row(int row) const;
    // Puts the widget into the cell, replacing a pane placed there before.
    void SetPane(int row, int column, QWidget* pane);
    QWidget* Pane(int row, int column) const;

private:
    std::vector<CFlatSplitterWnd*> rows_;
    int columns_;
};
