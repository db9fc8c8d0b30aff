/*
 * Collects the name, folder, status, descriptions and upload options for one document or a batch,
 * in five modes. The constructor only places the controls; OnInitDialog fills them from the
 * settings, and SetUpForMode then overrides values and hides or disables what the mode does not
 * use. DoExit switches on the same modes the other way round: it reads the controls, checks those
 * that count and writes the settings. The two switches belong together, since placeholder text
 * shown by one must not be stored by the other.
 */
#include "ui/documents/create_wizard/create_wiz_page_names.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/store_path/path_edit_ctrl.h"
#include "ui/components/store_path/path_tree_ctrl.h"
#include "ui/components/warnings/warning_kinds.h"
#include "ui/documents/create_wizard/create_wiz_checks.h"
#include "ui/documents/create_wizard/create_wiz_info.h"
#include "ui/documents/create_wizard/create_wiz_services.h"
#include "ui/documents/create_wizard/create_wiz_texts.h"
#include "ui/documents/queries/fill_status_combo.h"
#include "ui/documents/state/document_create_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// QString reads the std::string as UTF-8 and toStdString() writes UTF-8, so names outside ASCII
// survive the way into the controls and back.
QStringList ToQStringList(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list.append(QString::fromStdString(name));
    return list;
}

std::vector<std::string> ToStdStrings(const QStringList& names)
{
    std::vector<std::string> list;
    for (const QString& name : names)
        list.push_back(name.toStdString());
    return list;
}

// A disabled box still reports its tick through isChecked(), so StoreCommonFields stores it
// although the user can no longer change it.
void TickAndDisable(QCheckBox* box)
{
    box->setChecked(true);
    box->setEnabled(false);
}

} // namespace

CCreateWizPageNames::CCreateWizPageNames(CreateWizInfo& info, QWidget* parent) : CreateWizPage(info, parent)
{
    BuildControls();
}

void CCreateWizPageNames::BuildControls()
{
    constexpr int kLeft = 8;
    constexpr int kWidth = kCreateWizPageWidth - 2 * kLeft;
    icon_ = PlaceControl(new QLabel(this), kIdNamesIcon, QRect(kLeft, 66, 32, 32));
    name_ = PlaceControl(new QLineEdit(this), kIdNamesName, QRect(kLeft + 40, 72, kWidth - 40, 22));

    folder_group_ = PlaceControl(new QGroupBox(QStringLiteral("Document Folder:"), this), kIdNamesFolderGroup,
                                 QRect(kLeft, 102, kWidth, 150));
    tree_ = PlaceControl(new CVellumPathTreeCtrl(this), kIdNamesFolderTree, QRect(16, 120, kWidth - 16, 96));
    // The field runs from 16 to kWidth - 98 and the button from kWidth - 90 to kWidth. That leaves
    // a gap of 8 between them and ends the button flush with the tree above.
    edit_ = PlaceControl(new CVellumPathEditCtrl(this), kIdNamesFolderEdit, QRect(16, 222, kWidth - 114, 22));
    auto* new_folder = PlaceControl(new QPushButton(QStringLiteral("New Folder"), this), kIdNamesNewFolder,
                                    QRect(kWidth - 90, 221, 90, 24));
    new_folder->setAutoDefault(false);
    new_folder_ = new_folder;

    // The labels stand left of their fields; the boxes one a row.
    constexpr int kFieldLeft = kLeft + 160;
    // Each label starts 2 below the top of its field (260 against 258) and ends 2 short of it: 8 +
    // 158 = 166, with kFieldLeft at 168. A row moved here must be moved below as well.
    const struct
    {
        const char* text;
        int top;
    } labels[] = {
        {"Document Status:", 260}, {"Document Description:", 288}, {"First Version Description:", 316}};
    for (const auto& label : labels)
        PlaceControl(new QLabel(QString::fromLatin1(label.text), this), 0, QRect(kLeft, label.top, 158, 18));
    status_ = PlaceControl(new QComboBox(this), kIdNamesStatus, QRect(kFieldLeft, 258, kWidth - 160, 22));
    status_->setEditable(true);
    // Text confirmed with Enter joins the list in its alphabetical place, not at the end.
    status_->setInsertPolicy(QComboBox::InsertAlphabetically);
    description_ =
        PlaceControl(new QLineEdit(this), kIdNamesDescription, QRect(kFieldLeft, 286, kWidth - 160, 22));
    version_description_ = PlaceControl(new QLineEdit(this), kIdNamesVersionDescription,
                                        QRect(kFieldLeft, 314, kWidth - 160, 22));

    recursive_ = PlaceControl(new QCheckBox(QStringLiteral("Import Directories Recursively"), this),
                              kIdNamesRecursive, QRect(kLeft, 346, kWidth, 20));
    read_receipt_ =
        PlaceControl(new QCheckBox(QStringLiteral("Request read receipt for first version"), this),
                     kIdNamesReadReceipt, QRect(kLeft, 368, kWidth, 20));
    keep_locked_ = PlaceControl(new QCheckBox(QStringLiteral("Keep locked after upload"), this),
                                kIdNamesKeepLocked, QRect(kLeft, 390, kWidth, 20));
    secure_delete_ = PlaceControl(new QCheckBox(QStringLiteral("Securely delete original file(s)"), this),
                                  kIdNamesSecureDelete, QRect(kLeft, 412, kWidth, 20));

    connect(new_folder, &QPushButton::clicked, this, [this] { OnNewFolder(); });
    // The clicked signal comes from the user's clicks and not from setChecked(), so filling the
    // page from the settings raises no question.
    connect(secure_delete_, &QCheckBox::clicked, this,
            [this](bool checked) { OnSecureDeleteClicked(checked); });
    // In the same way textEdited leaves out setText(), which is why SetUpForMode calls ShowIconFor
    // itself. With several files the icon stands for no single name and is left alone.
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (FileCount() <= 1)
            ShowIconFor(text);
    });
}

