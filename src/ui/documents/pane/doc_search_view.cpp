/*
 * Lets the user describe a document search and turns the form into a DocSearchCriteria record for
 * the host. The constructor builds a text part on top and an advanced group below it, InitControls
 * fills the combo boxes with fixed entries, and FillUserChoiceCombo adds the host's names and
 * statuses and sets the defaults. A search then reads the controls afresh through BuildCriteria,
 * so no criteria are kept between searches. Several combo boxes are read by position, which ties
 * the order of their entries to the code that reads them.
 */
#include "ui/documents/pane/doc_search_view.h"

#include "ui/documents/pane/documents_pane_host.h"
#include "ui/documents/queries/fill_status_combo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

namespace vc::documents {

namespace {

// These are positions in kFixedUsers, which BuildCriteria uses to tell a fixed entry from a user's
// name.
constexpr int kUserAnyIndex = 0;
constexpr int kUserNoneIndex = 3;
constexpr int kFixedUserEntries = 4;

// The order must match the roles array in BuildCriteria, which picks the flag by the selected
// position.
const char* const kRoles[] = {"Shared with", "Is Reader",     "Is Author", "Is Manager",
                              "Creator",     "Last modifier", "Locked by"};
const char* const kFixedUsers[] = {"(any user)", "(any other user)", "(only me)", "(no user)"};
// Parallel to kFixedUsers: choosing "(only me)" at position 2 stores "/".
const char* const kUserCodes[] = {"*", "?", "/", "|"};

// Ties a check box to the criteria flag it sets through a pointer to member, so building,
// resetting and reading the boxes are loops over one table.
struct TextField
{
    const char* text;
    int id;
    bool DocSearchCriteria::*in;
    // Ticked by Reset.
    bool by_default;
};

// The order decides each box's place in the grid and its index in text_fields_. A new entry also
// needs kTextFieldCount raised, its id in ControlIds and, with more than eight, another grid row.
constexpr TextField kTextFields[] = {
    {"Name", 1317, &DocSearchCriteria::in_name, true},
    {"Folder", 1318, &DocSearchCriteria::in_folder, true},
    {"Description", 1498, &DocSearchCriteria::in_description, true},
    {"Content", 1503, &DocSearchCriteria::in_content, false},
    {"Notes", 1213, &DocSearchCriteria::in_notes, false},
    {"Tasks", 1215, &DocSearchCriteria::in_tasks, false},
    {"Flags", 1218, &DocSearchCriteria::in_flags, false},
    {"Version Descriptions", 1501, &DocSearchCriteria::in_version_descriptions, false},
};

} // namespace

// ---- the form ----

const std::array<int, CDocSearchView::kControlCount>& CDocSearchView::ControlIds()
{
    // Listed in the order in which the constructor hands the controls to SetControls, advanced
    // ones first. The KB label, 1531, is in neither list.
    static const std::array<int, kControlCount> ids = {
        1313, 1027, 1410, 1035, 1022, 1006, 1312, 1069, 1004, 1079, 1380, 1412, 1429, 1309, 1311,
        1308, 1317, 1318, 1498, 1503, 1213, 1215, 1218, 1501, 1208, 1495, 1002, 1078, 1319};
    return ids;
}

CDocSearchView::CDocSearchView(QWidget* parent)
    : CAreaSearchForm({"32", "CDocSearchView", "Document Text Filter", "Include Documents Marked for Delete",
                       HelpTopic::Documents},
                      parent)
{
    // The text criteria and the buttons: the basic layout.
    QGridLayout& text_grid = TextGrid();
    text_grid.addWidget(&FindLabel(), 0, 0);
    text_grid.addWidget(&FindEdit(), 0, 1, 1, 4);
    static_assert(std::size(kTextFields) == kTextFieldCount);
    for (std::size_t i = 0; i < kTextFieldCount; ++i) {
        const TextField& field = kTextFields[i];
        text_fields_[i] = Named(new QCheckBox(QString::fromUtf8(field.text)), field.id);
        const int place = static_cast<int>(i);
        // Four boxes to a row, beside the label column: place 5 lands in row 2, column 2.
        text_grid.addWidget(text_fields_[i], 1 + place / 4, 1 + place % 4);
    }
    text_grid.addWidget(&IncludeMarked(), 3, 1, 1, 2);
    text_grid.addWidget(&CaseSensitive(), 3, 3, 1, 2);
    FinishTopPart();
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    TopColumn().addWidget(line);

    // The advanced filters below.
    auto* advanced_group = Named(new QGroupBox(QStringLiteral("Advanced Filters"), Form()), 1313);
    auto* grid = new QGridLayout(advanced_group);
    auto* user_label = Named(new QLabel(QStringLiteral("User:")), 1027);
    role_ = Named(new QComboBox, 1410);
    user_ = NameList(1035);
    auto* status_label = Named(new QLabel(QStringLiteral("Status:")), 1022);
    status_ = NameList(1006);
    which_date_ = Named(new QComboBox, 1069);
    auto* size_label = Named(new QLabel(QStringLiteral("Size:")), 1380);
    size_bound_ = Named(new QComboBox, 1412);
    size_ = Named(new QLineEdit, 1429);
    auto* kb_label = Named(new QLabel(QStringLiteral("KB")), 1531);
    grid->addWidget(user_label, 0, 0);
    grid->addWidget(role_, 0, 1);
    grid->addWidget(user_, 0, 2, 1, 2);
    grid->addWidget(status_label, 1, 0);
    grid->addWidget(status_, 1, 1, 1, 3);
    grid->addWidget(&DateLabel(), 2, 0);
    grid->addWidget(which_date_, 2, 1);
    grid->addWidget(&FromDate(), 2, 2);
    grid->addWidget(&ToDate(), 2, 3);
    grid->addWidget(size_label, 3, 0);
    grid->addWidget(size_bound_, 3, 1);
    grid->addWidget(size_, 3, 2);
    grid->addWidget(kb_label, 3, 3);

    // The advanced filters first, then the text criteria and the buttons.
    std::vector<QWidget*> advanced = {advanced_group, user_label,   role_,       user_,       status_label,
                                      status_,        &DateLabel(), which_date_, &FromDate(), &ToDate(),
                                      size_label,     size_bound_,  size_};
    std::vector<QWidget*> controls = advanced;
    controls.insert(controls.end(), {&TextGroup(), &FindLabel(), &FindEdit()});
    controls.insert(controls.end(), text_fields_.begin(), text_fields_.end());
    controls.insert(controls.end(),
                    {&IncludeMarked(), &CaseSensitive(), &SearchButton(), &ResetButton(), &AdvancedButton()});
    // The advanced controls are passed twice, within the full list and as a list of their own, so
    // both vectors need a new advanced control.
    SetControls(std::move(controls), std::move(advanced));

    // The basic layout must hold the text criteria and the buttons: the
    // advanced group takes at least the rest of the full height.
    QWidget& top_part = TopPart();
    const int top_height = top_part.sizeHint().height();
    int advanced_height = advanced_group->sizeHint().height();
    constexpr double kDesignedRatio = 0.546;
    // Rounding up keeps the top part's share at or below the ratio. With a top height of 300, 300
    // / 0.546 rounds up to 550, so the group gets at least 250.
    const int needed = static_cast<int>(std::ceil(top_height / kDesignedRatio)) - top_height;
    advanced_height = std::max(advanced_height, needed);
    const int width = std::max(top_part.sizeHint().width(), advanced_group->sizeHint().width());
    top_part.setGeometry(0, 0, width, top_height);
    advanced_group->setGeometry(0, top_height, width, advanced_height);
    // Activating both layouts applies them at once, so the controls have their places before
    // SetForm is called.
    TopColumn().activate();
    grid->activate();
    SetForm(width, top_height + advanced_height);
}

// Must run before FillUserChoiceCombo, which selects positions in these boxes and would find them
// empty. Clearing first keeps a repeated call from doubling the entries.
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

void CDocSearchView::OnAdvanced()
{
    const bool advanced = !IsAdvanced();
    const int height = LayoutHeight(advanced);
    if (splitter_ != nullptr) {
        QList<int> sizes = splitter_->sizes();
        if (sizes.size() >= 2) {
            // The two panes trade height and their sum stays the same: 300 and 400 with a new
            // height of 550 become 550 and 150. A height above the sum leaves the second pane 0.
            const int total = sizes[0] + sizes[1];
            sizes[0] = height;
            sizes[1] = std::max(0, total - height);
            splitter_->setSizes(sizes);
        }
    }
    SetAdvanced(advanced);
}

// Serves as the reset of the whole form too. Without a host it changes nothing, since the names
// and statuses come from there.
void CDocSearchView::FillUserChoiceCombo()
{
    if (host_ == nullptr)
        return;
    role_->setCurrentIndex(0);

    QStringList fixed;
    for (const char* entry : kFixedUsers)
        fixed.append(QString::fromUtf8(entry));
    // BuildCriteria relies on the fixed entries being at positions 0 to 3 of the list.
    FillNameList(*user_, fixed, host_->GetUserNames());

    status_->clear();
    host_->FillStatusCombo(*status_);
    // Qt selects the first entry added to an empty combo box, so the selection and the text are
    // dropped to start with no status chosen.
    status_->setCurrentIndex(-1);
    status_->setEditText(QString());

    which_date_->setCurrentIndex(1);
    FromDate().ClearDate();
    ToDate().ClearDate();
    size_bound_->setCurrentIndex(0);
    size_->clear();
    FindEdit().clear();

    for (std::size_t i = 0; i < kTextFieldCount; ++i)
        text_fields_[i]->setChecked(kTextFields[i].by_default);
    IncludeMarked().setChecked(false);
    CaseSensitive().setChecked(false);
}

// Reads a leading number and ignores what follows: " 12KB" gives 12, "1,500" gives 1 and text
// without leading digits gives 0. The loops need no length check because the byte array ends in a
// zero byte.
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
        // Capping at each digit keeps the next multiplication within 64 bits. The cap is one above
        // the maximum so that its negative is exactly the minimum: "9999999999" gives 2147483647,
        // and with a minus sign -2147483648.
        if (value > kMax + 1)
            value = kMax + 1; // saturated; the rest of the digits change nothing
    }
    if (negative)
        return static_cast<std::int32_t>(std::max(-value, kMin));
    return static_cast<std::int32_t>(std::min(value, kMax));
}

