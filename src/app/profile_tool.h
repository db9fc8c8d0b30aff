#pragma once
// vellumcrest-profile: writes one connection profile into the program's
// settings and makes it the last used, so that the program's next start
// offers it. The run script uses it for the local office.
//
//   vellumcrest-profile --name NAME --host HOST --port PORT --user USER
//                       --office OFFICE [--data-directory FOLDER]
//
// No pass phrase is taken: the user types it into the connect dialog.
#include <QStringList>
#include <QTextStream>

namespace vc::app {

// Answers the exit code: 0 written, 2 for arguments it refuses (told on errors).
int RunProfileTool(const QStringList& arguments, QTextStream& errors);

} // namespace vc::app
