#pragma once
// The program's mail launcher: runs the desktop's `xdg-email` (found on the
// path when asked) with an argument vector, never through a shell:
// "--utf8", "--subject" and "--body" when given (the body's lines end in LF:
// xdg-email turns each LF into CR LF itself), one "--attach" per file, then
// the recipients as one "mailto:" link built here, each address's local part
// and domain percent-encoded, so that the link holds addresses and nothing
// else. An address that is not a plain mailbox is refused before anything
// runs.
//
// Debian's xdg-email runs the mail program in the foreground until its
// compose window closes, so a program still running after a short wait has
// taken the mail: it is let go and the launch succeeds. One that ends
// before says by its exit status whether it did. While waiting, the windows
// keep painting but take no input, so that nothing is launched twice.
#include "ui/messages/mail/mail_launcher.h"

#include <chrono>

namespace vc::mail {

class XdgEmailLauncher final : public MailLauncher
{
public:
    // How long a start may take to fail before the mail counts as handed over.
    static constexpr std::chrono::milliseconds kEarlyFailureWait{1000};

    explicit XdgEmailLauncher(std::chrono::milliseconds early_failure_wait = kEarlyFailureWait)
        : early_failure_wait_(early_failure_wait)
    {}

    bool IsAvailable() const override;
    vc::Status Launch(const MailLaunch& mail) override;

    // The arguments for the mail, in order (the addresses already checked).
    static QStringList Arguments(const MailLaunch& mail);
    // "mailto:" and the addresses, comma-separated, each part percent-encoded.
    static QString MailtoLink(const QStringList& addresses);

private:
    std::chrono::milliseconds early_failure_wait_;
};

} // namespace vc::mail
