#pragma once
// Choosing a folder. The dialog is Qt's own folder dialog (not the desktop's
// native one), so that a typed folder that does not exist is answered with
// the program's message and the dialog stays open for another try.
//
// The folder chosen last is remembered for the life of the process and
// offered when the caller names no folder (the home folder before any was
// chosen); a cancelled dialog leaves it.
#include <QString>

class Prompter;
class QWidget;

// The chosen folder, ending with "/" (never two), or empty when cancelled.
// An empty initial folder means the folder chosen last.
QString ChooseFolder(const QString& initial_folder, QWidget* owner, const QString& title, Prompter& prompter);
// The same with the program's message box.
QString ChooseFolder(const QString& initial_folder, QWidget* owner, const QString& title);
