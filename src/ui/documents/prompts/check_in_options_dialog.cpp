/*
 * Asks for the version description and upload options of a check-in. The constructor builds the
 * controls, OnInitDialog sizes the window and loads its placement, and OnButton copies the
 * controls into choices_ on OK only. OK and Cancel both save the placement.
 * StoreShowCheckInOptions separately turns the Shift choice into a user option.
 */
#include "ui/documents/prompts/check_in_options_dialog.h"

#include "ui/components/session_ports/central_interface.h"
#include "ui/documents/prompts/prompt_pictograms.h"
#include "ui/documents/prompts/prompt_placements.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

CheckInOptionsDialog::CheckInOptionsDialog(bool several, bool shift_only, QWidget* parent)
    : ResizableDocumentPrompt(parent, QStringLiteral("Vellumcrest - Check-in Options"))
{
    setWindowIcon(PromptWindowIcon(PromptWindowPicture::CheckIn));
    keep_locked_ = AddCheckBox(several ? QStringLiteral("Keep documents locked")
                                       : QStringLiteral("Keep document locked"),
                               kIdKeepLocked);
    secure_delete_ =
        AddCheckBox(several ? QStringLiteral("Secure delete the local files for these documents after upload")
                            : QStringLiteral("Secure delete the local file for this document after upload"),
                    kIdSecureDeleteAfterUpload);
    AddToColumn(new QLabel(QStringLiteral("Version Description:"), this));
    description_ = new QPlainTextEdit(this);
    SetControlId(description_, kIdVersionDescription);
    description_->setTabChangesFocus(true);
    AddToColumn(description_, 1);
    read_receipt_ = AddCheckBox(QStringLiteral("Request read receipt"), kIdRequestReadReceipt);
    shift_only_ =
        AddCheckBox(QStringLiteral("Show these options only when the Shift key is held down"), kIdShiftOnly);
    // The one box preset by the caller; several affects only the labels.
    shift_only_->setChecked(shift_only);
    AddButton(QStringLiteral("OK"), kPromptOk)->setDefault(true);
    AddCancelAndHelp(HelpTopic::LocksAndVersions);
}

void CheckInOptionsDialog::OnInitDialog()
{
    // A size hint of 380 by 340 becomes 420 by 340. Set before LoadPlacement, so that a stored
    // placement can replace it.
    resize(sizeHint().expandedTo(QSize(420, 300)));
    ResizableDocumentPrompt::OnInitDialog();
    LoadPlacement(parentWidget(), kPromptSettingsSection, kCheckInOptionsPlacement);
    description_->setFocus();
}

void CheckInOptionsDialog::OnButton(int id)
{
    if (id == kPromptOk) {
        // Read out before the base class handles the button below.
        choices_.description = description_->toPlainText();
        choices_.keep_locked = keep_locked_->isChecked();
        choices_.third_option = false;
        choices_.secure_delete = secure_delete_->isChecked();
        choices_.request_read_receipt = read_receipt_->isChecked();
        choices_.shift_only = shift_only_->isChecked();
        SavePlacement();
    }
    ResizableDocumentPrompt::OnButton(id);
}

void CheckInOptionsDialog::OnCancel()
{
    SavePlacement();
    ResizableDocumentPrompt::OnCancel();
}

void CheckInOptionsDialog::SavePlacement()
{
    // The qualifier is needed: inside this class the plain name finds the member without
    // arguments, which hides the one in CResize.
    CResize::SavePlacement(kPromptSettingsSection, kCheckInOptionsPlacement);
}

bool StoreShowCheckInOptions(CCentralInterface& central, bool shift_only)
{
    COptions& options = central.GetUserOptions();
    // The stored option has the opposite sense, so unequal values already agree and nothing is
    // written. Stored true with shift_only true are equal: false is stored and true returned.
    if (options.Items().show_check_in_options != shift_only)
        return false;
    options.SetItem(&COptions::StoredItems::show_check_in_options, !shift_only);
    return true;
}
