#include "ui/components/scrolling/steady_scroll_bar.h"

#include <QStyle>
#include <QStyleOptionSlider>

CSteadyScrollBar::CSteadyScrollBar(Qt::Orientation orientation, QWidget* parent)
    : CKeptPictureScrollBar(orientation, parent)
{}

void CSteadyScrollBar::sliderChange(SliderChange change)
{
    const bool moves_only = change == SliderRangeChange || change == SliderValueChange;
    if (!moves_only || !painted_ || isSliderDown() ||
        style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
        CKeptPictureScrollBar::sliderChange(change);
        return;
    }
    // A view that grows sets the range and then the value, and the handle
    // passes through a place between the two: the picture is compared once
    // they are both set, before the window paints.
    if (check_pending_)
        return;
    check_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this, change] {
            check_pending_ = false;
            if (!painted_ || CurrentPicture() != *painted_)
                CKeptPictureScrollBar::sliderChange(change);
        },
        Qt::QueuedConnection);
}

void CSteadyScrollBar::paintEvent(QPaintEvent* event)
{
    CKeptPictureScrollBar::paintEvent(event);
    // A drawing into a picture (a grab) while a comparison waits is not what
    // the screen shows; the comparison holds the state against the screen's.
    if (!check_pending_)
        painted_ = CurrentPicture();
}

CSteadyScrollBar::Picture CSteadyScrollBar::CurrentPicture() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
            sliderPosition() <= minimum(), sliderPosition() >= maximum()};
}
