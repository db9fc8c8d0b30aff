#pragma once
// The picture across the top of the create wizard's pages: 458 x 58 pixels,
// light lettering on black, so that the black band the pages paint behind it
// continues it to the page's full width.
#include <QPixmap>

inline constexpr int kCreateWizBannerWidth = 458;
inline constexpr int kCreateWizBannerHeight = 58;

QPixmap CreateWizBannerPicture();
