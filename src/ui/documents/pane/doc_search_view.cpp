#include "ui/documents/pane/doc_search_view.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/hyperlink/users_guide.h"
#include "ui/documents/pane/documents_pane_host.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vc::documents {

namespace {

constexpr int kUserAnyIndex = 0;
constexpr int kUserNoneIndex = 3;
constexpr int kFixedUserEntries = 4;
constexpr const char* kSizesFunction = "CDocSearchView::GetSizes";

const char* const kRoles[] = {"Shared with", "Is Reader",     "Is Author", "Is Manager",
                              "Creator",     "Last modifier", "Locked by"};
const char* const kFixedUsers[] = {"(any user)", "(any other user)", "(only me)", "(no user)"};
const char* const kUserCodes[] = {"*", "?", "/", "|"};

template <typename T> T* Named(T* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

QString AdvancedText(bool advanced)
{
    return advanced ? QStringLiteral("&Advanced <<") : QStringLiteral("&Advanced >>");
}

} // namespace

// ---- the date picker ----

DocDatePicker::DocDatePicker(QWidget* parent)
    : QWidget(parent), box_(new QCheckBox(this)), editor_(new QDateEdit(QDate::currentDate(), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(box_);
    layout->addWidget(editor_, 1);
    editor_->setCalendarPopup(true);
    editor_->setEnabled(false);
    connect(box_, &QCheckBox::toggled, editor_, &QWidget::setEnabled);
}

bool DocDatePicker::HasDate() const
{
    return box_->isChecked();
}

QDate DocDatePicker::Date() const
{
    return editor_->date();
}

void DocDatePicker::SetDate(const QDate& date)
{
    editor_->setDate(date);
    box_->setChecked(true);
}

void DocDatePicker::ClearDate()
{
    box_->setChecked(false);
}

// ---- the form ----

const std::array<int, CDocSearchView::kControlCount>& CDocSearchView::ControlIds()
{
    static const std::array<int, kControlCount> ids = {
        1313, 1027, 1410, 1035, 1022, 1006, 1312, 1069, 1004, 1079, 1380, 1412, 1429, 1309, 1311,
        1308, 1317, 1318, 1498, 1503, 1213, 1215, 1218, 1501, 1208, 1495, 1002, 1078, 1319};
    return ids;
}

CDocSearchView::CDocSearchView(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    BuildForm();
}

void CDocSearchView::BuildForm()
{
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("32"));

    // The text criteria and the buttons: the basic layout.
    top_part_ = new QWidget(form_);
    auto* top = new QVBoxLayout(top_part_);
    auto* text_group = Named(new QGroupBox(QStringLiteral("Document Text Filter")), 1309);
    auto* text_grid = new QGridLayout(text_group);
    auto* find_label = Named(new QLabel(QStringLiteral("Find:")), 1311);
    find_ = Named(new QLineEdit, 1308);
    find_label->setBuddy(find_);
    text_grid->addWidget(find_label, 0, 0);
    text_grid->addWidget(find_, 0, 1, 1, 4);
    auto box = [](const char* text, int id) { return Named(new QCheckBox(QString::fromUtf8(text)), id); };
    in_name_ = box("Name", 1317);
    in_folder_ = box("Folder", 1318);
    in_description_ = box("Description", 1498);
    in_content_ = box("Content", 1503);
    in_notes_ = box("Notes", 1213);
    in_tasks_ = box("Tasks", 1215);
    in_flags_ = box("Flags", 1218);
    in_version_descriptions_ = box("Version Descriptions", 1501);
    include_deleted_ = box("Include Documents Marked for Delete", 1208);
    case_sensitive_ = box("Case Sensitive Search", 1495);
    const QCheckBox* const fields[] = {in_name_,  in_folder_, in_description_, in_content_,
                                       in_notes_, in_tasks_,  in_flags_,       in_version_descriptions_};
    for (int i = 0; i < 8; ++i)
        text_grid->addWidget(const_cast<QCheckBox*>(fields[i]), 1 + i / 4, 1 + i % 4);
    text_grid->addWidget(include_deleted_, 3, 1, 1, 2);
    text_grid->addWidget(case_sensitive_, 3, 3, 1, 2);
    top->addWidget(text_group);

    auto* buttons = new QHBoxLayout;
    auto* search = Named(new QPushButton(QStringLiteral("&Search")), 1002);
    auto* reset = Named(new QPushButton(QStringLiteral("&Reset")), 1078);
    advanced_button_ = Named(new QPushButton(AdvancedText(false)), 1319);
    auto* help = Named(new QPushButton(QStringLiteral("Help")), 57670);
    search->setDefault(true);
    buttons->addWidget(search);
    buttons->addWidget(reset);
    buttons->addWidget(advanced_button_);
    buttons->addStretch(1);
    buttons->addWidget(help);
    top->addLayout(buttons);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    top->addWidget(line);

    // The advanced filters below.
    advanced_group_ = Named(new QGroupBox(QStringLiteral("Advanced Filters"), form_), 1313);
    auto* grid = new QGridLayout(advanced_group_);
    auto* user_label = Named(new QLabel(QStringLiteral("User:")), 1027);
    role_ = Named(new QComboBox, 1410);
    user_ = Named(new QComboBox, 1035);
    user_->setEditable(true);
    user_->setInsertPolicy(QComboBox::NoInsert);
    auto* status_label = Named(new QLabel(QStringLiteral("Status:")), 1022);
    status_ = Named(new QComboBox, 1006);
    status_->setEditable(true);
    status_->setInsertPolicy(QComboBox::NoInsert);
    auto* date_label = Named(new QLabel(QStringLiteral("Date:")), 1312);
    which_date_ = Named(new QComboBox, 1069);
    from_ = Named(new DocDatePicker, 1004);
    to_ = Named(new DocDatePicker, 1079);
    auto* size_label = Named(new QLabel(QStringLiteral("Size:")), 1380);
    size_bound_ = Named(new QComboBox, 1412);
    size_ = Named(new QLineEdit, 1429);
    auto* kb_label = Named(new QLabel(QStringLiteral("KB")), 1531);
    grid->addWidget(user_label, 0, 0);
    grid->addWidget(role_, 0, 1);
    grid->addWidget(user_, 0, 2, 1, 2);
    grid->addWidget(status_label, 1, 0);
    grid->addWidget(status_, 1, 1, 1, 3);
    grid->addWidget(date_label, 2, 0);
    grid->addWidget(which_date_, 2, 1);
    grid->addWidget(from_, 2, 2);
    grid->addWidget(to_, 2, 3);
    grid->addWidget(size_label, 3, 0);
    grid->addWidget(size_bound_, 3, 1);
    grid->addWidget(size_, 3, 2);
    grid->addWidget(kb_label, 3, 3);

    controls_ = {advanced_group_,
                 user_label,
                 role_,
                 user_,
                 status_label,
                 status_,
                 date_label,
                 which_date_,
                 from_,
                 to_,
                 size_label,
                 size_bound_,
                 size_,
                 text_group,
                 find_label,
                 find_,
                 in_name_,
                 in_folder_,
                 in_description_,
                 in_content_,
                 in_notes_,
                 in_tasks_,
                 in_flags_,
                 in_version_descriptions_,
                 include_deleted_,
                 case_sensitive_,
                 search,
                 reset,
                 advanced_button_};

    // The basic layout must hold the text criteria and the buttons: the
    // advanced group takes at least the rest of the full height.
    const int top_height = top_part_->sizeHint().height();
    int advanced_height = advanced_group_->sizeHint().height();
    constexpr double kDesignedRatio = 0.546;
    const int needed = static_cast<int>(std::ceil(top_height / kDesignedRatio)) - top_height;
    advanced_height = std::max(advanced_height, needed);
    const int width = std::max(top_part_->sizeHint().width(), advanced_group_->sizeHint().width());
    top_part_->setGeometry(0, 0, width, top_height);
    advanced_group_->setGeometry(0, top_height, width, advanced_height);
    top->activate();
    grid->activate();
    form_->setMinimumWidth(width);
    form_->resize(width, top_height + advanced_height);
    setWidget(form_);

    connect(search, &QPushButton::clicked, this, &CDocSearchView::OnSearch);
    connect(reset, &QPushButton::clicked, this, &CDocSearchView::OnReset);
    connect(advanced_button_, &QPushButton::clicked, this, &CDocSearchView::OnAdvanced);
    ConnectHelpButton(*help, nullptr, HelpTopic::Documents);
}

QWidget* CDocSearchView::Control(int id) const
{
    return form_->findChild<QWidget*>(QString::number(id));
}

void CDocSearchView::InitControls()
{
    role_->clear();
    for (const char* role : kRoles)
        role_->addItem(QString::fromUtf8(role));
    role_->setCurrentIndex(0);
    which_date_->clear();
    which_date_->addItems({QStringLiteral("Created"), QStringLiteral("Last modified")});
    which_date_->setCurrentIndex(0);
    size_bound_->clear();
    size_bound_->addItems({QStringLiteral("At least"), QStringLiteral("At most")});
    size_bound_->setCurrentIndex(0);
}

void CDocSearchView::SetSizes(int full_height, double basic_ratio)
{
    if (full_height <= 0 || !(basic_ratio > 0.0))
        VC_FATAL("CDocSearchView::SetSizes");
    full_height_ = full_height;
    basic_ratio_ = basic_ratio;
}

int CDocSearchView::LayoutHeight(bool advanced) const
{
    if (full_height_ <= 0 || !(basic_ratio_ > 0.0))
        VC_FATAL(kSizesFunction);
    if (advanced)
        return full_height_;
    return static_cast<int>(full_height_ * basic_ratio_);
}

void CDocSearchView::SetAdvanced(bool advanced)
{
    advanced_ = advanced;
    advanced_button_->setText(AdvancedText(advanced));
    for (int i = 0; i < kAdvancedControlCount; ++i)
        controls_[static_cast<std::size_t>(i)]->setEnabled(advanced && isEnabled());
    ResizeForm();
}

void CDocSearchView::ResizeForm()
{
    const int layout_height = LayoutHeight(advanced_);
    const int height = this->height() <= 0 ? 0 : layout_height;
    form_->resize(std::max(viewport()->width(), form_->minimumWidth()), height);
}

void CDocSearchView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    if (full_height_ > 0 && basic_ratio_ > 0.0)
        ResizeForm();
}

