/*
 * Lets the user choose a target folder from a tree, by typing a path or by adding a folder.
 * OnInitDialog ties the tree to the path edit, and OnButton takes the answer from the tree's
 * selection. Only an OK that passes the checks writes to the caller's list.
 */
#include "ui/documents/prompts/move_documents_dialog.h"

#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/components/store_path/store_path_text.h"
#include "ui/documents/prompts/prompt_pictograms.h"
#include "ui/documents/prompts/prompt_placements.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <string_view>

namespace {

// In the order the warning lists them.
constexpr char16_t kForbiddenFolderCharacters[] = u"/:*?\"<>|";

// Tests the folder names one by one. An empty list gives false, so OnButton has to check for an
// empty path separately.
bool HasForbiddenCharacter(const QStringList& names)
{
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return std::any_of(name.begin(), name.end(), IsRefusedFolderNameCharacter);
    });
}

QString ForbiddenCharactersWarning()
{
    QStringList characters;
    // Converting to a view stops at the terminating null, so the array's last element is not
    // listed as a character.
    for (const char16_t character : std::u16string_view(kForbiddenFolderCharacters))
        characters.append(QString(QChar(character)));
    return QStringLiteral("The following characters cannot be used in a folder name:\n\n    ") +
           characters.join(QLatin1Char(' '));
}

} // namespace

MoveDocumentsDialog::MoveDocumentsDialog(QWidget* parent, const FolderTreeNode& folders, QStringList& path,
                                         bool moving_folder)
    : ResizableDocumentPrompt(parent, moving_folder ? QStringLiteral("Vellumcrest - Move Folder")
                                                    : QStringLiteral("Vellumcrest - Move Documents")),
      path_(path), tree_(new CVellumPathTreeCtrl(this)), edit_(new CVellumPathEditCtrl(this))
{
    folders_.CopyFrom(folders);
    setWindowIcon(PromptWindowIcon(PromptWindowPicture::MoveDocuments));
    AddText(QStringLiteral("Select or type in a new folder for the selected documents:"));
    SetControlId(tree_, kIdMoveFolderTree);
    SetControlId(edit_, kIdMoveFolderPath);
    AddToColumn(tree_, 1);
    AddToColumn(edit_);
    auto* new_folder = new QPushButton(QStringLiteral("New Folder"), this);
    // Push buttons in a Qt dialog are auto-default; without this, Enter while New Folder has the
    // focus would press it instead of OK.
    new_folder->setAutoDefault(false);
    connect(new_folder, &QPushButton::clicked, this, [this] { OnNewFolder(); });
    auto* row = new QHBoxLayout;
    row->addWidget(new_folder);
    row->addStretch();
    AddToColumn(row);
    AddButton(QStringLiteral("OK"), kPromptOk)->setDefault(true);
    AddCancelAndHelp();
}

void MoveDocumentsDialog::OnInitDialog()
{
    // When Init reports failure, the selection falls back to the empty path, which OK refuses
    // until a folder is chosen.
    if (!tree_->Init(edit_, &folders_, path_, true))
        tree_->SelectPath({});
    // Set before LoadPlacement so that a stored placement can replace it. Each dimension is raised
    // on its own: a hint of 300 by 500 becomes 420 by 500.
    resize(sizeHint().expandedTo(QSize(420, 400)));
    ResizableDocumentPrompt::OnInitDialog();
    LoadPlacement(parentWidget(), kPromptSettingsSection, kMoveDocumentsPlacement);
    tree_->setFocus();
}

void MoveDocumentsDialog::OnNewFolder()
{
    QStringList names = tree_->GetSelectedPath();
    names.append(QStringLiteral("New Folder"));
    // Selecting the lengthened path is what brings the folder into the tree: below "A" the path is
    // "A", "New Folder". Without a resulting item there is no name to edit.
    if (!tree_->SelectPath(names) || tree_->SelectedItem() == nullptr)
        return;
    tree_->setFocus();
    tree_->editItem(tree_->SelectedItem());
}

void MoveDocumentsDialog::OnButton(int id)
{
    if (id != kPromptOk) {
        ResizableDocumentPrompt::OnButton(id);
        return;
    }
    // Both checks return before path_ is written and before the base class is called, so a refused
    // OK leaves the caller's list as it was.
    const QStringList names = tree_->GetSelectedPath();
    if (names.isEmpty()) {
        ShowWarning(QStringLiteral("You must assign a folder for the documents."));
        return;
    }
    if (HasForbiddenCharacter(names)) {
        ShowWarning(ForbiddenCharactersWarning());
        return;
    }
    path_ = names;
    SavePlacement();
    ResizableDocumentPrompt::OnButton(id);
}

void MoveDocumentsDialog::OnCancel()
{
    SavePlacement();
    ResizableDocumentPrompt::OnCancel();
}

void MoveDocumentsDialog::SavePlacement()
{
    // The qualifier is needed because this class's own SavePlacement, without parameters, hides
    // the inherited name.
    CResize::SavePlacement(kPromptSettingsSection, kMoveDocumentsPlacement);
}
