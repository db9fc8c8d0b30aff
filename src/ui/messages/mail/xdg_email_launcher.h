#pragma once
// The program's mail launcher: runs the desktop's `xdg-email` (found on the
// path when asked) with an argument vector, never through a shell:
// "--utf8", "--subject" and "--body" when given, one "--attach" per file,
// then the recipients as one "mailto:" link built here, each address's local
// part and domain percent-encoded, so that the link holds addresses and
// nothing else. An address that is not a plain mailbox is refused before
// anything runs. The user-interface thread waits in a local event
// loop until the command ends, so the windows keep painting; exit status 0
// is success.
#include "ui/messages/mail/mail_launcher.h"

namespace vc::mail {

class XdgEmailLauncher final : public MailLauncher
{
public:
    bool IsAvailable() const override;
    vc::Status Launch(const MailLaunch& mail) override;

    // The arguments for the mail, in order (the addresses already checked).
    static QStringList Arguments(const MailLaunch& mail);
    // "mailto:" and the addresses, comma-separated, each part percent-encoded.
    static QString MailtoLink(const QStringList& addresses);
};

} // namespace vc::mail
