/*
 * Shows a document's versions in a list and lets the user inspect, export, archive, compare or
 * roll back to them. Rows are built from the snapshot in params_ and share their index with its
 * version array, which is how a selected row leads back to its version. Each selection change
 * gathers facts about document and selection and sets the buttons from them, and commands arrive
 * through OnCommand. Edited descriptions and a rollback are noted in params_ for the caller and
 * not sent from here. OK and Cancel must first get rid of the version files written for viewing.
 */
#include "ui/documents/versions/doc_versions_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/ports/document_edit_dialog_params.h"
#include "ui/documents/properties/command_states.h"
#include "ui/documents/properties/item_dialog_support.h"
#include "ui/documents/versions/document_versions_services.h"
#include "ui/documents/versions/version_properties_dlg.h"
#include "ui/documents/versions/versions_list_ctrl.h"

#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

// The layout keeps a margin of 8: the list ends at 8 + 440 = 448, the buttons run from 456 to 552,
// and 560 closes the width. In height the list ends at 66 + 318 = 384, and 392 follows.
constexpr int kVersionsDialogWidth = 560;
constexpr int kVersionsDialogHeight = 392;
constexpr int kVersionsButtonLeft = 456;
constexpr int kVersionsButtonWidth = 96;
constexpr int kVersionsButtonHeight = 24;
// Each row keeps its version number under this role, so OnProperties can check that row and array
// still agree.
constexpr int kVersionNumberRole = Qt::UserRole;

const char* const kVersionsFunction = "CDocVersionsDlg";

} // namespace

// The snapshot must be present, since nearly everything here reads it. The access level is settled
// once, and the controls are created here but filled in OnInitDialog.
CDocVersionsDlg::CDocVersionsDlg(DocVersionsDlgParams& params, DocumentVersionsServices& services)
    : CDocResizeDialog(params.main_window, &services.GetPrompter()), RegisteredDialog(this, false),
      params_(params), services_(services)
{
    VC_CHECK(params_.info != nullptr, "CDocVersionsDlg::CDocVersionsDlg");
    if (params_.info->has(vellumcrest_object_info::kCurrentUserPermissions)) {
        access_ = VersionsAccessOf(params_.info->current_user_permissions);
    } else {
        LogMessage("CDocVersionsDlg: no permissions in the snapshot, the versions are read as a Reader's");
        access_ = VersionsAccess::Reader;
    }
    setWindowTitle(QString::fromLatin1(kVersionsTitle));
    SetPlacementEntry(QString::fromLatin1(kVersionsPlacementEntry));
    BuildControls();
}

CDocVersionsDlg::~CDocVersionsDlg()
{
    // Closed from outside (the session ended): the clear copies still go.
    QStringList left;
    // Paths that no longer exist are left out, and with nothing left the service is not called.
    version_files_.ForEach([&left](std::uint32_t, const QString& path) {
        if (FileExists(path.toStdString()))
            left << path;
    });
    if (!left.isEmpty())
        services_.DeleteVersionFilesSecurely(left);
}

void CDocVersionsDlg::BuildControls()
{
    list_ = PlaceItemControl(new CVersionsListCtrl(this), kIdVersionsList, QRect(8, 66, 440, 318));
    const struct
    {
        int id;
        const char* text;
        int top;
    } buttons[] = {
        {kIdOk, "OK", 66},
        {kIdCancel, "Cancel", 96},
        {kIdDocDialogHelp, "Help", 126},
        {kIdVersionsDetails, "&Details...", 170},
        {kIdVersionsView, "&View", 200},
        {kIdVersionsExport, "E&xport...", 230},
        {kIdVersionsArchive, "&Archive...", 260},
        {kIdVersionsImport, "&Import...", 290},
        {kIdVersionsRollback, "&Rollback", 320},
        {kIdVersionsCompare, "&Compare", 350},
    };
    for (const auto& entry : buttons) {
        QPushButton* button =
            AddButton(entry.id, QString::fromLatin1(entry.text),
                      QRect(kVersionsButtonLeft, entry.top, kVersionsButtonWidth, kVersionsButtonHeight));
        // The seven version commands go to OnCommand. OK, Cancel and Help are not connected here.
        if (entry.id != kIdOk && entry.id != kIdCancel && entry.id != kIdDocDialogHelp)
            ConnectCommand(button, static_cast<std::uint32_t>(entry.id), this);
    }
    resize(kVersionsDialogWidth, kVersionsDialogHeight);

    // Clearing and refilling the list changes the selection while rows are incomplete. FillList
    // holds these signals off and sets the buttons itself at the end.
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] {
        if (!filling_)
            EnableButtons();
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnProperties(); });
    // The context menu gets its states just before it shows, from the same computation as the
    // buttons.
    connect(list_, &CVersionsListCtrl::MenuAboutToShow, this, [this](QMenu* menu) { EnableButtons(menu); });
}

