/*
 * Lets a server-announced link through to the asking opener when it parses and its scheme is http
 * or https; otherwise it returns kOpenLinkNotWebOrMail before the prompter or opener is used.
 */
#include "ui/shell/dialogs/update_location.h"

#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "ui/components/hyperlink/link_target.h"
#include "ui/components/hyperlink/open_link.h"

#include <QUrl>

int OpenUpdateLocation(QWidget* parent, const QString& location, Prompter& prompter, LinkOpener& opener)
{
    QUrl url;
    if (!ParseLinkTarget(location, &url))
        return kOpenLinkNotWebOrMail;
    const QString scheme = url.scheme().toLower();
    // Parsing alone does not settle the scheme.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        (void)vc::refuse("OpenUpdateLocation", "the update location is no web address");
        return kOpenLinkNotWebOrMail;
    }
    return OpenLinkAfterAsking(parent, location, kOpenLinkShow, prompter, opener);
}
