/*
 * Builds the job list's right-button menu out of four commands and two separators. The wording is
 * looked up by command id each time BackupMenuItems runs, so a label changed in the command table
 * changes here too.
 */
#include "ui/backup/pane/backup_menu.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/commands/command_table.h"

namespace vc::backup {

namespace {

// The label the window's command table gives the command (never its prompt).
QString BackupCommandLabel(std::uint32_t command_id)
{
    const shell::CommandRow* row = shell::FindCommandRow(static_cast<int>(command_id));
    if (row == nullptr || row->text == nullptr)
        VC_FATAL_TEXT("BackupMenuItems", "a backup command without a label");
    const std::string_view label = shell::CommandLabelOf(row->text).label;
    // The label is a view that need not end in a zero byte, so its length is passed along with its
    // start.
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

} // namespace

MenuDescription BackupMenuItems()
{
    return {
        MenuPopup(QStringLiteral("&Backup Right Button"),
                  {MenuCommand(BackupCommandLabel(kCreateJobCommand), kCreateJobCommand), MenuSeparator(),
                   MenuCommand(BackupCommandLabel(kEditJobCommand), kEditJobCommand, MenuFlag::Default),
                   MenuCommand(BackupCommandLabel(kViewReportCommand), kViewReportCommand), MenuSeparator(),
                   MenuCommand(BackupCommandLabel(kDeleteJobsCommand), kDeleteJobsCommand)})};
}

} // namespace vc::backup
