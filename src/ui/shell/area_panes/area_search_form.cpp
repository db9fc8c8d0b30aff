/*
 * Runs the shared search form as a child widget inside a scroll area, sized by hand rather than by
 * the scroll area. Button clicks go to virtual handlers of the derived area, while the layout
 * flag, the stored sizes and the two control lists decide the form's height and which controls are
 * enabled. SetSizes has to run before SetAdvanced or EnableControls, since both end in ResizeForm,
 * which is fatal without positive sizes. The date picker pairs a check box with an editor that is
 * enabled only while the box is ticked.
 */
#include "ui/shell/area_panes/area_search_form.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/hyperlink/users_guide.h"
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
#include <QVBoxLayout>

#include <algorithm>
#include <string>

namespace vc::shell {

namespace {

QString AdvancedText(bool advanced)
{
    return advanced ? QStringLiteral("&Advanced <<") : QStringLiteral("&Advanced >>");
}

} // namespace

// ---- the date picker ----

SearchDatePicker::SearchDatePicker(QWidget* parent)
    : QWidget(parent), box_(new QCheckBox(this)), editor_(new QDateEdit(QDate::currentDate(), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(box_);
    layout->addWidget(editor_, 1);
    editor_->setCalendarPopup(true);
    // Matches the unticked box, because toggled fires only on a change and would not set this
    // first state.
    editor_->setEnabled(false);
    connect(box_, &QCheckBox::toggled, editor_, &QWidget::setEnabled);
}

bool SearchDatePicker::HasDate() const
{
    return box_->isChecked();
}

QDate SearchDatePicker::Date() const
{
    // The editor holds a date even while the box is unticked, so callers ask HasDate first.
    return editor_->date();
}

void SearchDatePicker::SetDate(const QDate& date)
{
    editor_->setDate(date);
    // Ticking also enables the editor through the toggled connection.
    box_->setChecked(true);
}

void SearchDatePicker::ClearDate()
{
    // The editor is disabled but keeps its date, which shows again when the box is ticked.
    box_->setChecked(false);
}

// ---- the form ----

CAreaSearchForm::CAreaSearchForm(const FormTexts& texts, QWidget* parent)
    : QScrollArea(parent), class_name_(texts.class_name), form_(new QWidget), top_part_(new QWidget(form_)),
      top_column_(new QVBoxLayout(top_part_)),
      text_group_(Named(new QGroupBox(QString::fromUtf8(texts.text_group)), 1309)),
      text_grid_(new QGridLayout(text_group_)), find_label_(Named(new QLabel(QStringLiteral("Find:")), 1311)),
      find_(Named(new QLineEdit, 1308)),
      include_marked_(Named(new QCheckBox(QString::fromUtf8(texts.include_marked)), 1208)),
      case_sensitive_(Named(new QCheckBox(QStringLiteral("Case Sensitive Search")), 1495)),
      date_label_(Named(new QLabel(QStringLiteral("Date:")), 1312)), from_(Named(new SearchDatePicker, 1004)),
      to_(Named(new SearchDatePicker, 1079)),
      search_(Named(new QPushButton(QStringLiteral("&Search")), 1002)),
      reset_(Named(new QPushButton(QStringLiteral("&Reset")), 1078)),
      advanced_button_(Named(new QPushButton(AdvancedText(false)), 1319)),
      help_(Named(new QPushButton(QStringLiteral("Help")), 57670))
{
    setFrameShape(QFrame::NoFrame);
    // ResizeForm sets the form's size itself; a resizable widget would be stretched to the
    // viewport instead.
    setWidgetResizable(false);
    form_->setObjectName(QString::fromUtf8(texts.form_id));
    find_label_->setBuddy(find_);
    search_->setDefault(true);
    // The handlers are pure virtual here, so they are reached only through a click, once the
    // derived form exists.
    connect(search_, &QPushButton::clicked, this, [this] { OnSearch(); });
    connect(reset_, &QPushButton::clicked, this, [this] { OnReset(); });
    connect(advanced_button_, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    ConnectHelpButton(*help_, nullptr, texts.help);
}

void CAreaSearchForm::FinishTopPart()
{
    top_column_->addWidget(text_group_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(search_);
    buttons->addWidget(reset_);
    buttons->addWidget(advanced_button_);
    // Takes up the spare width, which pushes Help to the right edge.
    buttons->addStretch(1);
    buttons->addWidget(help_);
    top_column_->addLayout(buttons);
}

void CAreaSearchForm::SetControls(std::vector<QWidget*> controls, std::vector<QWidget*> advanced)
{
    // EnableControls walks this list and looks each entry up in the advanced one, so an advanced
    // control belongs in both.
    controls_ = std::move(controls);
    advanced_controls_ = std::move(advanced);
}

void CAreaSearchForm::SetForm(int width, int height)
{
    // ResizeForm reads this minimum back as the narrowest form width.
    form_->setMinimumWidth(width);
    form_->resize(width, height);
    // The scroll area takes ownership of the form here; until then it has no parent.
    setWidget(form_);
}

QWidget* CAreaSearchForm::Control(int id) const
{
    return form_->findChild<QWidget*>(QString::number(id));
}

std::int64_t CAreaSearchForm::LocalMidnight(const QDate& date)
{
    // The time is local: at UTC+1, 2 January 1970 gives 86400 - 3600 = 82800.
    return QDateTime(date, QTime(0, 0)).toSecsSinceEpoch();
}

QComboBox* CAreaSearchForm::NameList(int id)
{
    auto* list = Named(new QComboBox, id);
    list->setEditable(true);
    list->setInsertPolicy(QComboBox::NoInsert);
    return list;
}

void CAreaSearchForm::FillNameList(QComboBox& list, const QStringList& fixed, QStringList names)
{
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    list.clear();
    list.addItems(fixed);
    list.addItems(names);
    // Adding items to an empty combo box makes the first one current, so the choice is cleared
    // afterwards.
    list.setCurrentIndex(-1);
    list.setEditText(QString());
}

void CAreaSearchForm::EmptySearchFilter(CHostTreeView* tree, std::uint32_t filter,
                                        const std::function<void()>& refresh)
{
    // The ids go before the refresh, so the list is not refilled from the old results, and the
    // counts are updated last. The refresh runs without a tree too.
    if (tree != nullptr)
        tree->RemoveAllObjIDsfromFilter(filter);
    refresh();
    if (tree != nullptr)
        tree->UpdateObjectCounts();
}

// ---- sizes and layouts ----

void CAreaSearchForm::SetSizes(int full_height, double basic_ratio)
{
    // Written as a negated comparison so that a NaN ratio is refused as well.
    if (full_height <= 0 || !(basic_ratio > 0.0))
        VC_FATAL((std::string(class_name_) + "::SetSizes").c_str());
    full_height_ = full_height;
    basic_ratio_ = basic_ratio;
}

int CAreaSearchForm::LayoutHeight(bool advanced) const
{
    if (full_height_ <= 0 || !(basic_ratio_ > 0.0))
        VC_FATAL((std::string(class_name_) + "::GetSizes").c_str());
    if (advanced)
        return full_height_;
    // The fraction is cut off: a height of 301 with a ratio of 0.5 gives 150.
    return static_cast<int>(full_height_ * basic_ratio_);
}

void CAreaSearchForm::ShowLayout()
{
    advanced_button_->setText(AdvancedText(advanced_));
    // The isEnabled test keeps a layout switch from waking advanced controls while the whole form
    // is disabled.
    for (QWidget* control : advanced_controls_)
        control->setEnabled(advanced_ && isEnabled());
}

void CAreaSearchForm::SetAdvanced(bool advanced)
{
    advanced_ = advanced;
    ShowLayout();
    ResizeForm();
}

void CAreaSearchForm::ResizeForm()
{
    const int layout_height = LayoutHeight(advanced_);
    // A pane collapsed to no height gets a form of no height too.
    const int height = this->height() <= 0 ? 0 : layout_height;
    // With a viewport of 300 and a minimum of 420 the form stays 420 wide and scrolls sideways.
    form_->resize(std::max(viewport()->width(), form_->minimumWidth()), height);
}

void CAreaSearchForm::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Resize events can arrive before SetSizes, when LayoutHeight would be fatal.
    if (full_height_ > 0 && basic_ratio_ > 0.0)
        ResizeForm();
}

// ---- enabling ----

void CAreaSearchForm::ApplyControlsEnabled(bool enabled)
{
    form_->setEnabled(enabled);
    setEnabled(enabled);
    // Each control is disabled explicitly, so enabling the form alone does not bring it back;
    // EnableControls has to visit each one.
    for (QWidget* control : controls_)
        control->setEnabled(enabled);
}

void CAreaSearchForm::EnableControls()
{
    // Each control goes straight to its state in the current layout: an
    // advanced control of the basic layout enabled only to be disabled again
    // would be repainted at the end of every transaction.
    form_->setEnabled(true);
    // Comes before SetAdvanced, because ShowLayout reads isEnabled and would otherwise leave the
    // advanced controls disabled.
    setEnabled(true);
    for (QWidget* control : controls_) {
        const bool advanced_only = std::find(advanced_controls_.begin(), advanced_controls_.end(), control) !=
                                   advanced_controls_.end();
        control->setEnabled(advanced_ || !advanced_only);
    }
    SetAdvanced(advanced_);
}

void CAreaSearchForm::DisableControls()
{
    ApplyControlsEnabled(false);
}

bool CAreaSearchForm::HasFocus() const
{
    const QWidget* focus = QApplication::focusWidget();
    // isAncestorOf excludes the form itself, hence the separate test, and it stops at window
    // borders, so focus in a popup window does not count.
    return focus != nullptr && (focus == this || isAncestorOf(focus));
}

} // namespace vc::shell
