/*
 * Builds, fills and writes back the tabbed editor of one task. The constructor only creates the
 * widgets; OnInitDialog later fills them from the task and remembers what the time pickers and
 * recipient rows showed. From then on each handler reports edits to the page behind the dialog,
 * whose modified flag decides what OK and Cancel do. Only OnOK writes to the task, after its
 * checks have passed, by comparing the controls with the remembered state. While filling_ is set,
 * the handlers of the Completed box and the recipient list do nothing.
 */
#include "ui/documents/properties/new_task_dlg.h"

#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/balloon/balloon_help.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/listview/sz_list_ctrl.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/documents/model/document_task.h"
#include "ui/documents/properties/change_notifications.h"
#include "ui/documents/properties/doc_tasks_dlg.h"
#include "ui/documents/properties/document_properties_services.h"
#include "ui/documents/properties/item_dialog_support.h"
#include "ui/shell/ports/engine_port.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kTaskDialogWidth = 460;
constexpr int kTaskDialogHeight = 360;
constexpr int kTaskAssignerLabel = 1203;
// Each recipient row carries two hidden values in column 0: its index in the share list, which
// OnOK uses to fetch the name, and the last accepted check state, which OnRecipientChanged
// compares against.
constexpr int kRecipientShareIndexRole = Qt::UserRole;
constexpr int kRecipientCheckedRole = Qt::UserRole + 1;

const QString kTaskDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
// With AP the hours run on a twelve-hour clock: 15:05:40 shows as "03 : 05 PM", without the
// seconds. That loss is why EditedTaskTime compares minutes and keeps the stored value if nothing
// changed.
const QString kTaskTimeFormat = QStringLiteral("hh : mm AP");

// Stored times are seconds since the epoch. The dialog shows and edits them in the local time
// zone, and EditedTaskTime converts back in the same zone.
QDateTime TaskLocalTime(std::int64_t time)
{
    return QDateTime::fromSecsSinceEpoch(time);
}

// Seconds do not count as an edit: 14:35:20 and 14:35:59 are the same minute, while 14:35:59 and
// 14:36:00 are not.
bool SameMinute(const QTime& one, const QTime& other)
{
    return one.hour() == other.hour() && one.minute() == other.minute();
}

// The task's time after the dialog: the stored time, to the second, unless
// the person changed the pickers. A picker cannot show every stored time (its
// calendar starts in 1752 and ends in 9999, and it has no seconds), so what
// it was filled with is compared, never read back as the task's time. A new
// date keeps the stored time of day; a new time of day keeps the stored date.
std::int64_t EditedTaskTime(const TaskTimePickers& filled, const TaskTimePickers& now, std::int64_t before)
{
    const bool date_changed = now.date != filled.date;
    // The time of day counts only while its box is ticked. Ticking a box that was clear is a
    // change in itself, even if the picker still shows the same minute; clearing it is none, so
    // the stored time of day survives.
    const bool time_changed = now.time_set && (!filled.time_set || !SameMinute(now.time, filled.time));
    if (!date_changed && !time_changed)
        return before;
    // For a stored 14:35:20 on 3 May, picking 5 May alone gives 5 May 14:35:20, and picking 15:10
    // alone gives 3 May 15:10:00. If the stored number makes no valid date, both halves come from
    // the pickers.
    const QDateTime stored = TaskLocalTime(before);
    const QDate day = date_changed || !stored.isValid() ? now.date : stored.date();
    const QTime time_of_day =
        time_changed || !stored.isValid() ? QTime(now.time.hour(), now.time.minute(), 0) : stored.time();
    return QDateTime(day, time_of_day).toSecsSinceEpoch();
}

// The time is read even when its box is clear, so time_set must be looked at before the time is
// used.
TaskTimePickers ReadPickers(const QDateEdit& date, const QTimeEdit& time, const QCheckBox& time_set)
{
    return {date.date(), time.time(), time_set.isChecked()};
}

QLabel* TaskLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from reading markup in a label. The assigner's name comes from the task
    // and must appear as typed, even if it contains something like "<b>".
    label->setTextFormat(Qt::PlainText);
    return label;
}

