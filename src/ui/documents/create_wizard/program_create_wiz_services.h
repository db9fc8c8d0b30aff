#pragma once
// The create wizard's services in the program: the documents controller,
// the security session (names, debug lines, warnings, prompter, waits, the
// users tree's services), the account and security dialogs, the per-user
// folders, the user's options and the main window's session state.
#include "ui/documents/create_wizard/create_wiz_services.h"

class CDocInterface;

namespace vc::security {
class SecuritySession;
}

namespace vc::shell {
class AccountDialogs;
class CentralInterface;
class LocalFolders;
class MainFramePort;
class SecurityDialogs;
} // namespace vc::shell

struct ProgramCreateWizPorts
{
    CDocInterface& documents;
    vc::security::SecuritySession& session;
    vc::shell::AccountDialogs& accounts;
    vc::shell::SecurityDialogs& security;
    vc::shell::LocalFolders& folders;
    vc::shell::CentralInterface& central;
    vc::shell::MainFramePort& frame;
};

class ProgramCreateWizServices final : public CreateWizServices
{
public:
    explicit ProgramCreateWizServices(const ProgramCreateWizPorts& ports) : ports_(ports) {}

    bool SetShareListFromUsers(vellumcrest_object_share_list& share_list,
                               const QStringList& folder_names) override;
    QString GetCurrentUserName() const override;
    QString GetOfficeName() const override;
    void ShowDebugMessage(const QString& text) override;
    UsersTreeServices GetUsersTreeServices() override;
    vc::shell::AccountDialogs& GetAccountDialogs() override { return ports_.accounts; }
    Prompter& GetPrompter() override;
    WaitIndicator& GetWaitIndicator() override;

    QStringList GetStatusTexts() override;
    QString CreateTempFileName(const QString& file_name) override;
    QString GetTempFolder() override;
    bool SecureDeleteImportsByDefault() override;
    bool IsSessionReady() override;
    void DoWarning(int warning_kind, QWidget* parent) override;
    vc::shell::SecurityDialogs& GetSecurityDialogs() override { return ports_.security; }

private:
    ProgramCreateWizPorts ports_;
};
