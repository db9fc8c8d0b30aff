#include "ui/documents/controller/compare_program.h"

#include "ui/components/profile/profile.h"

#include <QDir>
#include <QFileInfo>

#include <array>

namespace {

const char* const kSection = "Main Window Settings";
const char* const kEntry = "Compare Command Executable";

// Programs that show two files side by side; a terminal one (vimdiff) is
// left out, since nothing here gives it a terminal.
constexpr std::array kKnownComparePrograms{"meld", "kdiff3", "kompare", "diffuse", "tkdiff", "xxdiff"};

} // namespace

QString ConfiguredCompareProgram()
{
    // Blanks alone mean none; otherwise the path is kept exactly, since a
    // blank at either end belongs to the program file's name.
    const QString program = Profile().GetProfileString(QLatin1String(kSection), QLatin1String(kEntry));
    return program.trimmed().isEmpty() ? QString() : program;
}

void StoreCompareProgram(const QString& program)
{
    Profile().WriteProfileString(QLatin1String(kSection), QLatin1String(kEntry), program);
}

QStringList CompareProgramsOnPath(const QString& search_path)
{
    const QStringList folders = search_path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList found;
    for (const char* name : kKnownComparePrograms) {
        for (const QString& folder : folders) {
            // A relative PATH entry would depend on the current folder.
            if (QDir::isRelativePath(folder))
                continue;
            const QFileInfo candidate(QDir(folder).filePath(QLatin1String(name)));
            if (candidate.isFile() && candidate.isExecutable()) {
                found.append(candidate.absoluteFilePath());
                break;
            }
        }
    }
    return found;
}
