/*
 * Shows the access audits and digital signatures of one fetched object in two lists and opens the
 * details or signature behind a selected row. OnInitDialog fills the lists from the snapshot,
 * giving each row a hidden number that leads back to its data. Selection changes enable the
 * buttons, and the button handlers turn that number into an audit entry or signed part again. Both
 * verify paths end in ShowSignature, which fetches the signer from the engine before the security
 * dialogs take over. The snapshot is only read.
 */
#include "ui/documents/properties/object_audit_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/properties/modify_share_list_audit_details_dlg.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/keys/signature_dialog.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/shell/ports/security_dialogs.h"

#include <QLabel>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <memory>
#include <string>

namespace {

// Column 0 of a row holds its hidden number here: the audit index plus one in the audit list, a
// row code in the signature list.
constexpr int kRowDataRole = Qt::UserRole;
constexpr int kAuditListWidth = 370;
constexpr int kAuditButtonLeft = 384;
constexpr int kAuditButtonWidth = 88;
constexpr std::uint32_t kModifyShareListAction =
    static_cast<std::uint32_t>(vellumcrest_audit_action::modify_share_list);

using signed_part = vellumcrest_object_signature_part;

// Returns null when nothing is selected, which the callers have to handle.
const QTreeWidgetItem* FirstSelectedRow(const CszListCtrl& list)
{
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

// Called before a list is filled. A part that was not fetched is treated as a caller's error and
// reported as fatal, instead of being shown as an empty list.
void RequireFetched(const vellumcrest_object_info& info, std::uint32_t flags)
{
    if (!info.has(flags))
        VC_FATAL_TEXT("CObjectAuditDlg", "the snapshot lacks a part the dialog shows");
}

} // namespace

CObjectAuditDlg::CObjectAuditDlg(const ObjectAuditContext& context)
    : CDocResizeDialog(context.parent, nullptr, kNoClipChildren | kNoTransparentGroups),
      RegisteredDialog(this, false), context_(context)
{
    using vc::security::AddReportList;
    // These four are used later without further null checks. The parent is not checked and may be
    // null.
    VC_CHECK(context_.object != nullptr && context_.engine != nullptr && context_.security != nullptr &&
                 context_.users != nullptr,
             "CObjectAuditDlg::CObjectAuditDlg");
    setWindowTitle(QStringLiteral("Vellumcrest - Object Audit"));

    auto* audit_label =
        vc::security::AddCaption(this, QStringLiteral("Access Audit:"), QRect(7, 66, 200, 16));
    SetControlId(audit_label, kIdAuditListLabel);
    audit_list_ = AddReportList(this, kIdAuditList, QRect(7, 84, kAuditListWidth, 150));
    auto* signature_label =
        vc::security::AddCaption(this, QStringLiteral("Digital Signatures:"), QRect(7, 242, 200, 16));
    SetControlId(signature_label, kIdAuditSignatureListLabel);
    signature_list_ = AddReportList(this, kIdAuditSignatureList, QRect(7, 260, kAuditListWidth, 130));
    for (CszListCtrl* list : {audit_list_, signature_list_})
        list->setRootIsDecorated(false);

    // The button with the OK id exists but is hidden, disabled and not the default. The button
    // people see as "OK" carries the Cancel id and is the default one, as the dialog has nothing
    // to save.
    QPushButton* hidden_ok =
        AddButton(kIdOk, QStringLiteral("OK"), QRect(kAuditButtonLeft, 66, kAuditButtonWidth, 24));
    hidden_ok->setDefault(false);
    hidden_ok->setVisible(false);
    hidden_ok->setEnabled(false);
    AddButton(kIdCancel, QStringLiteral("OK"), QRect(kAuditButtonLeft, 84, kAuditButtonWidth, 24))
        ->setDefault(true);
    AddButton(kIdDocDialogHelp, QStringLiteral("Help"), QRect(kAuditButtonLeft, 114, kAuditButtonWidth, 24));
    details_ = AddButton(kIdAuditDetails, QStringLiteral("&Details..."),
                         QRect(kAuditButtonLeft, 180, kAuditButtonWidth, 24));
    verify_entry_ = AddButton(kIdAuditVerifyEntry, QStringLiteral("V&erify..."),
                              QRect(kAuditButtonLeft, 210, kAuditButtonWidth, 24));
    verify_signature_ = AddButton(kIdAuditVerifySignature, QStringLiteral("&Verify..."),
                                  QRect(kAuditButtonLeft, 366, kAuditButtonWidth, 24));
    resize(479, 397);

    connect(audit_list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnAuditSelChange(); });
    connect(signature_list_, &QTreeWidget::itemSelectionChanged, this, [this] { OnSignatureSelChange(); });
    connect(audit_list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnDetails(); });
    connect(details_, &QPushButton::clicked, this, [this] { OnDetails(); });
    connect(verify_entry_, &QPushButton::clicked, this, [this] { OnVerifyAuditSignature(); });
    connect(verify_signature_, &QPushButton::clicked, this, [this] { OnVerifySignature(); });
}

