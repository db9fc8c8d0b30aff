#pragma once
// The picture behind the balloons of the taskbar notifier: a rounded panel in
// the splash picture's colours with a close box in the notifier's corner.
// The corners outside the panel are kNotifierSkinTransparent, which the
// notifier cuts away.
#include <QColor>
#include <QPixmap>
#include <QRect>

namespace vc::app {

inline constexpr QRgb kNotifierSkinTransparent = 0xFF00FF;

QPixmap DrawNotifierSkin();
// Where the balloon's text goes on that picture.
QRect NotifierSkinTextRect();

} // namespace vc::app
