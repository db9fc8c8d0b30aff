/*
 * Turns the proposed recipients into a sorted, checkable table and, on Next, turns the checked
 * rows into two parallel lists that the wizard owns and its message page reads. OnInitDialog fills
 * the rows from params_; from then on the list widget alone holds the user's edits, and params_ is
 * not written back. OnWizardNext clears both lists, lets TakeRow check and append one row at a
 * time, and answers kStayOnPage to refuse. A refusal can leave the lists partly filled, which is
 * why each attempt starts by clearing them.
 */
#include "ui/messages/email_notification/email_notification_page_recipients.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/ports/wait_cursor.h"
#include "ui/components/text/plain_tool_tip.h"
#include "ui/documents/requests/email_notification_params.h"
#include "ui/messages/email_notification/email_notification_wizard.h"
#include "ui/messages/mail/mailbox_check.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// The numbers are also the positions of the header labels and of the texts each row is built from,
// so all three orders must change together.
enum Column { kAddressColumn = 0, kUserNameColumn = 1, kFullNameColumn = 2 };

const QString kShareListQuestion = QStringLiteral(
    "Not all of the users you have selected are members of the share list\nfor all of the selected "
    "documents.\n\nIf the list of documents is given in the body of the message,\nthere may be a potential "
    "security problem.\n(That is, some users may learn the names of documents\nthat they don't have access "
    "to.)\n\nDo you wish to continue sending the email?\n");

// Only the address is edited in place.
class AddressOnlyDelegate final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        // The editable flag set in OnInitDialog covers the whole row, so this null editor is what
        // keeps the two name columns fixed. TakeRow depends on that: it finds a row's record by
        // the user name shown.
        if (index.column() != kAddressColumn)
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
};

QPushButton* MakeButton(const QString& text, int id, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    SetControlId(button, id);
    button->setObjectName(QString::number(id));
    return button;
}

} // namespace

// Builds the widgets only; the rows wait for OnInitDialog. The two lists are just bound here and
// must not be read or changed yet, as the wizard constructs them after its pages.
EmailNotificationPageRecipients::EmailNotificationPageRecipients(EMAIL_NOTIFICATION_PARAMS& params,
                                                                 Prompter& prompter, QStringList& addresses,
                                                                 QStringList& display_names)
    : PropertyPage(kEmailNotificationCaption), params_(params), prompter_(prompter), addresses_(addresses),
      display_names_(display_names), list_(new QTreeWidget(this))
{
    resize(460, 300);
    auto* group = new QGroupBox(QStringLiteral("Notification Recipients"), this);
    SetControlId(list_, kIdEmailRecipientList);
    list_->setObjectName(QString::number(kIdEmailRecipientList));
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // An edit starts with a click on the row already selected or with the platform's edit key; the
    // button reaches the same editor through EditAddress.
    list_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    list_->setItemDelegate(new AddressOnlyDelegate(list_));
    list_->setHeaderLabels(
        {QStringLiteral("Email Address"), QStringLiteral("User Name"), QStringLiteral("Full Name")});

    QPushButton* select_all = MakeButton(QStringLiteral("Select &All"), kIdEmailSelectAll, group);
    QPushButton* select_none = MakeButton(QStringLiteral("Select &None"), kIdEmailSelectNone, group);
    QPushButton* edit = MakeButton(QStringLiteral("&Edit Email Address"), kIdEmailEditAddress, group);
    connect(select_all, &QPushButton::clicked, this, [this] { SelectAll(); });
    connect(select_none, &QPushButton::clicked, this, [this] { SelectNone(); });
    connect(edit, &QPushButton::clicked, this, [this] { EditAddress(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(select_all);
    buttons->addWidget(select_none);
    buttons->addStretch();
    buttons->addWidget(edit);
    auto* group_layout = new QVBoxLayout(group);
    // The list was created as a child of the page; the group's layout makes it a child of the
    // group.
    group_layout->addWidget(list_);
    group_layout->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    KeepDesignedSize();
}

void EmailNotificationPageRecipients::OnInitDialog()
{
    const WaitCursor wait;
    // The rows in address order, as the list sorts them when they go in.
    std::vector<std::size_t> order(params_.Recipients.size());
    // Positions are sorted instead of the records, so params_.Recipients keeps its own order.
    // Addresses "b", "A", "a" give the order 1, 2, 0: case is ignored, and the stable sort leaves
    // equal addresses in the order they came.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return QString::compare(params_.Recipients[a]->EmailAddress, params_.Recipients[b]->EmailAddress,
                                Qt::CaseInsensitive) < 0;
    });
    for (const std::size_t index : order) {
        // Dereferenced without a check, because DoEmailNotificationWizard refuses a record with a
        // null recipient before the page exists.
        const EMAIL_NOTIFICATION_PARAMS::RECIP& recipient = *params_.Recipients[index];
        auto* item =
            new QTreeWidgetItem(list_, {recipient.EmailAddress, recipient.UserName, recipient.FullName});
        item->setData(kAddressColumn, Qt::UserRole, static_cast<qulonglong>(index));
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        item->setToolTip(kAddressColumn, PlainToolTip(recipient.EmailAddress));
    }
    // Setting a state is also what makes the boxes appear: Qt draws none for an item that has no
    // check state.
    CheckAll(true);

    const int width = list_->viewport()->width();
    const int scroll_bar = list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The three widths add up to the viewport less one scroll bar, so a vertical bar can appear
    // without forcing a horizontal one. With a width of 400 and a bar of 16 they are 184, 80 and
    // 120, together 384.
    list_->setColumnWidth(kAddressColumn, width / 2 - scroll_bar);
    list_->setColumnWidth(kUserNameColumn, width * 2 / 10);
    list_->setColumnWidth(kFullNameColumn, width * 3 / 10);
}