CObjectAuditDlg::~CObjectAuditDlg() = default;

// Columns get their proportional widths before the stored widths are loaded, so that the stored
// ones can replace them. The title set here depends on the object's type and replaces the general
// one from the constructor.
void CObjectAuditDlg::OnInitDialog()
{
    CDocResizeDialog::OnInitDialog();
    SetBigIcon(kAuditDialogIcon);
    setWindowTitle(AuditDialogTitle(context_.object->object_type));

    // Proportions of the four columns; they add up to the 20 passed below, so Date-Time gets 8 of
    // 20 parts and Version 3. The signature list does the same with 2 + 2 + 3 = 7. A changed share
    // needs a changed total.
    const int audit_shares[] = {4, 5, 8, 3};
    vc::security::SetShareColumns(*audit_list_,
                                  {QStringLiteral("User"), QStringLiteral("Action"),
                                   QStringLiteral("Date-Time"), QStringLiteral("Version")},
                                  audit_shares, 20);
    FillAuditList();
    const int signature_shares[] = {2, 2, 3};
    vc::security::SetShareColumns(
        *signature_list_,
        {QStringLiteral("Signature"), QStringLiteral("Signed By"), QStringLiteral("Date-Time")},
        signature_shares, 7);
    FillSignatureList();

    // Nothing is selected yet; the selection handlers enable the buttons once a row is chosen.
    details_->setEnabled(false);
    verify_entry_->setEnabled(false);
    verify_signature_->setEnabled(false);

    AddControl(kIdAuditListLabel, {0, 0, 0, 0});
    AddControl(audit_list_, {0, 0, 1, 1});
    AddControl(kIdAuditSignatureListLabel, {0, 1, 0, 1});
    AddControl(signature_list_, {0, 1, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp})
        AddControl(id, {1, 0, 1, 0});
    for (QPushButton* button : {details_, verify_entry_, verify_signature_})
        AddControl(button, {1, 1, 1, 1});

    // The entry name has to be set before RestorePlacement, which looks the placement up under it.
    SetPlacementEntry(kAuditDialogPlacement);
    RestorePlacement();
    audit_list_->LoadColumnWidths(kDialogSettingsSection, kAuditListEntry);
    signature_list_->LoadColumnWidths(kDialogSettingsSection, kAuditSignatureListEntry);
}

void CObjectAuditDlg::FillAuditList()
{
    const vellumcrest_object_info& info = *context_.object;
    RequireFetched(info, vellumcrest_object_info::kAudits | vellumcrest_object_info::kAuditSignatures);
    for (int index = 0; index < info.audits.GetSize(); ++index) {
        const vellumcrest_object_audit_info& entry = *info.audits[index];
        // User, action and version texts come from the snapshot and go through the outside-text
        // helper before they are shown; the time is formatted here.
        auto* row = new QTreeWidgetItem({ShownOutsideTextFromUtf8(entry.user_name),
                                         ShownOutsideTextFromUtf8(entry.action_name),
                                         QString::fromStdString(DateTimeFormat(entry.time)),
                                         ShownOutsideTextFromUtf8(entry.version_text)});
        // Stored from 1 up, so that a row without data, which reads as 0, becomes -1 in
        // SelectedAuditIndex and fails its check instead of passing for the first entry.
        row->setData(0, kRowDataRole, index + 1);
        audit_list_->addTopLevelItem(row);
    }
}

