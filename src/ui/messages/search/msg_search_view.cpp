#include "ui/messages/search/msg_search_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/documents/pane/doc_search_view.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFrame>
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

using vc::documents::DocDatePicker;

constexpr const char* kSearchSizesFunction = "CMsgSearchView::GetSizes";

// Controls 1 to 8 (sender, recipient, dates) and 14 to 17 (folders), by
// their place in the control order.
bool IsAdvancedSearchControl(std::size_t index)
{
    return index <= 7 || (index >= 13 && index <= 16);
}

template <typename T> T* SearchFormNamed(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QString AdvancedButtonText(bool advanced)
{
    return advanced ? QStringLiteral("&Advanced <<") : QStringLiteral("&Advanced >>");
}

QComboBox* SearchNameCombo(int id)
{
    auto* combo = SearchFormNamed(new QComboBox, id);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

std::string SearchTextUtf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace

const std::array<int, CMsgSearchView::kControlCount>& CMsgSearchView::ControlIds()
{
    static const std::array<int, kControlCount> ids = {1313, 1229, 1306, 1510, 1530, 1312, 1004, 1079,
                                                       1309, 1311, 1308, 1211, 1212, 1310, 1157, 1109,
                                                       1122, 1208, 1495, 1002, 1078, 1319};
    return ids;
}

CMsgSearchView::CMsgSearchView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    BuildForm();
}

void CMsgSearchView::BuildForm()
{
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("197"));

    // The text criteria and the buttons: the basic layout.
    auto* top_part = new QWidget(form_);
    auto* top = new QVBoxLayout(top_part);
    auto* text_group = SearchFormNamed(new QGroupBox(QStringLiteral("Message Text Filter")), 1309);
    auto* text_grid = new QGridLayout(text_group);
    auto* find_label = SearchFormNamed(new QLabel(QStringLiteral("Find:")), 1311);
    find_ = SearchFormNamed(new QLineEdit, 1308);
    find_label->setBuddy(find_);
    in_subject_ = SearchFormNamed(new QCheckBox(QStringLiteral("Subject")), 1211);
    in_body_ = SearchFormNamed(new QCheckBox(QStringLiteral("Body")), 1212);
    include_marked_ =
        SearchFormNamed(new QCheckBox(QStringLiteral("Include Messages Marked for Delete")), 1208);
    case_sensitive_ = SearchFormNamed(new QCheckBox(QStringLiteral("Case Sensitive Search")), 1495);
    // Reset's defaults from the start.
    in_subject_->setChecked(true);
    in_body_->setChecked(true);
    text_grid->addWidget(find_label, 0, 0);
    text_grid->addWidget(find_, 0, 1, 1, 2);
    text_grid->addWidget(in_subject_, 1, 1);
    text_grid->addWidget(in_body_, 1, 2);
    text_grid->addWidget(include_marked_, 2, 1);
    text_grid->addWidget(case_sensitive_, 2, 2);
    top->addWidget(text_group);

    auto* buttons = new QHBoxLayout;
    auto* search = SearchFormNamed(new QPushButton(QStringLiteral("&Search")), 1002);
    auto* reset = SearchFormNamed(new QPushButton(QStringLiteral("&Reset")), 1078);
    advanced_button_ = SearchFormNamed(new QPushButton(AdvancedButtonText(false)), 1319);
    auto* help = SearchFormNamed(new QPushButton(QStringLiteral("Help")), 57670);
    search->setDefault(true);
    buttons->addWidget(search);
    buttons->addWidget(reset);
    buttons->addWidget(advanced_button_);
    buttons->addStretch(1);
    buttons->addWidget(help);
    top->addLayout(buttons);

    // The advanced filters and the folders below.
    auto* bottom_part = new QWidget(form_);
    auto* bottom = new QVBoxLayout(bottom_part);
    auto* advanced_group = SearchFormNamed(new QGroupBox(QStringLiteral("Advanced Filters")), 1313);
    auto* grid = new QGridLayout(advanced_group);
    auto* sender_label = SearchFormNamed(new QLabel(QStringLiteral("Sender:")), 1229);
    sender_ = SearchNameCombo(1306);
    sender_label->setBuddy(sender_);
    auto* recipient_label = SearchFormNamed(new QLabel(QStringLiteral("Recipient:")), 1510);
    recipient_ = SearchNameCombo(1530);
    recipient_label->setBuddy(recipient_);
    auto* date_label = SearchFormNamed(new QLabel(QStringLiteral("Date:")), 1312);
    from_ = SearchFormNamed(new DocDatePicker, 1004);
    to_ = SearchFormNamed(new DocDatePicker, 1079);
    auto* separator = new QLabel(QStringLiteral("-"));
    separator->setAlignment(Qt::AlignCenter);
    grid->addWidget(sender_label, 0, 0);
    grid->addWidget(sender_, 0, 1, 1, 3);
    grid->addWidget(recipient_label, 1, 0);
    grid->addWidget(recipient_, 1, 1, 1, 3);
    grid->addWidget(date_label, 2, 0);
    grid->addWidget(from_, 2, 1);
    grid->addWidget(separator, 2, 2);
    grid->addWidget(to_, 2, 3);
    bottom->addWidget(advanced_group);

    auto* folder_group = SearchFormNamed(new QGroupBox(QStringLiteral("Folder Filter")), 1310);
    auto* folders = new QHBoxLayout(folder_group);
    all_folders_ = SearchFormNamed(new QRadioButton(QStringLiteral("All Folders")), 1157);
    inbox_only_ = SearchFormNamed(new QRadioButton(QStringLiteral("Inbox Only")), 1109);
    sent_only_ = SearchFormNamed(new QRadioButton(QStringLiteral("Sent Items Only")), 1122);
    for (QRadioButton* radio : {all_folders_, inbox_only_, sent_only_})
        folders->addWidget(radio);
    folders->addStretch(1);
    all_folders_->setChecked(true);
    bottom->addWidget(folder_group);
    bottom->addStretch(1);

    controls_ = {advanced_group,  sender_label, sender_,      recipient_label, recipient_, date_label,
                 from_,           to_,          text_group,   find_label,      find_,      in_subject_,
                 in_body_,        folder_group, all_folders_, inbox_only_,     sent_only_, include_marked_,
                 case_sensitive_, search,       reset,        advanced_button_};

    // The basic share of the designed height shows exactly the text
    // criteria and the buttons, the rest exactly the lower part: each part
    // gets at least its own height.
    constexpr double kRatio = MsgSearchForm::kBasicRatio;
    const int top_needed = top_part->sizeHint().height();
    const int bottom_needed = bottom_part->sizeHint().height();
    designed_height_ = std::max(static_cast<int>(std::ceil(top_needed / kRatio)),
                                static_cast<int>(std::ceil(bottom_needed / (1.0 - kRatio))));
    const int top_height = static_cast<int>(designed_height_ * kRatio);
    const int width = std::max(top_part->sizeHint().width(), bottom_part->sizeHint().width());
    top_part->setGeometry(0, 0, width, top_height);
    bottom_part->setGeometry(0, top_height, width, designed_height_ - top_height);
    top->addStretch(1);
    top->activate();
    bottom->activate();
    form_->setMinimumWidth(width);
    form_->resize(width, designed_height_);
    setWidget(form_);

    connect(search, &QPushButton::clicked, this, &CMsgSearchView::OnSearch);
    connect(reset, &QPushButton::clicked, this, &CMsgSearchView::OnReset);
    connect(advanced_button_, &QPushButton::clicked, this, &CMsgSearchView::OnAdvanced);
    ConnectHelpButton(*help, nullptr, HelpTopic::Messages);
}

