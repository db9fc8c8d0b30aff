/*
 * Shows a document's basic properties and writes the edited ones back into its header object. The
 * constructor builds the controls and connects their signals; OnInitDialog then checks the header,
 * fills the status list and the controls, and restores the window's placement. Edits to the name
 * and moves in the tree mark the page modified while it is open. OnOK checks the name and the
 * folder before it stores the remaining values. The header is reached through the context's
 * pointer, so the caller sees the changes without copying anything back.
 */
#include "ui/documents/properties/doc_basic_info_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/images/system_image_list.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/documents/create_wizard/create_wiz_checks.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/properties/document_properties_services.h"
#include "ui/documents/queries/fill_status_combo.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kDialogWidth = 480;
constexpr int kDialogHeight = 480;
constexpr int kIconSize = 32;

// Gives a new control its id, object name and place, and returns it so that it can be made and
// stored in one expression. The object name is the id in decimal, "1008" for the name field, so a
// control can also be found by name.
template <typename Control> Control* Placed(Control* control, int id, const QRect& place)
{
    SetControlId(control, id);
    control->setObjectName(QString::number(id));
    control->setGeometry(place);
    return control;
}

// Texts that come from other users are never read as markup.
QLabel* PlainLabel(QWidget* parent, int id, const QRect& place, const QString& text = {})
{
    auto* label = Placed(new QLabel(text, parent), id, place);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// An id of 0 gives an empty text. Other ids are cut to their low 32 bits and padded with zeros to
// nine digits, so 1234 becomes "000001234".
QString DocumentIdText(std::uint64_t object_id)
{
    if (object_id == 0)
        return {};
    return QString::asprintf("%09d", static_cast<int>(static_cast<std::uint32_t>(object_id)));
}

QString TimeText(std::int64_t time)
{
    return QString::fromStdString(LongDateTimeFormat(time));
}

} // namespace

CDocBasicInfoDlg::CDocBasicInfoDlg(const DocPropertiesContext& context)
    : CDocResizeDialog(context.parent,
                       context.controller != nullptr ? &context.controller->GetPrompter() : nullptr),
      RegisteredDialog(this, false), context_(context), images_(std::make_unique<CSystemImageList>())
{
    // The initializers above run before this check, which is why the one for the prompter tests
    // the controller for null itself.
    VC_CHECK(context_.controller != nullptr && context_.object_info != nullptr,
             "CDocBasicInfoDlg::CDocBasicInfoDlg");
    setWindowTitle(QString::fromLatin1(kBasicInfoTitle));
    SetPlacementEntry(QString::fromLatin1(kBasicInfoPlacementEntry));
    BuildControls();
}

CDocBasicInfoDlg::~CDocBasicInfoDlg() = default;

