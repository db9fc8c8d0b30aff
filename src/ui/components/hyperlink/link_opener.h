#pragma once
// The one door through which the program hands a link to the desktop: the
// program's opener asks the desktop service (which picks the browser or the
// mail program); tests record instead. Only checked web and e-mail URLs reach
// it (see open_link.h); it never starts a program or a command line itself.
#include <QUrl>

class LinkOpener
{
public:
    virtual ~LinkOpener() = default;
    // Answers whether some program took the link. The show command is the
    // caller's wish for the program's window; the desktop may ignore it.
    virtual bool Open(const QUrl& url, int show_command) = 0;
};

// QDesktopServices::openUrl.
class DesktopLinkOpener : public LinkOpener
{
public:
    bool Open(const QUrl& url, int show_command) override;
};

// The opener links use when none is given (the desktop's, or the one a
// ScopedDefaultLinkOpener put in its place).
LinkOpener& DefaultLinkOpener();

// While it lives, DefaultLinkOpener answers the given opener: links opened
// meanwhile without an opener of their own go to it (tests record them). The
// opener must outlive the scope.
class ScopedDefaultLinkOpener
{
public:
    explicit ScopedDefaultLinkOpener(LinkOpener& opener);
    ~ScopedDefaultLinkOpener();
    ScopedDefaultLinkOpener(const ScopedDefaultLinkOpener&) = delete;
    ScopedDefaultLinkOpener& operator=(const ScopedDefaultLinkOpener&) = delete;

private:
    LinkOpener* previous_;
};
