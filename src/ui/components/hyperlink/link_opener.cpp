#include "ui/components/hyperlink/link_opener.h"

#include <QDesktopServices>

bool DesktopLinkOpener::Open(const QUrl& url, int /*show_command*/)
{
    // The desktop decides how the browser or mail program shows itself.
    return QDesktopServices::openUrl(url);
}

LinkOpener& DefaultLinkOpener()
{
    static DesktopLinkOpener opener;
    return opener;
}
