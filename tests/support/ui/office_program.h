#pragma once
// The office program (vellumcrest-office, built beside the test programs) as
// a person runs it: its provisioning commands on a store folder, and its
// serve command as a child process on a free loopback port, read from the
// first line it prints. The child is ended with this object.
//
// Every answer that is not the expected one carries its reason: the command
// line, how the command ended and what it printed on both streams, so that a
// failing test never says only "false".
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vc::test {

// One command run to its end (or not): enough to say why it failed.
struct OfficeCommandRun
{
    QString command;
    bool started = false;
    bool ended = false;
    QProcess::ExitStatus exit_status = QProcess::NormalExit;
    int exit_code = -1;
    // QProcess's own words when the command did not start or did not end.
    QString process_error;
    QString output;
    QString errors;

    bool Succeeded() const
    {
        return started && ended && exit_status == QProcess::NormalExit && exit_code == 0;
    }
    // The command, how it ended and both streams, as one text for a failure.
    QString Describe() const;
};

class OfficeProgram
{
public:
    // The office program built beside the test program, or the one at path.
    OfficeProgram();
    explicit OfficeProgram(QString path);
    ~OfficeProgram();
    OfficeProgram(const OfficeProgram&) = delete;
    OfficeProgram& operator=(const OfficeProgram&) = delete;

    const QString& path() const { return path_; }
    // Runs one command to its end with nothing on standard input.
    OfficeCommandRun Run(const QStringList& arguments) const;

    // init: true once the office exists, or false with the reason in error.
    bool Init(const QString& store, const QString& office, QString& error) const;
    // add-user with the given options after the user's name: the temporary
    // pass phrase it printed, or empty with the reason in error.
    QString AddUser(const QString& store, const QString& user, const QStringList& options,
                    QString& error) const;

    // Starts serving the store on 127.0.0.1 port 0; the port, or 0 with the
    // reason in error.
    std::uint16_t Serve(const QString& store, QString& error);
    // The port Serve answered; 0 before.
    std::uint16_t port() const { return port_; }

private:
    QString DescribeServer(const QStringList& arguments, const QString& first_line);

    QString path_;
    QProcess server_;
    QString server_output_;
    std::uint16_t port_ = 0;
};

} // namespace vc::test