// The order matters: columns exist before rows are filled, the controls are anchored before the
// stored placement is restored, and the description column is stretched after the stored widths
// are loaded, so it works from them.
void CDocVersionsDlg::OnInitDialog()
{
    CDocResizeDialog::OnInitDialog();
    SetBigIcon(kVersionsIconResource);
    list_->SetUpColumns();
    FillList();
    AnchorControls();
    RestorePlacement();
    list_->LoadColumnWidths(QString::fromLatin1(kDialogSettingsSection), kVersionsListEntry);
    list_->StretchDescription();
}

void CDocVersionsDlg::AnchorControls()
{
    AddControl(list_, {0, 0, 1, 1});
    // A button added in BuildControls needs its id here too, or it gets no anchor.
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp, kIdVersionsDetails, kIdVersionsView, kIdVersionsExport,
                   kIdVersionsArchive, kIdVersionsImport, kIdVersionsRollback, kIdVersionsCompare})
        AddControl(id, {1, 0, 1, 0});
}

// Saves the widths under the same section and entry that OnInitDialog loads them from.
void CDocVersionsDlg::StorePlacement()
{
    CDocResizeDialog::StorePlacement();
    list_->SaveColumnWidths(QString::fromLatin1(kDialogSettingsSection), kVersionsListEntry);
}

// Takes a list row as an index into the version array. A row outside it or an empty slot is a
// fatal error, so callers check for an empty selection first.
vellumcrest_object_version_info& CDocVersionsDlg::VersionAt(int row) const
{
    const CSmartArray<vellumcrest_object_version_info*>& versions = params_.info->versions;
    if (row < 0 || row >= versions.GetSize() || versions[row] == nullptr)
        VC_FATAL_TEXT("CDocVersionsDlg::VersionAt", "a row beyond the versions");
    return *versions[row];
}

// Null when the version has no metadata or it is of another type; callers must test for that.
VellumcrestDocumentVersionMetadata*
CDocVersionsDlg::MetadataOf(const vellumcrest_object_version_info& version)
{
    return dynamic_cast<VellumcrestDocumentVersionMetadata*>(version.metadata_object.get());
}

QString CDocVersionsDlg::DocumentName() const
{
    const auto* document = dynamic_cast<const VellumcrestDocument*>(params_.info->header_object.get());
    return document != nullptr ? QString::fromStdString(document->GetDocumentName()) : QString();
}

// A version is ready when it is complete and not newer than the last synchronized one. With 4
// synchronized last, a complete version 4 is ready and version 5 is not, even if complete.
bool CDocVersionsDlg::IsReady(const vellumcrest_object_version_info& version) const
{
    return version.complete && version.version_id <= params_.info->last_synchronized_version_id;
}

bool CDocVersionsDlg::IsBusy() const
{
    return params_.info->is_uploading || params_.info->is_synchronizing;
}

// Counts the leading versions to show, stopping at an empty slot or at the rollback point, where 0
// means no rollback. Versions 1 to 5 with a rollback point of 4 give 3. Since the result is a
// prefix of the array, row and array index stay equal; this relies on version numbers rising along
// the array.
int CDocVersionsDlg::ListedCount() const
{
    int count = 0;
    const CSmartArray<vellumcrest_object_version_info*>& versions = params_.info->versions;
    while (count < versions.GetSize() && versions[count] != nullptr &&
           (params_.rollback_point == 0 || versions[count]->version_id < params_.rollback_point))
        ++count;
    return count;
}

void CDocVersionsDlg::FillList()
{
    filling_ = true;
    list_->clear();
    const int count = ListedCount();
    for (int row = 0; row < count; ++row) {
        auto* item = new QTreeWidgetItem(list_);
        item->setData(0, kVersionNumberRole, VersionAt(row).version_id);
        UpdateRow(row);
    }
    // With no versions the index is -1, for which Qt returns null, so nothing is selected.
    // Otherwise the last row, the newest one listed, becomes current.
    if (QTreeWidgetItem* last = list_->topLevelItem(count - 1)) {
        list_->setCurrentItem(last);
        list_->scrollToItem(last);
    }
    // Called directly because the selection signals were ignored during the fill.
    EnableButtons();
    filling_ = false;
}