QDateEdit* MakeDatePicker(QWidget* parent, int id)
{
    auto* picker = new QDateEdit(parent);
    SetItemControlId(picker, id);
    picker->setDisplayFormat(kTaskDateFormat);
    picker->setCalendarPopup(true);
    return picker;
}

QTimeEdit* MakeTimePicker(QWidget* parent, int id)
{
    auto* picker = new QTimeEdit(parent);
    SetItemControlId(picker, id);
    picker->setDisplayFormat(kTaskTimeFormat);
    return picker;
}

QCheckBox* MakeTimeSetBox(QWidget* parent, int id)
{
    auto* box = new QCheckBox(parent);
    SetItemControlId(box, id);
    // The box has no caption, so the tooltip is the only text that says what it switches.
    box->setToolTip(QStringLiteral("Time of day"));
    return box;
}

} // namespace

// The page and the task are held by reference and must outlive the dialog. The context is copied,
// but the controller and object info it points to must stay valid as well. No task data is read
// here; that waits for OnInitDialog.
CNewTaskDlg::CNewTaskDlg(CDocResizeDialog& page, const DocPropertiesContext& context, CTask& task,
                         bool view_only)
    : CResizeDialog(&page, 0), RegisteredDialog(this, false), page_(page), context_(context), task_(task),
      view_only_(view_only)
{
    setWindowTitle(QString::fromLatin1(kTaskTitle));
    BuildControls();
}

Prompter& CNewTaskDlg::prompter() const
{
    return context_.controller->GetPrompter();
}

void CNewTaskDlg::BuildControls()
{
    tabs_ = PlaceItemControl(new QTabWidget(this), kIdTaskTabs, QRect(8, 8, 344, 310));
    // The three tab pages are created without a parent. addTab hands each to the tab widget, which
    // then owns it and the controls built on it. The tabs must be added in the order of the
    // kTaskTab constants, because Warn and OnInitDialog select them by index.
    auto* details = new QWidget();
    auto* recipients = new QWidget();
    auto* time = new QWidget();
    BuildDetails(details);
    BuildRecipients(recipients);
    BuildTime(time);
    tabs_->addTab(details, QStringLiteral("Details"));
    tabs_->addTab(recipients, QStringLiteral("Recipients"));
    tabs_->addTab(time, QStringLiteral("Time"));

    PlaceItemControl(TaskLabel(this, QStringLiteral("Assigned by:")), kTaskAssignerLabel,
                     QRect(8, 328, 80, 20));
    assigner_ = PlaceItemControl(TaskLabel(this, QString()), kIdTaskAssigner, QRect(92, 328, 260, 20));

    Prompter* help_prompter = &prompter();
    auto* ok = AddItemButton(this, kIdOk, QStringLiteral("OK"), QRect(364, 30, 88, 24), help_prompter);
    auto* cancel =
        AddItemButton(this, kIdCancel, QStringLiteral("Cancel"), QRect(364, 60, 88, 24), help_prompter);
    AddItemButton(this, kIdDocDialogHelp, QStringLiteral("Help"), QRect(364, 90, 88, 24), help_prompter);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    resize(kTaskDialogWidth, kTaskDialogHeight);
}

void CNewTaskDlg::BuildDetails(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(TaskLabel(page, QStringLiteral("Description:")));
    description_ = new QLineEdit(page);
    SetItemControlId(description_, kIdTaskDescription);
    layout->addWidget(description_);
    text_ = new OutsideTextEdit(page);
    SetItemControlId(text_, kIdTaskText);
    // The stretch of 1 gives all spare height to the text box, so the description line keeps its
    // natural height when the dialog grows.
    layout->addWidget(text_, 1);
}

