/*
 * Sounds the bell through Qt's static application call, keeping no state.
 */
#include "ui/components/ports/beeper.h"

#include <QApplication>

void SystemBeeper::Beep()
{
    QApplication::beep();
}
