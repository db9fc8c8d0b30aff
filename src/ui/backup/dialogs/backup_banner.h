#pragma once
// The picture across the top of the backup wizard's pages and the backup
// report dialogs (control 1201): light lettering on black, with a black band
// painted behind it over the window's whole width so that it reaches both
// edges however wide the window is made.
// The black band behind the banner: BannerBandRect and PaintBannerBand.
#include "ui/components/images/banner_band.h"

#include <QPixmap>
#include <QRect>

class QLabel;
class QWidget;

inline constexpr int kBackupBannerWidth = 458;
inline constexpr int kBackupBannerHeight = 58;

QPixmap BackupBannerPicture();

// Gives the control its id (also as its object name) and its place.
void PlaceBackupControl(QWidget* control, int id, const QRect& place);

// The banner label of the window, at the top, horizontally centred in a
// window of the given design width.
QLabel* AddBackupBanner(QWidget* window, int design_width);
