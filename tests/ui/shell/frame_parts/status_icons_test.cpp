// The status bar's pictures: each state has its own, kept once drawn.
#include "ui/shell/frame_parts/status_icons.h"

#include <QImage>

#include <gtest/gtest.h>

#include <vector>

namespace vc::shell {
namespace {

TEST(StatusIcons, EachStateKeepsAPictureOfItsOwn)
{
    std::vector<QImage> pictures;
    for (int state = 0; state < kStatusIconCount; ++state) {
        const QPixmap first = DrawStatusIcon(static_cast<StatusIcon>(state));
        ASSERT_EQ(first.size(), QSize(kStatusIconSize, kStatusIconSize));
        // Asking again for the same state must give the same picture; QImage compares the
        // contents, so two separate copies still count as equal.
        EXPECT_EQ(DrawStatusIcon(static_cast<StatusIcon>(state)).toImage(), first.toImage()) << state;
        pictures.push_back(first.toImage());
    }
    // The second index starts one past the first, so each pair is compared once and no picture
    // with itself.
    for (std::size_t a = 0; a < pictures.size(); ++a)
        for (std::size_t b = a + 1; b < pictures.size(); ++b)
            EXPECT_NE(pictures[a], pictures[b]) << a << " and " << b;
}

} // namespace
} // namespace vc::shell
