#pragma once
// What a widget repaints: a counter of the paint events of the widgets it is
// installed on, and a settling of what a change queued (layouts, picture
// comparisons, the repaints they ask for) before the count is read.
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace vc::test {

class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// A change queues its layout, a comparison posted from the layout and the
// repaint it asks for: three turns of the event loop run them all.
inline void SettleRepaints()
{
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
}

} // namespace vc::test
