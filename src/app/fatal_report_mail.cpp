/*
 * Passes a fatal report's mailto link to the desktop's mail program, or logs that none took it.
 */
#include "app/fatal_report_mail.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace vc::app {

void HandFatalReportToMailProgram(const std::string& mailto_link)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
    // A program that is not found and one that fails to start both end at the log line.
    if (!program.isEmpty() && QProcess::startDetached(program, {QString::fromStdString(mailto_link)}))
        return;
    LogMessage("ReportFatalError - no e-mail program took the report; it stays in this log");
}

} // namespace vc::app
