#pragma once
// A mail launcher that keeps what it was handed and answers as told.
#include "ui/messages/mail/mail_launcher.h"

#include <vector>

namespace vc::mail::test {

class RecordingMailLauncher final : public MailLauncher
{
public:
    bool IsAvailable() const override { return available; }
    vc::Status Launch(const MailLaunch& mail) override
    {
        launched.push_back(mail);
        return succeeds ? vc::Status::ok() : vc::Status::refused("the mail program failed");
    }

    bool available = true;
    bool succeeds = true;
    std::vector<MailLaunch> launched;
};

} // namespace vc::mail::test
