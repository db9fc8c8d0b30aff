#include "ui/documents/controller/compare_program.h"

#include "ui/components/profile/profile.h"

namespace {

const char* const kSection = "Main Window Settings";
const char* const kEntry = "Compare Command Executable";

} // namespace

QString ConfiguredCompareProgram()
{
    return Profile().GetProfileString(QLatin1String(kSection), QLatin1String(kEntry)).trimmed();
}

QString NoCompareProgramText()
{
    return QStringLiteral("No program for comparing files is configured.\n\nName one in the setting \"%1\" "
                          "of the section \"%2\" in the settings file:\n%3")
        .arg(QLatin1String(kEntry), QLatin1String(kSection), Profile().FileName());
}
