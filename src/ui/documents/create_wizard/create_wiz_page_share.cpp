/*
 * Shows the share-list editor and takes its result into the settings. The share list is loaded
 * into the editor in OnInitDialog, while the folder path is handed over each time the page becomes
 * active, because the user can go back and choose another folder. On Finish an untrusted list must
 * first get through the key signing.
 */
#include "ui/documents/create_wizard/create_wiz_page_share.h"

#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/users_tree/users_tree_defs.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/create_wizard/create_wiz_services.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/documents/state/document_create_settings.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QLabel>

// The services, users and share_groups pointers are dereferenced here, so the caller must have set
// all three before the page is built.
CCreateWizPageShare::CCreateWizPageShare(CreateWizInfo& info, QWidget* parent)
    : CreateWizPage(info, parent),
      editor_(new ShareListEditor(*info.services, *info.users, *info.share_groups,
                                  info.mode != kCreateWizNewFolder, this))
{
    PlaceControl(new QLabel(QStringLiteral("Select users you want to share this document with:"), this),
                 kIdSharePagePrompt, QRect(8, 64, kCreateWizPageWidth - 16, 18));
    IdentifyControl(editor_, kIdSharePageEditor, QRect(7, 86, kCreateWizPageWidth - 14, 346));
}

CCreateWizPageShare::~CCreateWizPageShare() = default;

void CCreateWizPageShare::OnInitDialog()
{
    CreateWizPage::OnInitDialog();
    editor_->Initialize(settings().share_list);
    AddControl(FindControl(this, kIdSharePagePrompt), {0, 0, 1, 0});
    AddControl(editor_, {0, 0, 1, 1});
    ArrangeControls();
}

bool CCreateWizPageShare::OnSetActive()
{
    SetButtons(PropertySheet::kWizBack | PropertySheet::kWizFinish);
    QStringList folders;
    for (const std::string& name : settings().folders)
        folders.append(QString::fromStdString(name));
    editor_->SetFolderPath(folders);
    return CreateWizPage::OnSetActive();
}

bool CCreateWizPageShare::OnWizardFinish()
{
    // Stored before the trust check, since the key signing works on this list. A refused Finish
    // therefore leaves the new list in the settings.
    editor_->GetShareList(settings().share_list);
    if (editor_->GetTrustLevel() == kTrustUntrusted) {
        // Remembers who made the object: after a refusal one made here is dropped, so the next
        // Finish starts with a fresh one.
        const bool made_here = info().key_signatures == nullptr;
        if (made_here)
            info().key_signatures = std::make_unique<vc::shell::KeySignatures>();
        const int result = services().GetSecurityDialogs().KeySigningOnDemand(
            *info().users, settings().share_list, true, *info().key_signatures, this);
        // Returns at once, without using info or the page again.
        if (result == kKilledResult)
            return false;
        if (result != vc::shell::kResultOk) {
            // Signatures made before this run stay the caller's.
            if (made_here)
                info().key_signatures.reset();
            return false;
        }
    }
    StoreWizardPlacement();
    return true;
}