QWidget* CMsgSearchView::Control(int id) const
{
    return form_->findChild<QWidget*>(QString::number(id));
}

void CMsgSearchView::InitControls()
{
    // The form starts in the basic layout, its advanced controls disabled.
    advanced_button_->setText(AdvancedButtonText(advanced_));
    ApplyLayoutEnabling();
}

void CMsgSearchView::SetSizes(int full_height, double basic_ratio)
{
    if (full_height <= 0 || !(basic_ratio > 0.0))
        VC_FATAL("CMsgSearchView::SetSizes");
    full_height_ = full_height;
    basic_ratio_ = basic_ratio;
}

int CMsgSearchView::LayoutHeight(bool advanced) const
{
    if (full_height_ <= 0 || !(basic_ratio_ > 0.0))
        VC_FATAL(kSearchSizesFunction);
    if (advanced)
        return full_height_;
    return static_cast<int>(full_height_ * basic_ratio_);
}

void CMsgSearchView::ApplyLayoutEnabling()
{
    const bool enabled = advanced_ && isEnabled();
    for (std::size_t i = 0; i < controls_.size(); ++i)
        if (IsAdvancedSearchControl(i))
            controls_[i]->setEnabled(enabled);
}

void CMsgSearchView::SetAdvanced(bool advanced)
{
    advanced_ = advanced;
    advanced_button_->setText(AdvancedButtonText(advanced));
    ApplyLayoutEnabling();
    ResizeForm();
}

