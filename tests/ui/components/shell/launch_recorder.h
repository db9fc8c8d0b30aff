#pragma once
// Keeps every file handed to the desktop instead of opening it; answers
// whether an application took it (or, when told, that the desktop has no
// application for the type, or that its opener failed, each with a reason)
// and whether a chooser is offered. Notes whether the wait cursor was showing
// at each call.
#include "ui/components/shell/native_app_launcher.h"

#include <QGuiApplication>

#include <vector>

namespace vc::test {

class LaunchRecorder : public NativeAppLauncher
{
public:
    explicit LaunchRecorder(bool taken = true, bool chooser = false)
        : answer_(taken ? LaunchOutcome::Opened()
                        : LaunchOutcome::NoApplication(QStringLiteral("no application took the file"))),
          chooser_(chooser)
    {}

    // From now on the default application is answered so.
    void Answer(const LaunchOutcome& answer) { answer_ = answer; }
    void OfferChooser(bool chooser) { chooser_ = chooser; }

    LaunchOutcome OpenWithDefault(const QUrl& file) override
    {
        opened_.push_back(file);
        waited_.push_back(QGuiApplication::overrideCursor() != nullptr);
        return answer_;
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
    LaunchOutcome answer_;
    bool chooser_;
    std::vector<QUrl> opened_;
    std::vector<QUrl> offered_;
    std::vector<bool> waited_;
};

} // namespace vc::test
