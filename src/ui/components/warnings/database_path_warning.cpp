/*
 * Shows the data folder warning unless this folder was already dismissed, with the profile as its
 * only memory between calls.
 */
#include "ui/components/warnings/database_path_warning.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/components/profile/profile.h"
#include "ui/components/warnings/warning_dlg_no_options.h"
#include "ui/components/warnings/warning_kinds.h"

namespace {

const QString kSection = QStringLiteral("Warnings");
const QString kEntry = QStringLiteral("Database Path");

} // namespace

void ShowDatabasePathWarning(const QString& data_directory, QWidget* parent)
{
    Profile profile;
    // The comparison is exact, so another spelling of the same folder brings the warning back.
    if (profile.GetProfileString(kSection, kEntry) == data_directory)
        return;
    profile.WriteProfileString(kSection, kEntry, QString());

    bool show_again = true;
    CWarningDlgNoOptions dialog(&show_again, kWarningDatabasePath, parent);
    // The dialog clears show_again through the pointer it was given.
    if (dialog.DoModal() != kKilledResult && !show_again)
        profile.WriteProfileString(kSection, kEntry, data_directory);
}
