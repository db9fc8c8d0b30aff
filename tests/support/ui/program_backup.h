#pragma once
// What a person does in the real program's backup pane, beside what
// ProgramPerson does in the documents pane: "Backup Jobs" clicked in the
// filter tree, a Run Now job of a folder of the home made in the job wizard
// (the folder ticked in its tree, its sub-folders with it), the job's row
// watched until its status, its report and the files of its last run read
// in the report dialogs, and the backups folder exported from the documents
// area of another computer of the same person. Plain code, shared by the
// backup program test, the administration test and the backup benchmark;
// it answers with results and leaves the checking to its caller.
#include "app/profile_tool.h"
#include "support/generated_content.h"
#include "support/ui/documents_area_shown.h"
#include "support/ui/modal_script.h"
#include "support/ui/private_home.h"
#include "support/ui/program_person.h"
#include "support/ui/wait_until.h"
#include "ui/backup/controller/backup_interface.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_job_wiz_dlg.h"
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"
#include "ui/backup/pane/backup_list_view.h"
#include "ui/backup/pane/backup_menu.h"
#include "ui/backup/pane/backup_view.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRadioButton>
#include <QSettings>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vc::test {

inline constexpr int kCreateBackupJobCommand = static_cast<int>(backup::kCreateJobCommand);
inline constexpr int kViewBackupReportCommand = static_cast<int>(backup::kViewReportCommand);
inline constexpr int kExportDocumentsCommand = 32807;
inline const QString kNewBackupJobTitle = QStringLiteral("Vellumcrest - New Backup Job");
inline const QString kBackupSuccess = QStringLiteral("Success");

// The first item of the filter tree the test accepts, clicked as a person
// clicks it; false when the tree never shows one.
inline bool ClickFilterTreeItem(const ProgramPerson& person,
                                const std::function<bool(shell::CHostTreeView&, QTreeWidgetItem*)>& wanted)
{
    shell::CHostView* host = person.wiring().Panes().HostView();
    shell::CHostTreeView* tree = host != nullptr ? host->TreeView() : nullptr;
    if (tree == nullptr)
        return false;
    QTreeWidgetItem* found = nullptr;
    const bool shown = WaitUntil(
        [&] {
            for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it)
                if (wanted(*tree, *it)) {
                    found = *it;
                    return true;
                }
            return false;
        },
        kProgramWait);
    if (!shown)
        return false;
    // The click leaves the tree focused, which the folder commands ask for.
    tree->window()->activateWindow();
    tree->scrollToItem(found);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found).center());
    if (tree->currentItem() != found)
        tree->setCurrentItem(found);
    tree->setFocus(Qt::MouseFocusReason);
    return WaitUntil([&] { return tree->hasFocus(); }, kProgramWait);
}

// "Backup Jobs" clicked; true once the backup pane lists the jobs.
inline bool ShowBackupJobs(const ProgramPerson& person)
{
    const bool clicked = ClickFilterTreeItem(person, [](shell::CHostTreeView&, QTreeWidgetItem* item) {
        // The label carries the job count when the options show counts.
        return item->text(0).startsWith(QStringLiteral("Backup Jobs"));
    });
    backup::CBackupInterface& jobs = person.wiring().BackupInterface();
    return clicked && WaitUntil(
                          [&] {
                              return jobs.IsActive() &&
                                     jobs.GetCurrentFilter() == backup::CBackupInterface::kJobsFilter;
                          },
                          kProgramWait);
}

inline CVellumListCtrl& BackupList(const ProgramPerson& person)
{
    return person.wiring().Panes().BackupPane()->ListView().GetListCtrl();
}

// The row of the job of that name in the backup pane; -1 none.
inline int BackupJobRow(const ProgramPerson& person, const QString& name)
{
    if (person.wiring().Panes().BackupPane() == nullptr)
        return -1;
    const CVellumListCtrl& list = BackupList(person);
    for (int row = 0; row < list.GetRowCount(); ++row)
        if (list.GetItemText(row, backup::CBackupListView::kColJobName) == name.toStdString())
            return row;
    return -1;
}

// The Job Name cells of the backup pane, for a failure's message.
inline QStringList BackupJobNames(const ProgramPerson& person)
{
    QStringList names;
    if (person.wiring().Panes().BackupPane() != nullptr)
        person.wiring().Panes().BackupPane()->ListView().GetJobNames(names);
    return names;
}

// The status cell of the job's row ("(no row)" while there is none).
inline std::string BackupJobStatus(const ProgramPerson& person, const QString& name)
{
    const int row = BackupJobRow(person, name);
    return row >= 0 ? BackupList(person).GetItemText(row, backup::CBackupListView::kColStatus) : "(no row)";
}

