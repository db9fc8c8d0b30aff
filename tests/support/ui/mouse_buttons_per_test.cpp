/*
 * Before each test, a listener merges the buttons that the application and QTest each count as
 * held, and sends a release for each of the five listed below to a temporary widget.
 */
#include "support/ui/mouse_buttons_per_test.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace vc::test {
namespace {

class MouseButtonsPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        const Qt::MouseButtons held = QGuiApplication::mouseButtons() | QTestPrivate::qtestMouseButtons;
        if (held == Qt::NoButton)
            return;
        // Releases as the window system delivers them, one button each.
        QWidget receiver;
        for (const Qt::MouseButton button :
             {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton, Qt::BackButton, Qt::ForwardButton}) {
            if (!held.testFlag(button))
                continue;
            // Brings QTest's own record in line when only the application counted the button as
            // held, so each release starts from the same state.
            QTestPrivate::qtestMouseButtons.setFlag(button, true);
            QTest::mouseRelease(&receiver, button);
        }
    }
};

} // namespace

::testing::TestEventListener* NewMouseButtonsPerTest()
{
    return new MouseButtonsPerTest;
}

} // namespace vc::test