// Runs once, from the constructor, and lays everything out for a client area of 480 by 480. The
// members it sets are used without null tests elsewhere, so it must stay ahead of any other work
// on the controls.
void CDocBasicInfoDlg::BuildControls()
{
    icon_ = Placed(new QLabel(this), kIdBasicInfoIcon, QRect(10, 66, kIconSize, kIconSize));
    name_ = Placed(new QLineEdit(this), kIdBasicInfoName, QRect(50, 72, 320, 22));

    folder_group_ = Placed(new QGroupBox(QStringLiteral("Document Folder:"), this), kIdBasicInfoFolderGroup,
                           QRect(8, 104, 364, 206));
    // The tree, path edit and New Folder are siblings of the group box, not its children, so the
    // box goes to the back where it cannot cover them.
    folder_group_->lower();
    tree_ = Placed(new CVellumPathTreeCtrl(this), kIdBasicInfoFolderTree, QRect(16, 124, 348, 146));
    path_edit_ = Placed(new CVellumPathEditCtrl(this), kIdBasicInfoPathEdit, QRect(16, 278, 248, 22));
    new_folder_ = Placed(new QPushButton(QStringLiteral("New Folder"), this), kIdBasicInfoNewFolder,
                         QRect(272, 277, 92, 24));
    // Otherwise Enter could press New Folder instead of the dialog's default button while the
    // focus is on it.
    new_folder_->setAutoDefault(false);

    PlainLabel(this, kIdBasicInfoStatusLabel, QRect(8, 320, 80, 18), QStringLiteral("Status:"));
    status_ = Placed(new QComboBox(this), kIdBasicInfoStatus, QRect(92, 318, 380, 22));
    status_->setEditable(true);
    // A typed status belongs to this document only and is not added to the list.
    status_->setInsertPolicy(QComboBox::NoInsert);
    PlainLabel(this, kIdBasicInfoDescriptionLabel, QRect(8, 348, 80, 18), QStringLiteral("Description:"));
    description_ = Placed(new OutsideTextEdit(this), kIdBasicInfoDescription, QRect(92, 346, 380, 56));

    PlainLabel(this, kIdBasicInfoCreatorLabel, QRect(8, 410, 80, 18), QStringLiteral("Creator:"));
    creator_ = PlainLabel(this, kIdBasicInfoCreator, QRect(92, 410, 150, 18));
    PlainLabel(this, kIdBasicInfoDocumentIdLabel, QRect(250, 410, 80, 18), QStringLiteral("Document ID:"));
    document_id_ = PlainLabel(this, kIdBasicInfoDocumentId, QRect(334, 410, 138, 18));
    PlainLabel(this, kIdBasicInfoCreatedLabel, QRect(8, 432, 80, 18), QStringLiteral("Created:"));
    created_ = PlainLabel(this, kIdBasicInfoCreated, QRect(92, 432, 380, 18));
    PlainLabel(this, kIdBasicInfoModifiedLabel, QRect(8, 454, 80, 18), QStringLiteral("Modified:"));
    modified_ = PlainLabel(this, kIdBasicInfoModified, QRect(92, 454, 380, 18));

    AddButton(kIdOk, QStringLiteral("OK"), QRect(384, 66, 88, 24));
    AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(384, 96, 88, 24));
    AddButton(kIdDocDialogHelp, QStringLiteral("Help"), QRect(384, 126, 88, 24));
    resize(kDialogWidth, kDialogHeight);

    // These connections exist before the controls are filled, so FillControls sets them off too
    // and raises the updating flag for that time.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString& text) { OnNameChange(text); });
    connect(new_folder_, &QPushButton::clicked, this, [this] { OnNewFolder(); });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { MarkModified(); });
}

// Here a missing header is fatal. OnInitDialog tries the same cast first and ends the dialog when
// it fails, so later steps may call this freely.
VellumcrestDocument& CDocBasicInfoDlg::Header() const
{
    auto* header = dynamic_cast<VellumcrestDocument*>(context_.object_info->header_object.get());
    VC_CHECK(header != nullptr, "CDocBasicInfoDlg::Header");
    return *header;
}

void CDocBasicInfoDlg::OnInitDialog()
{
    CDocResizeDialog::OnInitDialog();
    const vellumcrest_object_info& info = *context_.object_info;
    // Both tests are needed: the flag says that the snapshot has a header, the cast that it is a
    // document's.
    if (!info.has(vellumcrest_object_info::kHeaderObject) ||
        dynamic_cast<const VellumcrestDocument*>(info.header_object.get()) == nullptr) {
        LogMessageFormat("CDocBasicInfoDlg::OnInitDialog: the header of document %llu could not be read",
                         static_cast<unsigned long long>(info.object_id));
        EndDialog(kIdCancel);
        return;
    }
    // This comes after the header test, so an unreadable header closes the page even when the
    // times are missing as well.
    VC_CHECK(info.has(vellumcrest_object_info::kCreation | vellumcrest_object_info::kLastModification),
             "CDocBasicInfoDlg::OnInitDialog");
    SetBigIcon(kBasicInfoIconResource);
    FillStatusCombo(*status_, context_.controller->GetStatusTexts());
    // The list is kept sorted, as the status lists of every dialog are.
    status_->model()->sort(0);
    // FillControls picks the status by its index, so the list must already be filled and sorted.
    FillControls();
    // Anchors are set first, so that they are in place when the stored placement is applied.
    AnchorControls();
    RestorePlacement();
}

