#pragma once
// A tool bar that leaves its panel alone when only its enabled state changes
// and the panel looks the same either way. A window that greys its tool bar
// (a message being sent) would otherwise paint the whole bar again, whose
// style's fills and full-width lines cost more than the buttons, which
// repaint themselves as their states change. Whether the panel looks the
// same is drawn, not assumed: a narrow strip at the panel's start (a panel
// runs the same along its length) in both states, with the bar's own style,
// palette and height, compared pixel for pixel.
// A floating bar, or one with a handle, repaints as usual.
#include <QToolBar>

class CSteadyToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit CSteadyToolBar(const QString& title, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    bool PanelLooksTheSameEnabledOrNot() const;
};
