/*
 * Checks the picture shown by a locked message window, first by itself and then inside the view.
 * The view is resized around the picture, its placement compared with a worked-out corner, and its
 * rendering compared pixel by pixel with a freshly drawn picture.
 */
#include "ui/messages/window/msg_lockout_view.h"

#include "support/ui/grab.h"

#include <gtest/gtest.h>

namespace {

// Brings both sides to one pixel format, so that images compare by colour and not by how they are
// stored.
QImage Rgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(MsgLockoutView, ThePictureIsOurOwnOfItsSize)
{
    const QPixmap picture = DrawLockoutPicture();
    EXPECT_EQ(picture.size(), QSize(CMsgLockoutView::kPictureWidth, CMsgLockoutView::kPictureHeight));
    EXPECT_EQ(Rgb(picture.toImage()), Rgb(DrawLockoutPicture().toImage())) << "the same picture every time";
}

TEST(MsgLockoutView, ThePictureIsCentredOnBlackAndNeverAtANegativeOffset)
{
    const QImage picture = Rgb(DrawLockoutPicture().toImage());
    const int pw = picture.width();
    const int ph = picture.height();
    // The corner is half the spare room in each direction, rounded down, and 0 where there is
    // none: 101 spare pixels give 50, 60 give 30, and a view 25 too narrow gives 0.
    const struct
    {
        const char* name;
        QSize area;
        QPoint top_left;
    } cases[] = {
        {"larger", QSize(pw + 101, ph + 60), QPoint(50, 30)},
        {"smaller", QSize(pw / 2, ph / 3), QPoint(0, 0)},
        {"narrower only", QSize(pw - 25, ph + 40), QPoint(0, 20)},
        {"lower only", QSize(pw + 40, ph - 10), QPoint(20, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMsgLockoutView view;
        view.resize(c.area);
        ASSERT_EQ(view.PictureRect(), QRect(c.top_left, picture.size()));

        const QImage shown = Rgb(vc::test::GrabImage(&view));
        // In a view smaller than the picture only this part can be compared; everything outside it
        // has to be black.
        const QRect visible = QRect(c.top_left, picture.size()).intersected(QRect(QPoint(0, 0), c.area));
        EXPECT_EQ(shown.copy(visible), picture.copy(visible.translated(-c.top_left)))
            << "the picture is drawn from its top-left corner";
        int black_outside = 0;
        int outside = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                if (visible.contains(x, y))
                    continue;
                ++outside;
                black_outside += QColor(shown.pixel(x, y)) == QColor(Qt::black) ? 1 : 0;
            }
        }
        EXPECT_EQ(black_outside, outside) << "black around the picture";
    }
}

} // namespace