void CDocSearchView::OnAdvanced()
{
    const bool advanced = !advanced_;
    const int height = LayoutHeight(advanced);
    if (splitter_ != nullptr) {
        QList<int> sizes = splitter_->sizes();
        if (sizes.size() >= 2) {
            const int total = sizes[0] + sizes[1];
            sizes[0] = height;
            sizes[1] = std::max(0, total - height);
            splitter_->setSizes(sizes);
        }
    }
    SetAdvanced(advanced);
}

void CDocSearchView::FillUserChoiceCombo()
{
    if (host_ == nullptr)
        return;
    role_->setCurrentIndex(0);

    user_->clear();
    for (const char* entry : kFixedUsers)
        user_->addItem(QString::fromUtf8(entry));
    QStringList names = host_->GetUserNames();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    user_->addItems(names);
    user_->setCurrentIndex(-1);
    user_->setEditText(QString());

    status_->clear();
    host_->FillStatusCombo(*status_);
    status_->setCurrentIndex(-1);
    status_->setEditText(QString());

    which_date_->setCurrentIndex(1);
    from_->ClearDate();
    to_->ClearDate();
    size_bound_->setCurrentIndex(0);
    size_->clear();
    find_->clear();

    in_name_->setChecked(true);
    in_folder_->setChecked(true);
    in_description_->setChecked(true);
    for (QCheckBox* cleared : {in_content_, in_notes_, in_tasks_, in_flags_, in_version_descriptions_,
                               include_deleted_, case_sensitive_})
        cleared->setChecked(false);
}