// Controls below the folder tree have 1 as their second and fourth numbers. One added there needs
// the same to keep in line with its neighbours.
void CDocBasicInfoDlg::AnchorControls()
{
    AddControl(icon_, {0, 0, 0, 0});
    AddControl(name_, {0, 0, 1, 0});
    AddControl(folder_group_, {0, 0, 1, 1});
    AddControl(tree_, {0, 0, 1, 1});
    AddControl(path_edit_, {0, 1, 1, 1});
    AddControl(new_folder_, {1, 1, 1, 1});
    for (int id : {kIdBasicInfoStatusLabel, kIdBasicInfoDescriptionLabel})
        AddControl(id, {0, 1, 0, 1});
    AddControl(status_, {0, 1, 1, 1});
    AddControl(description_, {0, 1, 1, 1});
    for (int id :
         {kIdBasicInfoCreatorLabel, kIdBasicInfoCreator, kIdBasicInfoDocumentIdLabel, kIdBasicInfoDocumentId,
          kIdBasicInfoCreatedLabel, kIdBasicInfoCreated, kIdBasicInfoModifiedLabel})
        AddControl(id, {0, 1, 0, 1});
    AddControl(modified_, {0, 1, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp})
        AddControl(id, {1, 0, 1, 0});
}

// Copies the snapshot and the header into the controls under the updating flag, then takes away
// what the user may not edit. The rights come last because they build on the filled controls.
void CDocBasicInfoDlg::FillControls()
{
    SetUpdating(true);
    const vellumcrest_object_info& info = *context_.object_info;
    const VellumcrestDocument& header = Header();
    name_->setText(QString::fromStdString(header.GetDocumentName()));
    // Setting the name already updates the icon through OnNameChange, but not when the text stays
    // the same, as with an empty name.
    ShowIconFor(QString::fromStdString(header.GetExtension()));

    QStringList folders;
    for (const std::string& folder : header.GetPathFolders())
        folders.append(QString::fromStdString(folder));
    // Without a folder tree in the context the page works on its own, initially empty one.
    CFolderTree& model = context_.folder_tree != nullptr ? *context_.folder_tree : no_folders_;
    if (!tree_->Init(path_edit_, &model, folders, true))
        tree_->SelectPath(folders);
    tree_->setFocus();

    description_->SetOutsideText(QString::fromStdString(header.GetDescription()));
    const QString status = QString::fromStdString(header.GetStatus());
    // The match is exact and minds case: a stored "draft" does not pick a listed "Draft". It then
    // gives -1, which clears the selection, and ShowStatus puts the stored text in the edit field.
    const int entry = status_->findText(status, Qt::MatchExactly | Qt::MatchCaseSensitive);
    status_->setCurrentIndex(entry);
    if (entry < 0)
        ShowStatus(status);

    ShowOutsideText(*creator_, QString::fromStdString(info.creator_name));
    created_->setText(TimeText(info.create_time));
    modified_->setText(TimeText(info.modify_time));
    document_id_->setText(DocumentIdText(info.object_id));

    bool proposed = false;
    ApplyEditRights(proposed);
    SetUpdating(false);
    // A proposed name is a real change, so it is marked only now that the updating flag is down.
    if (proposed)
        MarkModified();
}

void CDocBasicInfoDlg::ShowStatus(const QString& status)
{
    const QString shown = ShownOutsideText(status);
    status_->setEditText(shown);
    if (shown == status)
        return;
    // A status too long to show whole is kept as stored: it is not edited in
    // part.
    status_kept_.Keep(status, status_->currentText());
    status_->setEnabled(false);
}

// Takes rights away and never gives any back, so a status that ShowStatus disabled stays disabled.
// The flag is set only when a proposed name was put in; the two early returns leave that name
// unused.
void CDocBasicInfoDlg::ApplyEditRights(bool& proposed)
{
    if (context_.read_only || context_.access_level != kDocAccessManager) {
        name_->setReadOnly(true);
        path_edit_->setReadOnly(true);
        tree_->setEnabled(false);
        new_folder_->setEnabled(false);
        description_->setReadOnly(true);
        status_->setEnabled(false);
        tree_->setFocus();
        return;
    }
    if (context_.controller->HasWork(static_cast<std::int64_t>(context_.object_info->object_id))) {
        // A document with a work file keeps its name and folder, which the
        // file's place follows; New Folder would move it as the tree would.
        name_->setReadOnly(true);
        path_edit_->setReadOnly(true);
        tree_->setEnabled(false);
        new_folder_->setEnabled(false);
        status_->setFocus();
        return;
    }
    if (!context_.proposed_name.isEmpty()) {
        // This also runs OnNameChange, so the icon follows the proposed name's extension.
        name_->setText(context_.proposed_name);
        proposed = true;
    }
}

