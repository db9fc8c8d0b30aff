/*
 * Lists a document's tasks through two filters and edits them in the snapshot's metadata object.
 * UpdateList builds the rows, and each row keeps its task's index, which TaskIndexOf checks and
 * turns back into a task. The three command buttons go through OnCommand, while selection changes
 * and the list's menu go to EnableButtons. New and changed tasks update single rows without a
 * refill, and a removal renumbers the rows that remain. SetTaskIcons reads every row's task, so it
 * may run only while all stored indices are valid.
 */
#include "ui/documents/properties/doc_tasks_dlg.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/ports/clock.h"
#include "ui/components/ports/prompter.h"
#include "ui/components/resize/window_placement.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/properties/command_states.h"
#include "ui/documents/properties/document_properties_services.h"
#include "ui/documents/properties/item_dialog_support.h"
#include "ui/documents/properties/item_page_snapshot.h"
#include "ui/documents/properties/new_task_dlg.h"
#include "ui/documents/properties/task_pictures.h"
#include "ui/documents/properties/tasks_list_ctrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>

namespace {

constexpr int kTasksPageWidth = 480;
constexpr int kTasksPageHeight = 380;
constexpr int kTasksButtonLeft = 384;

// Another user's description, as a row shows it.
QString ShownDescription(const CTask& task)
{
    return QString::fromStdString(ShownOutsideTextUtf8(task.Description.view()));
}

QString TaskTimeText(std::int64_t time, bool with_time_of_day)
{
    return QString::fromStdString(with_time_of_day ? DateTimeFormat(time) : DateFormat(time));
}

// The position of a text in the array is stored as its data and must equal the value of the
// matching filter constant. Sorting moves the entries: "Tasks Assigned By You" has data 2 but
// lands in row 1. For that reason UpdateList reads the current data and never the row.
void FillSortedFilter(QComboBox& combo, const char* const (&texts)[3])
{
    for (int data = 0; data < 3; ++data)
        combo.addItem(QString::fromLatin1(texts[data]), data);
    // Both lists are sorted, so their entries show in alphabetical order.
    combo.model()->sort(0);
    // In both lists the entry that lets everything through also sorts first, so row 0 starts the
    // page unfiltered.
    combo.setCurrentIndex(0);
}

} // namespace

// The controller is tested here as well as in the body, because the base class needs the prompter
// before the check runs.
CDocTasksDlg::CDocTasksDlg(const DocPropertiesContext& context)
    : CDocResizeDialog(context.parent,
                       context.controller != nullptr ? &context.controller->GetPrompter() : nullptr),
      RegisteredDialog(this, false), context_(context), icons_(MakeTaskStateIcons())
{
    VC_CHECK(context_.controller != nullptr && context_.object_info != nullptr, "CDocTasksDlg::CDocTasksDlg");
    setWindowTitle(QString::fromLatin1(kTasksTitle));
    SetPlacementEntry(QString::fromLatin1(kTasksPlacementEntry));
    BuildControls();
}

CDocTasksDlg::~CDocTasksDlg() = default;

void CDocTasksDlg::BuildControls()
{
    role_ = PlaceItemControl(new QComboBox(this), kIdTasksRoleFilter, QRect(8, 66, 200, 24));
    completion_ = PlaceItemControl(new QComboBox(this), kIdTasksCompletionFilter, QRect(216, 66, 160, 24));
    list_ = PlaceItemControl(new CTasksListCtrl(this), kIdTasksList, QRect(8, 98, 368, 274));
    AddButton(kIdOk, QStringLiteral("OK"), QRect(kTasksButtonLeft, 66, 88, 24));
    AddButton(kIdCancel, QStringLiteral("Cancel"), QRect(kTasksButtonLeft, 96, 88, 24));
    AddButton(kIdDocDialogHelp, QStringLiteral("Help"), QRect(kTasksButtonLeft, 126, 88, 24));
    new_ = AddButton(kIdTasksNew, QStringLiteral("&New..."), QRect(kTasksButtonLeft, 170, 88, 24));
    edit_ = AddButton(kIdTasksEdit, QStringLiteral("&Edit..."), QRect(kTasksButtonLeft, 200, 88, 24));
    remove_ = AddButton(kIdTasksRemove, QStringLiteral("&Remove"), QRect(kTasksButtonLeft, 230, 88, 24));
    resize(kTasksPageWidth, kTasksPageHeight);

    // The buttons send their control id as a command, which OnCommand hands to the matching
    // method.
    for (QPushButton* button : {new_, edit_, remove_})
        ConnectCommand(button, static_cast<std::uint32_t>(ControlIdOf(button)), this);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { EnableButtons(); });
    // A double-click goes straight to OnEditTask, past the button, so that method has to handle a
    // missing selection and work out the rights itself.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditTask(); });
    connect(list_, &CTasksListCtrl::MenuAboutToShow, this, [this](QMenu* menu) { EnableButtons(menu); });
}

