#pragma once
// Where a file dialog starts when its caller names no folder: the folder in
// which the dialog of the same purpose (its title) was last confirmed, while
// that folder still exists, else the home folder. Never the process's working
// folder, which says nothing about where the person keeps files. Kept for the
// life of the process.
#include <QString>

QString FileDialogStartFolder(const QString& purpose);
// Remembers the folder of `chosen_path` for `purpose`.
void RememberFileDialogFolder(const QString& purpose, const QString& chosen_path);
