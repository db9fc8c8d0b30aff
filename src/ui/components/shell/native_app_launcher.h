#pragma once
// The one door through which the program hands a local file to the desktop
// to open in its application: the program's launcher asks the desktop
// service (xdg-open), tests record instead. The file goes out as one file URL
// argument, never through a shell or a command line. Which files may reach it
// is decided before (launch_refusal.h).
#include <QUrl>

class QWidget;

class NativeAppLauncher
{
public:
    virtual ~NativeAppLauncher() = default;
    // Hands the file to its default application; false when none took it.
    virtual bool OpenWithDefault(const QUrl& file) = 0;
    // Lets the user choose the application; false when the desktop offers no
    // chooser.
    virtual bool OfferOpenWith(const QUrl& file, QWidget* owner) = 0;
};

// The default application through QDesktopServices::openUrl (xdg-open); the
// chooser is the desktop portal's, asked to open the file (handed over as an
// open read-only descriptor) with "ask" set. Without a portal on the session
// bus there is no chooser.
class DesktopNativeAppLauncher : public NativeAppLauncher
{
public:
    bool OpenWithDefault(const QUrl& file) override;
    bool OfferOpenWith(const QUrl& file, QWidget* owner) override;
};

// The launcher used when none is given (the desktop's, or the one a
// ScopedDefaultNativeAppLauncher put in its place).
NativeAppLauncher& DefaultNativeAppLauncher();

// While it lives, DefaultNativeAppLauncher answers the given launcher: the
// windows made meanwhile hand their files to it (tests record them). The
// launcher must outlive those windows.
class ScopedDefaultNativeAppLauncher
{
public:
    explicit ScopedDefaultNativeAppLauncher(NativeAppLauncher& launcher);
    ~ScopedDefaultNativeAppLauncher();
    ScopedDefaultNativeAppLauncher(const ScopedDefaultNativeAppLauncher&) = delete;
    ScopedDefaultNativeAppLauncher& operator=(const ScopedDefaultNativeAppLauncher&) = delete;

private:
    NativeAppLauncher* previous_;
};
