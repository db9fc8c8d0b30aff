#pragma once
// What the main window offers the central interface until a mail transport
// is composed into it: a mail sender that is never available, so that
// nothing a session asks of it can fail or end the process.
#include "ui/shell/ports/mail_sender.h"

namespace vc::app {

class UnavailableMailSender final : public shell::MailSender
{
public:
    bool IsAvailable() const override { return false; }
    bool ProtectsContent() const override { return false; }
    vc::Status Send(const shell::MailMessage& message) override;
};

} // namespace vc::app
