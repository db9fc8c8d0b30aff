#pragma once
// A scroll bar that repaints only when what it draws changes. A list that
// grows by a row and scrolls to its newest keeps a handle of the smallest
// length at the bottom: the range and the value change, the picture does
// not, yet a plain scroll bar paints itself again (and its style's filled
// groove and handle are costly to draw). The picture is the handle's place
// and length and whether the value sits at either end (the arrows' states),
// compared once the events that changed the range and value have run;
// anything else that changes how the bar looks (enabled state, hover, size,
// style, palette, a press) repaints as usual. Styles whose bars fade in on
// scrolling always get the change. What it does paint is drawn once per
// process for each state (a kept-picture bar).
#include "ui/components/scrolling/kept_picture_scroll_bar.h"

#include <QRect>

#include <optional>

class CSteadyScrollBar : public CKeptPictureScrollBar
{
    Q_OBJECT

public:
    explicit CSteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Picture
    {
        QRect handle;
        bool at_minimum = false;
        bool at_maximum = false;
        bool operator==(const Picture&) const = default;
    };
    Picture CurrentPicture() const;

    // What the last paint on screen drew; none before the first.
    std::optional<Picture> painted_;
    // A comparison of the picture is queued.
    bool check_pending_ = false;
};
