/*
 * Builds the message search form and turns what the user entered into one criteria record for the
 * messages controller. The constructor lays out a top part with the text criteria and a lower part
 * with names, dates and folders, then derives both heights from one ratio. A search reads the
 * controls afresh through BuildCriteria; a reset puts the defaults back and then empties the
 * search filter in the tree. Controller and host are set from outside and may be null, in which
 * case the actions that need them do nothing.
 */
#include "ui/messages/search/msg_search_view.h"

#include "ui/messages/controller/msg_interface.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vc::messages {

namespace {

// Criteria texts leave Qt here as UTF-8 bytes, since the worker compares std::string data and
// knows no QString.
std::string SearchTextUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

const std::array<int, CMsgSearchView::kControlCount>& CMsgSearchView::ControlIds()
{
    // The order is that of the first list given to SetControls: 1211, twelfth here, belongs to
    // in_subject_, twelfth there. Keep both in step when a control is added or moved.
    static const std::array<int, kControlCount> ids = {1313, 1229, 1306, 1510, 1530, 1312, 1004, 1079,
                                                       1309, 1311, 1308, 1211, 1212, 1310, 1157, 1109,
                                                       1122, 1208, 1495, 1002, 1078, 1319};
    return ids;
}

CMsgSearchView::CMsgSearchView(QWidget* parent)
    : CAreaSearchForm({"197", "CMsgSearchView", "Message Text Filter", "Include Messages Marked for Delete",
                       HelpTopic::Messages},
                      parent)
{
    // The text criteria and the buttons: the basic layout.
    in_subject_ = Named(new QCheckBox(QStringLiteral("Subject")), 1211);
    in_body_ = Named(new QCheckBox(QStringLiteral("Body")), 1212);
    // Reset's defaults from the start.
    in_subject_->setChecked(true);
    in_body_->setChecked(true);
    // The find field and the marked and case boxes come from the base form; this class only places
    // them around its own two boxes.
    QGridLayout& text_grid = TextGrid();
    text_grid.addWidget(&FindLabel(), 0, 0);
    text_grid.addWidget(&FindEdit(), 0, 1, 1, 2);
    text_grid.addWidget(in_subject_, 1, 1);
    text_grid.addWidget(in_body_, 1, 2);
    text_grid.addWidget(&IncludeMarked(), 2, 1);
    text_grid.addWidget(&CaseSensitive(), 2, 2);
    FinishTopPart();

    // The advanced filters and the folders below.
    auto* bottom_part = new QWidget(Form());
    auto* bottom = new QVBoxLayout(bottom_part);
    auto* advanced_group = Named(new QGroupBox(QStringLiteral("Advanced Filters")), 1313);
    auto* grid = new QGridLayout(advanced_group);
    auto* sender_label = Named(new QLabel(QStringLiteral("Sender:")), 1229);
    sender_ = NameList(1306);
    sender_label->setBuddy(sender_);
    auto* recipient_label = Named(new QLabel(QStringLiteral("Recipient:")), 1510);
    recipient_ = NameList(1530);
    recipient_label->setBuddy(recipient_);
    auto* separator = new QLabel(QStringLiteral("-"));
    separator->setAlignment(Qt::AlignCenter);
    grid->addWidget(sender_label, 0, 0);
    grid->addWidget(sender_, 0, 1, 1, 3);
    grid->addWidget(recipient_label, 1, 0);
    grid->addWidget(recipient_, 1, 1, 1, 3);
    grid->addWidget(&DateLabel(), 2, 0);
    grid->addWidget(&FromDate(), 2, 1);
    grid->addWidget(separator, 2, 2);
    grid->addWidget(&ToDate(), 2, 3);
    bottom->addWidget(advanced_group);

    auto* folder_group = Named(new QGroupBox(QStringLiteral("Folder Filter")), 1310);
    auto* folders = new QHBoxLayout(folder_group);
    all_folders_ = Named(new QRadioButton(QStringLiteral("All Folders")), 1157);
    inbox_only_ = Named(new QRadioButton(QStringLiteral("Inbox Only")), 1109);
    sent_only_ = Named(new QRadioButton(QStringLiteral("Sent Items Only")), 1122);
    // Adding the radios to this layout makes folder_group their common parent, and Qt keeps radio
    // buttons of one parent exclusive. Checking one therefore clears the others.
    for (QRadioButton* radio : {all_folders_, inbox_only_, sent_only_})
        folders->addWidget(radio);
    folders->addStretch(1);
    all_folders_->setChecked(true);
    bottom->addWidget(folder_group);
    bottom->addStretch(1);

    // The first list holds all 22 controls, the second only the 12 that sit in the lower part. A
    // new advanced control belongs in both.
    SetControls({advanced_group, sender_label,     sender_,          recipient_label,  recipient_,
                 &DateLabel(),   &FromDate(),      &ToDate(),        &TextGroup(),     &FindLabel(),
                 &FindEdit(),    in_subject_,      in_body_,         folder_group,     all_folders_,
                 inbox_only_,    sent_only_,       &IncludeMarked(), &CaseSensitive(), &SearchButton(),
                 &ResetButton(), &AdvancedButton()},
                {advanced_group, sender_label, sender_, recipient_label, recipient_, &DateLabel(),
                 &FromDate(), &ToDate(), folder_group, all_folders_, inbox_only_, sent_only_});

    // The basic share of the designed height shows exactly the text
    // criteria and the buttons, the rest exactly the lower part: each part
    // gets at least its own height.
    constexpr double kRatio = MsgSearchForm::kBasicRatio;
    QWidget& top_part = TopPart();
    const int top_needed = top_part.sizeHint().height();
    const int bottom_needed = bottom_part->sizeHint().height();
    // Each part asks for the total height at which its share just fits it, and the larger total
    // wins. With a ratio of 0.5, a top of 100 and a bottom of 180, the totals are 200 and 360, so
    // the height is 360 and each part gets 180. The ratio must lie strictly between 0 and 1.
    designed_height_ = std::max(static_cast<int>(std::ceil(top_needed / kRatio)),
                                static_cast<int>(std::ceil(bottom_needed / (1.0 - kRatio))));
    const int top_height = static_cast<int>(designed_height_ * kRatio);
    const int width = std::max(top_part.sizeHint().width(), bottom_part->sizeHint().width());
    top_part.setGeometry(0, 0, width, top_height);
    // The lower part takes what is left rather than its own rounded share, so the two parts meet
    // without a gap or overlap.
    bottom_part->setGeometry(0, top_height, width, designed_height_ - top_height);
    TopColumn().addStretch(1);
    // Both parts were placed by hand, so their layouts are activated now instead of waiting for a
    // later layout event.
    TopColumn().activate();
    bottom->activate();
    SetForm(width, designed_height_);
}

void CMsgSearchView::InitControls()
{
    // The form starts in the basic layout, its advanced controls disabled.
    ShowLayout();
}

void CMsgSearchView::ResetForm()
{
    // The name lists come from the controller, and without one the whole reset is skipped,
    // including the fields that do not need it.
    if (controller_ == nullptr)
        return;
    const QStringList names = controller_->GetUserNames();
    for (QComboBox* list : {sender_, recipient_})
        FillNameList(*list, {}, names);
    // ClearDate comes after SetDate, so the reset ends with the clear and not with today's date as
    // a limit.
    for (shell::SearchDatePicker* picker : {&FromDate(), &ToDate()}) {
        picker->SetDate(QDate::currentDate());
        picker->ClearDate();
    }
    FindEdit().clear();
    in_subject_->setChecked(true);
    in_body_->setChecked(true);
    all_folders_->setChecked(true);
    IncludeMarked().setChecked(false);
    CaseSensitive().setChecked(false);
}

// Starts from a default record and raises a filter flag only for a field that is not empty.
// Nothing is trimmed: a single space in the sender field already switches that filter on.
MessageSearchCriteria CMsgSearchView::BuildCriteria() const
{
    MessageSearchCriteria criteria;
    if (const QString sender = sender_->currentText(); !sender.isEmpty()) {
        criteria.sender_filter = true;
        criteria.sender = SearchTextUtf8(sender);
    }
    if (const QString recipient = recipient_->currentText(); !recipient.isEmpty()) {
        criteria.recipient_filter = true;
        criteria.recipient = SearchTextUtf8(recipient);
    }
    ReadDates(criteria);
    // Subject and body are read only together with a text. Without one the matcher skips the text
    // test, so the state of the two boxes does not matter.
    if (const QString text = FindEdit().text(); !text.isEmpty()) {
        criteria.text_filter = true;
        criteria.text = SearchTextUtf8(text);
        criteria.in_subject = in_subject_->isChecked();
        criteria.in_body = in_body_->isChecked();
    }
    // The folder choice becomes two flags, sent and received, which the matcher applies to the
    // user's own messages and to everyone else's.
    if (all_folders_->isChecked()) {
        criteria.include_sent = true;
        criteria.include_received = true;
    } else if (inbox_only_->isChecked()) {
        criteria.include_received = true;
    } else if (sent_only_->isChecked()) {
        criteria.include_sent = true;
    }
    criteria.include_marked_for_delete = IncludeMarked().isChecked();
    criteria.case_sensitive = CaseSensitive().isChecked();
    // The matcher compares this name with each message's sender to tell sent from received.
    if (controller_ != nullptr)
        criteria.current_user = SearchTextUtf8(controller_->GetCurrentUserName());
    return criteria;
}

void CMsgSearchView::OnSearch()
{
    if (controller_ == nullptr)
        return;
    controller_->SearchClick(BuildCriteria());
}

void CMsgSearchView::OnReset()
{
    ResetForm();
    if (controller_ == nullptr)
        return;
    // The callback uses this form and its controller, so both must still be alive whenever it
    // runs.
    EmptySearchFilter(controller_->GetFilterTree(), kSearchFilter, [this] {
        controller_->RefreshList();
        controller_->UpdateStatusText();
    });
}

void CMsgSearchView::OnAdvanced()
{
    // The form does not change its own layout here; it only asks the host.
    if (host_ != nullptr)
        host_->ShowSearchForm(1, 3);
}

} // namespace vc::messages
