/*
 * Tells the user about a fatal error by way of a second process. TellWhereTheFatalReportIs prints
 * the text and starts the program again; FatalNoticeRequest recognises those arguments, and
 * ShowFatalReportNotice shows the same text in a box.
 */
#include "app/fatal_report_notice.h"

#include "app/trace_log_file.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QProcess>

#include <cstdio>

namespace vc::app {

QString FatalReportNoticeText(const QString& log_path)
{
    const QString opening = QStringLiteral("Vellumcrest has encountered a fatal error and has ended.\n\n");
    if (log_path.isEmpty())
        return opening + QStringLiteral("No trace log file was open, so its details were not kept.");
    return opening + QStringLiteral("The details are in the trace log:\n%1").arg(log_path);
}

void TellWhereTheFatalReportIs()
{
    const QString log_path = GetLogFilePath();
    std::fprintf(stderr, "%s\n", FatalReportNoticeText(log_path).toLocal8Bit().constData());
    // Without an application object there is no program path to start, so standard error alone
    // carries the notice.
    if (QCoreApplication::instance() != nullptr)
        QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                {QString::fromLatin1(kFatalNoticeOption), log_path});
}

std::optional<QString> FatalNoticeRequest(const QStringList& arguments)
{
    // Three counts the program, the option and the path. An empty path is still a request, and its
    // notice says that no log was open.
    if (arguments.size() != 3 || arguments[1] != QLatin1String(kFatalNoticeOption))
        return std::nullopt;
    return arguments[2];
}

int ShowFatalReportNotice(const QString& log_path)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fatal Error"), FatalReportNoticeText(log_path),
                    QMessageBox::Ok);
    box.exec();
    return 0;
}

} // namespace vc::app