void CDocBasicInfoDlg::ShowIconFor(const QString& extension)
{
    icon_index_ = images_->GetIconIndex(extension, false, false);
    icon_->setPixmap(images_->Icon(icon_index_, false).pixmap(kIconSize, kIconSize));
}

// Runs for each change of the text, typed or set by the page, so the icon follows the extension as
// it is typed.
void CDocBasicInfoDlg::OnNameChange(const QString& text)
{
    MarkModified();
    ShowIconFor(ExtensionOf(text));
}

// Returns true when the name is allowed and its extension is either unchanged or changed with the
// user's consent. A changed extension that was accepted goes into the header here, ahead of the
// folder checks in OnOK.
bool CDocBasicInfoDlg::ValidateName()
{
    const QString title = QStringLiteral("Invalid Document Name");
    const QString name = name_->text();
    if (const QString problem = DocumentNameProblem(name); !problem.isEmpty()) {
        WarnAtField(name_, title, problem);
        return false;
    }
    VellumcrestDocument& header = Header();
    // Case does not count, so going from "pdf" to "PDF" raises no question.
    if (ExtensionOf(name).compare(QString::fromStdString(header.GetExtension()), Qt::CaseInsensitive) == 0)
        return true;
    const PromptAnswer answer = prompter().Prompt(
        this,
        QStringLiteral("If you change a filename extension, the file may become unusable.\n\n"
                       "Are you sure you want to change it?"),
        QStringLiteral("Vellumcrest - Rename"), PromptIcon::Question, PromptButtons::YesNo);
    // Anything but Yes counts as a refusal. No second message follows; OnOK just returns the focus
    // to the name.
    if (answer != PromptAnswer::Yes)
        return false;
    header.SetDocumentName(name.toStdString());
    return true;
}

// Each failed check returns with the page still open. The folder checks stand before the writes
// below, so a refused folder leaves the stored folders, description and status as they were.
void CDocBasicInfoDlg::OnOK()
{
    if (!IsWindowOpen())
        return;
    if (!ValidateName()) {
        name_->setFocus();
        return;
    }
    const QString title = QStringLiteral("Invalid Folder");
    const QStringList folders = tree_->GetSelectedPath();
    if (folders.isEmpty()) {
        WarnAtField(path_edit_, title, QStringLiteral("You must assign a folder location for the document"));
        return;
    }
    // The typed text is tested as well as the tree's selection, since the folders that get stored
    // come from the tree alone.
    if (ContainsAnyOf(path_edit_->text(), kFolderNameForbidden)) {
        WarnAtField(path_edit_, title,
                    QStringLiteral("A folder name cannot contain the following characters:\n\n    ") +
                        ListOfCharacters(kFolderNameForbidden));
        return;
    }
    VellumcrestDocument& header = Header();
    header.SetDocumentName(name_->text().toStdString());
    std::vector<std::string> names;
    for (const QString& folder : folders)
        names.push_back(folder.toStdString());
    header.SetPathFolders(names);
    header.SetDescription(description_->OutsideText().toStdString());
    const QString status = status_->currentText();
    // While the combo box still shows the cut status, the whole stored one is written back, so
    // pressing OK does not shorten it. In other cases the combo box's own text is used.
    header.SetStatus(
        (status_kept_.Holds(status) ? status_kept_.Whole() : StatusComboText(*status_)).toStdString());
    EndWithOk();
}

// Selects a path one level below the current one and opens its item for renaming: with "Sales"
// selected, the path becomes "Sales", "New Folder". With nothing selected it is a top-level
// folder. OnOK reads the same selection, so the document moves there too.
void CDocBasicInfoDlg::OnNewFolder()
{
    QStringList names = tree_->GetSelectedPath();
    names.append(QStringLiteral("New Folder"));
    // The item is edited only if the selection worked and there is an item to edit.
    if (!tree_->SelectPath(names) || tree_->SelectedItem() == nullptr)
        return;
    tree_->setFocus();
    tree_->editItem(tree_->SelectedItem());
}
