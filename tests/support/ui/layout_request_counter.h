#pragma once
// What a change lays out again: a count of the requests to lay out again that
// reach the widgets it watches.
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <initializer_list>
#include <utility>

namespace vc::test {

class LayoutRequestCounter : public QObject
{
public:
    explicit LayoutRequestCounter(std::initializer_list<QWidget*> watched)
    {
        for (QWidget* widget : watched)
            widget->installEventFilter(this);
    }
    // The requests since the last call.
    int Take() { return std::exchange(count_, 0); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count_;
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
};

} // namespace vc::test
