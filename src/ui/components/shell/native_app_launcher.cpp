#include "ui/components/shell/native_app_launcher.h"

#include <QDesktopServices>

bool DesktopNativeAppLauncher::OpenWithDefault(const QUrl& file)
{
    return QDesktopServices::openUrl(file);
}

bool DesktopNativeAppLauncher::OfferOpenWith(const QUrl& /*file*/, QWidget* /*owner*/)
{
    return false;
}

NativeAppLauncher& DefaultNativeAppLauncher()
{
    static DesktopNativeAppLauncher launcher;
    return launcher;
}