// A missing file list counts as zero files, so callers need not test the pointer; FileCount() == 1
// also proves that front() can be used.
int CCreateWizPageNames::FileCount() const
{
    return info().files != nullptr ? static_cast<int>(info().files->size()) : 0;
}

void CCreateWizPageNames::OnInitDialog()
{
    CreateWizPage::OnInitDialog();
    CFolderTree* folders = info().folder_tree != nullptr ? info().folder_tree : &no_folders_;
    // When Init reports false the page starts from the empty path. DoExit refuses an empty path
    // for new documents, imported files and directories.
    if (!tree_->Init(edit_, folders, ToQStringList(settings().folders), true))
        tree_->SelectPath({});
    FillStatusCombo(*status_, services().GetStatusTexts());
    // Set after the list is filled, so that the settings' status is what stays in the field and
    // not an entry of the list.
    status_->setEditText(QString::fromStdString(settings().status));
    description_->setText(QString::fromStdString(settings().description));
    version_description_->setText(QString::fromStdString(settings().first_version_description));
    read_receipt_->setChecked(settings().request_read_receipt);
    keep_locked_->setChecked(settings().keep_locked_after_upload);
    secure_delete_->setChecked(settings().secure_delete_source_files);
    // Must come after the values above, because the mode replaces some of them, such as the
    // secure-delete tick of an import.
    SetUpForMode();

    AddControl(name_, {0, 0, 1, 0});
    AddControl(folder_group_, {0, 0, 1, 1});
    AddControl(tree_, {0, 0, 1, 1});
    AddControl(edit_, {0, 1, 1, 1});
    AddControl(new_folder_, {1, 1, 1, 1});
    // The file-type icon is a QLabel as well, but it stands at the top beside the name, so it is
    // kept out together with the banner.
    for (QLabel* label : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label != icon_ && ControlIdOf(label) != kIdCreateWizBanner)
            AddControl(label, {0, 1, 0, 1});
    }
    for (QWidget* field : {static_cast<QWidget*>(status_), static_cast<QWidget*>(description_),
                           static_cast<QWidget*>(version_description_)})
        AddControl(field, {0, 1, 1, 1});
    for (QCheckBox* box : {recursive_, read_receipt_, keep_locked_, secure_delete_})
        AddControl(box, {0, 1, 0, 1});
    ArrangeControls();
}

