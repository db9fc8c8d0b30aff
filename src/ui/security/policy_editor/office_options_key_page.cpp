/*
 * Edits the part of the policy that covers key expiry, password-reset questions and account
 * recovery by agents. OnInitDialog copies the policy into the controls, the handlers then change
 * only the controls and a few flags, and HarvestControls writes the result back. Validate has to
 * pass before HarvestControls, which reads the months without checking them again. Three flags
 * carry what the controls cannot show: defaults_ says the questions are the built-in set, and the
 * two changed flags say whether the officer clicked a box, which decides if an optional mode
 * survives.
 */
#include "ui/security/policy_editor/office_options_key_page.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/security/keys/fingerprint_controls.h"
#include "ui/security/office_options.h"
#include "ui/security/policy_editor/office_options_ids.h"
#include "ui/security/policy_editor/policy_editor_controls.h"
#include "ui/security/security_session.h"
#include "ui/shell/options/text_fold.h"
#include "ui/shell/ports/engine_port.h"
#include "ui/users/share_lists/share_list_dlg.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>

#include <memory>

namespace vc::security {

namespace {

const QString kNewQuestion = QStringLiteral("New Question");
constexpr const char* kAgentsLeftOutText =
    "One or more users in the default recovery agents list have been disabled or have insufficient "
    "keys.\nThese users will be removed from the list.";
constexpr const char* kResetQuestionsText = "Are you sure you want to reset to the default questions?";
constexpr const char* kQuestionExistsText = "This question already exists.";
// The lower limit for both the total and the threshold, and the value written for both when
// recovery is turned off. Validate's messages spell out 2 and 255 as text, so they must change
// together with these constants.
constexpr int kMinimumAgents = 2;
constexpr int kMaximumAgents = 255;
// Enrolment offered but not required: the box shows it unticked.
constexpr std::int32_t kOptionalMode = 2;

// A box shows only on (mode 1) or off, so an optional mode stays until the
// officer changes the box.
bool KeepsOptionalMode(std::int32_t mode, bool box_changed)
{
    // With a stored mode of 2 and an untouched box this is true and the 2 stays. Ticking the box
    // and unticking it again counts as a change, so the mode then becomes 0.
    return mode == kOptionalMode && !box_changed;
}

// Hands the end of an in-place edit to the page once the editor has closed,
// so that a refusal's message box does not take the focus from an open
// editor (which would end the edit a second time).
class QuestionEditDelegate : public QStyledItemDelegate
{
public:
    // The page is held through a QPointer, which turns null if the page is destroyed before the
    // delegate, whose owner is the list.
    QuestionEditDelegate(COfficeOptionsKeyPage& page, QObject* parent)
        : QStyledItemDelegate(parent), page_(&page)
    {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // Returning no editor stops every way of starting an edit, by click, key or button, while
        // password reset is unticked.
        if (page_ == nullptr || !page_->CanEditQuestions())
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Does not write to the model, unlike the base class. The page decides whether the text is
    // accepted, so a refused edit leaves the old question in the row without having to restore it.
    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        const auto* field = qobject_cast<QLineEdit*>(editor);
        if (field == nullptr)
            return;
        // The call below runs later from the event loop, when rows may have moved and the editor
        // may be gone. The persistent index follows its row, and the text is copied out now.
        const QPersistentModelIndex edited(index);
        const QString text = field->text();
        QPointer<COfficeOptionsKeyPage> page = page_;
        QMetaObject::invokeMethod(
            page_,
            [page, edited, text] {
                // A row removed meanwhile has nothing left to rename.
                if (page != nullptr && edited.isValid())
                    page->OnEndLabelEditQuestionsList(edited.row(), edited.column(), text);
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<COfficeOptionsKeyPage> page_;
};

// Returns a row that belongs to no list yet; the caller adds it to the tree, which then owns it.
QTreeWidgetItem* MakeQuestionRow(const QString& text)
{
    auto* row = new QTreeWidgetItem(QStringList{text});
    // A QTreeWidgetItem is not editable by default. Without this flag editItem would open no
    // editor.
    row->setFlags(row->flags() | Qt::ItemIsEditable);
    // Qt shows a tool tip that looks like HTML as rich text, so the question is not set as a tip
    // directly.
    row->setToolTip(0, PlainToolTip(text));
    return row;
}

} // namespace

COfficeOptionsKeyPage::COfficeOptionsKeyPage(COfficeOptionsDlg& sheet, COfficeOptions& policy,
                                             SecuritySession& session)
    : COfficeOptionsPropertyPage(QString::fromLatin1(kKeyPolicyTab), sheet, policy), session_(session)
{
    BuildControls();
}

COfficeOptionsKeyPage::~COfficeOptionsKeyPage() = default;

// Creates and connects the controls but gives them no policy values; OnInitDialog does that once
// the sheet opens.
void COfficeOptionsKeyPage::BuildControls()
{
    key_expiry_ = AddCheckBox(this, kIdKeyExpiry, QStringLiteral("Key Expiry:"), QRect(10, 10, 120, 22));
    expiry_months_ = AddDigitsField(this, kIdKeyExpiryMonths, QRect(135, 10, 60, 22));
    AddCaption(this, QStringLiteral("months"), QRect(200, 10, 80, 22));

    password_reset_ = AddCheckBox(this, kIdEnablePasswordReset, QStringLiteral("Enable Password Reset"),
                                  QRect(10, 42, 240, 22));
    AddCaption(this, QStringLiteral("Suggested questions:"), QRect(10, 66, 240, 20));
    questions_ = AddReportList(this, kIdQuestionsList, QRect(10, 88, 300, 124));
    // The view does not take ownership of a delegate, so the list is passed as its parent to have
    // it deleted along with the list.
    questions_->setItemDelegate(new QuestionEditDelegate(*this, questions_));
    // A click on an already selected row or the platform's edit key starts an edit. A double click
    // does not.
    questions_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    add_question_ = AddButton(this, kIdAddQuestion, QStringLiteral("&Add..."), QRect(320, 88, 95, 24));
    edit_question_ = AddButton(this, kIdEditQuestion, QStringLiteral("&Edit..."), QRect(320, 116, 95, 24));
    remove_question_ = AddButton(this, kIdRemoveQuestion, QStringLiteral("&Remove"), QRect(320, 144, 95, 24));
    reset_questions_ =
        AddButton(this, kIdResetQuestions, QStringLiteral("Re&set All"), QRect(320, 172, 95, 24));

    account_recovery_ = AddCheckBox(this, kIdEnableAccountRecovery, QStringLiteral("Enable Account Recovery"),
                                    QRect(10, 222, 240, 22));
    AddCaption(this, QStringLiteral("Total Number of Recovery Agents:"), QRect(10, 248, 240, 22));
    total_ = AddSpinField(this, kIdRecoveryTotal, QRect(255, 248, 60, 22));
    AddCaption(this, QStringLiteral("Threshold Number of Recovery Agents:"), QRect(10, 274, 240, 22));
    threshold_ = AddSpinField(this, kIdRecoveryThreshold, QRect(255, 274, 60, 22));
    AddCaption(this, QStringLiteral("Default Recovery Agents:"), QRect(10, 302, 240, 20));
    agents_ = AddReportList(this, kIdDefaultAgentsList, QRect(10, 324, 300, 110));
    choose_agents_ =
        AddButton(this, kIdChooseAgents, QStringLiteral("A&dd/Remove..."), QRect(320, 324, 95, 24));
    resize(425, 444);

    // The check boxes use clicked rather than toggled because setChecked does not emit it. Filling
    // the page therefore never runs these handlers or sets their changed flags.
    connect(key_expiry_, &QCheckBox::clicked, this, &COfficeOptionsKeyPage::OnKeyExpiry);
    ModifyOnCommand(expiry_months_);
    connect(password_reset_, &QCheckBox::clicked, this, &COfficeOptionsKeyPage::OnEnablePasswordReset);
    connect(questions_, &QTreeWidget::itemSelectionChanged, this,
            &COfficeOptionsKeyPage::UpdateQuestionControls);
    connect(add_question_, &QPushButton::clicked, this, &COfficeOptionsKeyPage::OnAddQuestion);
    connect(edit_question_, &QPushButton::clicked, this, &COfficeOptionsKeyPage::OnEditQuestion);
    connect(remove_question_, &QPushButton::clicked, this, &COfficeOptionsKeyPage::OnRemoveQuestion);
    connect(reset_questions_, &QPushButton::clicked, this, &COfficeOptionsKeyPage::OnResetQuestions);
    connect(account_recovery_, &QCheckBox::clicked, this, &COfficeOptionsKeyPage::OnEnableAccountRecovery);
    // Unlike clicked, valueChanged is also emitted when code sets the value, which is why
    // OnTotalChanged has to test IsInitialising.
    connect(total_, &QSpinBox::valueChanged, this, &COfficeOptionsKeyPage::OnTotalChanged);
    ModifyOnCommand(threshold_);
    connect(choose_agents_, &QPushButton::clicked, this, &COfficeOptionsKeyPage::OnChooseAgents);
}

QString COfficeOptionsKeyPage::WizardStep() const
{
    return QStringLiteral("Keys");
}

void COfficeOptionsKeyPage::OnInitDialog()
{
    // Opens the phase in which filling the controls does not count as an edit. It must come before
    // the first control is set, and EndInitialisingLater closes it at the end.
    BeginInitialising();
    const int one_column[] = {1};
    SetShareColumns(*questions_, {QStringLiteral("Question")}, one_column, 1);
    const int three_columns[] = {1, 1, 1};
    SetShareColumns(
        *agents_,
        {QStringLiteral("User Name"), QStringLiteral("Full Name"), QStringLiteral("Security Officer")},
        three_columns, 3);

    const COfficeOptions& policy = Policy();
    // A stored value of -1 means that keys do not expire. The months field then stays empty and
    // disabled.
    key_expiry_->setChecked(policy.KeyExpiryMonths != -1);
    expiry_months_->setEnabled(key_expiry_->isChecked());
    if (key_expiry_->isChecked())
        expiry_months_->setText(QString::number(policy.KeyExpiryMonths));

    // Works on a local copy, so opening the page does not alter the policy. With a total of 3 and
    // a stored threshold of 5, the field opens at 3.
    int threshold = policy.RecoveryThreshold;
    if (threshold > policy.RecoveryTotal) {
        NoteCorrection("COfficeOptionsKeyPage::OnInitDialog",
                       "the recovery threshold is above the total; it opens as the total");
        threshold = policy.RecoveryTotal;
    }

    // Only mode 1 ticks the box. An optional mode looks the same as off here, and
    // KeepsOptionalMode tells the two apart when the page is harvested.
    password_reset_->setChecked(policy.PasswordResetMode == 1);
    std::vector<std::string> questions;
    policy.GetPasswordResetQuestions(questions);
    for (const std::string& question : questions)
        questions_->addTopLevelItem(MakeQuestionRow(QString::fromStdString(question)));
    UpdateQuestionControls();

    account_recovery_->setChecked(policy.AccountRecoveryMode == 1);
    // QSpinBox forces a value into its current range, so each range is set before its value. For a
    // total of 120 and a threshold of 80, the ranges become 2 to 255 and 2 to 120, and both values
    // fit.
    total_->setRange(kMinimumAgents, kMaximumAgents);
    if (account_recovery_->isChecked()) {
        total_->setValue(policy.RecoveryTotal);
        threshold_->setRange(kMinimumAgents, policy.RecoveryTotal);
        threshold_->setValue(threshold);
    } else {
        // An optional policy also shows 2 and 2 here. Its stored numbers are not overwritten as
        // long as the box is left alone.
        total_->setValue(kMinimumAgents);
        threshold_->setRange(kMinimumAgents, kMinimumAgents);
        threshold_->setValue(kMinimumAgents);
    }
    UpdateRecoveryControls();

    FillAgents();
    EndInitialisingLater();
}

// Lists the policy's default agents who can still serve, meaning known users who are enabled and
// hold a key valid under the policy's expiry. The others are skipped, and one message after the
// loop covers them all.
void COfficeOptionsKeyPage::FillAgents()
{
    std::unique_ptr<vellumcrest_user_info> users;
    if (!session_.Engine().get_local_users_info(users) || users == nullptr)
        return;
    std::vector<std::string> names = Policy().GetDefaultRecoveryAgents();
    SortWithoutCase(names);
    bool left_out = false;
    for (const std::string& name : names) {
        const vellumcrest_user* user = users->lookup(name);
        if (user == nullptr) {
            // The list comes with the office's data; a name it holds need not
            // be a user here any more.
            LogMessageFormat(
                "COfficeOptionsKeyPage::OnInitDialog: default recovery agent %s is not a user of "
                "the office",
                name.c_str());
            left_out = true;
            continue;
        }
        if (!user->is_enabled() || !user->has_valid_key(Policy().KeyExpiryMonths)) {
            left_out = true;
            continue;
        }
        AddAgentRow(user->get_username(), user->get_full_name(), user->is_security_officer());
    }
    if (!left_out)
        return;
    session_.GetPrompter().Prompt(this, QString::fromLatin1(kAgentsLeftOutText),
                                  QString::fromLatin1(kPolicyMessageCaption), PromptIcon::Warning,
                                  PromptButtons::Ok);
    // The list shown is now shorter than the one in the policy, which counts as a change. The page
    // is still initialising at this point, so the mark is left until that has ended.
    ModifiedOnceInitialised();
}

void COfficeOptionsKeyPage::AddAgentRow(const std::string& name, const std::string& full_name, bool officer)
{
    // Column 0 holds the user name unaltered because AgentNames and OnChooseAgents read it back as
    // the key for the user. The full name is only for display, so it can go through
    // ShownOutsideTextFromUtf8.
    auto* row =
        new QTreeWidgetItem(QStringList{QString::fromStdString(name), ShownOutsideTextFromUtf8(full_name),
                                        officer ? QStringLiteral("Yes") : QStringLiteral("No")});
    // The list is kept in ascending order of user names, without case.
    int position = 0;
    // Inserting "bob" into "Alice", "Carol" passes Alice, stops at Carol and gives position 1.
    // Names that are equal without case go after those already there.
    while (position < agents_->topLevelItemCount() &&
           LowerCase(agents_->topLevelItem(position)->text(0).toStdString()) <= LowerCase(name))
        ++position;
    agents_->insertTopLevelItem(position, row);
}

std::vector<std::string> COfficeOptionsKeyPage::AgentNames() const
{
    std::vector<std::string> names;
    for (int row = 0; row < agents_->topLevelItemCount(); ++row)
        names.push_back(agents_->topLevelItem(row)->text(0).toStdString());
    SortWithoutCase(names);
    return names;
}

// Keeps the order of the rows, unlike AgentNames, so the policy receives the questions as the
// officer sees them.
std::vector<std::string> COfficeOptionsKeyPage::QuestionTexts() const
{
    std::vector<std::string> texts;
    for (int row = 0; row < questions_->topLevelItemCount(); ++row)
        texts.push_back(questions_->topLevelItem(row)->text(0).toStdString());
    return texts;
}

bool COfficeOptionsKeyPage::CanEditQuestions() const
{
    return password_reset_->isChecked();
}

// Edit and Remove also need a selected row, so this runs on each selection change as well as after
// a click on the box or a change of the list.
void COfficeOptionsKeyPage::UpdateQuestionControls()
{
    const bool enabled = password_reset_->isChecked();
    const bool selected = !questions_->selectedItems().isEmpty();
    questions_->setEnabled(enabled);
    add_question_->setEnabled(enabled);
    reset_questions_->setEnabled(enabled);
    edit_question_->setEnabled(enabled && selected);
    remove_question_->setEnabled(enabled && selected);
}

// The agents list is left out because its rows are not editable in place; only the Add/Remove
// button changes them.
void COfficeOptionsKeyPage::UpdateRecoveryControls()
{
    const bool enabled = account_recovery_->isChecked();
    total_->setEnabled(enabled);
    threshold_->setEnabled(enabled);
    choose_agents_->setEnabled(enabled);
}

void COfficeOptionsKeyPage::OnKeyExpiry()
{
    expiry_months_->setEnabled(key_expiry_->isChecked());
    SetPageModified(true);
}

void COfficeOptionsKeyPage::OnEnablePasswordReset()
{
    // Set by a click alone, never by filling the page, so HarvestControls can tell an officer's
    // choice from an optional mode shown as unticked.
    password_reset_changed_ = true;
    UpdateQuestionControls();
    SetPageModified(true);
}

// The row goes into the list before its editor opens, since editItem needs an item that is already
// in the tree. If the edit is cancelled, the row stays with its placeholder text.
void COfficeOptionsKeyPage::OnAddQuestion()
{
    QTreeWidgetItem* row = MakeQuestionRow(kNewQuestion);
    questions_->addTopLevelItem(row);
    questions_->setCurrentItem(row);
    questions_->setFocus();
    questions_->editItem(row, 0);
    // The list no longer equals the built-in set, so HarvestControls must store the texts
    // themselves. Any new way to alter the questions has to clear this flag too.
    defaults_ = false;
    SetPageModified(true);
}

void COfficeOptionsKeyPage::OnEditQuestion()
{
    const QList<QTreeWidgetItem*> selected = questions_->selectedItems();
    if (selected.isEmpty())
        return;
    questions_->setFocus();
    questions_->editItem(selected.front(), 0);
}

void COfficeOptionsKeyPage::OnRemoveQuestion()
{
    const QList<QTreeWidgetItem*> selected = questions_->selectedItems();
    if (selected.isEmpty())
        return;
    // Deleting a QTreeWidgetItem also takes it out of its tree, so no separate removal is needed.
    // An edit still queued for this row is dropped by the delegate, whose persistent index becomes
    // invalid.
    delete selected.front();
    defaults_ = false;
    UpdateQuestionControls();
    SetPageModified(true);
}

void COfficeOptionsKeyPage::OnResetQuestions()
{
    if (session_.GetPrompter().Prompt(this, QString::fromLatin1(kResetQuestionsText),
                                      QString::fromLatin1(kPolicyMessageCaption), PromptIcon::Question,
                                      PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    questions_->clear();
    std::vector<std::string> questions;
    COfficeOptions::GetDefaultPasswordResetQuestions(questions);
    for (const std::string& question : questions)
        questions_->addTopLevelItem(MakeQuestionRow(QString::fromStdString(question)));
    // Makes HarvestControls call UseDefaultPasswordResetQuestions instead of storing these rows as
    // the office's own texts. Adding, removing or renaming a question clears it again.
    defaults_ = true;
    UpdateQuestionControls();
    SetPageModified(true);
}

// Returns true only when the row took the new text. A missing or blank text, an unchanged question
// or a match with another row returns false and leaves the row, defaults_ and the modified mark as
// they were. The row must exist and the column must be 0.
bool COfficeOptionsKeyPage::OnEndLabelEditQuestionsList(int row, int column,
                                                        const std::optional<QString>& text)
{
    VC_CHECK(row >= 0 && row < questions_->topLevelItemCount() && column == 0,
             "COfficeOptionsKeyPage::OnEndLabelEditQuestionsList");
    if (!text.has_value())
        return false;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return false;
    QTreeWidgetItem* edited = questions_->topLevelItem(row);
    if (trimmed == edited->text(0))
        return false;
    for (int other = 0; other < questions_->topLevelItemCount(); ++other) {
        if (other != row && questions_->topLevelItem(other)->text(0) == trimmed) {
            session_.GetPrompter().Prompt(this, QString::fromLatin1(kQuestionExistsText),
                                          QString::fromLatin1(kPolicyMessageCaption), PromptIcon::Warning,
                                          PromptButtons::Ok);
            return false;
        }
    }
    edited->setText(0, *text);
    edited->setToolTip(0, PlainToolTip(*text));
    defaults_ = false;
    SetPageModified(true);
    return true;
}

void COfficeOptionsKeyPage::OnEnableAccountRecovery()
{
    account_recovery_changed_ = true;
    UpdateRecoveryControls();
    SetPageModified(true);
}

void COfficeOptionsKeyPage::OnTotalChanged()
{
    // The setValue calls in OnInitDialog arrive here too. They are not edits, and OnInitDialog
    // sets the threshold's range itself.
    if (IsInitialising())
        return;
    // Lowering the maximum lowers a threshold above it.
    threshold_->setMaximum(total_->value());
    threshold_->update();
    SetPageModified(true);
}

// Passes the current agents to the share list dialog as full shares and rebuilds the list from
// what comes back. The dialog works on the local share list, so nothing on the page changes unless
// it ends with OK.
void COfficeOptionsKeyPage::OnChooseAgents()
{
    std::unique_ptr<vellumcrest_user_info> users;
    std::unique_ptr<vellumcrest_share_groups> groups;
    if (!session_.Engine().get_local_users_info(users) || users == nullptr ||
        !session_.Engine().get_local_share_groups(groups) || groups == nullptr)
        return;
    vellumcrest_object_share_list agents;
    for (int row = 0; row < agents_->topLevelItemCount(); ++row) {
        const std::string name = agents_->topLevelItem(row)->text(0).toStdString();
        const vellumcrest_user* user = users->lookup(name);
        // The same test as in FillAgents. A listed agent who no longer passes it is not handed to
        // the dialog as chosen.
        if (user != nullptr && user->is_enabled() && user->has_valid_key(Policy().KeyExpiryMonths))
            agents.set_full_share(name);
    }
    vc::users::CShareListDlg dialog(this, QStringLiteral("Default Recovery Agents"),
                                    QStringLiteral("Select the default recovery agents:"), agents, *users,
                                    *groups, session_, nullptr, 0, session_.GetCurrentUserName());
    if (dialog.DoModal() != kIdOk)
        return;
    agents_->clear();
    std::string name;
    std::int32_t permissions = 0;
    // The loop has no step of its own because get_next_share moves index on, until it is -1 after
    // the last share. An empty choice starts at -1 and leaves the list empty. The permissions are
    // read only because the call returns them.
    for (int index = agents.get_first_share(); index != -1;) {
        agents.get_next_share(index, name, permissions);
        const vellumcrest_user* user = users->lookup(name);
        // A name without a user record still gets a row, with an empty full name and "No" for
        // officer. AddAgentRow sorts as it inserts, so the order of the shares does not matter.
        AddAgentRow(name, user != nullptr ? user->get_full_name() : std::string(),
                    user != nullptr && user->is_security_officer());
    }
    SetPageModified(true);
}

// Checks only the groups whose box is ticked, because HarvestControls does not read the fields of
// an unticked one. It stops at the first problem, warns at that control and returns false.
bool COfficeOptionsKeyPage::Validate()
{
    if (key_expiry_->isChecked()) {
        int months = 0;
        // Both ends are allowed: 1 and 60 pass, while 0, 61 and a text without a number are
        // refused.
        if (!ReadLeadingNumber(expiry_months_->text(), months) || months < 1 || months > 60) {
            WarnAtControl(expiry_months_, QStringLiteral("Invalid Expiry Time"),
                          QStringLiteral("The expiry time must be between 1 and 60 months."));
            return false;
        }
    }
    if (account_recovery_->isChecked()) {
        const int total = total_->value();
        if (total < kMinimumAgents || total > kMaximumAgents) {
            WarnAtControl(total_, QStringLiteral("Invalid Number of Recovery Agents"),
                          QStringLiteral("The total number of recovery agents must be between 2 and 255."));
            return false;
        }
        const int threshold = threshold_->value();
        if (threshold < kMinimumAgents || threshold > total) {
            WarnAtControl(threshold_, QStringLiteral("Invalid Number of Recovery Agents"),
                          QStringLiteral("The threshold number of recovery agents must be between 2 and the "
                                         "total number of agents."));
            return false;
        }
    }
    return true;
}

// Writes the controls into the policy copy. Single values go through AssignPolicyValue, which is
// handed the policy along with the field so that a real change can be marked on it.
void COfficeOptionsKeyPage::HarvestControls()
{
    COfficeOptions& policy = Policy();
    // Stays -1, the value for no expiry, when the box is unticked. When it is ticked, the result
    // of the read is not tested, so this relies on Validate having accepted the text.
    int months = -1;
    if (key_expiry_->isChecked())
        ReadLeadingNumber(expiry_months_->text(), months);
    AssignPolicyValue(policy, policy.KeyExpiryMonths, months);

    // The questions are written only while reset is ticked. Turning it off changes the mode alone
    // and leaves the stored questions in place.
    if (password_reset_->isChecked()) {
        AssignPolicyValue(policy, policy.PasswordResetMode, 1);
        if (defaults_)
            policy.UseDefaultPasswordResetQuestions();
        else
            policy.SetPasswordResetQuestions(QuestionTexts());
    } else if (!KeepsOptionalMode(policy.PasswordResetMode, password_reset_changed_)) {
        AssignPolicyValue(policy, policy.PasswordResetMode, 0);
    }

    if (account_recovery_->isChecked()) {
        AssignPolicyValue(policy, policy.AccountRecoveryMode, 1);
        AssignPolicyValue(policy, policy.RecoveryThreshold, threshold_->value());
        AssignPolicyValue(policy, policy.RecoveryTotal, total_->value());
        policy.SetDefaultRecoveryAgents(AgentNames());
    } else if (KeepsOptionalMode(policy.AccountRecoveryMode, account_recovery_changed_)) {
        // The optional enrolment keeps its numbers; only agents left out when
        // the page opened go.
        policy.SetDefaultRecoveryAgents(AgentNames());
    } else {
        // Turning recovery off also resets its details. A policy with mode 1, total 5 and
        // threshold 3 ends with mode 0, both numbers at 2 and no default agents.
        AssignPolicyValue(policy, policy.AccountRecoveryMode, 0);
        AssignPolicyValue(policy, policy.RecoveryThreshold, kMinimumAgents);
        AssignPolicyValue(policy, policy.RecoveryTotal, kMinimumAgents);
        policy.SetDefaultRecoveryAgents({});
    }
}

} // namespace vc::security
