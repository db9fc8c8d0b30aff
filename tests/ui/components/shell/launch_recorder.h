#pragma once
// Keeps every file handed to the desktop instead of opening it; answers
// whether an application took it and whether a chooser is offered.
#include "ui/components/shell/native_app_launcher.h"

#include <vector>

namespace vc::test {

class LaunchRecorder : public NativeAppLauncher
{
public:
    explicit LaunchRecorder(bool taken = true, bool chooser = false) : taken_(taken), chooser_(chooser) {}

    bool OpenWithDefault(const QUrl& file) override
    {
        opened_.push_back(file);
        return taken_;
    }
    bool OfferOpenWith(const QUrl& file, QWidget* /*owner*/) override
    {
        offered_.push_back(file);
        return chooser_;
    }
    const std::vector<QUrl>& opened() const { return opened_; }
    const std::vector<QUrl>& offered() const { return offered_; }

private:
    bool taken_;
    bool chooser_;
    std::vector<QUrl> opened_;
    std::vector<QUrl> offered_;
};

} // namespace vc::test
