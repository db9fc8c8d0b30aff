#include "support/ui/office_program.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>

namespace vc::test {
namespace {

// Generous: the program hashes pass phrases at full strength.
constexpr int kCommandWait = 120000;

} // namespace

OfficeProgram::OfficeProgram()
    : path_(QDir(QCoreApplication::applicationDirPath())
                .filePath(QStringLiteral("../server/vellumcrest-office")))
{}

OfficeProgram::~OfficeProgram()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(kCommandWait))
        server_.kill();
    server_.waitForFinished(kCommandWait);
}

QString OfficeProgram::Run(const QStringList& arguments, QString& error)
{
    QProcess command;
    command.setStandardInputFile(QProcess::nullDevice());
    command.start(path_, arguments);
    if (!command.waitForFinished(kCommandWait) || command.exitStatus() != QProcess::NormalExit ||
        command.exitCode() != 0) {
        error = QStringLiteral("%1 %2: %3 %4")
                    .arg(path_, arguments.join(QLatin1Char(' ')), command.errorString(),
                         QString::fromLocal8Bit(command.readAllStandardError()));
        return {};
    }
    return QString::fromLocal8Bit(command.readAllStandardOutput());
}

QString OfficeProgram::TemporaryPassphrase(const QString& output)
{
    static const QRegularExpression line(QStringLiteral("^temporary pass phrase \\(shown once\\): (.+)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

std::uint16_t OfficeProgram::Serve(const QString& store, QString& error)
{
    server_.setStandardInputFile(QProcess::nullDevice());
    server_.start(path_,
                  {QStringLiteral("serve"), QStringLiteral("--store"), store, QStringLiteral("--listen"),
                   QStringLiteral("127.0.0.1"), QStringLiteral("--port"), QStringLiteral("0")});
    // "serving office NAME on 127.0.0.1:PORT" comes first.
    while (!server_.canReadLine()) {
        if (!server_.waitForReadyRead(kCommandWait)) {
            error = QStringLiteral("no address from %1: %2 %3")
                        .arg(path_, server_.errorString(),
                             QString::fromLocal8Bit(server_.readAllStandardError()));
            return 0;
        }
    }
    const QString first = QString::fromLocal8Bit(server_.readLine()).trimmed();
    static const QRegularExpression served(QStringLiteral("^serving office \\S+ on 127\\.0\\.0\\.1:(\\d+)$"));
    const QRegularExpressionMatch match = served.match(first);
    const uint port = match.hasMatch() ? match.captured(1).toUInt() : 0;
    if (port == 0 || port > 65535) {
        error = QStringLiteral("unexpected first line: ") + first;
        return 0;
    }
    port_ = static_cast<std::uint16_t>(port);
    return port_;
}

} // namespace vc::test
