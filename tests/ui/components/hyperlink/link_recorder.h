#pragma once
// Keeps every link handed to the desktop instead of opening it; answers the
// result it is told to (a program took the link, or none did, with the reason
// the desktop would give).
#include "ui/components/hyperlink/link_opener.h"

#include <vector>

namespace vc::test {

class LinkRecorder : public LinkOpener
{
public:
    explicit LinkRecorder(bool taken = true, QString reason = QStringLiteral("no program took the address"))
        : taken_(taken), reason_(std::move(reason))
    {}

    bool Open(const QUrl& url, int show_command) override { return OpenAddress(url, show_command).opened(); }
    LaunchOutcome OpenAddress(const QUrl& url, int /*show_command*/) override
    {
        opened_.push_back(url);
        return taken_ ? LaunchOutcome::Opened() : LaunchOutcome::NoApplication(reason_);
    }
    const std::vector<QUrl>& opened() const { return opened_; }

private:
    bool taken_;
    QString reason_;
    std::vector<QUrl> opened_;
};

} // namespace vc::test
