#pragma once
// The office program (vellumcrest-office, built beside the test programs) as
// a person runs it: its provisioning commands on a store folder, and its
// serve command as a child process on a free loopback port, read from the
// first line it prints. The child is ended with this object.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace vc::test {

class OfficeProgram
{
public:
    OfficeProgram();
    ~OfficeProgram();
    OfficeProgram(const OfficeProgram&) = delete;
    OfficeProgram& operator=(const OfficeProgram&) = delete;

    const QString& path() const { return path_; }
    // Runs one command to its end with nothing on standard input; its
    // standard output, or empty with the reason in error when it failed.
    QString Run(const QStringList& arguments, QString& error);
    // The temporary pass phrase add-user printed, or empty.
    static QString TemporaryPassphrase(const QString& output);

    // Starts serving the store on 127.0.0.1 port 0; the port, or 0 with the
    // reason in error.
    std::uint16_t Serve(const QString& store, QString& error);
    // The port Serve answered; 0 before.
    std::uint16_t port() const { return port_; }

private:
    QString path_;
    QProcess server_;
    std::uint16_t port_ = 0;
};

} // namespace vc::test
