/*
 * Edits the document settings of the options. The constructor builds the controls without values,
 * FillControls loads the stored ones, Validate checks the one field that takes free input, and
 * OnOK writes the controls back. OnOK checks nothing itself, so it relies on Validate having
 * returned true. Drop lists are matched by item data and not by position: the number attached to
 * an entry is what goes into the options, so entries can be reordered but not renumbered.
 */
#include "ui/users/options/options_page_documents.h"

#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/shell/options/user_options.h"
#include "ui/users/options/options_ids.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace vc::users {

namespace {

// Both limits are allowed values. The refusal text in Validate spells them out as 1 and 1000, so a
// change here needs the same change there.
constexpr int kMinimumRecentCount = 1;
constexpr int kMaximumRecentCount = 1000;

} // namespace

COptionsPageDocuments::COptionsPageDocuments(COptionsTabDlg& sheet, COptions& options)
    : COptionsPropertyPage(QString::fromLatin1(kDocumentsTab), sheet, options)
{
    using namespace vc::security;
    AddCaption(this, QStringLiteral("Double-click in the main view defaults to: "), QRect(10, 8, 230, 22));
    double_click_ = AddDropList(this, kIdDoubleClickAction, QRect(245, 8, 170, 22));
    // The data differ from the order shown: the first entry carries 2, while Edit is 0 and View is
    // 1. A stored 0 therefore selects the second entry. Storing the position in place of the data
    // would turn Edit into View.
    double_click_->addItem(QStringLiteral("prompt for behavior"), 2);
    double_click_->addItem(QStringLiteral("Edit"), 0);
    double_click_->addItem(QStringLiteral("View"), 1);

    AddCaption(this, QStringLiteral("When editing or viewing a document:"), QRect(10, 36, 405, 20));
    other_files_ = AddDropList(this, kIdOtherFilesAction, QRect(10, 58, 405, 22));
    other_files_->addItem(QStringLiteral("do not automatically work with other files"), 0);
    other_files_->addItem(QStringLiteral("automatically work with files in current folder"), 1);
    other_files_->addItem(QStringLiteral("automatically work with files in current folder and subfolders"),
                          2);
    other_files_->addItem(QStringLiteral("prompt user for behavior"), 3);

    AddCaption(this, QStringLiteral("Number of recent documents to display:"), QRect(10, 88, 250, 22));
    recent_count_ = AddDigitsField(this, kIdRecentDocumentCount, QRect(265, 88, 60, 22));

    AddGroup(this, QStringLiteral("Automatic folder selection for newly imported/created documents"),
             QRect(10, 116, 405, 54));
    AddCaption(this, QStringLiteral("Document folder defaults to:"), QRect(20, 138, 180, 22));
    folder_default_ = AddDropList(this, kIdDocumentFolderDefault, QRect(205, 138, 200, 22));
    folder_default_->addItem(QStringLiteral("(none)"), 0);
    folder_default_->addItem(QStringLiteral("file import directory"), 1);
    folder_default_->addItem(QStringLiteral("currently selected Vellumcrest folder"), 2);

    AddGroup(this, QStringLiteral("Confirmation prompts"), QRect(10, 176, 405, 54));
    check_in_options_ = AddCheckBox(this, kIdShowCheckInOptions, QStringLiteral("Show check-in options"),
                                    QRect(20, 198, 190, 22));
    delete_prompt_ = AddCheckBox(this, kIdShowDeletePrompt, QStringLiteral("Show mark for deletion prompt"),
                                 QRect(215, 198, 195, 22));

    AddGroup(this, QStringLiteral("Systray ballon notifications for created documents"),
             QRect(10, 236, 405, 50));
    created_balloons_ = AddBalloonChoice(this, kIdCreatedDocumentBalloons, QRect(20, 256, 385, 22));
    AddGroup(this, QStringLiteral("Systray ballon notifications for modified documents"),
             QRect(10, 292, 405, 50));
    modified_balloons_ = AddBalloonChoice(this, kIdModifiedDocumentBalloons, QRect(20, 312, 385, 22));

    AddGroup(this, QStringLiteral("Importing documents"), QRect(10, 348, 405, 50));
    secure_delete_import_ =
        AddCheckBox(this, kIdSecureDeleteImported, QStringLiteral("Secure Delete imported file by default"),
                    QRect(20, 368, 385, 22));
    // The last group ends at 348 + 50 = 398, and 8 pixels of margin make 406; a group added below
    // must raise this height too.
    resize(425, 406);

    // The list names its element type because the pointers are of three different control classes;
    // from a bare braced list the loop could not deduce one.
    for (QWidget* control : std::initializer_list<QWidget*>{
             double_click_, other_files_, recent_count_, folder_default_, check_in_options_, delete_prompt_,
             created_balloons_, modified_balloons_, secure_delete_import_})
        ReportOnCommand(control);
}

