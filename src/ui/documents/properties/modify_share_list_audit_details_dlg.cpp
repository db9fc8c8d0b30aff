/*
 * Shows one share list change as two read-only reports, additions above removals. The constructor
 * lays out empty lists; OnInitDialog then gives them columns, fills both through FillList, sets
 * the anchors and restores the stored placement and widths. FillList walks the change with its own
 * iteration calls and looks each name up in the user snapshot. The change and the snapshot are
 * held by reference and only read, and closing writes back nothing but layout settings.
 */
#include "ui/documents/properties/modify_share_list_audit_details_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/properties/doc_resize_dialog.h"
#include "ui/documents/properties/object_audit_texts.h"
#include "ui/security/keys/fingerprint_controls.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidgetItem>

#include <string>

namespace {

constexpr const char* kDetailsFunction = "CModifyShareListAuditDetailsDlg::OnInitDialog";
constexpr int kDetailsListWidth = 370;
constexpr int kDetailsButtonLeft = 384;
constexpr int kDetailsButtonWidth = 88;

} // namespace

// Positions are for the initial size of 479 by 317. No rows are added here; that waits for
// OnInitDialog, when the columns exist.
CModifyShareListAuditDetailsDlg::CModifyShareListAuditDetailsDlg(
    const vellumcrest_object_share_list_change& change, const vellumcrest_user_info& users, QWidget* parent)
    : CResizeDialog(parent), RegisteredDialog(this, false), change_(change), users_(users)
{
    using vc::security::AddButton;
    using vc::security::AddCaption;
    using vc::security::AddReportList;
    setWindowTitle(QStringLiteral("Vellumcrest - Modify Share List Audit Details"));
    setProperty("iconResource", kAuditDialogIcon);
    AddCaption(this, QStringLiteral("Added:"), QRect(7, 7, 200, 16))
        ->setObjectName(QStringLiteral("added label"));
    added_ = AddReportList(this, kIdAuditDetailsAdded, QRect(7, 25, kDetailsListWidth, 130));
    AddCaption(this, QStringLiteral("Removed:"), QRect(7, 162, 200, 16))
        ->setObjectName(QStringLiteral("removed label"));
    removed_ = AddReportList(this, kIdAuditDetailsRemoved, QRect(7, 180, kDetailsListWidth, 130));
    // The rows are flat, so the space for expand arrows is dropped.
    for (CszListCtrl* list : {added_, removed_})
        list->setRootIsDecorated(false);
    auto* close = AddButton(this, kIdCancel, QStringLiteral("Close"),
                            QRect(kDetailsButtonLeft, 256, kDetailsButtonWidth, 24));
    close->setDefault(true);
    auto* help = AddButton(this, kIdDocDialogHelp, QStringLiteral("Help"),
                           QRect(kDetailsButtonLeft, 286, kDetailsButtonWidth, 24));
    ConnectHelpButton(*help, nullptr, HelpTopic::Documents);
    // Goes through OnCancel rather than straight to closing, because that is where the layout is
    // saved.
    connect(close, &QPushButton::clicked, this, [this] { OnCancel(); });
    resize(479, 317);
}

CModifyShareListAuditDetailsDlg::~CModifyShareListAuditDetailsDlg() = default;

void CModifyShareListAuditDetailsDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    const int shares[] = {1, 1, 1};
    const QStringList titles = {QStringLiteral("User"), QStringLiteral("Full Name"),
                                QStringLiteral("Permissions")};
    // Equal shares give the three columns the same starting width; stored widths, loaded at the
    // end, may replace them.
    for (CszListCtrl* list : {added_, removed_})
        vc::security::SetShareColumns(*list, titles, shares, 3);
    FillList(*added_, Side::Additions);
    FillList(*removed_, Side::Removals);

    // Anchors are given as left, top, right and bottom. The added list stretches in both
    // directions while the removed list keeps its height and moves down, so growing the dialog by
    // 100 makes the upper list 230 high and starts the lower one at 280. The anchors are set
    // before LoadPlacement can change the size.
    AddControl(findChild<QLabel*>(QStringLiteral("added label")), {0, 0, 0, 0});
    AddControl(added_, {0, 0, 1, 1});
    AddControl(findChild<QLabel*>(QStringLiteral("removed label")), {0, 1, 0, 1});
    AddControl(removed_, {0, 1, 1, 1});
    AddControl(kIdCancel, {1, 1, 1, 1});
    AddControl(kIdDocDialogHelp, {1, 1, 1, 1});
    LoadPlacement(parentWidget() != nullptr ? parentWidget() : this, kDialogSettingsSection,
                  kAuditDetailsDialogPlacement);
    added_->LoadColumnWidths(kDialogSettingsSection, kAuditAdditionsListEntry);
    removed_->LoadColumnWidths(kDialogSettingsSection, kAuditRemovalsListEntry);
}

void CModifyShareListAuditDetailsDlg::FillList(CszListCtrl& list, Side side)
{
    const int count = side == Side::Additions ? change_.get_addition_count() : change_.get_removal_count();
    std::string name;
    std::int32_t word = 0;
    bool removed = false;
    // Nothing in the body steps the index: the get_next calls move it on and leave -1 after the
    // last entry. An empty change starts at -1, so no getter is called for it.
    for (int index = count > 0 ? 0 : -1; index != -1;) {
        if (side == Side::Additions)
            change_.get_next_addition(index, name, word, removed);
        else
            change_.get_next_removal(index, name, word, removed);
        // Skipping here cannot loop forever, as the getter has already moved the index.
        if (removed)
            continue;
        QString full_name;
        // An unknown name still gets its row; full_name just stays empty.
        if (const vellumcrest_user* user = users_.lookup(name))
            full_name = ShownOutsideTextFromUtf8(user->get_full_name());
        else
            LogMessage(std::string(kDetailsFunction) + ": the change names " + name +
                       ", whom the user snapshot does not hold");
        const QString permission = AuditPermissionText(word);
        // AuditPermissionText falls back to the decimal number for a word it does not know, so a
        // text equal to that number marks an unknown level. A word of 7 with no level would show
        // as "7" and be logged, and its row is still added.
        if (permission == QString::number(word))
            LogMessage(std::string(kDetailsFunction) + ": the change gives " + name + " the word " +
                       std::to_string(word) + ", which is no permission level");
        list.addTopLevelItem(new QTreeWidgetItem({ShownOutsideTextFromUtf8(name), full_name, permission}));
    }
}

void CModifyShareListAuditDetailsDlg::OnCancel()
{
    // Saved before the base class ends the dialog, while the size and column widths are still
    // those the user left.
    SavePlacement(kDialogSettingsSection, kAuditDetailsDialogPlacement);
    added_->SaveColumnWidths(kDialogSettingsSection, kAuditAdditionsListEntry);
    removed_->SaveColumnWidths(kDialogSettingsSection, kAuditRemovalsListEntry);
    CResizeDialog::OnCancel();
}
