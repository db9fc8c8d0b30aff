#pragma once
// The one door through which the program hands a link to the desktop: the
// program's opener asks the desktop service (which picks the browser or the
// mail program); tests record instead. Only checked web and e-mail URLs reach
// it (see open_link.h); it never starts a program or a command line itself.
#include "ui/components/ports/scoped_default.h"
#include "ui/components/shell/launch_outcome.h"

#include <QUrl>

class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    // Answers whether some program took the link. The show command is the
    // caller's wish for the program's window; the desktop may ignore it.
    virtual bool Open(const QUrl& url, int show_command) = 0;
    // The same, with what became of the link: "no application" when the
    // desktop has no program for the address's kind, with the opener's
    // reason. An opener that cannot tell answers Open's result.
    virtual LaunchOutcome OpenAddress(const QUrl& url, int show_command);
};

// QDesktopServices::openUrl, after xdg-mime was asked whether the address's
// kind has a program at all (with a browser named in BROWSER, web addresses
// always have one).
class DesktopLinkOpener : public LinkOpener
{
public:
    bool Open(const QUrl& url, int show_command) override;
    LaunchOutcome OpenAddress(const QUrl& url, int show_command) override;
};

// The opener links use when none is given (the desktop's, or the one a
// ScopedDefaultLinkOpener put in its place).
LinkOpener& DefaultLinkOpener();

// While it lives, DefaultLinkOpener answers the given opener: links opened
// meanwhile without an opener of their own go to it (tests record them). The
// opener must outlive the scope.
using ScopedDefaultLinkOpener = ScopedDefault<LinkOpener>;
