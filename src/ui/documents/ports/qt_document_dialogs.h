#pragma once
// The document dialogs the program shows: the real dialog of every entry
// that has landed, the unavailable answer for the others.
#include "ui/documents/ports/unavailable_document_dialogs.h"

#include <functional>

class CreateWizServices;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
class SecurityDialogs;
} // namespace vc::shell

class QtDocumentDialogs : public UnavailableDocumentDialogs
{
public:
    QtDocumentDialogs(vc::shell::EnginePort& engine, Prompter& prompter, WaitIndicator& waits)
        : UnavailableDocumentDialogs(prompter), engine_(engine), waits_(waits)
    {}

    int RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome) override;
    int CreateWizard(CreateWizInfo& info) override;
    int RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome) override;

    // The program's services for the create wizard, made after the dialogs;
    // without them the wizard is unavailable.
    void SetCreateWizServices(CreateWizServices* services) { create_wiz_services_ = services; }

    // The versions dialog's stand-in, when set, runs instead of the versions
    // dialog (a scripted stand-in for tests). The share-list dialog's
    // stand-in, when set, runs instead of the Sharing page, which needs the
    // create wizard's services.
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
};