void CNewTaskDlg::BuildRecipients(QWidget* page)
{
    auto* layout = new QGridLayout(page);
    recipients_ = new CszListCtrl(page);
    SetItemControlId(recipients_, kIdTaskRecipients);
    recipients_->setSelectionBehavior(QAbstractItemView::SelectRows);
    recipients_->setHeaderLabels({QStringLiteral("Username"), QStringLiteral("Full Name")});
    // The list spans three grid rows beside the two buttons. The third row is empty and takes the
    // stretch, which keeps the buttons together at the top.
    layout->addWidget(recipients_, 0, 0, 3, 1);
    select_all_ = new QPushButton(QStringLiteral("Select &All"), page);
    SetItemControlId(select_all_, kIdTaskSelectAll);
    // In a dialog, a push button with auto-default takes over Enter when it has the focus. Turning
    // that off here and for the other button keeps Enter from ticking or clearing the whole list.
    select_all_->setAutoDefault(false);
    select_none_ = new QPushButton(QStringLiteral("Select &None"), page);
    SetItemControlId(select_none_, kIdTaskSelectNone);
    select_none_->setAutoDefault(false);
    layout->addWidget(select_all_, 0, 1);
    layout->addWidget(select_none_, 1, 1);
    layout->setRowStretch(2, 1);
    connect(select_all_, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(select_none_, &QPushButton::clicked, this, [this] { OnSelectNone(); });
    // The signal also fires for changes other than the check box, such as new row data or flags,
    // so OnRecipientChanged has to find out whether the check really changed.
    connect(recipients_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* row) { OnRecipientChanged(row); });
}

void CNewTaskDlg::BuildTime(QWidget* page)
{
    auto* layout = new QGridLayout(page);
    layout->addWidget(TaskLabel(page, QStringLiteral("Due:")), 0, 0);
    due_date_ = MakeDatePicker(page, kIdTaskDueDate);
    due_time_set_ = MakeTimeSetBox(page, kIdTaskDueTimeSet);
    due_time_ = MakeTimePicker(page, kIdTaskDueTime);
    layout->addWidget(due_date_, 0, 1, 1, 2);
    layout->addWidget(due_time_set_, 1, 1);
    layout->addWidget(due_time_, 1, 2);

    completed_ = new QCheckBox(QStringLiteral("Completed"), page);
    SetItemControlId(completed_, kIdTaskCompleted);
    layout->addWidget(completed_, 2, 0, 1, 3);
    completion_date_ = MakeDatePicker(page, kIdTaskCompletionDate);
    completion_time_set_ = MakeTimeSetBox(page, kIdTaskCompletionTimeSet);
    completion_time_ = MakeTimePicker(page, kIdTaskCompletionTime);
    layout->addWidget(completion_date_, 3, 1, 1, 2);
    layout->addWidget(completion_time_set_, 4, 1);
    layout->addWidget(completion_time_, 4, 2);
    completor_label_ = TaskLabel(page, QStringLiteral("By:"));
    SetItemControlId(completor_label_, kIdTaskCompletorLabel);
    completor_ = new QLineEdit(page);
    SetItemControlId(completor_, kIdTaskCompletor);
    layout->addWidget(completor_label_, 5, 0);
    layout->addWidget(completor_, 5, 1, 1, 2);
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(6, 1);

    connect(completed_, &QCheckBox::toggled, this, [this] { OnCompleted(); });
    // These toggle handlers do not look at filling_, so they also run when Fill sets the boxes.
    // OnInitDialog therefore puts the page into its updating state first.
    connect(due_time_set_, &QCheckBox::toggled, this, [this](bool on) {
        due_time_->setEnabled(on && !view_only_);
        page_.MarkModified();
    });
    connect(completion_time_set_, &QCheckBox::toggled, this, [this](bool on) {
        // The same three conditions as in EnableCompletion: box ticked, task completed, dialog
        // editable. Change both places together, or the picker's state will depend on which
        // control was touched last.
        completion_time_->setEnabled(on && completed_->isChecked() && !view_only_);
        page_.MarkModified();
    });
}

