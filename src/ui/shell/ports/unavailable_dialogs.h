#pragma once
// The dialogs the program offers until the parts that build them land: each
// tells the user "This command is not available in this version." and
// answers Cancel.
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/secure_delete_dialogs.h"

#include <cstdint>

namespace vc::shell {

inline constexpr const char* kUnavailableCommandText = "This command is not available in this version.";

// Shows the text and answers kResultCancel.
int ShowUnavailable(Prompter& prompter, QWidget* parent);

// No flush dialog to show: the queue empties in the background.
class HiddenSecureDeleteFlushDialog : public SecureDeleteFlushDialog
{
public:
    bool UpdateProgress(int, int) override { return true; }
    void SetFinished() override { finished_ = true; }
    bool IsFinished() const override { return finished_; }
    bool IsOpen() const override { return false; }
    int Run() override { return kResultOk; }
    void End(int) override {}

private:
    bool finished_ = false;
};

class UnavailableSecureDeleteDialogs : public SecureDeleteDialogs
{
public:
    explicit UnavailableSecureDeleteDialogs(Prompter& prompter, QWidget* parent = nullptr)
        : prompter_(prompter), parent_(parent)
    {}

    std::unique_ptr<SecureDeleteFlushDialog> MakeFlushDialog(bool) override
    {
        return std::make_unique<HiddenSecureDeleteFlushDialog>();
    }
    // Not "Yes".
    int ConfirmPaths(const QString&, const QString&, const QString&, const QStringList&, bool) override
    {
        ShowUnavailable(prompter_, parent_);
        return 1;
    }

private:
    Prompter& prompter_;
    QWidget* parent_;
};

} // namespace vc::shell
