#pragma once
// One pane of the status bar: an optional 16 x 16 picture, a text and a tool
// tip, inside a sunken frame of fixed width (or stretching, for pane 0).
// Mouse releases pass on to the status bar.
#include "ui/shell/frame_parts/status_icons.h"

#include <QFrame>

#include <optional>

class QLabel;

namespace vc::shell {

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

private:
    QLabel* picture_;
    QLabel* text_;
    std::optional<StatusIcon> icon_;
};

} // namespace vc::shell