void CDocSearchView::ApplyControlsEnabled(bool enabled)
{
    form_->setEnabled(enabled);
    setEnabled(enabled);
    for (QWidget* control : controls_)
        control->setEnabled(enabled);
}

void CDocSearchView::EnableControls()
{
    ApplyControlsEnabled(true);
    SetAdvanced(advanced_);
}

void CDocSearchView::DisableControls()
{
    ApplyControlsEnabled(false);
}

bool CDocSearchView::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}

std::int32_t CDocSearchView::ReadSizeText(const QString& text)
{
    const QByteArray bytes = text.toLatin1();
    const char* p = bytes.constData();
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kMax + 1)
            value = kMax + 1; // saturated; the rest of the digits change nothing
    }
    if (negative)
        return static_cast<std::int32_t>(std::max(-value, kMin));
    return static_cast<std::int32_t>(std::min(value, kMax));
}

std::int64_t CDocSearchView::LocalMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
}

DocSearchCriteria CDocSearchView::BuildCriteria() const
{
    DocSearchCriteria criteria;

    const QString user_text = user_->currentText();
    if (!user_text.isEmpty()) {
        criteria.user_filter = true;
        bool* const roles[] = {&criteria.role_shared_with, &criteria.role_reader,
                               &criteria.role_author,      &criteria.role_manager,
                               &criteria.role_creator,     &criteria.role_last_modifier,
                               &criteria.role_locked_by};
        const int role = std::clamp(role_->currentIndex(), 0, 6);
        *roles[role] = true;
        const int entry = user_->findText(user_text, Qt::MatchExactly);
        if (entry >= kUserAnyIndex && entry <= kUserNoneIndex && entry < kFixedUserEntries)
            criteria.user = QString::fromLatin1(kUserCodes[entry]);
        else
            criteria.user = user_text;
    }

    if (const QString status = status_->currentText(); !status.isEmpty()) {
        criteria.status_filter = true;
        criteria.status = status;
    }

    criteria.date_is_last_modified = which_date_->currentIndex() == 1;
    if (from_->HasDate()) {
        criteria.date_filter = true;
        criteria.from_date_given = true;
        criteria.from_date = LocalMidnight(from_->Date());
    }
    if (to_->HasDate()) {
        criteria.date_filter = true;
        criteria.to_date_given = true;
        criteria.to_date = LocalMidnight(to_->Date());
    }

    if (const QString size = size_->text(); !size.isEmpty()) {
        criteria.size_filter = true;
        const std::int64_t value = ReadSizeText(size);
        if (size_bound_->currentIndex() == 0) {
            criteria.at_least_given = true;
            criteria.at_least_kb = value;
        } else {
            criteria.at_most_given = true;
            criteria.at_most_kb = value;
        }
    }

    if (const QString text = find_->text(); !text.isEmpty()) {
        criteria.text_filter = true;
        criteria.text = text;
        criteria.in_name = in_name_->isChecked();
        criteria.in_folder = in_folder_->isChecked();
        criteria.in_description = in_description_->isChecked();
        criteria.in_content = in_content_->isChecked();
        criteria.in_notes = in_notes_->isChecked();
        criteria.in_tasks = in_tasks_->isChecked();
        criteria.in_flags = in_flags_->isChecked();
        criteria.in_version_descriptions = in_version_descriptions_->isChecked();
    }

    criteria.include_marked_for_delete = include_deleted_->isChecked();
    criteria.case_sensitive = case_sensitive_->isChecked();
    return criteria;
}

void CDocSearchView::OnSearch()
{
    if (host_ == nullptr)
        return;
    const DocSearchCriteria criteria = BuildCriteria();
    host_->SearchClick(criteria);
}

void CDocSearchView::OnReset()
{
    FillUserChoiceCombo();
    if (host_ == nullptr)
        return;
    shell::CHostTreeView* tree = host_->FilterTree();
    if (tree != nullptr)
        tree->RemoveAllObjIDsfromFilter(kSearchFilter);
    host_->UpdateDocumentRows();
    host_->GetStatusText();
    if (tree != nullptr)
        tree->UpdateObjectCounts();
}

} // namespace vc::documents
