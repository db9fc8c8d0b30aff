// The painters the wizards and toolbars share: a toolbar strip holds one
// picture per button, separators taking no place; an emblem banner fades
// between its two colours and gives the emblem its square at the right; the
// banner band spans the window at the banner's rows.
#include "ui/components/images/banner_band.h"
#include "ui/components/images/pictograms.h"
#include "ui/components/images/wizard_emblem_banner.h"

#include <QLabel>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

QPixmap Solid(const QColor& colour, QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(colour);
    return pixmap;
}

TEST(PictureStrip, LinesUpTheButtonsPicturesAndSkipsSeparators)
{
    const QSize size(6, 4);
    const std::vector<std::uint32_t> buttons = {7, 0, 8, 0, 0, 9};
    std::vector<std::uint32_t> asked;
    const ToolbarDescription strip = vc::pictograms::PictureStrip(buttons, size, [&](std::uint32_t button) {
        asked.push_back(button);
        return Solid(QColor(static_cast<int>(button) * 20, 0, 0), size);
    });
    EXPECT_EQ(strip.buttons, buttons);
    EXPECT_EQ(strip.image_size, size);
    EXPECT_EQ(asked, (std::vector<std::uint32_t>{7, 8, 9}));
    ASSERT_EQ(strip.image.size(), QSize(3 * size.width(), size.height()));
    for (int index = 0; index < 3; ++index)
        EXPECT_EQ(strip.image.pixelColor(index * size.width() + 2, 1).red(), (7 + index) * 20) << index;
}

TEST(EmblemBanner, FadesBetweenItsColoursWithTheEmblemInASquareAtTheRight)
{
    const EmblemBannerLook look{200, 50, QColor(255, 0, 0), QColor(0, 0, 255)};
    QRect emblem_square;
    const QPixmap banner =
        PaintEmblemBanner(look, [&](QPainter&, const QRect& emblem) { emblem_square = emblem; });
    ASSERT_EQ(banner.size(), QSize(200, 50));
    EXPECT_EQ(emblem_square, QRect(200 - 16 - 34, 8, 34, 34));
    const QImage image = banner.toImage();
    EXPECT_GT(image.pixelColor(0, 2).red(), 240);
    EXPECT_GT(image.pixelColor(199, 2).blue(), 240);
}

TEST(BannerBand, SpansTheWindowAtTheBannersRows)
{
    QWidget window;
    window.resize(300, 200);
    QLabel banner(&window);
    banner.setGeometry(40, 12, 100, 30);
    EXPECT_EQ(BannerBandRect(window, banner), QRect(0, 12, 300, 30));
}

} // namespace
