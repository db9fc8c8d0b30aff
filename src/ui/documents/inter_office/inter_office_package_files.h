#pragma once
// The files of an inter-office package as the receiving client moves them:
// "documents.dat" first, then every version file it names, each relative to
// the package folder with '/' separators.
#include <QString>
#include <QStringList>

// False, with the reason in the trace log, when "documents.dat" does not
// load or fails its checks; relative_paths is then empty.
bool ListInterOfficePackageFiles(const QString& folder, QStringList& relative_paths);
