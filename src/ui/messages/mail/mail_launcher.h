#pragma once
// Handing a mail to the desktop's mail program: it opens its compose window
// with what is given, and the user completes and sends the mail there. The
// program's launcher is XdgEmailLauncher; tests give their own.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <QString>
#include <QStringList>

namespace vc::mail {

struct MailLaunch
{
    QString subject;         // none when empty
    QString body;            // none when empty
    QStringList attachments; // paths of files to attach
    QStringList addresses;   // plain mailboxes (IsPlainMailbox)
};

class MailLauncher
{
public:
    virtual ~MailLauncher() = default;

    // Whether a mail program can be reached at all.
    virtual bool IsAvailable() const = 0;
    // Ok when the mail program took the mail; a refusal's reason is for the log.
    virtual vc::Status Launch(const MailLaunch& mail) = 0;
};

} // namespace vc::mail
