/*
 * Loads a job's folder and file lists into a checkable tree and writes the ticked items back when
 * the page is left or the wizard finishes. Both ways out run DoExit, which checks the selection
 * before it touches the metadata. The lists pass between the metadata's strings and Qt's in the
 * two helpers below.
 */
#include "ui/backup/dialogs/backup_job_wiz_page_files.h"

#include "ui/backup/dialogs/backup_banner.h"
#include "ui/backup/dialogs/backup_dialog_ids.h"
#include "ui/backup/dialogs/backup_dialog_requests.h"
#include "ui/components/dialogs/property_sheet.h"
#include "ui/components/shell_tree/shell_tree_ctrl.h"

#include <QDir>
#include <QLabel>

namespace {

// This and its counterpart below convert as UTF-8 and keep the order of the paths, duplicates
// included; an empty list stays empty.
QStringList MetadataPathsAsList(const std::vector<std::string>& paths)
{
    QStringList list;
    for (const std::string& path : paths)
        list.append(QString::fromStdString(path));
    return list;
}

std::vector<std::string> ListAsMetadataPaths(const QStringList& list)
{
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(list.size()));
    for (const QString& path : list)
        paths.push_back(path.toStdString());
    return paths;
}

} // namespace

CBackupJobWizPageFiles::CBackupJobWizPageFiles(BackupJobWizardRequest& request, QWidget* parent)
    : BackupJobWizPage(request, parent),
      text_(new QLabel(QStringLiteral("Select the folders and files to backup in this job.  If a folder is "
                                      "fully selected, all files in the folder are archived when the job "
                                      "runs.  Otherwise, only the specified files are archived."),
                       this)),
      tree_(new CShellTreeCtrl(this))
{
    text_->setWordWrap(true);
    PlaceBackupControl(text_, kIdBackupFilesText, QRect(8, 66, kBackupWizPageWidth - 16, 48));
    // The tree starts at 120 and is 392 - 128 = 264 high, so it ends at 384 and leaves a margin of
    // 8 below it.
    PlaceBackupControl(tree_, kIdBackupFilesTree,
                       QRect(8, 120, kBackupWizPageWidth - 16, kBackupWizPageHeight - 128));
}

void CBackupJobWizPageFiles::OnInitDialog()
{
    BackupJobWizPage::OnInitDialog();
    const BackupJobWizardRequest& r = request();
    tree_->InitRoot(r.home_folder.isEmpty() ? QDir::homePath() : r.home_folder,
                    r.computer_folder.isEmpty() ? QDir::rootPath() : r.computer_folder);
    // Only an existing job has its stored lists ticked; a new one begins with the tree as InitRoot
    // leaves it.
    if (!r.new_job)
        tree_->SetCheckedItems(MetadataPathsAsList(r.metadata->Folders),
                               MetadataPathsAsList(r.metadata->Files));
    // The text grows in width only, while the tree takes all the extra width and height.
    AddControl(text_, {0, 0, 1, 0});
    AddControl(tree_, {0, 0, 1, 1});
    ArrangeControls();
}

bool CBackupJobWizPageFiles::OnSetActive()
{
    SetButtons(PropertySheet::kWizNext);
    return BackupJobWizPage::OnSetActive();
}

// A refusal returns before the metadata is written, so the lists from an earlier visit stay as
// they were.
bool CBackupJobWizPageFiles::DoExit()
{
    QStringList folders;
    QStringList files;
    tree_->GetCheckedItems(folders, files);
    if (folders.isEmpty() && files.isEmpty()) {
        WarnAtField(tree_, QStringLiteral("Missing backup items"),
                    QStringLiteral("You must select at least one folder or file to backup"));
        return false;
    }
    // Both lists are replaced, not merged, so an item that was unticked drops out of the job.
    request().metadata->Folders = ListAsMetadataPaths(folders);
    request().metadata->Files = ListAsMetadataPaths(files);
    StoreWizardPlacement();
    return true;
}
