#pragma once
// The base of the pages that edit a copy of settings (the options dialog's,
// the security policy editor's). While a page initialises, from
// BeginInitialising until it has handled the event EndInitialisingLater posts
// to it, changes to its controls are its own filling, not the user's. A
// failed check shows a balloon at the offending control, which the page
// remembers as its last warning.
#include "ui/components/dialogs/control_commands.h"
#include "ui/components/dialogs/property_page.h"

#include <QEvent>
#include <QString>

class SettingsPage : public PropertyPage
{
    Q_OBJECT

public:
    using Warning = ControlWarning;

    bool IsInitialising() const { return initialising_; }
    // The last balloon the page showed.
    const Warning& LastWarning() const { return last_warning_; }

protected:
    // The event is the one each family of pages posts to itself.
    SettingsPage(const QString& caption, QEvent::Type initialised_event);

    void BeginInitialising();
    void EndInitialisingLater();
    // Called once the initialisation has ended.
    virtual void OnInitialised() {}

    void WarnAtControl(QWidget* control, const QString& title, const QString& text);

    void customEvent(QEvent* event) override;

private:
    const QEvent::Type initialised_event_;
    bool initialising_ = false;
    Warning last_warning_;
};
