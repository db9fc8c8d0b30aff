#include "ui/components/hyperlink/link_opener.h"

#include <QDesktopServices>

bool DesktopLinkOpener::Open(const QUrl& url, int /*show_command*/)
{
    // The desktop decides how the browser or mail program shows itself.
    return QDesktopServices::openUrl(url);
}

namespace {
LinkOpener* g_default_opener_override = nullptr;
} // namespace

LinkOpener& DefaultLinkOpener()
{
    static DesktopLinkOpener opener;
    return g_default_opener_override != nullptr ? *g_default_opener_override : opener;
}

ScopedDefaultLinkOpener::ScopedDefaultLinkOpener(LinkOpener& opener) : previous_(g_default_opener_override)
{
    g_default_opener_override = &opener;
}

ScopedDefaultLinkOpener::~ScopedDefaultLinkOpener()
{
    g_default_opener_override = previous_;
}
