#pragma once
// Keeps every link handed to the desktop instead of opening it; answers the
// result it is told to (a program took the link, or none did).
#include "ui/components/hyperlink/link_opener.h"

#include <vector>

namespace vc::test {

class LinkRecorder : public LinkOpener
{
public:
    explicit LinkRecorder(bool taken = true) : taken_(taken) {}

    bool Open(const QUrl& url, int /*show_command*/) override
    {
        opened_.push_back(url);
        return taken_;
    }
    const std::vector<QUrl>& opened() const { return opened_; }

private:
    bool taken_;
    std::vector<QUrl> opened_;
};

} // namespace vc::test
