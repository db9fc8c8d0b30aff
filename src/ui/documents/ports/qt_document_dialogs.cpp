#include "ui/documents/ports/qt_document_dialogs.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/backup/archive/archive_wizard.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/create_wizard/create_wiz_dlg.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/properties/doc_basic_info_dlg.h"
#include "ui/documents/properties/doc_notes_dlg.h"
#include "ui/documents/properties/doc_tasks_dlg.h"
#include "ui/documents/properties/object_audit_dlg.h"
#include "ui/documents/sharing/doc_security_dlg.h"
#include "ui/documents/versions/doc_versions_dlg.h"
#include "ui/documents/versions/reconstruction_dialog.h"

int QtDocumentDialogs::RunReconstruction(const ReconstructionRequest& request, ReconstructionOutcome& outcome)
{
    // Outlives the dialog, which stops it as it goes.
    QtDelayTimer delay;
    CReconstructionDialog dialog(engine_, request.object_ids, request.version_ids, request.file_paths,
                                 request.display_names, request.with_metadata, request.checksums_wanted,
                                 request.secure_folders, request.parent);
    // Must come before DoModal, so that the dialog has its wait indicator and timer when the work
    // starts.
    dialog.SetWorkerServices(waits_, delay);
    const int result = dialog.DoModal();
    // A killed dialog returns before outcome is touched, so the caller must not read outcome on
    // kKilledResult.
    if (result == kKilledResult)
        return result;
    const std::size_t count = request.object_ids.size();
    // Starts from a fresh record so that nothing from an earlier run survives in it.
    outcome = ReconstructionOutcome{};
    outcome.cancelled = dialog.cancel_requested();
    outcome.success = dialog.success();
    // Entry i belongs to request.object_ids[i]: three documents give three entries, filled even
    // when the run failed or was cancelled.
    outcome.needs_download.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        outcome.needs_download[i] = dialog.not_downloaded(i);
    // Without a request for checksums, or without success, the checksums are not filled, so check
    // success before indexing them.
    if (request.checksums_wanted && outcome.success) {
        outcome.checksums.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            dialog.GetChecksum(i, outcome.checksums[i]);
    }
    return result;
}

int QtDocumentDialogs::CreateWizard(CreateWizInfo& info)
{
    // Services the caller already put in info win. Otherwise the program's are written into info
    // and remain there after the call.
    if (info.services == nullptr)
        info.services = create_wiz_services_;
    VC_CHECK(info.services != nullptr, "QtDocumentDialogs::CreateWizard");
    CCreateWizDlg wizard(info);
    return wizard.DoModal();
}

int QtDocumentDialogs::DocSecurity(DocSecurityDlgParams& params)
{
    if (security_dialog_)
        return security_dialog_(params);
    VC_CHECK(create_wiz_services_ != nullptr, "QtDocumentDialogs::DocSecurity");
    CDocSecurityDlg page(params, *create_wiz_services_);
    return page.DoModal();
}

int QtDocumentDialogs::DocBasicInfo(DocPropertiesContext& context)
{
    CDocBasicInfoDlg page(context);
    return page.DoModal();
}

int QtDocumentDialogs::DocTasks(DocPropertiesContext& context)
{
    CDocTasksDlg page(context);
    return page.DoModal();
}

int QtDocumentDialogs::DocNotes(DocPropertiesContext& context)
{
    CDocNotesDlg page(context);
    return page.DoModal();
}

int QtDocumentDialogs::ObjectAudit(ObjectAuditContext& context)
{
    // As in CreateWizard, the caller's own value wins and the default stays in the context.
    if (context.security == nullptr)
        context.security = security_dialogs_;
    VC_CHECK(context.security != nullptr, "QtDocumentDialogs::ObjectAudit");
    CObjectAuditDlg dialog(context);
    return dialog.DoModal();
}

int QtDocumentDialogs::DocVersions(DocVersionsDlgParams& params)
{
    if (versions_dialog_)
        return versions_dialog_(params);
    // Both pointers are required only for the real dialog; the controller is dereferenced on the
    // next line.
    VC_CHECK(params.controller != nullptr && params.info != nullptr, "QtDocumentDialogs::DocVersions");
    CDocVersionsDlg dialog(params, *params.controller);
    return dialog.DoModal();
}

int QtDocumentDialogs::ArchiveWizard(ArchiveRequest& request)
{
    VC_CHECK(archive_services_.policy && archive_services_.secure_delete_file,
             "QtDocumentDialogs::ArchiveWizard");
    vc::backup::ArchiveWizardServices services{engine_, prompter(), waits_, archive_services_.policy,
                                               archive_services_.secure_delete_file};
    // An empty writer is not copied, which leaves the default writer in services in place.
    if (archive_services_.writer)
        services.writer = archive_services_.writer;
    vc::backup::CArchiveWizard wizard(request, services);
    return wizard.DoModal();
}