// Lists the two signatures of the whole object first, then one or two rows per version. The codes
// given here are decoded in OnVerifySignature, so both must change together.
void CObjectAuditDlg::FillSignatureList()
{
    const vellumcrest_object_info& info = *context_.object;
    RequireFetched(info,
                   vellumcrest_object_info::kHeaderSignature | vellumcrest_object_info::kShareListSignature |
                       vellumcrest_object_info::kVersions | vellumcrest_object_info::kVersionSignatures);
    AddSignatureRow(QStringLiteral("Metadata"), kMetadataRowCode, info.header_signature);
    AddSignatureRow(QStringLiteral("Share List"), kShareListRowCode, info.share_list_signature);
    for (int index = 0; index < info.versions.GetSize(); ++index) {
        const vellumcrest_object_version_info& version = *info.versions[index];
        const QString number = QString::number(version.version_id);
        // The sign tells the two rows of a version apart: the version at index 2 gets code 3 for
        // its metadata and -3 for its datastream. Adding one keeps index 0 from giving the same
        // code, 0, to both. The two fixed codes must stay outside the range used by versions.
        AddSignatureRow(QStringLiteral("Version %1 Metadata").arg(number), index + 1,
                        version.metadata_signature);
        // Only a complete version has a datastream, signed with its last upload.
        if (version.complete)
            AddSignatureRow(QStringLiteral("Version %1 Datastream").arg(number), -(index + 1),
                            version.datastream_signature);
    }
}

void CObjectAuditDlg::AddSignatureRow(const QString& text, std::int32_t row_code,
                                      const vellumcrest_digital_signature& signature)
{
    QString signer;
    QString date;
    // A part without a signature still gets its row, with signer and date left empty, and the gap
    // is logged.
    if (signature.is_set) {
        signer = ShownOutsideTextFromUtf8(signature.signer_user_name);
        date = QString::fromStdString(signature.get_date_text());
    } else {
        LogMessage("CObjectAuditDlg::FillSignatureList: " + text.toStdString() + " carries no signature");
    }
    auto* row = new QTreeWidgetItem({text, signer, date});
    row->setData(0, kRowDataRole, row_code);
    signature_list_->addTopLevelItem(row);
}

// Turns the selected row back into an index into the snapshot's audits, or -1 if no row is
// selected. An index outside the audits trips the check.
int CObjectAuditDlg::SelectedAuditIndex() const
{
    const QTreeWidgetItem* row = FirstSelectedRow(*audit_list_);
    if (row == nullptr)
        return -1;
    const int index = row->data(0, kRowDataRole).toInt() - 1;
    VC_CHECK(index >= 0 && index < context_.object->audits.GetSize(), "CObjectAuditDlg::SelectedAuditIndex");
    return index;
}

// Any selected entry can have its signature verified, but Details is enabled only for a share-list
// change, the one action OnDetails opens.
void CObjectAuditDlg::OnAuditSelChange()
{
    const int index = SelectedAuditIndex();
    verify_entry_->setEnabled(index >= 0);
    if (index >= 0)
        details_->setEnabled(context_.object->audits[index]->action == kModifyShareListAction);
}

void CObjectAuditDlg::OnSignatureSelChange()
{
    verify_signature_->setEnabled(FirstSelectedRow(*signature_list_) != nullptr);
}

void CObjectAuditDlg::OnDetails()
{
    const int index = SelectedAuditIndex();
    // The action is tested again because a double click on a row comes here directly, whatever the
    // state of the Details button.
    if (index < 0 || context_.object->audits[index]->action != kModifyShareListAction)
        return;
    CModifyShareListAuditDetailsDlg details(context_.object->audits[index]->share_list_change,
                                            *context_.users, this);
    details.DoModal();
}