// Rewrites all cells of one row from the snapshot, so it serves both the first fill and the
// refresh after a description was edited.
void CDocVersionsDlg::UpdateRow(int row)
{
    QTreeWidgetItem* item = list_->topLevelItem(row);
    VC_CHECK(item != nullptr, "CDocVersionsDlg::UpdateRow");
    const vellumcrest_object_version_info& version = VersionAt(row);
    const VellumcrestDocumentVersionMetadata* metadata = MetadataOf(version);
    item->setText(kVersionsColumnId, QString::number(version.version_id));
    item->setText(kVersionsColumnCreateTime, QString::fromStdString(DateTimeFormat(version.create_time)));
    item->setText(kVersionsColumnCreator, ShownOutsideText(QString::fromStdString(version.creator_name)));
    item->setText(kVersionsColumnVersionSize, VersionSizeText(VersionStoredSize(version)));
    // Versions without readable metadata keep their row, with file size and description left
    // blank.
    item->setText(kVersionsColumnFileSize, metadata != nullptr ? VersionSizeText(metadata->Size) : QString());
    item->setText(kVersionsColumnDescription,
                  metadata != nullptr
                      ? ShownOutsideText(VersionDescriptionCell(TextOf(metadata->Description)))
                      : QString());
    // A parent version id of 0 marks a version that stands on its own.
    item->setText(kVersionsColumnType,
                  version.parent_version_id != 0 ? QStringLiteral("Delta") : QStringLiteral("Full"));
    item->setText(kVersionsColumnUpDown, VersionUploadPart(version.complete, UploadProgressOf(version)) +
                                             QStringLiteral(" / ") + VersionDownloadPart(*params_.info, row));
}

// Returns a fraction from 0 to 1 for the settled cases: complete is 1.0, and an incomplete version
// is 0.0 unless it is the current one of a running upload. In that last case the service supplies
// the live value.
double CDocVersionsDlg::UploadProgressOf(const vellumcrest_object_version_info& version) const
{
    if (version.complete)
        return 1.0;
    if (!params_.info->is_uploading || version.version_id != params_.info->current_version_id)
        return 0.0;
    return services_.DocumentUploadProgress(static_cast<std::int64_t>(params_.info->object_id));
}

// Gathers the facts and leaves the decision to VersionButtonStatesFor, so the rules for enabling
// are not spread over the handlers.
VersionButtonStates CDocVersionsDlg::ButtonStates() const
{
    const QList<int> rows = list_->SelectedRows();
    VersionDocumentFacts document;
    document.access = access_;
    document.read_only = params_.read_only;
    document.busy = IsBusy();
    document.open_for_editing =
        services_.IsDocumentOpenForEditing(static_cast<std::int64_t>(params_.info->object_id));
    document.unsynchronized = params_.info->is_unsynchronized;
    document.has_incomplete = params_.info->has_incomplete_version;
    document.comparable = IsComparableVersionName(DocumentName());
    VersionSelectionFacts selection;
    selection.count = static_cast<int>(rows.size());
    if (!rows.isEmpty()) {
        selection.first_ready = IsReady(VersionAt(rows.front()));
        // Newest means the last listed row. After a rollback to version 3, version 3 is the newest
        // here although the snapshot still holds later ones.
        selection.first_is_newest = rows.front() == list_->topLevelItemCount() - 1;
    }
    // Readiness is looked up for the first two selected rows; the count tells the decision about
    // any further ones.
    if (rows.size() >= 2)
        selection.second_ready = IsReady(VersionAt(rows.at(1)));
    return VersionButtonStatesFor(document, selection);
}

// Without a menu just the buttons are updated; with one, its items get the same states.
void CDocVersionsDlg::EnableButtons(QMenu* menu)
{
    const VersionButtonStates states = ButtonStates();
    const auto set = [this, menu](int id, bool enabled) {
        EnableButtonAndMenuItem(static_cast<QPushButton*>(FindControl(this, id)), menu, id, enabled);
    };
    set(kIdVersionsDetails, states.details);
    set(kIdVersionsView, states.view);
    set(kIdVersionsExport, states.export_version);
    set(kIdVersionsArchive, states.archive);
    set(kIdVersionsCompare, states.compare);
    set(kIdVersionsRollback, states.rollback);
    set(kIdVersionsImport, states.import);
}

bool CDocVersionsDlg::OnCommand(std::uint32_t command_id)
{
    switch (command_id) {
    case kIdVersionsDetails:
        OnProperties();
        return true;
    case kIdVersionsView:
        OnView();
        return true;
    case kIdVersionsExport:
        OnExport();
        return true;
    case kIdVersionsArchive:
        OnArchive();
        return true;
    case kIdVersionsImport:
        OnImport();
        return true;
    case kIdVersionsRollback:
        OnRollback();
        return true;
    case kIdVersionsCompare:
        OnCompare();
        return true;
    // False tells the caller that the command was not handled here.
    default:
        return false;
    }
}

