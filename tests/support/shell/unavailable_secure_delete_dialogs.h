#pragma once
// Secure-delete dialogs that show nothing: the flush dialog stays hidden and
// lets a session's end go on at once, and the confirmation tells the user
// "This command is not available in this version." and answers No.
#include "support/shell/unavailable_command.h"
#include "ui/components/ports/prompter.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/secure_delete_dialogs.h"

#include <memory>

namespace vc::test {

class HiddenSecureDeleteFlushDialog : public vc::shell::SecureDeleteFlushDialog
{
public:
    bool UpdateProgress(int, int) override { return true; }
    void SetFinished() override { finished_ = true; }
    bool IsFinished() const override { return finished_; }
    bool IsOpen() const override { return false; }
    int Run() override { return vc::shell::kResultOk; }
    void End(int) override {}

private:
    bool finished_ = false;
};

class UnavailableSecureDeleteDialogs : public vc::shell::SecureDeleteDialogs
{
public:
    explicit UnavailableSecureDeleteDialogs(Prompter& prompter, QWidget* parent = nullptr)
        : prompter_(prompter), parent_(parent)
    {}

    std::unique_ptr<vc::shell::SecureDeleteFlushDialog> MakeFlushDialog(bool) override
    {
        return std::make_unique<HiddenSecureDeleteFlushDialog>();
    }
    // Not "Yes".
    int ConfirmPaths(const QString&, const QString&, const QString&, const QStringList&, bool) override
    {
        vc::shell::ShowUnavailable(prompter_, parent_);
        return 1;
    }

private:
    Prompter& prompter_;
    QWidget* parent_;
};

} // namespace vc::test
