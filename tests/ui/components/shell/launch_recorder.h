#pragma once
// Keeps every file handed to the desktop instead of opening it; answers
// whether an application took it and whether a chooser is offered. Notes
// whether the wait cursor was showing at each call.
#include "ui/components/shell/native_app_launcher.h"

#include <QGuiApplication>

#include <vector>

namespace vc::test {

class LaunchRecorder : public NativeAppLauncher
{
public:
    explicit LaunchRecorder(bool taken = true, bool chooser = false) : taken_(taken), chooser_(chooser) {}

    bool OpenWithDefault(const QUrl& file) override
    {
        opened_.push_back(file);
        waited_.push_back(QGuiApplication::overrideCursor() != nullptr);
        return taken_;
    }
    bool OfferOpenWith(const QUrl& file, QWidget* /*owner*/) override
    {
        offered_.push_back(file);
        waited_.push_back(QGuiApplication::overrideCursor() != nullptr);
        return chooser_;
    }
    const std::vector<QUrl>& opened() const { return opened_; }
    const std::vector<QUrl>& offered() const { return offered_; }
    // Every call came while the wait cursor showed.
    bool always_waited() const
    {
        for (const bool waited : waited_)
            if (!waited)
                return false;
        return true;
    }

private:
    bool taken_;
    bool chooser_;
    std::vector<QUrl> opened_;
    std::vector<QUrl> offered_;
    std::vector<bool> waited_;
};

} // namespace vc::test
