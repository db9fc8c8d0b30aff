/*
 * Passes files to the desktop by two routes: the default application through QDesktopServices, and
 * the application chooser through a D-Bus call to the desktop portal. The first route asks for a
 * handler before starting anything, so a type without an application gets its own answer.
 * DefaultNativeAppLauncher supplies the shared launcher or the one currently put in its place.
 */
#include "ui/components/shell/native_app_launcher.h"

#include "ui/components/shell/desktop_handlers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QVariantMap>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

namespace {

// The portal names the owner window by its X11 id; other platforms give none.
QString ParentWindowOf(QWidget* owner)
{
    if (owner == nullptr || QGuiApplication::platformName() != QStringLiteral("xcb"))
        return {};
    // The portal expects the id in hexadecimal, so window 255 becomes "x11:ff". It is the id of
    // the top-level window, not of the widget passed in.
    return QStringLiteral("x11:") + QString::number(owner->window()->winId(), 16);
}

} // namespace

LaunchOutcome DesktopNativeAppLauncher::OpenWithDefault(const QUrl& file)
{
    if (file.isLocalFile()) {
        const HandlerQuery handler = DefaultApplicationFor(MimeTypesOfFile(file.toLocalFile()));
        // Only a definite "none" stops here; with any other answer the opener is still tried.
        if (handler.answer == HandlerAnswer::None)
            return LaunchOutcome::NoApplication(handler.detail);
    }
    if (QDesktopServices::openUrl(file))
        return LaunchOutcome::Opened();
    // Asked only after openUrl failed, to tell a desktop without an opener from an opener that
    // would not start.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return LaunchOutcome::NoApplication(
            QStringLiteral("the desktop has no opener (xdg-open is not installed)"));
    return LaunchOutcome::Failed(QStringLiteral("the desktop's opener (xdg-open) could not be started"));
}

bool DesktopNativeAppLauncher::OfferOpenWith(const QUrl& file, QWidget* owner)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!file.isLocalFile() || !bus.isConnected())
        return false;
    const int fd = open(QFile::encodeName(file.toLocalFile()).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    const QDBusUnixFileDescriptor descriptor(fd); // keeps its own copy
    // The descriptor object has duplicated the number, so the original must be closed here or it
    // would leak with each call.
    close(fd);
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
    const QVariantMap options{{QStringLiteral("ask"), true}, {QStringLiteral("writable"), false}};
    call << ParentWindowOf(owner) << QVariant::fromValue(descriptor) << options;
    // The portal answers at once with a request handle; the chooser runs on.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

NativeAppLauncher& DefaultNativeAppLauncher()
{
    static DesktopNativeAppLauncher launcher;
    return ScopedDefaultNativeAppLauncher::InPlaceOr(launcher);
}