// Also reached by a double click, which does not pass through the Details button and its state, so
// an empty selection is checked here.
void CDocVersionsDlg::OnProperties()
{
    const QList<int> rows = list_->SelectedRows();
    if (rows.isEmpty())
        return;
    const int row = rows.front();
    const vellumcrest_object_version_info& version = VersionAt(row);
    // If the number stored in the row differs from the array's, the edit would land on another
    // version, so this stops the program instead.
    if (list_->topLevelItem(row)->data(0, kVersionNumberRole).toUInt() != version.version_id)
        VC_FATAL_TEXT("CDocVersionsDlg::OnProperties", "a row that is not its version");
    // Cancelling the details puts the modified flag back to this value: edits made there no longer
    // count, while earlier changes in this dialog still do.
    const bool was_modified = IsModified();
    // An Author edits the descriptions of own versions only; a version whose
    // metadata did not decrypt has nothing to edit.
    const bool own = version.creator_name == services_.GetCurrentUserName().toStdString();
    // Editing needs all of it: a writable dialog, no running transfer, readable metadata, and
    // either Manager access or an Author's own version.
    const bool read_only =
        params_.read_only || IsBusy() || MetadataOf(version) == nullptr ||
        !(access_ == VersionsAccess::Manager || (access_ == VersionsAccess::Author && own));
    CVersionPropertiesDlg details(*this, row, read_only);
    const int result = details.DoModal();
    if (result == kIdCancel) {
        SetModified(was_modified);
    } else if (result == kIdOk) {
        // Each version is listed once, so editing version 3 twice leaves a single 3 for the
        // caller.
        std::vector<std::uint32_t>& changed = params_.changed_versions;
        if (std::find(changed.begin(), changed.end(), version.version_id) == changed.end())
            changed.push_back(version.version_id);
        UpdateRow(row);
        MarkModified();
    }
}

void CDocVersionsDlg::OnExport()
{
    // Takes exactly one ready version and otherwise does nothing, whatever state the button was
    // in.
    const QList<int> rows = list_->SelectedRows();
    if (rows.size() != 1 || !IsReady(VersionAt(rows.front())))
        return;
    services_.ExportVersion(static_cast<std::int64_t>(params_.info->object_id),
                            VersionAt(rows.front()).version_id, this);
}

void CDocVersionsDlg::OnArchive()
{
    // Same condition as for the export: one selected version, complete and synchronized.
    const QList<int> rows = list_->SelectedRows();
    if (rows.size() != 1 || !IsReady(VersionAt(rows.front())))
        return;
    services_.ArchiveVersion(static_cast<std::int64_t>(params_.info->object_id),
                             VersionAt(rows.front()).version_id, this);
}

void CDocVersionsDlg::OnImport()
{
    prompter().Prompt(this, QString::fromLatin1(kVersionsImportText), windowTitle(), PromptIcon::Information,
                      PromptButtons::Ok);
}

void CDocVersionsDlg::OnRollback()
{
    // The last listed row has nothing after it to roll back, so it is refused. This also
    // guarantees that the row read below exists.
    const QList<int> rows = list_->SelectedRows();
    if (rows.isEmpty() || rows.front() >= list_->topLevelItemCount() - 1)
        return;
    // The caller cannot send a read-only dialog's changes.
    const std::uint32_t permissions = params_.info->has(vellumcrest_object_info::kCurrentUserPermissions)
                                          ? params_.info->current_user_permissions
                                          : 0;
    if (params_.read_only || (permissions & kRollbackPermission) == 0)
        return;
    if (prompter().Prompt(this, QString::fromLatin1(kVersionsRollbackQuestion), windowTitle(),
                          PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The point is the first version to go, not the one kept. Selecting version 3 of 1 to 5 sets
    // it to 4, and the refill lists 1 to 3. The snapshot keeps all five, and a further rollback
    // can only lower the point, since it starts from the rows still listed.
    params_.rollback_point = VersionAt(rows.front() + 1).version_id;
    MarkModified();
    FillList();
}

// If the version files cannot be dealt with, the dialog stays open and the user can try again.
void CDocVersionsDlg::OnOK()
{
    if (!DeleteVersionFiles())
        return;
    EndWithOk();
}

void CDocVersionsDlg::OnCancel()
{
    // The question appears only when something was changed, and any answer but Yes returns to the
    // dialog with files and changes untouched.
    if (IsModified() && prompter().Prompt(this, QString::fromLatin1(kDiscardChangesText), windowTitle(),
                                          PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    if (!DeleteVersionFiles())
        return;
    // Stored before EndDialog, so size and column widths are kept even when the changes are
    // discarded.
    StorePlacement();
    EndDialog(kIdCancel);
}
