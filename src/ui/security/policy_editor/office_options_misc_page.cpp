/*
 * Shows the secure delete settings, the inactivity lockout, the feature flags and the customizable
 * texts of a policy, and takes the officer's changes back. Two static tables drive the flags and
 * the text list, so building, loading and storing loop over the same rows. The page is built in
 * the constructor, filled by OnInitDialog, checked by Validate and stored by HarvestControls. The
 * text buttons work differently: they act on the selected row's text type, and Import and Reset
 * write straight into the policy, then refresh the list.
 */
#include "ui/security/policy_editor/office_options_misc_page.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/shell/file_chooser.h"
#include "ui/components/warnings/warning_dlg_no_hide.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/security/policy_editor/policy_text_files.h"
#include "ui/security/security_session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdint>
#include <iterator>
#include <string>

namespace vc::security {

namespace {

// The type, not the row's position, identifies a text everywhere else: it is stored in the list
// item and handed to the policy's text functions.
struct TextRow
{
    const char* text;
    int type;
};

// The list's rows in order, each with the text type it edits.
constexpr TextRow kTextRows[COfficeOptionsMiscPage::kTextRowCount] = {
    {"Edit Warning", 0},
    {"View Warning", 1},
    {"Import Warning", 2},
    {"Export Warning", 3},
    {"Work Warning", 4},
    {"Secure Delete Warning", 5},
    {"Trust List Warning", 6},
    {"Key Generation Warning", 7},
    {"Key Recovery Warning", 8},
    {"Account Recovery Threshold Warning", 9},
    {"Unsafe Path Warning", 10},
    {"Key Trust Level Warning", 11},
    {"Remember Password Warning", 12},
    {"Email Warning", 13},
    {"Password Read Me", 14},
    {"Password Reset Read Me", 15},
    {"Account Recovery Read Me", 16},
    {"Login Warning", 17},
    {"Welcome Document", 18},
    {"Welcome Message", 19},
};

// These must agree with the types in kTextRows. They mark the texts that need special treatment
// for import, export or the file kind.
constexpr int kUnsafePathType = 10;
constexpr int kRememberPasswordType = 12;
constexpr int kWelcomeDocumentType = 18;
constexpr int kWelcomeMessageType = 19;

// The pointer to member ties a box to its policy field, so one loop can load the flags and another
// can store them without naming a field.
struct FlagBox
{
    int id;
    const char* text;
    bool COfficeOptions::*field;
    QRect place;
};

// The eleven feature boxes in the order of the page.
const FlagBox kFlagBoxes[] = {
    {kIdUseEfs, "Force use of EFS, where available", &COfficeOptions::UseEFS, QRect(10, 84, 405, 22)},
    {kIdAllowSecureDeleteSkip, "Allowing skipping of secure delete or work file protection",
     &COfficeOptions::AllowSecureDeleteSkip, QRect(10, 106, 405, 22)},
    {kIdAllowRememberPassword, "Allow \"Remember My Password\"", &COfficeOptions::AllowRememberPassword,
     QRect(10, 128, 405, 22)},
    {kIdDisplayLoginWarning, "Display Login Warning", &COfficeOptions::DisplayLoginWarning,
     QRect(10, 150, 405, 22)},
    {kIdAllowWarningSuppression, "Allow suppression of security warnings",
     &COfficeOptions::AllowWarningSuppression, QRect(10, 172, 405, 22)},
    {kIdAllowExport, "Allow Export command", &COfficeOptions::AllowExport, QRect(20, 216, 190, 20)},
    {kIdAllowArchive, "Allow Archive command", &COfficeOptions::AllowArchive, QRect(215, 216, 195, 20)},
    {kIdAllowEmail, "Allow Email command", &COfficeOptions::AllowEmail, QRect(20, 236, 190, 20)},
    {kIdAllowPrint, "Allow Print command", &COfficeOptions::AllowPrint, QRect(215, 236, 195, 20)},
    {kIdAllowEmailNotification, "Allow Email Notification command", &COfficeOptions::AllowEmailNotification,
     QRect(20, 256, 190, 20)},
    {kIdAllowExportToOffice, "Allow Export to Office command", &COfficeOptions::AllowExportToOffice,
     QRect(215, 256, 195, 20)},
};
// flags_ in the header has room for exactly 11 boxes and is indexed by the position in this table.
// A twelfth row would write past its end, so change both together.
static_assert(std::size(kFlagBoxes) == 11);

constexpr int kMinimumIterations = 1;
constexpr int kMaximumIterations = 50;
constexpr int kMaximumTimeout = 120;
constexpr const char* kDefaultTimeout = "60";
constexpr int kPseudorandomProcedure = 1;
constexpr int kTypeRole = Qt::UserRole;

// Import refuses these types outright, while export only asks for confirmation first.
bool CannotBeCustomised(int type)
{
    return type == kUnsafePathType || type == kRememberPasswordType;
}

// Finds the table row by its type. A type that no row carries is a programming error and ends in
// the fatal error, so callers need not handle a missing row.
const TextRow& RowOfType(int type)
{
    for (const TextRow& row : kTextRows) {
        if (row.type == type)
            return row;
    }
    VC_FATAL_TEXT("COfficeOptionsMiscPage", "an unexpected text type");
}

// The answer serves both as the file dialog's kind and as the extension of the suggested export
// name: "txt" for the Welcome Message, "rtf" for the other texts.
QString FileKindOf(int type)
{
    return type == kWelcomeMessageType ? QStringLiteral("txt") : QStringLiteral("rtf");
}

} // namespace

COfficeOptionsMiscPage::COfficeOptionsMiscPage(COfficeOptionsDlg& sheet, COfficeOptions& policy,
                                               SecuritySession& session)
    : COfficeOptionsPropertyPage(QString::fromLatin1(kMiscellaneousTab), sheet, policy), session_(session)
{
    BuildControls();
}

COfficeOptionsMiscPage::~COfficeOptionsMiscPage() = default;

// Creates the controls and connects them but puts in no policy values; OnInitDialog does that.
// Positions are fixed coordinates on a page of 425 by 444.
void COfficeOptionsMiscPage::BuildControls()
{
    AddGroup(this, QStringLiteral("Secure Delete Procedure"), QRect(10, 2, 405, 54));
    procedure_ = AddDropList(this, kIdSecureDeleteProcedure, QRect(20, 24, 230, 22));
    iterations_ = AddDigitsField(this, kIdSecureDeleteIterations, QRect(260, 24, 45, 22));
    AddCaption(this, QStringLiteral("repetitions"), QRect(310, 24, 95, 22));

    force_timeout_ =
        AddCheckBox(this, kIdForceInactivityTimeout,
                    QStringLiteral("Force use of inactivity timeout lockout"), QRect(10, 60, 255, 22));
    AddCaption(this, QStringLiteral("Maximum:"), QRect(268, 60, 62, 22));
    timeout_minutes_ = AddDigitsField(this, kIdInactivityMinutes, QRect(330, 60, 40, 22));
    AddCaption(this, QStringLiteral("minutes"), QRect(374, 60, 45, 22));

    AddGroup(this, QStringLiteral("Feature and Command Enabling"), QRect(10, 196, 405, 84));
    // flags_ and kFlagBoxes share the same index; OnInitDialog and HarvestControls rely on this
    // pairing.
    for (std::size_t index = 0; index < std::size(kFlagBoxes); ++index) {
        const FlagBox& box = kFlagBoxes[index];
        flags_[index] = AddCheckBox(this, box.id, QString::fromLatin1(box.text), box.place);
        ModifyOnCommand(flags_[index]);
    }

    AddGroup(this, QStringLiteral("Text Customization"), QRect(10, 284, 405, 156));
    texts_ = AddReportList(this, kIdTextsList, QRect(20, 304, 290, 128));
    texts_->setSelectionMode(QAbstractItemView::SingleSelection);
    texts_->setSelectionBehavior(QAbstractItemView::SelectRows);
    import_ = AddButton(this, kIdImportText, QStringLiteral("Import..."), QRect(320, 304, 85, 24));
    export_ = AddButton(this, kIdExportText, QStringLiteral("Export..."), QRect(320, 332, 85, 24));
    view_ = AddButton(this, kIdViewText, QStringLiteral("View"), QRect(320, 360, 85, 24));
    reset_ = AddButton(this, kIdResetText, QStringLiteral("Reset"), QRect(320, 388, 85, 24));
    resize(425, 444);

    ModifyOnCommand(procedure_);
    ModifyOnCommand(iterations_);
    ModifyOnCommand(timeout_minutes_);
    // The timeout box has its own handler because it also switches the minutes field; that handler
    // marks the page as modified itself. The signal is clicked, which setChecked does not emit, so
    // filling the page does not run it.
    connect(force_timeout_, &QCheckBox::clicked, this, &COfficeOptionsMiscPage::OnForceInactivityTimeout);
    // The buttons' states depend on the selected row, so each selection change works them out
    // again.
    connect(texts_, &QTreeWidget::itemSelectionChanged, this, &COfficeOptionsMiscPage::EnableButtons);
    connect(import_, &QPushButton::clicked, this, &COfficeOptionsMiscPage::OnImportWarning);
    connect(export_, &QPushButton::clicked, this, &COfficeOptionsMiscPage::OnExportWarning);
    connect(view_, &QPushButton::clicked, this, &COfficeOptionsMiscPage::OnViewWarning);
    connect(reset_, &QPushButton::clicked, this, &COfficeOptionsMiscPage::OnResetWarning);
}

QString COfficeOptionsMiscPage::WizardStep() const
{
    return QString::fromLatin1(kMiscellaneousTab);
}

// Fills the controls from the policy, bringing values outside the valid ranges to ones the page
// can show. The policy itself is not written here; a corrected value reaches it only through
// HarvestControls.
void COfficeOptionsMiscPage::OnInitDialog()
{
    BeginInitialising();
    const COfficeOptions& policy = Policy();
    const char* const function = "COfficeOptionsMiscPage::OnInitDialog";

    // Each entry carries the policy's number as its data, which findData looks up here and
    // HarvestControls reads back. The entries' order therefore has no effect on what is stored.
    procedure_->addItem(QStringLiteral("DoD 5220.22-M (3 pass)"), 0);
    procedure_->addItem(QStringLiteral("Pseudorandom Data (1 pass)"), 1);
    int procedure = procedure_->findData(policy.SecureDeleteProcedure);
    // findData answers -1 for a number without an entry. Without the fallback the list would show
    // no selection.
    if (procedure < 0) {
        NoteCorrection(function, "the secure delete procedure is unknown; it opens as \"Pseudorandom Data\"");
        procedure = procedure_->findData(kPseudorandomProcedure);
    }
    procedure_->setCurrentIndex(procedure);

    // Zero opens as 1 without a logged correction, unlike other values outside the range: 75 is
    // noted and opens as 50, and -3 is noted and opens as 1.
    int iterations = policy.SecureDeleteIterations;
    if (iterations == 0) {
        iterations = kMinimumIterations;
    } else if (iterations < kMinimumIterations || iterations > kMaximumIterations) {
        NoteCorrection(function,
                       "the secure delete repetitions are out of range; they open at the nearest bound");
        iterations = iterations < kMinimumIterations ? kMinimumIterations : kMaximumIterations;
    }
    // Covers the silent step from 0 to 1 too, which no NoteCorrection call has reported.
    if (iterations != policy.SecureDeleteIterations)
        ModifiedOnceInitialised(); // so that OK stores the value shown
    iterations_->setText(QString::number(iterations));

    // Zero means that no timeout is forced. A stored 500 opens as 120 and a stored -5 as 0, which
    // leaves the box unticked.
    int timeout = policy.InactivityTimeoutMaximum;
    if (timeout < 0) {
        NoteCorrection(function, "the inactivity timeout is negative; it opens as not forced");
        timeout = 0;
    } else if (timeout > kMaximumTimeout) {
        NoteCorrection(function, "the inactivity timeout is above 120 minutes; it opens as 120");
        timeout = kMaximumTimeout;
    }
    // From 1 minute up the box is ticked and the number shown. At 0 the field stays empty, which
    // lets OnForceInactivityTimeout put in its default when the box is ticked later.
    force_timeout_->setChecked(timeout >= 1);
    timeout_minutes_->setEnabled(timeout >= 1);
    if (timeout >= 1)
        timeout_minutes_->setText(QString::number(timeout));

    for (std::size_t index = 0; index < std::size(kFlagBoxes); ++index)
        flags_[index]->setChecked(policy.*kFlagBoxes[index].field);

    const int shares[] = {2, 1};
    SetShareColumns(*texts_, {QStringLiteral("Text"), QStringLiteral("Custom")}, shares, 3);
    for (const TextRow& row : kTextRows) {
        auto* item = new QTreeWidgetItem(QStringList{QString::fromLatin1(row.text)});
        // SelectedType and RefreshCustomWarningsStatus read the type back from this role, so
        // neither depends on the order of the rows.
        item->setData(0, kTypeRole, row.type);
        item->setToolTip(0, QString::fromLatin1(row.text));
        texts_->addTopLevelItem(item);
    }
    VC_CHECK(texts_->topLevelItemCount() == kTextRowCount, "COfficeOptionsMiscPage::OnInitDialog");
    // Needs the rows to be in the list already. It fills their second column and also sets the
    // buttons, which stay disabled while no row is selected.
    RefreshCustomWarningsStatus();
    EndInitialisingLater();
}

// Types below kWarningKindCount are judged by COfficeOptions. The types after them count as custom
// as soon as their text is not empty, so storing an empty text turns them back to "no".
bool COfficeOptionsMiscPage::IsCustom(int type) const
{
    if (type < kWarningKindCount)
        return COfficeOptions::IsWarningCustom(&Policy(), type);
    return !Policy().GetText(type).empty();
}

// Must run after each change of a text, because both the "Custom" column and the Reset button
// depend on IsCustom.
void COfficeOptionsMiscPage::RefreshCustomWarningsStatus()
{
    for (int row = 0; row < texts_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = texts_->topLevelItem(row);
        const int type = item->data(0, kTypeRole).toInt();
        VC_CHECK(type >= 0 && type < kPolicyTextCount, "COfficeOptionsMiscPage::RefreshCustomWarningsStatus");
        item->setText(1, IsCustom(type) ? QStringLiteral("yes") : QStringLiteral("no"));
    }
    EnableButtons();
}

// The list allows a single selection, so the first selected item is the only one. Callers must
// test for -1 before using the type.
int COfficeOptionsMiscPage::SelectedType() const
{
    const QList<QTreeWidgetItem*> selected = texts_->selectedItems();
    if (selected.isEmpty())
        return -1;
    return selected.front()->data(0, kTypeRole).toInt();
}

// View works only for types below kWarningKindCount, and Reset only where there is a custom text
// to remove. The selected test comes first in each condition, so IsCustom is not called with -1.
void COfficeOptionsMiscPage::EnableButtons()
{
    const int type = SelectedType();
    const bool selected = type >= 0;
    import_->setEnabled(selected);
    export_->setEnabled(selected);
    view_->setEnabled(selected && type < kWarningKindCount);
    reset_->setEnabled(selected && IsCustom(type));
}

void COfficeOptionsMiscPage::OnForceInactivityTimeout()
{
    if (force_timeout_->isChecked()) {
        timeout_minutes_->setEnabled(true);
        // A number already in the field is kept, so unticking and ticking the box again brings
        // back what was typed. Only an empty field gets the default of 60.
        if (timeout_minutes_->text().isEmpty())
            timeout_minutes_->setText(QString::fromLatin1(kDefaultTimeout));
    } else {
        timeout_minutes_->setEnabled(false);
    }
    SetPageModified(true);
}

// Goes from the selected type through the file choice and the reading to the policy. Any early
// return leaves the policy's text and the page's modified state as they were.
void COfficeOptionsMiscPage::OnImportWarning()
{
    const int type = SelectedType();
    if (type < 0)
        return;
    Prompter& prompter = session_.GetPrompter();
    const QString caption = QString::fromLatin1(kPolicyMessageCaption);
    // Tested before the file dialog opens, so the officer does not choose a file in vain.
    if (CannotBeCustomised(type)) {
        prompter.Prompt(this, QStringLiteral("This warning cannot be customized."), caption,
                        PromptIcon::Information, PromptButtons::Ok);
        return;
    }
    QString path;
    if (!GetOpenPathFilename(path, QStringLiteral("Choose a file to import"), FileKindOf(type), this))
        return;

    std::string text;
    const PolicyTextFileResult read = ReadPolicyTextFile(path.toStdString(), text);
    const QString reason = QString::fromStdString(read.error_text);
    // Shows the reason to the officer and writes the same reason to the trace log, where log_step
    // names the operation that failed.
    const auto fail = [&](const char* message, const char* log_step) {
        prompter.Prompt(this, QString::fromLatin1(message) + reason, caption, PromptIcon::Warning,
                        PromptButtons::Ok);
        LogMessageFormat("COfficeOptionsMiscPage::OnImportWarning - %s failed - %s", log_step,
                         read.error_text.c_str());
    };
    // Only Done leaves the switch by break; the other cases return. The code below therefore runs
    // only with a text that was read completely.
    switch (read.step) {
    case PolicyTextFileStep::Done:
        break;
    case PolicyTextFileStep::Open:
        fail("Unable to open file:\n\n", "CreateFile");
        return;
    case PolicyTextFileStep::Size:
        fail("Unable to get file size:\n\n", "GetFileSize64");
        return;
    case PolicyTextFileStep::Read:
    case PolicyTextFileStep::Write:
        fail("Read file failed:\n\n", "ReadFile64");
        return;
    // An empty text is what OnResetWarning stores, so taking an empty file would act as a reset
    // without its confirmation.
    case PolicyTextFileStep::Empty:
        prompter.Prompt(this, QStringLiteral("File is empty."), QString(), PromptIcon::None,
                        PromptButtons::Ok);
        return;
    case PolicyTextFileStep::TooLarge:
        prompter.Prompt(this, QStringLiteral("The file is too large."), caption, PromptIcon::Warning,
                        PromptButtons::Ok);
        return;
    }
    // The text is moved into the call and must not be used afterwards. The list is refreshed after
    // the policy has changed, so the row's column and the Reset button show the new state.
    Policy().SetText(type, std::move(text));
    RefreshCustomWarningsStatus();
    SetPageModified(true);
}

// Writes the selected text to a file the officer chooses. It reads the policy being edited, so a
// text imported a moment ago is exported, and it changes neither the policy nor the modified
// state.
void COfficeOptionsMiscPage::OnExportWarning()
{
    const int type = SelectedType();
    if (type < 0)
        return;
    Prompter& prompter = session_.GetPrompter();
    const QString caption = QString::fromLatin1(kPolicyMessageCaption);
    // The question is asked only for the two fixed warnings, since && skips the prompt for other
    // types. Any answer but Yes ends the export.
    if (CannotBeCustomised(type) &&
        prompter.Prompt(this,
                        QStringLiteral("This warning cannot be customized.\n\nDo you wish to export the "
                                       "warning anyway?"),
                        caption, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    const QString kind = FileKindOf(type);
    // The path goes in as a suggestion and comes back as the officer's choice. For the type of
    // "Email Warning" the suggestion is "Email Warning.rtf"; for the welcome message it is
    // "Welcome Message.txt".
    QString path = QStringLiteral("%1.%2").arg(QString::fromLatin1(RowOfType(type).text), kind);
    if (!GetSavePathFilename(path, QStringLiteral("Choose save file"), kind, this))
        return;

    // The last branch takes any remaining type as the welcome message. A new text type beyond the
    // warnings needs its own branch here, or it would be exported with the wrong text.
    std::string text;
    if (type < kWarningKindCount)
        Policy().GetWarningText(type, text);
    else if (type == kWelcomeDocumentType)
        text = Policy().GetWelcomeDocumentText();
    else
        text = Policy().GetWelcomeMessageText();

    const PolicyTextFileResult written = WritePolicyTextFile(path.toStdString(), text);
    const QString reason = QString::fromStdString(written.error_text);
    if (written.step == PolicyTextFileStep::Done) {
        prompter.Prompt(this, QStringLiteral("Export complete."), caption, PromptIcon::Information,
                        PromptButtons::Ok);
        return;
    }
    // A failure at any step but Open means that the file could be opened, so the message and the
    // log speak of writing rather than creating.
    const bool created = written.step != PolicyTextFileStep::Open;
    prompter.Prompt(this,
                    (created ? QStringLiteral("Unable to write file:\n\n")
                             : QStringLiteral("Unable to create file:\n\n")) +
                        reason,
                    caption, PromptIcon::Warning, PromptButtons::Ok);
    LogMessageFormat("COfficeOptionsMiscPage::OnExportWarning - %s failed - %s",
                     created ? "WriteFile64" : "CreateFile", written.error_text.c_str());
}

void COfficeOptionsMiscPage::OnViewWarning()
{
    const int type = SelectedType();
    // Repeats the condition under which EnableButtons enables View, because this public method can
    // also be called without the button.
    if (type < 0 || type >= kWarningKindCount)
        return;
    CWarningDlgNoHide dialog(type, &Policy(), this);
    dialog.DoModal();
}

void COfficeOptionsMiscPage::OnResetWarning()
{
    const int type = SelectedType();
    if (type < 0)
        return;
    if (session_.GetPrompter().Prompt(
            this,
            QStringLiteral(
                "Are you sure you want to reset the text for the selected item to its default value?"),
            QString::fromLatin1(kPolicyMessageCaption), PromptIcon::Question,
            PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The default is not copied into the policy: an empty text stands for it. HarvestControls does
    // not touch the texts, so the page is marked as modified here.
    Policy().SetText(type, std::string());
    RefreshCustomWarningsStatus();
    SetPageModified(true);
}

// Stops at the first invalid field, so the officer gets one warning at a time, placed at the
// control concerned. Text without a readable number is refused before the range is looked at.
bool COfficeOptionsMiscPage::Validate()
{
    int number = 0;
    if (!ReadLeadingNumber(iterations_->text(), number) || number < kMinimumIterations ||
        number > kMaximumIterations) {
        WarnAtControl(
            iterations_, QStringLiteral("Invalid Number of Repetitions"),
            QStringLiteral("The number of secure delete procedure repetitions must be between 1 and 50."));
        return false;
    }
    // The minutes count only while the box is ticked. An empty or invalid number left in the
    // disabled field does not block the page.
    if (force_timeout_->isChecked() &&
        (!ReadLeadingNumber(timeout_minutes_->text(), number) || number < 1 || number > kMaximumTimeout)) {
        WarnAtControl(
            timeout_minutes_, QStringLiteral("Invalid Timeout"),
            QStringLiteral("The maximum inactivity timeout time in minutes must be between 1 and 120."));
        return false;
    }
    return true;
}

// Has to run after Validate has accepted the page: the results of ReadLeadingNumber are not tested
// here, and the ranges are not checked again.
void COfficeOptionsMiscPage::HarvestControls()
{
    COfficeOptions& policy = Policy();
    AssignPolicyValue(policy, policy.SecureDeleteProcedure,
                      static_cast<std::int32_t>(procedure_->currentData().toInt()));
    int iterations = 0;
    ReadLeadingNumber(iterations_->text(), iterations);
    AssignPolicyValue(policy, policy.SecureDeleteIterations, static_cast<std::int32_t>(iterations));
    // Stays 0 when the box is unticked, whatever number the disabled field still holds; 0 is the
    // stored form of "not forced".
    int timeout = 0;
    if (force_timeout_->isChecked())
        ReadLeadingNumber(timeout_minutes_->text(), timeout);
    AssignPolicyValue(policy, policy.InactivityTimeoutMaximum, static_cast<std::int32_t>(timeout));
    for (std::size_t index = 0; index < std::size(kFlagBoxes); ++index)
        AssignPolicyValue(policy, policy.*kFlagBoxes[index].field, flags_[index]->isChecked());
}

} // namespace vc::security
