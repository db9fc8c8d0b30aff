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
//
// Nor does it lay itself (and with it the whole window) out again when an
// action changes only in what leaves its button's room as it was, such as
// its enabled or checked state. A tool button takes every change of its
// action as a new picture and asks for room again; for such changes the bar
// gives the button the action's state itself.
#include <QFont>
#include <QHash>
#include <QString>
#include <QToolBar>

class QActionEvent;
class QMenu;

class CSteadyToolBar : public QToolBar
{
    Q_OBJECT

public:
    explicit CSteadyToolBar(const QString& title, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What of an action decides its button's room in the bar.
    struct ActionRoom
    {
        bool visible = false;
        bool separator = false;
        QString text;
        QString icon_text;
        qint64 icon = 0;
        QFont font;
        const QMenu* menu = nullptr;
        int priority = 0;

        bool operator==(const ActionRoom&) const = default;
    };
    static ActionRoom RoomOf(const QAction& action);

    bool PanelLooksTheSameEnabledOrNot() const;

    // As the bar and each button last took them in.
    QHash<const QAction*, ActionRoom> rooms_;
    QHash<const QAction*, ActionRoom> button_rooms_;
};
