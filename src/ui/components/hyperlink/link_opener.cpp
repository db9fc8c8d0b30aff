/*
 * Passes a URL to the desktop and reports what became of it. In the base class OpenAddress is
 * built on Open, while in the desktop opener Open is built on OpenAddress, which does the work.
 */
#include "ui/components/hyperlink/link_opener.h"

#include "ui/components/shell/desktop_handlers.h"

#include <QDesktopServices>

LaunchOutcome LinkOpener::OpenAddress(const QUrl& url, int show_command)
{
    // An opener whose Open calls OpenAddress must override OpenAddress as well, or the two would
    // call each other without end.
    if (Open(url, show_command))
        return LaunchOutcome::Opened();
    return LaunchOutcome::NoApplication(QStringLiteral("no program took the address"));
}

bool DesktopLinkOpener::Open(const QUrl& url, int show_command)
{
    return OpenAddress(url, show_command).opened();
}

LaunchOutcome DesktopLinkOpener::OpenAddress(const QUrl& url, int /*show_command*/)
{
    const QString scheme = url.scheme().toLower();
    const bool web = scheme == QStringLiteral("http") || scheme == QStringLiteral("https");
    if (!(web && qEnvironmentVariableIsSet("BROWSER"))) {
        const HandlerQuery handler = DefaultApplicationFor({QStringLiteral("x-scheme-handler/") + scheme});
        // Only a definite None stops here; with any other answer the desktop still gets to try.
        if (handler.answer == HandlerAnswer::None)
            return LaunchOutcome::NoApplication(handler.detail);
    }
    // The desktop decides how the browser or mail program shows itself.
    if (QDesktopServices::openUrl(url))
        return LaunchOutcome::Opened();
    return LaunchOutcome::NoApplication(
        QStringLiteral("the desktop found no program to start for %1 addresses").arg(scheme));
}

LinkOpener& DefaultLinkOpener()
{
    static DesktopLinkOpener opener;
    // The replacement is looked up at each call, so it takes effect only for calls made while its
    // scope lives.
    return ScopedDefaultLinkOpener::InPlaceOr(opener);
}
