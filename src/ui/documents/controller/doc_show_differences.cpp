// Showing the differences of two files in the user's comparison program.
//
// On this system there is no word processor to drive and no script host, so
// every comparable type goes to the one program the user configured, with the
// original and the changed file as two arguments of their own (no script, no
// shell: the paths carry other users' document names). Without a configured
// program, or when the configured one is not a file that can run, the user
// picks one, among the comparison programs found on the PATH or any program
// file, and it is kept for the next comparisons.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "ui/components/shell/process_launcher.h"
#include "ui/documents/controller/compare_program.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/prompts/prompt_results.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace {

// Word-processor and web documents, then source-code and configuration files.
constexpr std::array<const char*, 17> kComparableExtensions{"doc", "txt",  "rtf",  "htm",    "html",   "wps",
                                                            "cpp", "c",    "h",    "rc",     "vcproj", "cs",
                                                            "asp", "aspx", "asax", "config", "sql"};

const char* const kCompareDifferentTypes = "Two files of different types cannot be compared.";
const char* const kCompareFileMissing =
    "At least one of the files you are attempting to compare does not exist.";
const char* const kCompareNotComparable = "This is not a document type that can be compared.";
const char* const kCompareUnableToRun =
    "Unable to run script.\n\nThis may also be caused by the script itself being "
    "incorrect or the script type not being supported on this machine.";

// The text after the last '.' of the file's name, ASCII letters lower-cased;
// empty without one.
QString CompareExtensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString extension = dot < 0 ? QString() : name.mid(dot + 1);
    for (QChar& c : extension)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() - 'A' + 'a');
    return extension;
}

bool IsCompareExtension(const QString& extension)
{
    return std::any_of(kComparableExtensions.begin(), kComparableExtensions.end(),
                       [&](const char* known) { return extension == QLatin1String(known); });
}

bool CompareFileExists(const QString& path)
{
    return !path.isEmpty() && FileExists(path.toStdString());
}

bool IsRunnableProgramFile(const QString& path)
{
    // A bare name, typed into the settings by hand, is started from the PATH.
    if (!path.contains(u'/'))
        return !QStandardPaths::findExecutable(path).isEmpty();
    const QFileInfo file(path);
    return file.isFile() && file.isExecutable();
}

} // namespace

QString CDocInterface::CompareProgramOrAsk()
{
    // A stored program that has gone (uninstalled) or cannot run is chosen
    // again: nothing else lets the user replace it, and starting it could
    // only fail. Cancel leaves the setting as it was.
    const QString configured = ConfiguredCompareProgram();
    if (!configured.isEmpty() && IsRunnableProgramFile(configured))
        return configured;
    QString chosen;
    const int answer = ports_.dialogs.ChooseCompareProgram(
        CompareProgramsOnPath(qEnvironmentVariable("PATH")), chosen, ports_.dialog_parent);
    // Only the test for none trims: the chosen path is stored and started as it is.
    if (answer != kPromptOk || chosen.trimmed().isEmpty())
        return QString();
    StoreCompareProgram(chosen);
    return chosen;
}

bool CDocInterface::ShowDifferences(const QString& original, const QString& changed,
                                    const QString& /*output*/)
{
    if (IsLockedOut())
        return false;
    const QString extension = CompareExtensionOf(original);
    if (extension != CompareExtensionOf(changed)) {
        Ask(QString::fromLatin1(kCompareDifferentTypes), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    if (!CompareFileExists(original) || !CompareFileExists(changed)) {
        Ask(QString::fromLatin1(kCompareFileMissing), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    if (!IsCompareExtension(extension)) {
        Ask(QString::fromLatin1(kCompareNotComparable), PromptIcon::Warning, PromptButtons::Ok);
        return false;
    }
    const QString program = CompareProgramOrAsk();
    if (program.isEmpty())
        return false;
    // Full paths: a name that starts with '-' is never taken for an option.
    const QStringList arguments{QFileInfo(original).absoluteFilePath(),
                                QFileInfo(changed).absoluteFilePath()};
    QString reason;
    if (ports_.process_launcher.StartDetached(program, arguments, &reason))
        return true;
    LogMessage("CDocInterface::ShowDifferences - LaunchNativeApp returned false");
    if (!reason.isEmpty())
        LogMessageFormat("CDocInterface::ShowDifferences - %s", reason.toUtf8().constData());
    Ask(QString::fromLatin1(kCompareUnableToRun), PromptIcon::Warning, PromptButtons::Ok);
    return false;
}
