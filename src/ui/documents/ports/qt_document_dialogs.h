#pragma once
// The document dialogs the program shows: the prompts, and the dialogs
// that need the program's services. The program sets every service after
// making the dialogs; a dialog run without its services is our own broken
// invariant, fatal.
#include "ui/backup/archive/archive_wizard_services.h"
#include "ui/documents/ports/document_prompt_dialogs.h"

#include <functional>

class COfficeOptions;
class CreateWizServices;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
class SecurityDialogs;
} // namespace vc::shell

class QtDocumentDialogs : public DocumentPromptDialogs
{
public:
    QtDocumentDialogs(vc::shell::EnginePort& engine, Prompter& prompter, WaitIndicator& waits)
        : DocumentPromptDialogs(prompter), engine_(engine), waits_(waits)
    {}

    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override;
    int CreateWizard(CreateWizInfo& info) override;
    int RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome) override;

    // The program's services for the create wizard, made after the dialogs.
    void SetCreateWizServices(CreateWizServices* services) { create_wiz_services_ = services; }

    // The archive wizard over the session's engine, with the policy in force
    // and the secure deletion of the per-user folders.
    struct ArchiveServices
    {
        std::function<const COfficeOptions&()> policy;
        std::function<bool(const QString& path)> secure_delete_file;
        // Empty: the program's writer.
        vc::backup::ArchiveWriter writer;
    };
    void SetArchiveServices(ArchiveServices services) { archive_services_ = std::move(services); }
    int ArchiveWizard(ArchiveRequest& request) override;

    // The versions dialog's stand-in, when set, runs instead of the versions
    // dialog (a scripted stand-in for tests). The share-list dialog's
    // stand-in, when set, runs instead of the Sharing page.
    using VersionsDialog = std::function<int(DocVersionsDlgParams&)>;
    using SecurityDialog = std::function<int(DocSecurityDlgParams&)>;
    void SetEditDialogs(VersionsDialog versions, SecurityDialog security)
    {
        versions_dialog_ = std::move(versions);
        security_dialog_ = std::move(security);
    }
    int DocVersions(DocVersionsDlgParams& params) override;
    int DocSecurity(DocSecurityDlgParams& params) override;

    // The property pages and the audit of a document. The audit shows
    // signatures through the security dialogs, made after these dialogs.
    int DocBasicInfo(DocPropertiesContext& context) override;
    int DocTasks(DocPropertiesContext& context) override;
    int DocNotes(DocPropertiesContext& context) override;
    int ObjectAudit(ObjectAuditContext& context) override;
    void SetSecurityDialogs(vc::shell::SecurityDialogs* security) { security_dialogs_ = security; }

private:
    vc::shell::EnginePort& engine_;
    WaitIndicator& waits_;
    CreateWizServices* create_wiz_services_ = nullptr;
    VersionsDialog versions_dialog_;
    SecurityDialog security_dialog_;
    vc::shell::SecurityDialogs* security_dialogs_ = nullptr;
    ArchiveServices archive_services_;
};
