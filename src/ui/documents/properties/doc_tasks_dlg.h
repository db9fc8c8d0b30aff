#pragma once
// The tasks page of a document: its tasks with a state icon (open, overdue,
// completed), filtered by role (all, assigned for you, assigned by you) and
// by completion, with New, Edit (or View) and Remove, also on the list's
// right-button menu.
//
// The list is a view of the snapshot's metadata object, which every add,
// edit and remove changes at once; OK hands the metadata to the caller. A
// row keeps its task's index as item data. A task's state is computed
// against the clock when its row is filled or changed.
//
// Who may do what: a read-only page and a Reader only view; a Manager
// removes any task; an Author removes the tasks he assigned. A task opens
// for editing to its assigner and recipients only (Managers too).
//
// Tasks come from other users: a snapshot whose metadata or header could not
// be read ends the page with IDCANCEL after a log line. A snapshot without
// its share list, a row naming no task or an access level outside 0 to 2 is
// our own broken invariant and fatal.
#include "ui/components/commands/command_target.h"
#include "ui/components/popups/registered_popup.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/doc_resize_dialog.h"

#include <QIcon>
#include <QList>

#include <memory>

class CTask;
class CTasksListCtrl;
class QComboBox;
class QMenu;
class QPushButton;
class QTreeWidgetItem;
class VellumcrestDocumentMetadata;

inline constexpr int kIdTasksList = 1244;
inline constexpr int kIdTasksRoleFilter = 1088;
inline constexpr int kIdTasksCompletionFilter = 1006;
inline constexpr int kIdTasksNew = 1009;
inline constexpr int kIdTasksEdit = 1276;
inline constexpr int kIdTasksRemove = 1063;

inline constexpr int kTasksIconResource = 139;
inline constexpr const char* kTasksTitle = "Vellumcrest - Document Tasks";
inline constexpr const char* kTasksPlacementEntry = "Tasks Dialog";

// Item data of the filter combos.
enum TaskRoleFilter : int { kAllTasks = 0, kTasksForYou = 1, kTasksByYou = 2 };
enum TaskCompletionFilter : int { kCompleteAndIncomplete = 0, kIncompleteOnly = 1, kCompleteOnly = 2 };

// The roles of a task row: its task index and its state image.
inline constexpr int kTaskIndexRole = Qt::UserRole;
inline constexpr int kTaskImageRole = Qt::UserRole + 1;

class CDocTasksDlg : public CDocResizeDialog, public RegisteredDialog, public CommandTarget
{
    Q_OBJECT

public:
    explicit CDocTasksDlg(const DocPropertiesContext& context);
    ~CDocTasksDlg() override;

    void UpdateList();
    void SetTaskRow(QTreeWidgetItem* row, const CTask& task, int index);
    void SetTaskIcons();
    // Button states and the Edit caption, and the same on the menu when given.
    void EnableButtons(QMenu* menu = nullptr);
    void OnNewTask();
    void OnEditTask();
    void OnRemoveTask();

    CTasksListCtrl& List() const { return *list_; }
    const DocPropertiesContext& Context() const { return context_; }

    bool OnCommand(std::uint32_t command_id) override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void StorePlacement() override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void AnchorControls();
    bool Editable() const;
    VellumcrestDocumentMetadata& Metadata() const;
    QString CurrentUser() const;
    int TaskIndexOf(const QTreeWidgetItem* row) const;
    QTreeWidgetItem* SelectedRow() const;
    QTreeWidgetItem* AppendRow(const CTask& task, int index);

    DocPropertiesContext context_;
    QList<QIcon> icons_;
    CTasksListCtrl* list_ = nullptr;
    QComboBox* role_ = nullptr;
    QComboBox* completion_ = nullptr;
    QPushButton* new_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* remove_ = nullptr;
    bool filters_connected_ = false;
};
