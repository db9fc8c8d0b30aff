#pragma once
// The borderless window that shows the whole text of a list cell whose text
// is cut off, over the cell, while the pointer rests on it. One cell at a
// time; the list hides it on scrolling, editing, keys, focus changes and
// clicks. It reaches its list only through SECListClient.
#include <QRect>
#include <QString>
#include <QWidget>
#include <cstdint>

class SECListClient;

class SECListTipWnd : public QWidget
{
    Q_OBJECT

public:
    SECListTipWnd(SECListClient* client, QWidget* list);

    // Shows the tip for the cell under the pointer when its text is cut off;
    // true when the tip is on show for that cell. Point in the rows' coordinates.
    virtual bool Show(std::uint32_t hit_flags, int row, int column, const QPoint& point);
    void Hide();
    void Refresh();

    int row() const { return row_; }
    int column() const { return column_; }
    const QString& text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int row_ = -1;
    int column_ = -1;
    SECListClient* client_;
    QString text_;
    QRect cell_rect_;
};