void CCreateWizPageNames::SetUpForMode()
{
    const QString automatic = QString::fromLatin1(kNamesSetAutomatically);
    switch (info().mode) {
    case kCreateWizNewDocument:
        recursive_->hide();
        // Both ticks replace what the settings asked for. The secure-delete box is hidden but
        // keeps its tick, and StoreCommonFields stores it like a visible one.
        keep_locked_->setChecked(true);
        secure_delete_->setChecked(true);
        secure_delete_->hide();
        name_->setText(QString::fromStdString(settings().name));
        original_name_ = name_->text();
        ShowIconFor(name_->text());
        break;
    case kCreateWizImportFiles:
        recursive_->hide();
        // The user's option takes the place of the tick just set from the settings.
        secure_delete_->setChecked(services().SecureDeleteImportsByDefault());
        if (FileCount() == 1) {
            // A name given by the caller goes before the file's own. With none given, a file
            // docs/plan.txt starts the field with plan.txt, and ValidateName later compares
            // extensions with that.
            const QString name = settings().name.empty() ? QFileInfo(info().files->front()).fileName()
                                                         : QString::fromStdString(settings().name);
            name_->setText(name);
            original_name_ = name;
            ShowIconFor(name);
        } else {
            name_->setText(QStringLiteral("Multiple documents selected"));
            name_->setEnabled(false);
        }
        break;
    case kCreateWizImportDirectory:
        name_->hide();
        icon_->hide();
        recursive_->show();
        recursive_->setChecked(true);
        folder_group_->setTitle(QStringLiteral("Root Document Folder:"));
        secure_delete_->setChecked(services().SecureDeleteImportsByDefault());
        // A request in the settings outranks a user option that is off, and the user cannot take
        // it back here.
        if (settings().secure_delete_source_files)
            TickAndDisable(secure_delete_);
        // A directory in our own temporary folder holds clear copies that
        // must not outlive their upload, whatever the user prefers.
        if (IsInsideFolder(info().directory, services().GetTempFolder())) {
            recursive_->hide();
            TickAndDisable(secure_delete_);
            secure_delete_->hide();
        }
        break;
    case kCreateWizImportDetected:
        name_->setText(automatic);
        name_->setEnabled(false);
        recursive_->hide();
        folder_group_->setTitle(QStringLiteral("Folder will be set automatically"));
        // The folder is not the user's choice in this mode, and DoExit stores neither it nor the
        // name. The status, the descriptions and the visible options stay open with the settings'
        // values.
        tree_->setEnabled(false);
        edit_->setEnabled(false);
        new_folder_->setEnabled(false);
        break;
    case kCreateWizInterOfficeCopy:
        name_->setText(automatic);
        name_->setEnabled(false);
        recursive_->setChecked(true);
        recursive_->hide();
        folder_group_->setTitle(QStringLiteral("Root Document Folder:"));
        TickAndDisable(secure_delete_);
        read_receipt_->setEnabled(false);
        keep_locked_->setEnabled(false);
        for (QWidget* field : {static_cast<QWidget*>(status_), static_cast<QWidget*>(description_),
                               static_cast<QWidget*>(version_description_)})
            field->setEnabled(false);
        // These texts are for show only: DoExit stores just the folder path in this mode, so they
        // do not reach the settings.
        status_->setEditText(QStringLiteral("Set automatically"));
        description_->setText(QStringLiteral("Set automatically"));
        version_description_->setText(QStringLiteral("Set automatically"));
        break;
    default:
        // The new-folder mode would end here too; CCreateWizPageFolder serves that one.
        VC_FATAL("CCreateWizPageNames::OnInitDialog");
    }
}

bool CCreateWizPageNames::OnSetActive()
{
    // This is the first page, so it offers Next but no Back.
    SetButtons(PropertySheet::kWizNext);
    return CreateWizPage::OnSetActive();
}

int CCreateWizPageNames::OnWizardNext()
{
    return DoExit() ? 0 : kStayOnPage;
}

// Checks the form of the name first, then asks before a change of extension. Case does not count:
// plan.txt to plan.TXT passes without a question, while plan.txt to plan.doc needs a Yes. An
// accepted name does not update original_name_, so coming back and leaving the page again repeats
// the question.
bool CCreateWizPageNames::ValidateName(const QString& name)
{
    const QString title = QStringLiteral("Invalid Document Name");
    if (const QString problem = DocumentNameProblem(name); !problem.isEmpty()) {
        WarnAtField(name_, title, problem);
        return false;
    }
    // The name the page started with: the settings' name, or the file's own
    // when the caller named none.
    const QString old_extension = ExtensionOf(original_name_);
    if (ExtensionOf(name).compare(old_extension, Qt::CaseInsensitive) != 0) {
        const PromptAnswer answer = services().GetPrompter().Prompt(
            this,
            QStringLiteral("If you change a filename extension, the file may become unusable.\n\n"
                           "Are you sure you want to change it?"),
            QStringLiteral("Vellumcrest - Rename"), PromptIcon::Question, PromptButtons::YesNo);
        if (answer != PromptAnswer::Yes)
            return false;
    }
    return true;
}

bool CCreateWizPageNames::ValidateFolder(const QStringList& folders)
{
    const QString title = QStringLiteral("Invalid Folder");
    if (folders.isEmpty()) {
        WarnAtField(edit_, title, QStringLiteral("You must assign a folder location for the new document"));
        return false;
    }
    // The whole text of the field is tested, not the names in the list one by one.
    if (ContainsAnyOf(edit_->text(), kFolderNameForbidden)) {
        WarnAtField(edit_, title,
                    QStringLiteral("A folder name cannot contain the following characters:\n\n    ") +
                        ListOfCharacters(kFolderNameForbidden));
        return false;
    }
    return true;
}