void CMsgSearchView::ResizeForm()
{
    const int layout_height = LayoutHeight(advanced_);
    const int height = this->height() <= 0 ? 0 : layout_height;
    form_->resize(std::max(viewport()->width(), form_->minimumWidth()), height);
}

void CMsgSearchView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (full_height_ > 0 && basic_ratio_ > 0.0)
        ResizeForm();
}

void CMsgSearchView::ResetForm()
{
    if (controller_ == nullptr)
        return;
    QStringList names = controller_->GetUserNames();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    for (QComboBox* combo : {sender_, recipient_}) {
        combo->clear();
        combo->addItems(names);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    }
    for (DocDatePicker* picker : {from_, to_}) {
        picker->SetDate(QDate::currentDate());
        picker->ClearDate();
    }
    find_->clear();
    in_subject_->setChecked(true);
    in_body_->setChecked(true);
    all_folders_->setChecked(true);
    include_marked_->setChecked(false);
    case_sensitive_->setChecked(false);
}

void CMsgSearchView::ApplyControlsEnabled(bool enabled)
{
    form_->setEnabled(enabled);
    setEnabled(enabled);
    for (QWidget* control : controls_)
        control->setEnabled(enabled);
}

void CMsgSearchView::EnableForm()
{
    ApplyControlsEnabled(true);
    SetAdvanced(advanced_);
}

void CMsgSearchView::DisableForm()
{
    ApplyControlsEnabled(false);
}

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
    if (from_->HasDate()) {
        criteria.date_filter = true;
        criteria.from_date_given = true;
        criteria.from_date = vc::documents::CDocSearchView::LocalMidnight(from_->Date());
    }
    if (to_->HasDate()) {
        criteria.date_filter = true;
        criteria.to_date_given = true;
        criteria.to_date = vc::documents::CDocSearchView::LocalMidnight(to_->Date());
    }
    if (const QString text = find_->text(); !text.isEmpty()) {
        criteria.text_filter = true;
        criteria.text = SearchTextUtf8(text);
        criteria.in_subject = in_subject_->isChecked();
        criteria.in_body = in_body_->isChecked();
    }
    if (all_folders_->isChecked()) {
        criteria.include_sent = true;
        criteria.include_received = true;
    } else if (inbox_only_->isChecked()) {
        criteria.include_received = true;
    } else if (sent_only_->isChecked()) {
        criteria.include_sent = true;
    }
    criteria.include_marked_for_delete = include_marked_->isChecked();
    criteria.case_sensitive = case_sensitive_->isChecked();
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
    vc::shell::CHostTreeView* tree = controller_->GetFilterTree();
    if (tree != nullptr)
        tree->RemoveAllObjIDsfromFilter(kSearchFilter);
    controller_->RefreshList();
    controller_->UpdateStatusText();
    if (tree != nullptr)
        tree->UpdateObjectCounts();
}

void CMsgSearchView::OnAdvanced()
{
    if (host_ != nullptr)
        host_->ShowSearchForm(1, 3);
}

} // namespace vc::messages