COptionsPageDocuments::~COptionsPageDocuments() = default;

void COptionsPageDocuments::FillControls()
{
    const COptions::StoredItems& items = Options().Items();
    SelectItemData(*double_click_, items.document_double_click);
    SelectItemData(*other_files_, items.automatic_work_files);
    // Shown as plain decimal digits, the form that Validate and OnOK read back through
    // ReadDecimal.
    recent_count_->setText(QString::number(items.recent_documents));
    SelectItemData(*folder_default_, items.new_document_folder);
    check_in_options_->setChecked(items.show_check_in_options);
    delete_prompt_->setChecked(items.confirm_document_deletion);
    SelectItemData(*created_balloons_, items.new_document_balloons);
    SelectItemData(*modified_balloons_, items.modified_document_balloons);
    secure_delete_import_->setChecked(items.delete_source_after_import);
}

// Only the count can be refused, as the other controls offer fixed choices. 1 and 1000 pass; 0 and
// 1001 bring up the warning at the field and return false.
bool COptionsPageDocuments::Validate()
{
    const int count = ReadDecimal(recent_count_->text());
    if (count < kMinimumRecentCount || count > kMaximumRecentCount) {
        WarnAtControl(
            recent_count_, QStringLiteral("Invalid Recent Document Count"),
            QStringLiteral("You must enter a valid count value for recent documents.\nPlease enter a "
                           "value of at between 1 and 1000."));
        return false;
    }
    return true;
}

void COptionsPageDocuments::OnOK()
{
    using Items = COptions::StoredItems;
    COptions& options = Options();
    const Items& items = options.Items();
    // For a drop list the stored value goes along as the second argument of SelectedItemData; the
    // check boxes need none, since isChecked yields true or false in any case.
    options.SetItem(&Items::document_double_click,
                    SelectedItemData(*double_click_, items.document_double_click));
    options.SetItem(&Items::automatic_work_files,
                    SelectedItemData(*other_files_, items.automatic_work_files));
    // The cast to unsigned relies on the range held by Validate: a negative number would turn into
    // a huge count, -1 into 4294967295.
    options.SetItem(&Items::recent_documents, static_cast<std::uint32_t>(ReadDecimal(recent_count_->text())));
    options.SetItem(&Items::new_document_folder,
                    SelectedItemData(*folder_default_, items.new_document_folder));
    options.SetItem(&Items::show_check_in_options, check_in_options_->isChecked());
    options.SetItem(&Items::confirm_document_deletion, delete_prompt_->isChecked());
    options.SetItem(&Items::new_document_balloons,
                    SelectedItemData(*created_balloons_, items.new_document_balloons));
    options.SetItem(&Items::modified_document_balloons,
                    SelectedItemData(*modified_balloons_, items.modified_document_balloons));
    options.SetItem(&Items::delete_source_after_import, secure_delete_import_->isChecked());
}

} // namespace vc::users