bool CCreateWizPageNames::DoExit()
{
    const QStringList folders = tree_->GetSelectedPath();
    switch (info().mode) {
    case kCreateWizNewDocument:
    case kCreateWizImportFiles: {
        // With several files the field holds the text "Multiple documents selected", which must be
        // neither checked nor stored as a name.
        const bool named = info().mode == kCreateWizNewDocument || FileCount() == 1;
        const QString name = name_->text();
        if (named && !ValidateName(name))
            return false;
        // Both checks come before the first write, so a refusal changes nothing in the settings.
        if (!ValidateFolder(folders))
            return false;
        if (named)
            settings().name = name.toStdString();
        StoreFolders(folders);
        settings().status = StatusComboText(*status_).toStdString();
        StoreCommonFields();
        break;
    }
    case kCreateWizImportDirectory:
        // The name field is hidden in this mode, so there is no name to check or store.
        if (folders.isEmpty()) {
            WarnAtField(edit_, QStringLiteral("Invalid Folder"),
                        QStringLiteral("You must assign a folder location for the new document"));
            return false;
        }
        StoreFolders(folders);
        settings().status = StatusComboText(*status_).toStdString();
        StoreCommonFields();
        // Goes into the wizard's info, not the settings, and in this mode alone. For a directory
        // in the temporary folder the box is hidden but still ticked, so the value is true.
        info().recursive = recursive_->isChecked();
        break;
    case kCreateWizImportDetected:
        settings().status = StatusComboText(*status_).toStdString();
        StoreCommonFields();
        break;
    case kCreateWizInterOfficeCopy:
        StoreFolders(folders);
        break;
    default:
        VC_FATAL("CCreateWizPageNames::DoExit");
    }
    StoreWizardPlacement();
    return true;
}

void CCreateWizPageNames::StoreFolders(const QStringList& folders)
{
    // Replaces the old path as a whole, so leaving the page twice does not double the names.
    settings().folders = ToStdStrings(folders);
}

void CCreateWizPageNames::StoreCommonFields()
{
    settings().description = description_->text().toStdString();
    settings().first_version_description = version_description_->text().toStdString();
    settings().request_read_receipt = read_receipt_->isChecked();
    settings().keep_locked_after_upload = keep_locked_->isChecked();
    // The page has no box for this option, so it is reset whatever the caller had set.
    settings().third_upload_option = false;
    settings().secure_delete_source_files = secure_delete_->isChecked();
}

void CCreateWizPageNames::ShowIconFor(const QString& name)
{
    const QString extension = ExtensionOf(name);
    // A leading dot names files of the extension; a name without one has the
    // generic file icon.
    const QString probe = extension.isEmpty() ? QStringLiteral("-") : QLatin1Char('.') + extension;
    // A name such as plan.txt is looked up as .txt, a name without an extension as a lone dash.
    const int index = system_images_.GetIconIndex(probe, false, false);
    icon_->setPixmap(system_images_.Icon(index, false).pixmap(32, 32));
}

void CCreateWizPageNames::OnNewFolder()
{
    QStringList names = tree_->GetSelectedPath();
    names.append(QStringLiteral("New Folder"));
    // Without a selected item there is nothing to rename, and editItem() needs an item.
    if (!tree_->SelectPath(names) || tree_->SelectedItem() == nullptr)
        return;
    tree_->setFocus();
    tree_->editItem(tree_->SelectedItem());
}

// Asks for consent when the user ticks secure deletion; taking the tick off needs none. The mode
// for detected files skips both the warning and the question.
void CCreateWizPageNames::OnSecureDeleteClicked(bool checked)
{
    if (!checked || info().mode == kCreateWizImportDetected)
        return;
    services().DoWarning(kWarningSecureDelete, this);
    // Tested after the warning, which may have held the user in a dialog for a while.
    if (!services().IsSessionReady())
        return;
    // Three files give "these documents when they are done uploading", one file "this document
    // when it is done uploading". A directory counts as several whatever FileCount() says.
    const bool several = FileCount() > 1 || info().mode == kCreateWizImportDirectory;
    const QString which = several ? QStringLiteral("these documents when they are")
                                  : QStringLiteral("this document when it is");
    const PromptAnswer answer = services().GetPrompter().Prompt(
        this, QStringLiteral("Are you sure you want to securely delete %1 done uploading?").arg(which),
        QStringLiteral("Vellumcrest"), PromptIcon::Question, PromptButtons::YesNo);
    // Anything but Yes takes the tick back; setChecked() sends no clicked signal, so this handler
    // is not entered again.
    if (answer != PromptAnswer::Yes)
        secure_delete_->setChecked(false);
}
