#pragma once
// The warning about a data folder that may be unsafe (on a network drive, for
// instance), remembered per folder: once the user ticked "Do not show this
// warning again" for a folder, the warning stays away for exactly that folder
// (profile value "Warnings"/"Database Path"). Any other folder clears the
// remembered one before the warning shows, so a dialog confirmed without the
// tick, or closed because the session ended (-2), leaves nothing remembered.
#include <QString>

class QWidget;

void ShowDatabasePathWarning(const QString& data_directory, QWidget* parent);
