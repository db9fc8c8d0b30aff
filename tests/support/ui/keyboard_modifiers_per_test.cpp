/*
 * Before each test, a listener asks the application which modifiers it believes are held and, if
 * there are some, sends it one synthetic key release that carries none.
 */
#include "support/ui/keyboard_modifiers_per_test.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace vc::test {
namespace {

class KeyboardModifiersPerTest : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        if (QApplication::keyboardModifiers() == Qt::NoModifier)
            return;
        // A key release as the window system delivers it, with nothing held.
        QWidget receiver;
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier);
        // QApplication updates its modifier state from spontaneous events alone; without this mark
        // the release would reach the receiver and leave the state as it was.
        QSpontaneKeyEvent::setSpontaneous(&release);
        QApplication::instance()->notify(&receiver, &release);
    }
};

} // namespace

::testing::TestEventListener* NewKeyboardModifiersPerTest()
{
    return new KeyboardModifiersPerTest;
}

} // namespace vc::test
