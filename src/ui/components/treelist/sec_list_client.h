#pragma once
// The narrow face of a tree/list library list through which its tip window,
// its label editor and the tree reach it without knowing its class. Every
// operation has a default answer (0, -1 for a column's sub-item, an empty
// text, nothing); the list answers them for itself.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <string>

class QWidget;

class SECListClient
{
public:
    virtual ~SECListClient() = default;

    virtual QWidget* GetWindowHandle() const { return nullptr; }
    // True when item heights depend on column widths (labels wrap).
    virtual bool IsLabelWrapping() const { return false; }
    virtual void EndLabelEdit(bool /*accept*/) {}
    virtual int GetColumnSubItem(int /*column*/) const { return -1; }
    // The horizontal scroll offset and the vertical pixel offset.
    virtual void GetScrollOffset(QPoint& offset) const { offset = QPoint(); }
    virtual void GetInnerRect(QRect& rect) const { rect = QRect(); }
    virtual bool GetItemRect(int /*item*/, int /*column*/, QRect& rect, int /*code*/) const
    {
        rect = QRect();
        return false;
    }
    // The item's text with callbacks resolved, cut to the list's text buffer.
    virtual std::string GetItemString(int /*item*/, int /*sub_item*/) { return std::string(); }
    virtual void ClientToScreen(QRect& /*rect*/) const {}
    // With on, captures the mouse for the list and answers the widget that
    // had it; otherwise answers null.
    virtual QWidget* CaptureMouse(bool /*on*/) { return nullptr; }
    virtual bool IsItemSelected(int /*item*/) const { return false; }
    virtual QColor GetSelTextColor() const { return QColor(); }
    virtual QColor GetSelBkColor() const { return QColor(); }
    virtual QColor GetTipTextColor() const { return QColor(); }
    virtual QColor GetTipBkColor() const { return QColor(); }
    virtual QFont GetLabelFont() const { return QFont(); }
};
