#pragma once
// One pane of the status bar: an optional 16 x 16 picture, a text and a tool
// tip, inside a sunken frame of fixed width (or stretching, for pane 0).
// Mouse releases pass on to the status bar.
//
// A text wider than the pane is cut with an ellipsis and asks for no room:
// the status bar's minimum width, and with it the window's, never follows
// what the panes happen to show.
#include "ui/shell/frame_parts/status_icons.h"

#include <QFrame>

#include <optional>

class QLabel;

namespace vc::shell {

class StatusPaneText;

class StatusPane : public QFrame
{
    Q_OBJECT

public:
    // A width of 0 lets the pane stretch.
    StatusPane(int width, QWidget* parent);

    void SetText(const QString& text);
    QString Text() const;
    void SetIcon(std::optional<StatusIcon> icon);
    std::optional<StatusIcon> Icon() const { return icon_; }
    // What the pane shows of its text: the text itself when it fits.
    QString ShownText() const;
    // Widens a fixed pane, never narrows it, so that each of the texts it
    // shows reads whole beside its picture.
    void WidenToShow(const QStringList& texts);

private:
    QLabel* picture_;
    StatusPaneText* text_;
    std::optional<StatusIcon> icon_;
};

} // namespace vc::shell