void CDocTasksDlg::OnInitDialog()
{
    CDocResizeDialog::OnInitDialog();
    // A snapshot that cannot be prepared ends the page as a cancel, before the filters or the list
    // touch its metadata.
    if (!PrepareItemPageSnapshot(*context_.object_info, "CDocTasksDlg::OnInitDialog")) {
        EndDialog(kIdCancel);
        return;
    }
    // Unlike a failed preparation, a snapshot without its share list is fatal: whoever opens this
    // page has to fetch it.
    VC_CHECK(context_.object_info->has(vellumcrest_object_info::kShareList), "CDocTasksDlg::OnInitDialog");
    SetBigIcon(kTasksIconResource);

    list_->setIconSize(QSize(kTaskImageSide, kTaskImageSide));
    list_->setHeaderLabels(
        {QStringLiteral("Description"), QStringLiteral("Due Date"), QStringLiteral("Completed Date")});
    // Room for a vertical scroll bar is left out, so the columns still fit when one appears. With
    // a viewport of 366 and a bar of 16, each column gets 350 / 3 = 116.
    const int third =
        (list_->viewport()->width() - list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent)) / 3;
    for (int column = 0; column < 3; ++column)
        list_->setColumnWidth(column, third);

    static const char* const kRoles[3] = {"All Tasks", "Tasks Assigned For You", "Tasks Assigned By You"};
    static const char* const kCompletions[3] = {"Complete and Incomplete", "Incomplete only",
                                                "Complete only"};
    FillSortedFilter(*role_, kRoles);
    FillSortedFilter(*completion_, kCompletions);

    if (!Editable()) {
        edit_->setText(QStringLiteral("&View.."));
        remove_->setEnabled(false);
    }
    // The filters must be filled by now, since their current data decides which tasks are listed.
    UpdateList();
    // Needed for an empty list, where no row is written or selected that would set the buttons.
    EnableButtons();
    AnchorControls();
    RestorePlacement();
    // Loaded last, so that widths stored earlier replace the equal thirds set above.
    list_->LoadColumnWidths(QString::fromLatin1(kDialogSettingsSection), kTasksListEntry);
}

void CDocTasksDlg::showEvent(QShowEvent* event)
{
    // The base connects the combo boxes to the modified flag on the first show, so it has to run
    // before those connections are taken away.
    CDocResizeDialog::showEvent(event);
    if (filters_connected_)
        return;
    filters_connected_ = true;
    // Choosing a filter changes what the list shows, not the document.
    for (QComboBox* filter : {role_, completion_}) {
        // This drops all connections from the signal to this dialog, so the refill must be
        // connected after it and not before.
        disconnect(filter, &QComboBox::activated, this, nullptr);
        connect(filter, &QComboBox::activated, this, [this] { UpdateList(); });
    }
}

void CDocTasksDlg::AnchorControls()
{
    AddControl(role_, {0, 0, 0, 0});
    // The list takes the whole change in width and height, while the buttons below keep their size
    // and follow the right edge.
    AddControl(list_, {0, 0, 1, 1});
    for (int id : {kIdOk, kIdCancel, kIdDocDialogHelp, kIdTasksNew, kIdTasksEdit, kIdTasksRemove})
        AddControl(id, {1, 0, 1, 0});
}

void CDocTasksDlg::StorePlacement()
{
    // The base calls this on OK and on a confirmed Cancel, so the column widths are kept in both
    // cases.
    CDocResizeDialog::StorePlacement();
    list_->SaveColumnWidths(QString::fromLatin1(kDialogSettingsSection), kTasksListEntry);
}

// A missing metadata object or one of another type is fatal, so callers get a valid reference once
// the snapshot has been prepared.
VellumcrestDocumentMetadata& CDocTasksDlg::Metadata() const
{
    auto* metadata = dynamic_cast<VellumcrestDocumentMetadata*>(context_.object_info->metadata_object.get());
    VC_CHECK(metadata != nullptr, "CDocTasksDlg::Metadata");
    return *metadata;
}

QString CDocTasksDlg::CurrentUser() const
{
    return context_.controller->GetCurrentUserName();
}

// Both conditions must hold: a read-only page blocks even a Manager, and a Reader is blocked on
// any page.
bool CDocTasksDlg::Editable() const
{
    return !context_.read_only && context_.access_level != kDocAccessReader;
}

// The index must name an existing task, otherwise the page stops. Rows get it in SetTaskRow, and
// OnRemoveTask has to renumber them before this is called again.
int CDocTasksDlg::TaskIndexOf(const QTreeWidgetItem* row) const
{
    const int index = row->data(0, kTaskIndexRole).toInt();
    VC_CHECK(index >= 0 && index < Metadata().GetTaskCount() && Metadata().GetTask(index) != nullptr,
             "CDocTasksDlg::TaskIndexOf");
    return index;
}

