#include "ui/components/scrolling/kept_picture_scroll_bar.h"

#include "ui/components/scrolling/scroll_bar_drawing.h"
#include "ui/components/scrolling/scroll_bar_handle_composition.h"
#include "ui/components/scrolling/scroll_bar_picture_store.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTransform>

#include <cmath>
#include <utility>

namespace {

// Whether a picture drawn at the bar's pixel ratio lands on the painter's
// device pixel for pixel: a painter that enlarges, shrinks, turns or moves
// the bar by part of a pixel draws the style's shapes differently.
bool CopiesPixelForPixel(const QTransform& device, qreal ratio)
{
    return device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio &&
           device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy());
}

} // namespace

CKeptPictureScrollBar::CKeptPictureScrollBar(Qt::Orientation orientation, QWidget* parent)
    : QScrollBar(orientation, parent)
{}

void CKeptPictureScrollBar::paintEvent(QPaintEvent* event)
{
    if (MayKeepPicture()) {
        QPainter painter(this);
        if (CopiesPixelForPixel(painter.deviceTransform(), devicePixelRatio())) {
            // As the plain bar sets it up with no part hovered or pressed.
            QStyleOptionSlider option;
            initStyleOption(&option);
            option.subControls = QStyle::SC_All;
            if (PaintGrooveAndHandle(painter, *this, option))
                return;
            ScrollBarPictureKey key = ScrollBarPictureKeyOf(*this, option);
            const QImage* picture = FindScrollBarPicture(key);
            if (picture == nullptr)
                picture = &KeepScrollBarPicture(std::move(key), DrawnScrollBarPicture(*this, option));
            if (!picture->isNull()) {
                painter.drawImage(QPoint(0, 0), *picture);
                LearnHandlePicture(*this, option, *picture);
                return;
            }
        }
    }
    QScrollBar::paintEvent(event);
}

bool CKeptPictureScrollBar::MayKeepPicture() const
{
    QStyle* const bar_style = style();
    return !underMouse() && QGuiApplication::mouseButtons() == Qt::NoButton && !isSliderDown() &&
           !bar_style->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this) &&
           !bar_style->inherits("QStyleSheetStyle");
}