// The order matters: the page is set to updating and filling_ is raised before Fill, view-only
// mode is applied to the filled controls, and change notifications are connected last.
void CNewTaskDlg::OnInitDialog()
{
    CResizeDialog::OnInitDialog();
    setProperty("iconResource", kTasksIconResource);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    // The earlier state is put back at the end rather than a plain false, so a page that was
    // already updating stays so.
    const bool page_updating = page_.IsUpdating();
    page_.SetUpdating(true);
    filling_ = true;
    // Room for a vertical scroll bar is taken off first, so that the columns still fit when it
    // appears. A remaining width of 300 gives 100 for the user name and 200 for the full name. The
    // stored widths are loaded afterwards and can replace these.
    const int list_width =
        recipients_->viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    recipients_->setColumnWidth(0, list_width / 3);
    recipients_->setColumnWidth(1, list_width * 2 / 3);
    tabs_->setCurrentIndex(kTaskTabDetails);
    Fill();
    if (view_only_)
        ApplyViewOnly();
    AnchorControls();
    LoadPlacement(&page_, QString::fromLatin1(kDialogSettingsSection),
                  QString::fromLatin1(kTaskPlacementEntry));
    recipients_->LoadColumnWidths(QString::fromLatin1(kDialogSettingsSection), kTaskRecipientListEntry);
    filling_ = false;
    page_.SetUpdating(page_updating);
    // Edits here are changes of the page.
    CDocResizeDialog* page = &page_;
    // Connected only now, after Fill, so that the values put in by the dialog itself are not
    // reported as edits.
    ConnectChangeNotifications(*this, this, [page] { page->MarkModified(); });
}

// Copies the task into the controls. Texts go through the outside-text helpers, which also fill
// the kept copies that OnOK passes back to get the full text.
void CNewTaskDlg::Fill()
{
    ShowOutsideText(*description_, description_kept_, TextOf(task_.Description));
    text_->SetOutsideText(TextOf(task_.Details));
    ShowOutsideText(*assigner_, TextOf(task_.AssignedBy));

    const QDateTime due = TaskLocalTime(task_.DueTime);
    due_date_->setDate(due.date());
    due_time_->setTime(due.time());
    due_time_set_->setChecked(task_.DueTimeOfDayGiven != 0);
    // Set explicitly because a fresh box is clear: setting it to clear again emits no toggled
    // signal, and the picker would stay enabled. View-only mode is not considered here;
    // ApplyViewOnly disables the picker afterwards.
    due_time_->setEnabled(task_.DueTimeOfDayGiven != 0);
    // Read back from the pickers, not taken from the task, because a picker may show something
    // other than the stored time. Comparing with the task's time would then report an edit nobody
    // made.
    due_filled_ = ReadPickers(*due_date_, *due_time_, *due_time_set_);

    // This may fire OnCompleted, which returns at once while filling_ is set. Otherwise it would
    // replace the stored completor and date with the current user and today.
    completed_->setChecked(task_.Complete);
    ShowOutsideText(*completor_, completor_kept_, TextOf(task_.CompletedBy));
    const QDateTime completion = TaskLocalTime(task_.CompletionTime);
    completion_date_->setDate(completion.date());
    completion_time_->setTime(completion.time());
    completion_time_set_->setChecked(task_.CompletionTimeOfDayGiven != 0);
    completion_filled_ = ReadPickers(*completion_date_, *completion_time_, *completion_time_set_);
    // Must follow the setting of the time box, whose state decides whether the completion time is
    // enabled.
    EnableCompletion(task_.Complete);
    FillRecipients();
}

// Adds one row per entry of the document's share list and ticks those the task names as
// recipients. A recipient who is not in the share list gets no row.
void CNewTaskDlg::FillRecipients()
{
    const vellumcrest_object_share_list& shares = context_.object_info->share_list;
    vc::shell::EnginePort& engine = context_.controller->GetEngine();
    int index = shares.get_first_share();
    while (index >= 0) {
        // get_next_share moves index on to the following entry, so the current one is saved first.
        // A negative index ends the loop, at once if the list is empty.
        const int entry = index;
        std::string name;
        std::int32_t permissions = 0;
        shares.get_next_share(index, name, permissions);
        std::string full_name;
        // A failed lookup only leaves the Full Name column empty; the user is still listed and can
        // be chosen.
        if (!engine.lookup_username(name, full_name))
            full_name.clear();
        auto* row = new QTreeWidgetItem(recipients_, {ShownOutsideText(QString::fromStdString(name)),
                                                      ShownOutsideText(QString::fromStdString(full_name))});
        row->setData(0, kRecipientShareIndexRole, entry);
        // Compared with the name from the share list, not with the text in the row, which may have
        // been altered for showing.
        const bool checked =
            std::any_of(task_.Recipients.begin(), task_.Recipients.end(),
                        [&name](const WipedText& recipient) { return recipient.view() == name; });
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        row->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
        // Starts equal to the visible check, so the first click on the row counts as a change.
        row->setData(0, kRecipientCheckedRole, checked);
    }
}

