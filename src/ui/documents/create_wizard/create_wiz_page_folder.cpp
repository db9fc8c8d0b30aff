/*
 * Builds the folder page, checks the chosen path and copies it with the description into the
 * creation settings. The tree and the path field are tied together in OnInitDialog; DoExit reads
 * the selected path back from the tree, for Next and Finish alike. Settings are written only after
 * all checks have passed, so a refused page leaves them as they were.
 */
#include "ui/documents/create_wizard/create_wiz_page_folder.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_checks.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/state/document_create_settings.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CCreateWizPageFolder::CCreateWizPageFolder(CreateWizInfo& info, QWidget* parent)
    : CreateWizPage(info, parent), tree_(new CVellumPathTreeCtrl(this)), edit_(new CVellumPathEditCtrl(this))
{
    constexpr int kLeft = 8;
    constexpr int kWidth = kCreateWizPageWidth - 2 * kLeft;
    group_ = PlaceControl(new QGroupBox(QStringLiteral("New Document Folder:"), this), kIdFolderPageGroup,
                          QRect(kLeft, 66, kWidth, 290));
    // The group box is created after the tree and the edit field, so it would be stacked above
    // them and cover them; lower() puts it behind.
    group_->lower();
    IdentifyControl(tree_, kIdFolderPageTree, QRect(16, 84, kWidth - 16, 230));
    IdentifyControl(edit_, kIdFolderPageEdit, QRect(16, 322, kWidth - 114, 22));
    auto* new_folder = PlaceControl(new QPushButton(QStringLiteral("New Folder"), this),
                                    kIdFolderPageNewFolder, QRect(kWidth - 90, 321, 90, 24));
    // Qt makes push buttons in a dialog auto-default, so without this Enter in a field could press
    // New Folder.
    new_folder->setAutoDefault(false);
    new_folder_ = new_folder;
    PlaceControl(new QLabel(QStringLiteral("New Folder Description:"), this), 0,
                 QRect(kLeft, 364, kWidth, 18));
    description_ = PlaceControl(new QLineEdit(this), kIdFolderPageDescription, QRect(kLeft, 382, kWidth, 22));
    connect(new_folder, &QPushButton::clicked, this, [this] { OnNewFolder(); });
}

// Init and the existence check both go through here, so they work on the same tree. When the
// caller gave none, both get the page's own no_folders_ instead of a null pointer.
CFolderTree& CCreateWizPageFolder::Folders()
{
    return info().folder_tree != nullptr ? *info().folder_tree : no_folders_;
}

void CCreateWizPageFolder::OnInitDialog()
{
    CreateWizPage::OnInitDialog();
    VC_CHECK(info().mode == kCreateWizNewFolder, "CCreateWizPageFolder::OnInitDialog");
    QStringList start;
    for (const std::string& name : settings().folders)
        start.append(QString::fromStdString(name));
    if (!tree_->Init(edit_, &Folders(), start, true))
        tree_->SelectPath({});
    description_->setText(QString::fromStdString(settings().description));
    AddControl(group_, {0, 0, 1, 1});
    AddControl(tree_, {0, 0, 1, 1});
    AddControl(edit_, {0, 1, 1, 1});
    AddControl(new_folder_, {1, 1, 1, 1});
    // Direct children only: labels nested inside the tree or the edit field are not this page's to
    // arrange. The banner is left out too.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (ControlIdOf(label) != kIdCreateWizBanner)
            AddControl(label, {0, 1, 0, 1});
    }
    AddControl(description_, {0, 1, 1, 1});
    ArrangeControls();
}

bool CCreateWizPageFolder::OnSetActive()
{
    SetButtons(PropertySheet::kWizNext);
    return CreateWizPage::OnSetActive();
}

int CCreateWizPageFolder::OnWizardNext()
{
    return DoExit() ? 0 : kStayOnPage;
}

bool CCreateWizPageFolder::DoExit()
{
    const QString title = QStringLiteral("Invalid Folder");
    const QStringList folders = tree_->GetSelectedPath();
    if (folders.isEmpty()) {
        WarnAtField(edit_, title, QStringLiteral("You must select a new folder location"));
        return false;
    }
    QTreeWidgetItem* existing = nullptr;
    if (Folders().FindPath(folders, &existing)) {
        WarnAtField(edit_, title, QStringLiteral("This folder already exists"));
        return false;
    }
    if (ContainsAnyOf(edit_->text(), kFolderNameForbidden)) {
        WarnAtField(edit_, title,
                    QStringLiteral("A folder name cannot contain the following characters:\n\n    ") +
                        ListOfCharacters(kFolderNameForbidden));
        return false;
    }
    // Cleared first, since the user can come back and leave the page again, and the names would
    // otherwise pile up.
    settings().folders.clear();
    for (const QString& name : folders)
        settings().folders.push_back(name.toStdString());
    settings().description = description_->text().toStdString();
    StoreWizardPlacement();
    return true;
}

void CCreateWizPageFolder::OnNewFolder()
{
    // With Clients selected the path becomes Clients, New Folder; with nothing selected it is New
    // Folder alone. The entry is then opened for renaming, and the settings learn of it only in
    // DoExit.
    QStringList names = tree_->GetSelectedPath();
    names.append(QStringLiteral("New Folder"));
    if (!tree_->SelectPath(names) || tree_->SelectedItem() == nullptr)
        return;
    tree_->setFocus();
    tree_->editItem(tree_->SelectedItem());
}
