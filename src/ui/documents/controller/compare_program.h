#pragma once
// The user's comparison program: the settings value "Compare Command
// Executable" in the section "Main Window Settings" (none when empty).
// Without one nothing can be compared, so Compare Changes asks for it
// before it downloads or copies anything, and says where it is set.
#include <QString>

QString ConfiguredCompareProgram();

// The box shown without a program: it names the setting, its section and
// the settings file.
QString NoCompareProgramText();
