/*
 * Shows one share list in an embedded editor and writes the edited list back to the caller's
 * record when OK goes through. The constructor checks the record and lays out the controls, then
 * OnInitDialog fills the editor, anchors the controls and restores the placement. The editor
 * reports changes through a handler that marks the page modified, and OnOK does nothing without
 * that mark. OnOK works on a copy of the list, so a way out before its last step leaves the
 * record's share list as it was.
 */
#include "ui/documents/sharing/doc_security_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "engine/objects/users/vellumcrest_user_trust_path.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/documents/create_wizard/create_wiz_services.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/sharing/share_list_editor.h"
#include "ui/shell/ports/port_results.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kSecurityPageWidth = 560;
constexpr int kSecurityPageHeight = 366;
constexpr int kSecurityButtonLeft = 464;
constexpr int kSecurityButtonWidth = 88;

// Called from the initialiser list so that the check runs before editor_, the last member there,
// dereferences users and share_groups.
DocSecurityDlgParams& Checked(DocSecurityDlgParams& params)
{
    VC_CHECK(params.users != nullptr && params.share_groups != nullptr && params.share_list != nullptr,
             "CDocSecurityDlg::CDocSecurityDlg");
    return params;
}

} // namespace

CDocSecurityDlg::CDocSecurityDlg(DocSecurityDlgParams& params, CreateWizServices& services)
    : CDocResizeDialog(params.main_window, &services.GetPrompter(), kPropertyDialogOptions),
      RegisteredDialog(this, false), params_(Checked(params)), services_(services),
      editor_(new ShareListEditor(services, *params.users, *params.share_groups, true, this))
{
    setWindowTitle(QString::fromLatin1(kSecurityTitle));
    SetPlacementEntry(QString::fromLatin1(kSecurityPlacementEntry));
    resize(kSecurityPageWidth, kSecurityPageHeight);

    auto* prompt = new QLabel(QStringLiteral("Select users you want to share this document with:"), this);
    SetControlId(prompt, kIdSecurityPrompt);
    prompt->setObjectName(QString::number(kIdSecurityPrompt));
    prompt->setGeometry(QRect(8, 64, kSecurityButtonLeft - 16, 18));
    SetControlId(editor_, kIdSecurityEditor);
    editor_->setObjectName(QString::number(kIdSecurityEditor));
    editor_->setGeometry(QRect(8, 86, 444, 272));
    editor_->SetPermissionText(QStringLiteral("&Permission..."));
    editor_->SetReadOnly(params_.read_only);
    editor_->SetChangeHandler([this] { OnShareListChanged(); });

    AddButton(kIdOk, QStringLiteral("OK"), QRect(kSecurityButtonLeft, 86, kSecurityButtonWidth, 24));
    AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(kSecurityButtonLeft, 116, kSecurityButtonWidth, 24));
    AddButton(kIdDocDialogHelp, QStringLiteral("Help"),
              QRect(kSecurityButtonLeft, 146, kSecurityButtonWidth, 24));
}

CDocSecurityDlg::~CDocSecurityDlg() = default;

void CDocSecurityDlg::OnInitDialog()
{
    CDocResizeDialog::OnInitDialog();
    SetBigIcon(kSecurityIconResource);
    LoadTree();
    AddControl(kIdSecurityPrompt, {0, 0, 0, 0});
    // The numbers are the share of the page's growth that the left, top, right and bottom edges
    // take: a page 100 wider moves the editor's right edge by 100, and the buttons as a whole by
    // 100.
    AddControl(editor_, {0, 0, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp})
        AddControl(id, {1, 0, 1, 0});
    RestorePlacement();
}

void CDocSecurityDlg::LoadTree()
{
    SetUpdating(true);
    QElapsedTimer timer;
    timer.start();
    // False means the tree left something out; the list read back would then differ from the
    // record's, so the page starts out modified and OK works at once.
    const bool shown_in_full = editor_->Initialize(*params_.share_list);
    editor_->SetFolderPath(params_.folder_path);
    services_.ShowDebugMessage(QStringLiteral("Tree load = %1ms").arg(timer.elapsed()));
    SetUpdating(false);
    if (!shown_in_full)
        MarkModified();
}

void CDocSecurityDlg::showEvent(QShowEvent* event)
{
    // The base class goes first so that the disconnects below also cover what it connects; they
    // cut only links that end at this page, so the editor still hears its own combo.
    CDocResizeDialog::showEvent(event);
    // Picking a group to offer, or a name typed in the tree, changes no
    // share list: only the editor's own change reports mark the page.
    for (QComboBox* combo : editor_->findChildren<QComboBox*>())
        disconnect(combo, nullptr, this, nullptr);
    for (QLineEdit* edit : editor_->findChildren<QLineEdit*>())
        disconnect(edit, nullptr, this, nullptr);
}

void CDocSecurityDlg::OnShareListChanged()
{
    MarkModified();
}

void CDocSecurityDlg::OnOK()
{
    if (!IsModified())
        return;
    // The edited list keeps the record's header value (its timestamp), which
    // the upload of the change relies on.
    vellumcrest_object_share_list edited;
    params_.share_list->copy(edited);
    editor_->GetShareList(edited);
    // Adding a user and removing them again leaves the page modified with equal lists, and this
    // catches it.
    if (edited.is_equal(*params_.share_list)) {
        prompter().Prompt(this, QString::fromLatin1(kSecurityUnchangedText), QStringLiteral("Vellumcrest"),
                          PromptIcon::Information, PromptButtons::Ok);
        StorePlacement();
        EndDialog(kIdCancel);
        return;
    }
    if (editor_->GetTrustLevel() == kTrustUntrusted) {
        // Remembers who owns the signatures: with none in the record, a cancelled signing drops
        // the new object again and the next OK starts afresh, while an object the caller brought
        // stays.
        const bool made_here = params_.key_signatures == nullptr;
        if (made_here)
            params_.key_signatures = std::make_unique<DocSecurityDlgParams::KeySignatures>();
        const int result = services_.GetSecurityDialogs().KeySigningOnDemand(*params_.users, edited, true,
                                                                             *params_.key_signatures, this);
        if (result == kKilledResult)
            return;
        if (result != vc::shell::kResultOk) {
            // Signatures made before this run stay the caller's.
            if (made_here)
                params_.key_signatures.reset();
            return;
        }
    }
    edited.copy(*params_.share_list);
    EndWithOk();
}
