/*
 * Runs a command-line program as a child process and turns what it does into a result or a written
 * reason. Init and AddUser go through Run, which blocks until one command ends or a time limit
 * passes, and they judge both the exit and the printed text. Serve instead keeps a long-lived
 * child in server_, reads the port from its first line and leaves it running for the destructor to
 * end. Failures are worded by OfficeCommandRun::Describe, for which DescribeServer fills a run
 * from the state of server_.
 */
#include "support/ui/office_program.h"

#include "platform/vc_child_signal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace vc::test {
namespace {

// Generous: the program hashes pass phrases at full strength.
constexpr int kCommandWait = 120000;

// Output of nothing but white space shows as an empty pair of quotes, which tells it apart from no
// output at all.
QString Quoted(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(nothing)")
                          : QLatin1Char('"') + text.trimmed() + QLatin1Char('"');
}

// For reading only: arguments with spaces are not quoted, while the process itself receives them
// as a list.
QString CommandLine(const QString& program, const QStringList& arguments)
{
    return (QStringList{program} + arguments).join(QLatin1Char(' '));
}

// The temporary pass phrase add-user printed, or empty.
QString TemporaryPassphrase(const QString& output)
{
    // The multiline option lets the anchors match at each line, so the phrase is found wherever
    // its line stands in the output.
    static const QRegularExpression line(QStringLiteral("^temporary pass phrase \\(shown once\\): (.+)$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(output);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

} // namespace

// The order of the tests matters: an exit status means something only for a run that ended, and an
// exit code only for one that did not crash.
QString OfficeCommandRun::Describe() const
{
    QString ending;
    if (!started)
        ending = QStringLiteral("did not start: ") + process_error;
    else if (!ended)
        ending = QStringLiteral("did not end: ") + process_error;
    else if (exit_status != QProcess::NormalExit)
        ending = QStringLiteral("crashed (%1)").arg(process_error);
    else
        ending = QStringLiteral("exited with %1").arg(exit_code);
    return QStringLiteral("%1 %2; standard output: %3; standard error: %4")
        .arg(command, ending, Quoted(output), Quoted(errors));
}

// The path is only joined, not checked: a missing program shows up at the first command as "did
// not start".
OfficeProgram::OfficeProgram()
    : OfficeProgram(QDir(QCoreApplication::applicationDirPath())
                        .filePath(QStringLiteral("../server/vellumcrest-office")))
{}

OfficeProgram::OfficeProgram(QString path) : path_(std::move(path))
{
    // Its commands' exit statuses are read from their waits.
    vc::platform::restore_default_child_signal();
}

// Asks the server to end first and kills it only when the wait runs out. The last wait lets a
// killed child finish before server_ is destroyed.
OfficeProgram::~OfficeProgram()
{
    if (server_.state() == QProcess::NotRunning)
        return;
    server_.terminate();
    if (!server_.waitForFinished(kCommandWait))
        server_.kill();
    server_.waitForFinished(kCommandWait);
}

OfficeCommandRun OfficeProgram::Run(const QStringList& arguments) const
{
    OfficeCommandRun run;
    run.command = CommandLine(path_, arguments);
    QProcess command;
    command.start(path_, arguments);
    // Nothing on standard input: a pipe closed at once, so that what the
    // command reads is empty whatever the machine's null device holds.
    command.closeWriteChannel();
    run.started = command.waitForStarted(kCommandWait);
    // QProcess buffers both output streams during this wait, so a talkative command does not stall
    // on a full pipe. One that outlasts the wait is killed when the local QProcess is destroyed.
    run.ended = run.started && command.waitForFinished(kCommandWait);
    run.exit_status = command.exitStatus();
    run.exit_code = command.exitCode();
    if (!run.ended || run.exit_status != QProcess::NormalExit)
        run.process_error = command.errorString();
    run.output = QString::fromLocal8Bit(command.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(command.readAllStandardError());
    return run;
}

bool OfficeProgram::Init(const QString& store, const QString& office, QString& error) const
{
    const OfficeCommandRun run =
        Run({QStringLiteral("init"), QStringLiteral("--store"), store, QStringLiteral("--office"), office});
    // An exit code of 0 is not enough; the report must be there too.
    if (run.Succeeded() && run.output.contains(QStringLiteral("created office ")))
        return true;
    error = QStringLiteral("no office created: ") + run.Describe();
    return false;
}

QString OfficeProgram::AddUser(const QString& store, const QString& user, const QStringList& options,
                               QString& error) const
{
    const OfficeCommandRun run = Run(QStringList{QStringLiteral("add-user"), QStringLiteral("--store"), store,
                                                 QStringLiteral("--user"), user} +
                                     options);
    // Empty both when the command failed and when it succeeded without printing the line; only the
    // second case leads to the listing below.
    const QString temporary = run.Succeeded() ? TemporaryPassphrase(run.output) : QString();
    if (temporary.isEmpty())
        error = QStringLiteral("no temporary pass phrase for %1: %2").arg(user, run.Describe());
    if (temporary.isEmpty() && run.Succeeded()) {
        // Whether the user was stored tells a lost report from a command
        // that never did its work.
        const OfficeCommandRun listed = Run({QStringLiteral("list-users"), QStringLiteral("--store"), store});
        error += QStringLiteral("; then ") + listed.Describe();
    }
    return temporary;
}

QString OfficeProgram::DescribeServer(const QStringList& arguments, const QString& first_line)
{
    OfficeCommandRun run;
    run.command = CommandLine(path_, arguments);
    run.started = server_.error() != QProcess::FailedToStart;
    run.ended = server_.state() == QProcess::NotRunning;
    if (run.started && run.ended) {
        // Read only once the child has ended. For one still running the defaults stay, so its
        // status counts as normal and the second branch below supplies the reason.
        run.exit_status = server_.exitStatus();
        run.exit_code = server_.exitCode();
    }
    if (!run.started || run.exit_status != QProcess::NormalExit)
        run.process_error = server_.errorString();
    else if (!run.ended)
        run.process_error = QStringLiteral("still running without its first line");
    // Serve has already taken the first line out of the buffer, so it is put back in front of the
    // rest.
    run.output = first_line + QString::fromLocal8Bit(server_.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(server_.readAllStandardError());
    return run.Describe();
}

std::uint16_t OfficeProgram::Serve(const QString& store, QString& error)
{
    const QStringList arguments{
        QStringLiteral("serve"),    QStringLiteral("--store"),   store,
        QStringLiteral("--listen"), QStringLiteral("127.0.0.1"), QStringLiteral("--port"),
        QStringLiteral("0")};
    server_.setStandardInputFile(QProcess::nullDevice());
    server_.start(path_, arguments);
    // "serving office NAME on 127.0.0.1:PORT" comes first. The wait ends
    // when the line is there, when the program ended, or at the deadline,
    // whichever comes first; a read that merely returned early waits on.
    const QDeadlineTimer deadline(kCommandWait);
    // A line counts only with its line break, so a half-printed one waits on. It is looked for
    // before the state, so a program that printed it and ended at once is still read.
    while (!server_.canReadLine()) {
        if (server_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            error = QStringLiteral("no address served: ") + DescribeServer(arguments, {});
            return 0;
        }
        // Waits at most a second per turn, so the state and the deadline are looked at again
        // regularly; with 300 ms left it waits no more than 300.
        server_.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
    }
    const QString first = QString::fromLocal8Bit(server_.readLine());
    static const QRegularExpression served(QStringLiteral("^serving office \\S+ on 127\\.0\\.0\\.1:(\\d+)$"));
    const QRegularExpressionMatch match = served.match(first.trimmed());
    const uint port = match.hasMatch() ? match.captured(1).toUInt() : 0;
    // No match and digits too large for toUInt both give 0. The upper bound must be tested before
    // the cast: 70000 would otherwise become port 4464.
    if (port == 0 || port > 65535) {
        error = QStringLiteral("unexpected first line: ") + DescribeServer(arguments, first);
        return 0;
    }
    // Set on success alone; after a failure port_ keeps its value, and a child still running is
    // left to the destructor.
    port_ = static_cast<std::uint16_t>(port);
    return port_;
}

} // namespace vc::test