QTreeWidgetItem* CDocTasksDlg::SelectedRow() const
{
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    return selected.isEmpty() ? nullptr : selected.front();
}

QTreeWidgetItem* CDocTasksDlg::AppendRow(const CTask& task, int index)
{
    // Passing the list as parent appends the row and gives the list ownership of it.
    auto* row = new QTreeWidgetItem(list_, QStringList{ShownDescription(task)});
    SetTaskRow(row, task, index);
    return row;
}

// Rebuilds the list from the metadata; a task is listed when it passes both filters. Rows from
// before the call are deleted, so no row pointer may be kept across it. Row positions and task
// indices differ as soon as a filter hides something: if task 0 is hidden, row 0 can hold index 1.
void CDocTasksDlg::UpdateList()
{
    const int role = role_->currentData().toInt();
    const int completion = completion_->currentData().toInt();
    list_->clear();
    const std::string user = CurrentUser().toStdString();
    const VellumcrestDocumentMetadata& metadata = Metadata();
    for (int index = 0; index < metadata.GetTaskCount(); ++index) {
        const CTask* task = metadata.GetTask(index);
        if (task == nullptr)
            continue;
        const bool role_passes = role == kAllTasks ||
                                 (role == kTasksForYou && metadata.IsTaskRecipient(index, user)) ||
                                 (role == kTasksByYou && task->AssignedBy.view() == user);
        const bool completion_passes = completion == kCompleteAndIncomplete ||
                                       (completion == kIncompleteOnly && !task->Complete) ||
                                       (completion == kCompleteOnly && task->Complete);
        if (role_passes && completion_passes)
            AppendRow(*task, index);
    }
    SetTaskIcons();
    // With the first row selected, the commands have a target right away; a list left empty by the
    // filters has none.
    if (QTreeWidgetItem* first = list_->topLevelItem(0))
        list_->setCurrentItem(first);
}

// Writes one task into its row, for new and changed tasks alike. The completion column stays empty
// until the task is complete, and a time of day shows only where one was given.
void CDocTasksDlg::SetTaskRow(QTreeWidgetItem* row, const CTask& task, int index)
{
    row->setText(0, ShownDescription(task));
    row->setText(1, TaskTimeText(task.DueTime, task.DueTimeOfDayGiven != 0));
    row->setText(2, task.Complete ? TaskTimeText(task.CompletionTime, task.CompletionTimeOfDayGiven != 0)
                                  : QString());
    // Stored before EnableButtons, which may read the index of this very row when it is selected.
    row->setData(0, kTaskIndexRole, index);
    EnableButtons();
}

// Completion is tested before the due time, so a finished task never shows as overdue. With the
// clock at 200, an open task due at 100 is overdue, and one due at exactly 200 is still open. All
// rows are measured against one reading of the clock.
void CDocTasksDlg::SetTaskIcons()
{
    const std::int64_t now = context_.controller->GetClock().Now();
    for (int position = 0; position < list_->topLevelItemCount(); ++position) {
        QTreeWidgetItem* row = list_->topLevelItem(position);
        const CTask& task = *Metadata().GetTask(TaskIndexOf(row));
        int image = kTaskImageOpen;
        if (task.Complete)
            image = kTaskImageCompleted;
        else if (task.DueTime < now)
            image = kTaskImageOverdue;
        row->setIcon(0, icons_.value(image));
        row->setData(0, kTaskImageRole, image);
    }
}

void CDocTasksDlg::EnableButtons(QMenu* menu)
{
    EnableButtonAndMenuItem(new_, menu, kIdTasksNew, Editable());
    const QTreeWidgetItem* row = SelectedRow();
    // Without a row there is nothing to check rights against, and TaskIndexOf must not be called.
    if (row == nullptr) {
        EnableButtonAndMenuItem(edit_, menu, kIdTasksEdit, false);
        EnableButtonAndMenuItem(remove_, menu, kIdTasksRemove, false);
        return;
    }
    EnableButtonAndMenuItem(edit_, menu, kIdTasksEdit, true);
    bool removable = false;
    bool editable = false;
    if (!Editable()) {
        removable = false;
        editable = false;
    } else if (context_.access_level == kDocAccessManager) {
        removable = true;
        editable = true;
    } else if (context_.access_level == kDocAccessAuthor) {
        // An Author may remove only tasks he assigned, but may also edit those he receives. A task
        // he received from someone else therefore offers Edit without Remove, and one he has no
        // part in offers View.
        const int index = TaskIndexOf(row);
        const std::string user = CurrentUser().toStdString();
        removable = Metadata().GetTaskAssigner(index) == user;
        editable = removable || Metadata().IsTaskRecipient(index, user);
    } else {
        // The access level comes in as a plain int, so a value outside the three known levels
        // stops the program instead of granting something.
        VC_FATAL("CDocTasksDlg::EnableButtons");
    }
    EnableButtonAndMenuItem(remove_, menu, kIdTasksRemove, removable);
    const QString caption = editable ? QStringLiteral("&Edit...") : QStringLiteral("&View...");
    edit_->setText(caption);
    if (QAction* action = MenuCommandAction(menu, kIdTasksEdit))
        action->setText(caption);
}