// The id of the job of that name (0 while it has no row).
inline std::int64_t BackupJobId(const ProgramPerson& person, const QString& name)
{
    const int row = BackupJobRow(person, name);
    return row >= 0 ? static_cast<std::int64_t>(BackupList(person).GetRowUserData(row)) : 0;
}

// The job's row shows the status; false when it never does.
inline bool WaitForBackupStatus(const ProgramPerson& person, const QString& name, const QString& status)
{
    return WaitUntil([&] { return BackupJobStatus(person, name) == status.toStdString(); }, kProgramWait);
}

// Ticks the folder of the home in the wizard's tree as a click on its box
// does, once the home's listing shows it; everything below it comes along.
inline bool TickHomeFolder(CShellTreeCtrl& tree, const QString& folder)
{
    tree.expand(tree.RootItem(CShellTreeCtrl::kHomeRoot));
    QModelIndex item;
    if (!WaitUntil(
            [&] {
                item = tree.FindItem(CShellTreeCtrl::kHomeRoot, folder);
                return item.isValid();
            },
            kProgramWait))
        return false;
    tree.scrollTo(item);
    tree.setCurrentIndex(item);
    tree.ToggleItemCheckbox(item);
    return tree.CheckState(item) == 3;
}

// "Create New Backup Job" from the Backup menu: the folder of the home
// ticked on the wizard's first page, the name typed and Run Now chosen on
// the second, then Finish. True once the wizard finished with the folder
// ticked; the run starts when the office made the job.
inline bool CreateRunNowBackupJob(const ProgramPerson& person, const QString& folder, const QString& name)
{
    bool ticked = false;
    ModalScript script;
    script.Expect(kNewBackupJobTitle)
        .Run([&ticked, folder](QWidget* window) {
            auto* wizard = qobject_cast<CBackupJobWizDlg*>(window);
            ticked = wizard != nullptr && TickHomeFolder(wizard->FilesPage()->Tree(), folder);
        })
        .Press(QStringLiteral("Next >"))
        .Type(QString::number(kIdBackupJobName), name)
        .Run([](QWidget* window) {
            if (auto* now = qobject_cast<QRadioButton*>(FindControl(window, kIdBackupRunNow)))
                now->click();
        })
        .Press(QStringLiteral("Finish"));
    return person.Run(kCreateBackupJobCommand) &&
           WaitUntil([&] { return script.finished(); }, kProgramWait) && ticked;
}

// What the report dialogs showed of a job: the status of each run, and the
// files of the last run with their status.
struct BackupReportView
{
    QStringList run_statuses;
    std::vector<std::pair<QString, QString>> files;
};

// The job's row selected and View Report chosen; the last run selected and
// its Details opened. Empty when a dialog never came.
inline BackupReportView ViewBackupReport(const ProgramPerson& person, const QString& name)
{
    BackupReportView view;
    const int row = BackupJobRow(person, name);
    if (row < 0)
        return view;
    const auto job = static_cast<std::int64_t>(BackupList(person).GetRowUserData(row));
    person.wiring().Panes().BackupPane()->ListView().SelectRows({job});
    ModalScript script;
    script.Expect(QStringLiteral("Vellumcrest - Backup Report: ") + name)
        .Run([&view](QWidget* window) {
            auto* runs = qobject_cast<QTreeWidget*>(FindControl(window, kIdBackupReportList));
            if (runs == nullptr || runs->topLevelItemCount() == 0)
                return;
            for (int at = 0; at < runs->topLevelItemCount(); ++at)
                view.run_statuses << runs->topLevelItem(at)->text(1);
            QTreeWidgetItem* last = runs->topLevelItem(runs->topLevelItemCount() - 1);
            runs->setCurrentItem(last);
            last->setSelected(true);
        })
        .Press(QStringLiteral("Details..."))
        .Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Vellumcrest - Backup Report Details: ") + name)
        .Run([&view](QWidget* window) {
            auto* files = qobject_cast<QTreeWidget*>(FindControl(window, kIdBackupDetailsList));
            if (files == nullptr)
                return;
            for (int at = 0; at < files->topLevelItemCount(); ++at)
                view.files.emplace_back(files->topLevelItem(at)->text(0), files->topLevelItem(at)->text(1));
        })
        .Press(QStringLiteral("OK"));
    if (!person.RunWhenEnabled(kViewBackupReportCommand) ||
        !WaitUntil([&] { return script.finished(); }, kProgramWait))
        return {};
    return view;
}

