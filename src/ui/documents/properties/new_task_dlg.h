#pragma once
// One task, shown or edited, on three tabs: Details (description, text),
// Recipients (the document's share list with check boxes, full names from
// the engine) and Time (due date and time, completion with date, time and
// who completed it). Every edit here marks the page that opened the dialog
// modified; filling the dialog does not.
//
// A time picker has a check box beside it for the state "no time of day".
// Without a time of day the task keeps the time of day it had. A time whose
// pickers the person left as they were stays as stored, to the second, even
// where the pickers cannot show it.
//
// OK refuses an empty description and a completed task without a completor,
// each with a balloon on its own tab; it closes as Cancel when the page
// holds no changes or the dialog only views; otherwise it writes the task,
// recipients in row order. Cancel asks before discarding while the page is
// modified. In view-only mode nothing can be changed, check boxes included.
//
// The task's texts and names are shown by the rule for outside text
// (outside_text_views.h): a description, text or completor too long to show
// whole is shown cut and read-only, and OK writes it back as stored.
#include "ui/components/popups/registered_popup.h"
#include "ui/components/resize/resize_dialog.h"
#include "ui/components/text/outside_text_views.h"
#include "ui/documents/properties/doc_properties_context.h"
#include "ui/documents/properties/doc_resize_dialog.h"

#include <QDate>
#include <QTime>

#include <cstdint>

class CTask;
class CszListCtrl;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;
class QTreeWidgetItem;

inline constexpr int kIdTaskTabs = 1044;
inline constexpr int kIdTaskDescription = 1053;
inline constexpr int kIdTaskText = 1171;
inline constexpr int kIdTaskRecipients = 1130;
inline constexpr int kIdTaskSelectAll = 1049;
inline constexpr int kIdTaskSelectNone = 1050;
inline constexpr int kIdTaskDueDate = 1110;
inline constexpr int kIdTaskDueTime = 1179;
inline constexpr int kIdTaskCompleted = 1089;
inline constexpr int kIdTaskCompletionDate = 1076;
inline constexpr int kIdTaskCompletionTime = 1180;
inline constexpr int kIdTaskCompletorLabel = 1066;
inline constexpr int kIdTaskCompletor = 1065;
inline constexpr int kIdTaskAssigner = 1046;
// The check boxes of the two time pickers' "no time of day" state.
inline constexpr int kIdTaskDueTimeSet = 1181;
inline constexpr int kIdTaskCompletionTimeSet = 1182;

inline constexpr int kTaskTabDetails = 0;
inline constexpr int kTaskTabRecipients = 1;
inline constexpr int kTaskTabTime = 2;

// What a date picker, its time picker and its "time of day" box show.
struct TaskTimePickers
{
    QDate date;
    QTime time;
    bool time_set = false;
};

inline constexpr const char* kTaskTitle = "Vellumcrest - Task";
inline constexpr const char* kTaskPlacementEntry = "New Task Dialog";

class CNewTaskDlg : public CResizeDialog, public RegisteredDialog
{
    Q_OBJECT

public:
    CNewTaskDlg(CDocResizeDialog& page, const DocPropertiesContext& context, CTask& task, bool view_only);

    const CDocResizeDialog::FieldWarning& LastWarning() const { return last_warning_; }

    void OnCompleted();
    void OnSelectAll();
    void OnSelectNone();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void BuildControls();
    void BuildDetails(QWidget* page);
    void BuildRecipients(QWidget* page);
    void BuildTime(QWidget* page);
    void Fill();
    void FillRecipients();
    void ApplyViewOnly();
    void AnchorControls();
    void Warn(int tab, QWidget* control, const QString& title, const QString& text);
    void SetAllChecks(bool checked);
    void OnRecipientChanged(QTreeWidgetItem* row);
    void EnableCompletion(bool completed);
    void StorePlacement();
    Prompter& prompter() const;

    CDocResizeDialog& page_;
    DocPropertiesContext context_;
    CTask& task_;
    bool view_only_;
    bool filling_ = false;
    CDocResizeDialog::FieldWarning last_warning_;
    TaskTimePickers due_filled_;
    TaskTimePickers completion_filled_;
    QTabWidget* tabs_ = nullptr;
    QLineEdit* description_ = nullptr;
    KeptWholeText description_kept_;
    OutsideTextEdit* text_ = nullptr;
    CszListCtrl* recipients_ = nullptr;
    QPushButton* select_all_ = nullptr;
    QPushButton* select_none_ = nullptr;
    QDateEdit* due_date_ = nullptr;
    QTimeEdit* due_time_ = nullptr;
    QCheckBox* due_time_set_ = nullptr;
    QCheckBox* completed_ = nullptr;
    QDateEdit* completion_date_ = nullptr;
    QTimeEdit* completion_time_ = nullptr;
    QCheckBox* completion_time_set_ = nullptr;
    QLabel* completor_label_ = nullptr;
    QLineEdit* completor_ = nullptr;
    KeptWholeText completor_kept_;
    QLabel* assigner_ = nullptr;
};
