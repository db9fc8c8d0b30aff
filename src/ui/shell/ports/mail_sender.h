#pragma once
// Sending an e-mail for the user (the new-user notice, e-mail notifications):
// the desktop's mail program or our own SMTP client. A transport that does
// not protect what it carries must not be given secrets (temporary pass
// phrases); callers ask first.
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include <QString>

namespace vc::shell {

struct MailMessage
{
    QString from_name;
    QString from_address;
    QString to_name;
    QString to_address;
    QString subject;
    QString body;
};

class MailSender
{
public:
    virtual ~MailSender() = default;

    virtual bool IsAvailable() const = 0;
    virtual bool ProtectsContent() const = 0;
    // Whether a mail sent goes to the user's mail program, which sends it
    // once the user says so, rather than out to its recipient.
    virtual bool HandsOver() const = 0;
    virtual vc::Status Send(const MailMessage& message) = 0;
};

} // namespace vc::shell
