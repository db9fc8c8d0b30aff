// One balloon at a time on the offscreen platform: the validation hint goes
// after its timeout; the close button closes only when released over it; a
// key press closes a key-closing balloon; a failed launch leaves nothing.
#include "support/ui/wait_until.h"
#include "ui/components/balloon/balloon_help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

using vc::test::WaitUntil;

constexpr unsigned kHintOptions =
    BalloonOption::kShowCloseButton | BalloonOption::kNoFadeIn | BalloonOption::kNoFadeOut;

// Both events go straight to the widget, so the release reaches it wherever release_at lies. The
// release carries NoButton as its button state, since the left button is up by then.
void PressAndRelease(QWidget* widget, QPoint press_at, QPoint release_at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(press_at), widget->mapToGlobal(QPointF(press_at)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(release_at),
                        widget->mapToGlobal(QPointF(release_at)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

struct Fixture
{
    QWidget dialog;
    // Owned by dialog, which is declared first because this line needs it as the parent.
    QLineEdit* field = new QLineEdit(&dialog);

    Fixture()
    {
        dialog.setGeometry(100, 100, 300, 200);
        field->setGeometry(20, 20, 120, 24);
        dialog.show();
    }
    // The anchor (180, 130) lies over the field, which covers x 120 to 239 and y 120 to 143 with
    // the dialog at (100, 100). The returned pointer turns null when the balloon is deleted, which
    // is what the tests watch for.
    QPointer<CBalloonHelp> Launch(unsigned options, unsigned timeout)
    {
        return CBalloonHelp::LaunchBalloon("Invalid", "Enter at least eight characters.", QPoint(180, 130),
                                           options, &dialog, {}, timeout);
    }
};

TEST(BalloonHelp, ValidationHintPointsAtControlAndGoesAfterItsTimeout)
{
    Fixture f;
    QPointer<CBalloonHelp> hint = ShowBalloonAtControl(f.field, "Invalid", "Too short.", &f.dialog);
    ASSERT_TRUE(hint);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->pos() + hint->placement().tip(), f.field->mapToGlobal(f.field->rect().center()));
    EXPECT_FALSE(hint->CloseButtonRect().isEmpty());
    // The margin right of the client area shows the hint background.
    const QImage image = hint->grab().toImage();
    // Four pixels past the client area is the middle of an 8-pixel margin. For a client 200 wide
    // at x 8, right() is 207 and the window's last column is 215, so the sample is taken at 211.
    const QPoint margin(hint->placement().client.right() + 4, hint->placement().client.center().y());
    EXPECT_EQ(QColor(image.pixel(margin)), QApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_TRUE(WaitUntil([&] { return hint.isNull(); }, 8000));
}

TEST(BalloonHelp, CloseButtonClosesOnlyWhenReleasedOverIt)
{
    struct Case
    {
        const char* name;
        bool release_over_button;
    };
    for (const Case c : {Case{"released over it", true}, Case{"released elsewhere", false}}) {
        SCOPED_TRACE(c.name);
        Fixture f;
        QPointer<CBalloonHelp> balloon = f.Launch(kHintOptions, 0);
        ASSERT_TRUE(balloon);
        ASSERT_TRUE(WaitUntil([&] { return balloon->alpha() == 255; }));
        const QPoint button = balloon->CloseButtonRect().center();
        PressAndRelease(balloon, button,
                        c.release_over_button ? button : balloon->placement().client.center());
        if (c.release_over_button) {
            EXPECT_TRUE(WaitUntil([&] { return balloon.isNull(); }, 1000));
        } else {
            // That a balloon stays can be shown only by waiting; 300 milliseconds give a wrong
            // close time to happen.
            EXPECT_FALSE(WaitUntil([&] { return balloon.isNull(); }, 300));
            EXPECT_TRUE(balloon->isVisible());
            // The balloon is still up and has no timeout, so the test removes it before the next
            // round launches another.
            delete balloon.data();
        }
    }
}

TEST(BalloonHelp, KeyPressClosesKeyClosingBalloon)
{
    Fixture f;
    QPointer<CBalloonHelp> balloon = f.Launch(kHintOptions | BalloonOption::kCloseOnKeyPress, 0);
    ASSERT_TRUE(balloon);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    // The key goes to the field and not to the balloon, which has to notice it all the same.
    QCoreApplication::sendEvent(f.field, &key);
    EXPECT_TRUE(WaitUntil([&] { return balloon.isNull(); }, 1000));
}

TEST(BalloonHelp, FadesInAndOut)
{
    Fixture f;
    QPointer<CBalloonHelp> balloon = f.Launch(BalloonOption::kShowCloseButton, 0);
    ASSERT_TRUE(balloon);
    EXPECT_EQ(balloon->alpha(), 5);
    ASSERT_TRUE(WaitUntil([&] { return balloon->alpha() == 255; }));
    balloon->Close();
    // Close takes the first step down before it returns, 255 - 5 = 250. That value holds only from
    // full opacity, hence the wait above.
    EXPECT_EQ(balloon->alpha(), 250);
    EXPECT_TRUE(WaitUntil([&] { return balloon.isNull(); }));
}

TEST(BalloonHelp, LaunchWithoutAnyWindowLeavesNothing)
{
    QWidget* active = QApplication::activeWindow();
    // The failure tested here needs both a null parent and no active window.
    if (active != nullptr)
        GTEST_SKIP() << "an active window would become the parent";
    EXPECT_EQ(CBalloonHelp::LaunchBalloon("t", "c", QPoint(10, 10), kHintOptions, nullptr), nullptr);
}

} // namespace