bool EmailNotificationPageRecipients::OnSetActive()
{
    // Being the first page, it offers Next without Back.
    if (PropertySheet* sheet = Sheet())
        sheet->SetWizardButtons(PropertySheet::kWizNext);
    return true;
}

void EmailNotificationPageRecipients::CheckAll(bool checked)
{
    for (int row = 0; row < list_->topLevelItemCount(); ++row)
        list_->topLevelItem(row)->setCheckState(kAddressColumn, checked ? Qt::Checked : Qt::Unchecked);
}

void EmailNotificationPageRecipients::EditAddress()
{
    list_->setFocus();
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    // Single selection leaves at most one item here; with none, the button merely moves the focus
    // to the list.
    if (!selected.isEmpty())
        list_->editItem(selected.front(), kAddressColumn);
}

// Checks one row and appends to both lists together, so the same index means the same person in
// each. The flag is only ever lowered, never raised, which lets the caller pass one variable
// through all the rows.
bool EmailNotificationPageRecipients::TakeRow(int row, bool& everyone_shares)
{
    const QTreeWidgetItem* item = list_->topLevelItem(row);
    const QString address = item->text(kAddressColumn);
    if (address.isEmpty()) {
        prompter_.Prompt(this, QStringLiteral("You must enter email addresses for all recipients."),
                         QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
        list_->setFocus();
        return false;
    }
    // The address becomes an argument of the mail program or part of an
    // SMTP command: only a plain mailbox may go.
    if (!vc::mail::IsPlainMailbox(address)) {
        prompter_.Prompt(this, QStringLiteral("The following email address is not valid:\n\n%1").arg(address),
                         QStringLiteral("Vellumcrest"), PromptIcon::Warning, PromptButtons::Ok);
        list_->setFocus();
        return false;
    }
    const QString user_name = item->text(kUserNameColumn);
    // Looked up by user name, since the address may have been edited and no longer match the
    // record. The comparison is exact and the first match decides.
    const auto owner = std::find_if(params_.Recipients.begin(), params_.Recipients.end(),
                                    [&](const auto& recipient) { return recipient->UserName == user_name; });
    if (owner != params_.Recipients.end() && !(*owner)->OnEveryShareList)
        everyone_shares = false;
    const QString full_name = item->text(kFullNameColumn);
    addresses_.append(address);
    // The address stands in for a missing full name, so no entry of display_names_ is empty.
    display_names_.append(full_name.isEmpty() ? address : full_name);
    return true;
}

int EmailNotificationPageRecipients::OnWizardNext()
{
    // The user can come back from the message page and press Next again; without the clearing, the
    // earlier recipients would be listed twice.
    addresses_.clear();
    display_names_.clear();
    bool everyone_shares = true;
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        if (list_->topLevelItem(row)->checkState(kAddressColumn) != Qt::Checked)
            continue;
        // The first bad row ends the pass, so the user sees one box at a time and corrects one
        // address per attempt.
        if (!TakeRow(row, everyone_shares))
            return kStayOnPage;
    }
    // Reached only when every checked row was accepted, so an empty list means that no row was
    // checked.
    if (addresses_.isEmpty()) {
        prompter_.Prompt(this,
                         QStringLiteral("You must check at least one recipient in order to send an email."),
                         kEmailNotificationCaption, PromptIcon::Warning, PromptButtons::Ok);
        return kStayOnPage;
    }
    // Asked once for the whole selection, after all addresses have passed, and not at all when
    // everyone shares. Any answer but Yes keeps the page.
    if (!everyone_shares && prompter_.Prompt(this, kShareListQuestion, kEmailNotificationCaption,
                                             PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
        return kStayOnPage;
    return 0;
}
