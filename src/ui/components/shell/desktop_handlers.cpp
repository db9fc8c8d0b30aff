#include "ui/components/shell/desktop_handlers.h"

#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace {

// xdg-mime is a small script that reads a few files; a tool that takes
// longer is stuck and no answer.
constexpr int kQueryMilliseconds = 5000;

// The default application of one type: its desktop file name, empty when
// there is none; false when the tool gave no clear answer.
bool QueryDefault(const QString& tool, const QString& type, QString& application)
{
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
    if (!query.waitForStarted(kQueryMilliseconds))
        return false;
    if (!query.waitForFinished(kQueryMilliseconds)) {
        query.kill();
        query.waitForFinished(kQueryMilliseconds);
        return false;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return false;
    application = QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
    return true;
}

} // namespace

HandlerQuery DefaultApplicationFor(const QStringList& types)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (tool.isEmpty())
        return {HandlerAnswer::Unknown, QStringLiteral("xdg-mime is not installed")};
    bool all_answered = true;
    for (const QString& type : types) {
        QString application;
        if (!QueryDefault(tool, type, application))
            all_answered = false;
        else if (!application.isEmpty())
            return {HandlerAnswer::Found, application};
    }
    if (!all_answered)
        return {HandlerAnswer::Unknown, QStringLiteral("xdg-mime gave no clear answer")};
    return {
        HandlerAnswer::None,
        QStringLiteral("xdg-mime names no default application for %1").arg(types.join(QStringLiteral(", ")))};
}

QStringList MimeTypesOfFile(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types += type.allAncestors();
    return types;
}