void CObjectAuditDlg::OnVerifyAuditSignature()
{
    const int index = SelectedAuditIndex();
    if (index < 0)
        return;
    // The signed part is identified by the entry's zero-based index, not by the row's stored
    // number, which is one higher.
    ShowSignature(context_.object->audits[index]->signature,
                  {signed_part::audit, static_cast<std::uint32_t>(index)}, AuditSignatureSubject::AuditEntry);
}

void CObjectAuditDlg::OnVerifySignature()
{
    const QTreeWidgetItem* row = FirstSelectedRow(*signature_list_);
    if (row == nullptr)
        return;
    const vellumcrest_object_info& info = *context_.object;
    const std::int32_t code = row->data(0, kRowDataRole).toInt();
    // Zero is what a row without a stored code would read as; AddSignatureRow is never meant to be
    // given it.
    VC_CHECK(code != 0, "CObjectAuditDlg::OnVerifySignature");
    // The fixed codes are tested before the version arithmetic, which would otherwise take them
    // for version rows.
    if (code == kMetadataRowCode) {
        ShowSignature(info.header_signature, {signed_part::header_metadata_unique_id, 0},
                      AuditSignatureSubject::Metadata);
        return;
    }
    if (code == kShareListRowCode) {
        ShowSignature(info.share_list_signature, {signed_part::share_list, 0},
                      AuditSignatureSubject::ShareList);
        return;
    }
    // Undoes the coding of FillSignatureList: both 3 and -3 lead to index 2, and the sign then
    // picks metadata or datastream.
    const int index = (code > 0 ? code : -code) - 1;
    VC_CHECK(index < info.versions.GetSize(), "CObjectAuditDlg::OnVerifySignature");
    const vellumcrest_object_version_info& version = *info.versions[index];
    if (code > 0)
        ShowSignature(version.metadata_signature, {signed_part::version_metadata, version.version_id},
                      AuditSignatureSubject::VersionMetadata);
    else
        ShowSignature(version.datastream_signature, {signed_part::version_datastream, version.version_id},
                      AuditSignatureSubject::VersionDatastream);
}

// Common end of both verify handlers. An absent signature is logged and leaves the dialog open,
// whereas a signer the engine cannot supply is logged and closes the whole audit dialog.
void CObjectAuditDlg::ShowSignature(const vellumcrest_digital_signature& signature,
                                    const vellumcrest_object_signed_part& part, AuditSignatureSubject subject)
{
    const QString note = AuditSignatureNote(context_.object->object_type, subject);
    if (!signature.is_set) {
        LogMessage("CObjectAuditDlg::ShowSignature: the part carries no signature");
        return;
    }
    std::unique_ptr<vellumcrest_user> signer;
    // A call that succeeds without delivering a user counts as a failure too, since the signer is
    // dereferenced below.
    if (!context_.engine->get_local_user_info(signature.signer_user_name, signer) || signer == nullptr) {
        LogMessage("CObjectAuditDlg::ShowSignature: the engine cannot supply the signer " +
                   signature.signer_user_name);
        EndDialog(kIdCancel);
        return;
    }
    // The signer is owned by this method and lives until the call returns. The check object ties
    // the signature to this object's id and the given part, so the part must be the one the
    // signature was taken from.
    context_.security->ShowSignature(
        this, note, *signer, signature,
        vc::security::ObjectSignatureCheck(
            *context_.engine, static_cast<std::int64_t>(context_.object->object_id), part, signature));
}

void CObjectAuditDlg::OnOK()
{
    // Enter: the dialog is never modified, so closing it is all OK can do.
    CDocResizeDialog::OnCancel();
}

void CObjectAuditDlg::StorePlacement()
{
    // The base class stores the window's placement; the column widths are added under the same
    // entries from which OnInitDialog loads them.
    CDocResizeDialog::StorePlacement();
    audit_list_->SaveColumnWidths(kDialogSettingsSection, kAuditListEntry);
    signature_list_->SaveColumnWidths(kDialogSettingsSection, kAuditSignatureListEntry);
}