// Must run after Fill, which enables controls without regard to view-only mode and creates the
// rows changed here. Text fields become read-only instead of disabled, so their contents can still
// be scrolled and selected.
void CNewTaskDlg::ApplyViewOnly()
{
    due_date_->setEnabled(false);
    due_time_->setEnabled(false);
    due_time_set_->setEnabled(false);
    description_->setReadOnly(true);
    completor_->setReadOnly(true);
    text_->setReadOnly(true);
    completion_date_->setEnabled(false);
    completion_time_->setEnabled(false);
    completion_time_set_->setEnabled(false);
    completed_->setEnabled(false);
    select_all_->setEnabled(false);
    select_none_->setEnabled(false);
    for (int position = 0; position < recipients_->topLevelItemCount(); ++position) {
        QTreeWidgetItem* row = recipients_->topLevelItem(position);
        // Changing the flags raises itemChanged, which OnRecipientChanged ignores because filling_
        // is still set at this point.
        row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
    }
}

void CNewTaskDlg::AnchorControls()
{
    AddControl(tabs_, {0, 0, 1, 1});
    AddControl(kTaskAssignerLabel, {0, 1, 0, 1});
    AddControl(assigner_, {0, 1, 0, 1});
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp})
        AddControl(id, {1, 0, 1, 0});
}

// Brings the completion controls into line with the Completed box. The completor field does not
// depend on view_only_ because ApplyViewOnly makes it read-only.
void CNewTaskDlg::EnableCompletion(bool completed)
{
    completor_label_->setEnabled(completed);
    completor_->setEnabled(completed);
    completion_date_->setEnabled(completed && !view_only_);
    completion_time_set_->setEnabled(completed && !view_only_);
    completion_time_->setEnabled(completed && !view_only_ && completion_time_set_->isChecked());
}

void CNewTaskDlg::OnCompleted()
{
    if (view_only_ || filling_)
        return;
    const bool completed = completed_->isChecked();
    EnableCompletion(completed);
    if (completed) {
        // Ticking the box proposes the signed-in user and today's date by the controller's clock.
        // The time-of-day box and its picker are left alone.
        completor_->setText(context_.controller->GetCurrentUserName());
        completion_date_->setDate(TaskLocalTime(context_.controller->GetClock().Now()).date());
    } else {
        // OnOK asks for a completor only while the box is ticked, so the emptied field does not
        // block closing.
        completor_->clear();
    }
    page_.MarkModified();
}