// A filter is switched on only by a control that isn't empty; otherwise its fields keep the
// record's defaults.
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
        // With nothing selected the index is -1, which the clamp turns into the first role.
        const int role = std::clamp(role_->currentIndex(), 0, 6);
        *roles[role] = true;
        // The text is looked up rather than the current index, so a fixed entry typed by hand also
        // becomes its code. A name that isn't listed gives -1 and is stored as typed.
        const int entry = user_->findText(user_text, Qt::MatchExactly);
        if (entry >= kUserAnyIndex && entry <= kUserNoneIndex && entry < kFixedUserEntries)
            criteria.user = QString::fromLatin1(kUserCodes[entry]);
        else
            criteria.user = user_text;
    }

    if (const QString status = StatusComboText(*status_); !status.isEmpty()) {
        criteria.status_filter = true;
        criteria.status = status;
    }

    criteria.date_is_last_modified = which_date_->currentIndex() == 1;
    ReadDates(criteria);

    // "0" is a real bound of 0 KB; the given flag tells it apart from no bound.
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

    // The boxes count only together with a text; without one all the in_ flags stay false,
    // whatever is ticked.
    if (const QString text = FindEdit().text(); !text.isEmpty()) {
        criteria.text_filter = true;
        criteria.text = text;
        for (std::size_t i = 0; i < kTextFieldCount; ++i)
            criteria.*kTextFields[i].in = text_fields_[i]->isChecked();
    }

    criteria.include_marked_for_delete = IncludeMarked().isChecked();
    criteria.case_sensitive = CaseSensitive().isChecked();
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
    // The form is reset before the search filter is emptied. The callback then refreshes the rows
    // and the status text, reading host_ when it runs.
    FillUserChoiceCombo();
    if (host_ == nullptr)
        return;
    EmptySearchFilter(host_->FilterTree(), kSearchFilter, [this] {
        host_->UpdateDocumentRows();
        host_->GetStatusText();
    });
}

} // namespace vc::documents
