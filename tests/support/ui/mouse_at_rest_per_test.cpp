/*
 * Before each test, a listener releases the mouse buttons still counted as held and then parks the
 * pointer at a far-off point. The releases go to a temporary widget, so no widget under test
 * reacts to them.
 */
#include "support/ui/mouse_at_rest_per_test.h"

#include <QApplication>
#include <QCursor>
#include <QTest>
#include <QWidget>

namespace vc::test {
namespace {

// Beyond any window a test shows.
const QPoint kRestingPointer(-20000, -20000);

class MouseAtRestPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        ReleaseHeldButtons();
        if (QCursor::pos() != kRestingPointer)
            QCursor::setPos(kRestingPointer);
    }

private:
    static void ReleaseHeldButtons()
    {
        // Either record may hold a button the other lacks: left in one and right in the other
        // gives both here, and two releases below.
        const Qt::MouseButtons held = QGuiApplication::mouseButtons() | QTestPrivate::qtestMouseButtons;
        if (held == Qt::NoButton)
            return;
        // Releases as the window system delivers them, one button each.
        QWidget receiver;
        for (const Qt::MouseButton button :
             {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
            if (!held.testFlag(button))
                continue;
            QTestPrivate::qtestMouseButtons.setFlag(button, true);
            QTest::mouseRelease(&receiver, button);
        }
    }
};

} // namespace

::testing::TestEventListener* NewMouseAtRestPerTest()
{
    // The gtest listener list deletes the object once it is appended there.
    return new MouseAtRestPerTest;
}

} // namespace vc::test