// Another computer of the same person: HOME, the XDG folders and the
// settings in a folder of their own, with the office's "Local office"
// profile naming the user and keeping the data in a folder of its own. A
// program started while it lives sees nothing of the first computer's; the
// settings folder goes back at its end.
class FreshComputer
{
public:
    FreshComputer(const std::filesystem::path& folder, std::uint16_t port, const std::string& user)
        : home_(folder / "home"),
          previous_settings_(
              QFileInfo(QFileInfo(QSettings(QStringLiteral("vc"), QStringLiteral("vc")).fileName()).path())
                  .path())
    {
        const QString settings = QString::fromStdString((folder / "settings").string());
        const QString data = QString::fromStdString((folder / "data").string());
        QDir().mkpath(settings);
        QDir().mkpath(data);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings);
        QTextStream errors(&error_);
        ready_ =
            port != 0 && app::RunProfileTool({"--name", "Local office", "--host", "127.0.0.1", "--port",
                                              QString::number(port), "--user", QString::fromStdString(user),
                                              "--office", "local", "--data-directory", data},
                                             errors) == 0;
    }
    ~FreshComputer()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, previous_settings_);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, previous_settings_);
    }
    FreshComputer(const FreshComputer&) = delete;
    FreshComputer& operator=(const FreshComputer&) = delete;

    bool ready() const { return ready_; }
    const QString& error() const { return error_; }

private:
    PrivateHome home_;
    QString previous_settings_;
    QString error_;
    bool ready_ = false;
};

// count files of size generated bytes below the folder, spread over it, a
// sub-folder and one below that; their full paths with their bytes.
inline std::map<QString, QByteArray> WriteBackupFolder(const QString& folder, int count, qsizetype size,
                                                       std::uint64_t seed)
{
    const QStringList below{QString(), QStringLiteral("/Minutes"), QStringLiteral("/Minutes/Drafts")};
    std::map<QString, QByteArray> files;
    for (int index = 0; index < count; ++index) {
        const QString place = folder + below[index % below.size()];
        QDir().mkpath(place);
        const QString path = place + QStringLiteral("/file-%1.bin").arg(index, 3, 10, QLatin1Char('0'));
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype at = 0; at < bytes.size(); ++at)
            bytes[at] = static_cast<char>(
                generated_byte(seed + static_cast<std::uint64_t>(index), static_cast<std::uint64_t>(at)));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return {};
        files.emplace(path, std::move(bytes));
    }
    return files;
}

// Where the export of the backups folder writes the job's copy of the
// file: below the backups folder's name, the job's folder and "My Computer",
// the file's full path.
inline QString ExportedBackupPath(const QString& target, const QString& backups_folder,
                                  const QString& job_name, std::int64_t job, const QString& original)
{
    return target + "/" + backups_folder +
           QStringLiteral("/Backup Job - %1 [%2]/My Computer").arg(job_name).arg(job) + original;
}

// In the documents area, the person's backups folder clicked and Export
// chosen: the sub-folders too, the download it needs taken ("Download &
// Export"), and once every document is here the files written below the
// target folder (as "<backups folder>/Backup Job - NAME [ID]/..."). True
// once every dialog was answered and the session settled.
inline bool ExportBackupsFolder(const ProgramPerson& person, const QString& target)
{
    ShowDocumentsArea(person.wiring());
    const QStringList backups{person.wiring().DocInterface().GetBackupsFolderName()};
    if (!ClickFilterTreeItem(person, [&backups](shell::CHostTreeView& tree, QTreeWidgetItem* item) {
            return shell::CHostTreeView::ItemData(item) == shell::CHostTreeView::kFolderItemData &&
                   tree.GetItemPath(item) == backups;
        }))
        return false;
    ModalScript script;
    script.Expect().Press(QStringLiteral("Yes"));
    script.Expect(QStringLiteral("Vellumcrest - Download Required"))
        .Press(QStringLiteral("Download && Export"));
    script.Expect(QStringLiteral("Vellumcrest - Export Warning")).Press(QStringLiteral("OK"));
    script.Expect(QStringLiteral("Select export directory...")).Run([target](QWidget* window) {
        if (auto* chooser = qobject_cast<QFileDialog*>(window)) {
            chooser->setDirectory(target);
            static_cast<QDialog*>(chooser)->accept();
        }
    });
    return person.RunWhenEnabled(kExportDocumentsCommand) &&
           WaitUntil([&] { return script.finished(); }, kProgramWait) && person.WaitSettled();
}

} // namespace vc::test
