/*
 * Runs a Python mail server as a child process joined by two pipes. The constructor picks an
 * interpreter that can import aiosmtpd, forks, and blocks until the child has printed its port as
 * one line. The write end of the child's input stays open as long as the object lives, and closing
 * it is the signal to stop.
 */
#include "support/maildir_smtp_server.h"

#include "support/maildir_reader.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vc::test {

std::filesystem::path MaildirSmtpServer::Script()
{
    return VC_MAIL_TEST_SCRIPTS "/maildir_smtp_server.py";
}

MaildirSmtpServer::MaildirSmtpServer(const std::filesystem::path& maildir) : maildir_(maildir.string())
{
    // Debian's interpreter holds Debian's package, whatever comes first in PATH.
    for (const char* python : {"/usr/bin/python3", "python3"}) {
        const std::string check = std::string(python) + " -c 'import aiosmtpd' >/dev/null 2>&1";
        if (std::system(check.c_str()) == 0) {
            python_ = python;
            break;
        }
    }
    int out[2];
    int in[2];
    // Close-on-exec: the office program started later must not hold the
    // server's input open, or the server would outlive the test.
    if (python_.empty() || ::pipe2(out, O_CLOEXEC) != 0)
        return;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return;
    }
    const std::string script = Script().string();
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::execl(python_.c_str(), python_.c_str(), script.c_str(), maildir_.c_str(), nullptr);
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    std::string line;
    char c = 0;
    // Reads up to the newline only. The parent has closed its own copy of the write end, so a
    // child that dies early gives end of file here instead of a hang, and the port becomes 0.
    while (pid_ > 0 && ::read(out[0], &c, 1) == 1 && c != '\n')
        line += c;
    ::close(out[0]);
    port_ = line.empty() ? 0 : std::atoi(line.c_str());
}

MaildirSmtpServer::~MaildirSmtpServer()
{
    if (input_ >= 0)
        ::close(input_);
    if (pid_ > 0) {
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

std::vector<std::map<std::string, std::string>> MaildirSmtpServer::ReadBack() const
{
    return ReadMaildir(python_, maildir_);
}

} // namespace vc::test
