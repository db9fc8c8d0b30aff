#pragma once
// The one door through which the program hands a local file to the desktop
// to open in its application: the program's launcher asks the desktop
// service (xdg-open), tests record instead. The file goes out as one file URL
// argument, never through a shell or a command line. Which files may reach it
// is decided before (launch_refusal.h).
#include "ui/components/ports/scoped_default.h"
#include "ui/components/shell/launch_outcome.h"

#include <QUrl>

class QWidget;

class NativeAppLauncher
{
public:
    virtual ~NativeAppLauncher() = default;
    // Hands the file to its default application. "No application" when the
    // desktop has none for the file's type; the reason says how it knows.
    virtual LaunchOutcome OpenWithDefault(const QUrl& file) = 0;
    // Lets the user choose the application; false when the desktop offers no
    // chooser.
    virtual bool OfferOpenWith(const QUrl& file, QWidget* owner) = 0;
};

// The default application through QDesktopServices::openUrl (xdg-open),
// after xdg-mime was asked whether the file's type (or a type it inherits)
// has one at all - xdg-open started for a type without an application fails
// where nobody sees it. A desktop without xdg-open has no application for any
// file. The chooser is the desktop portal's, asked to open the file (handed over as an
// open read-only descriptor) with "ask" set. Without a portal on the session
// bus there is no chooser.
class DesktopNativeAppLauncher : public NativeAppLauncher
{
public:
    LaunchOutcome OpenWithDefault(const QUrl& file) override;
    bool OfferOpenWith(const QUrl& file, QWidget* owner) override;
};

// The launcher used when none is given (the desktop's, or the one a
// ScopedDefaultNativeAppLauncher put in its place).
NativeAppLauncher& DefaultNativeAppLauncher();

// While it lives, DefaultNativeAppLauncher answers the given launcher: the
// windows made meanwhile hand their files to it (tests record them). The
// launcher must outlive those windows.
using ScopedDefaultNativeAppLauncher = ScopedDefault<NativeAppLauncher>;
