/*
 * Marks the time in which a page fills its own controls: BeginInitialising raises a flag, and the
 * event posted by EndInitialisingLater lowers it once the event loop delivers it, after events
 * posted earlier at the same priority.
 */
#include "ui/components/dialogs/settings_page.h"

#include <QCoreApplication>

SettingsPage::SettingsPage(const QString& caption, QEvent::Type initialised_event)
    : PropertyPage(caption), initialised_event_(initialised_event)
{}

void SettingsPage::BeginInitialising()
{
    initialising_ = true;
}

void SettingsPage::EndInitialisingLater()
{
    QCoreApplication::postEvent(this, new QEvent(initialised_event_));
}

void SettingsPage::WarnAtControl(QWidget* control, const QString& title, const QString& text)
{
    last_warning_ = ShowWarningAtControl(control, title, text, this);
}

void SettingsPage::customEvent(QEvent* event)
{
    if (event->type() != initialised_event_) {
        PropertyPage::customEvent(event);
        return;
    }
    // Lowered first, so changes made in OnInitialised no longer count as initialising.
    initialising_ = false;
    OnInitialised();
}