// Returns true for the ids it handled and false for others.
bool CDocTasksDlg::OnCommand(std::uint32_t command_id)
{
    switch (command_id) {
    case kIdTasksNew:
        OnNewTask();
        return true;
    case kIdTasksEdit:
        OnEditTask();
        return true;
    case kIdTasksRemove:
        OnRemoveTask();
        return true;
    default:
        return false;
    }
}

void CDocTasksDlg::OnNewTask()
{
    if (!Editable())
        return;
    // Kept so that Cancel restores the flag even if it was already set by earlier changes.
    const bool was_modified = IsModified();
    auto task = std::make_unique<CTask>();
    task->AssignedBy = WipedOf(CurrentUser());
    task->DueTime = context_.controller->GetClock().Now();
    const int result = CNewTaskDlg(*this, context_, *task, false).DoModal();
    if (result == kIdOk) {
        // AddTask takes the task over, so the row is filled from the stored task and not from the
        // pointer, which is now empty.
        const int index = Metadata().AddTask(std::move(task));
        // A new task stays listed whatever the filters, until the next refill.
        AppendRow(*Metadata().GetTask(index), index);
        SetTaskIcons();
        MarkModified();
    } else if (result == kIdCancel) {
        SetModified(was_modified);
    }
}

void CDocTasksDlg::OnEditTask()
{
    QTreeWidgetItem* row = SelectedRow();
    if (row == nullptr)
        return;
    const int index = TaskIndexOf(row);
    const std::string user = CurrentUser().toStdString();
    const bool assigner = Metadata().GetTaskAssigner(index) == user;
    const bool recipient = Metadata().IsTaskRecipient(index, user);
    const bool view_only = !Editable() || (!assigner && !recipient);
    // The dialog edits a copy; the stored task changes only through ReplaceTask after OK.
    auto task = std::make_unique<CTask>(*Metadata().GetTask(index));
    const bool was_modified = IsModified();
    const int result = CNewTaskDlg(*this, context_, *task, view_only).DoModal();
    if (result == kIdOk) {
        Metadata().ReplaceTask(std::move(task), index);
        // The filters are not applied again: a task just completed stays listed under "Incomplete
        // only" until the next refill.
        SetTaskRow(row, *Metadata().GetTask(index), index);
        SetTaskIcons();
        MarkModified();
    } else if (result == kIdCancel && !IsUpdating() && IsModified() != was_modified) {
        SetModified(was_modified);
    }
}

void CDocTasksDlg::OnRemoveTask()
{
    QTreeWidgetItem* row = SelectedRow();
    // The disabled button also blocks this method, so the rights set in EnableButtons hold however
    // it is called.
    if (row == nullptr || !remove_->isEnabled())
        return;
    if (prompter().Prompt(this, QStringLiteral("Are you sure you want to delete the selected task?"),
                          QString::fromLatin1(kTasksTitle), PromptIcon::Question,
                          PromptButtons::YesNo) != PromptAnswer::Yes)
        return;
    // The index has to be read before the row that stores it is deleted.
    const int index = TaskIndexOf(row);
    // Deleting the row can move the selection and so run EnableButtons. The task is still in the
    // metadata at this point, so the indices of the other rows remain valid.
    delete row;
    Metadata().RemoveTask(index, CurrentUser().toStdString());
    for (int position = 0; position < list_->topLevelItemCount(); ++position) {
        QTreeWidgetItem* other = list_->topLevelItem(position);
        // The raw value is read because TaskIndexOf would fail here: with three tasks and task 0
        // removed, the last row still says 2 while only indices 0 and 1 exist. That row becomes 1;
        // rows below the removed index keep theirs.
        const int other_index = other->data(0, kTaskIndexRole).toInt();
        if (other_index > index)
            other->setData(0, kTaskIndexRole, other_index - 1);
    }
    // Runs only after the renumbering, since it looks up the task of every row.
    SetTaskIcons();
    MarkModified();
    // The selection may have moved while the row was deleted, so the buttons are set once more
    // from the final indices.
    EnableButtons();
}

void CDocTasksDlg::OnOK()
{
    // The tasks were changed in the metadata as the user worked, so closing with OK is all that
    // remains.
    EndWithOk();
}
