#pragma once
// The user's comparison program: the settings value "Compare Command
// Executable" in the section "Main Window Settings", the path exactly as
// stored (none when empty or only blanks).
// Without one nothing can be compared, so Compare Changes asks for it
// before it downloads or copies anything, offering the graphical comparison
// programs found on the PATH, and keeps the choice there.
#include <QString>
#include <QStringList>

QString ConfiguredCompareProgram();
void StoreCompareProgram(const QString& program);

// The full paths of the known graphical comparison programs that are
// executable files in a folder of search_path (a PATH value, folders
// separated by ':'), in the order of the known list, each once (the first
// folder that has it wins, as when the program is run by its name).
QStringList CompareProgramsOnPath(const QString& search_path);