// Marks nothing itself: each row whose check changes raises itemChanged, and OnRecipientChanged
// records it and marks the page. If all rows already have the wanted state, the page stays
// unmodified.
void CNewTaskDlg::SetAllChecks(bool checked)
{
    if (view_only_)
        return;
    for (int position = 0; position < recipients_->topLevelItemCount(); ++position)
        recipients_->topLevelItem(position)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void CNewTaskDlg::OnSelectAll()
{
    SetAllChecks(true);
}

void CNewTaskDlg::OnSelectNone()
{
    SetAllChecks(false);
}

void CNewTaskDlg::OnRecipientChanged(QTreeWidgetItem* row)
{
    const bool checked = row->checkState(0) == Qt::Checked;
    const bool was_checked = row->data(0, kRecipientCheckedRole).toBool();
    // Equal states mean that something other than the check changed, or that the row is still
    // being filled.
    if (filling_ || checked == was_checked)
        return;
    if (view_only_) {
        // Without the blocker, putting the old check back would raise itemChanged and enter this
        // method again.
        const QSignalBlocker blocker(recipients_);
        row->setCheckState(0, was_checked ? Qt::Checked : Qt::Unchecked);
        return;
    }
    {
        const QSignalBlocker blocker(recipients_);
        // Storing the new state is an item change too, hence the blocker. The stored value must
        // follow every accepted click, or the next click back would look like no change.
        row->setData(0, kRecipientCheckedRole, checked);
    }
    page_.MarkModified();
}

void CNewTaskDlg::Warn(int tab, QWidget* control, const QString& title, const QString& text)
{
    // The tab comes first: a control on a hidden tab can neither take the focus nor give the
    // balloon a visible place to point at.
    tabs_->setCurrentIndex(tab);
    last_warning_ = {ControlIdOf(control), title, text};
    ShowBalloonAtControl(control, title, text, this);
    control->setFocus();
}

// All checks come before the first write to task_, so a refused OK leaves the task exactly as it
// was and the dialog open.
void CNewTaskDlg::OnOK()
{
    if (description_->text().isEmpty()) {
        Warn(kTaskTabDetails, description_, QStringLiteral("Invalid Task Description"),
             QStringLiteral("Task description cannot be empty"));
        return;
    }
    // A dialog that only shows a task changes nothing, whatever the page holds.
    if (view_only_ || !page_.IsModified()) {
        // Nothing has been written to the task, so the result is that of Cancel.
        EndDialog(kIdCancel);
        return;
    }
    const TaskTimePickers due = ReadPickers(*due_date_, *due_time_, *due_time_set_);
    const TaskTimePickers completion =
        ReadPickers(*completion_date_, *completion_time_, *completion_time_set_);
    const bool completed = completed_->isChecked();
    if (completed && completor_->text().isEmpty()) {
        Warn(kTaskTabTime, completor_, QStringLiteral("Invalid Completor"),
             QStringLiteral("Completor name cannot be empty"));
        return;
    }
    const vellumcrest_object_share_list& shares = context_.object_info->share_list;
    WipedTextList recipients;
    for (int position = 0; position < recipients_->topLevelItemCount(); ++position) {
        const QTreeWidgetItem* row = recipients_->topLevelItem(position);
        if (row->checkState(0) == Qt::Checked)
            recipients.emplace_back(
                shares.get_entry(row->data(0, kRecipientShareIndexRole).toInt()).get_username());
    }
    task_.Description = WipedOf(OutsideText(*description_, description_kept_));
    task_.Details = WipedOf(text_->OutsideText());
    task_.Recipients = std::move(recipients);
    // The old value goes in as the fallback and the result replaces it; with untouched pickers the
    // same number is written back.
    task_.DueTime = EditedTaskTime(due_filled_, due, task_.DueTime);
    // The flag is written only when the box changed. A stored value of 2 shows as ticked and stays
    // 2 unless the box ends up clear.
    if (due.time_set != due_filled_.time_set)
        task_.DueTimeOfDayGiven = due.time_set ? 1 : 0;
    task_.Complete = completed;
    task_.CompletionTime = EditedTaskTime(completion_filled_, completion, task_.CompletionTime);
    if (completion.time_set != completion_filled_.time_set)
        task_.CompletionTimeOfDayGiven = completion.time_set ? 1 : 0;
    task_.CompletedBy = WipedOf(OutsideText(*completor_, completor_kept_));
    StorePlacement();
    EndDialog(kIdOk);
}

// Asks only if the page is modified, and any answer but Yes keeps the dialog open. The task needs
// no restoring, since only OnOK writes to it.
void CNewTaskDlg::OnCancel()
{
    if (page_.IsModified() &&
        prompter().Prompt(this, QString::fromLatin1(CDocResizeDialog::kDiscardChangesText), windowTitle(),
                          PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    StorePlacement();
    EndDialog(kIdCancel);
}

// Uses the same section and entry names as the loading calls in OnInitDialog; they must stay the
// same on both sides for the layout to be found again.
void CNewTaskDlg::StorePlacement()
{
    SavePlacement(QString::fromLatin1(kDialogSettingsSection), QString::fromLatin1(kTaskPlacementEntry));
    recipients_->SaveColumnWidths(QString::fromLatin1(kDialogSettingsSection), kTaskRecipientListEntry);
}
