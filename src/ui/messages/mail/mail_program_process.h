#pragma once
// The desktop's mail program as the launcher starts it: an argument vector
// (never a shell), standard streams on /dev/null, a session of its own and
// the default signal dispositions, so that it outlives the program's
// windows and is not stopped by what the program ignores. A mail program
// that keeps running has taken the mail; one that ends early says by its
// status whether it did. Letting go leaves it running; it is reaped when it
// ends, so no zombie stays behind.
#include <sys/types.h>

#include <string>
#include <vector>

namespace vc::mail {

class MailProgramProcess
{
public:
    enum class State { running, succeeded, failed };

    // Starts path with the arguments (argv[0] is the path). Check Started().
    MailProgramProcess(const std::string& path, const std::vector<std::string>& arguments);
    // Lets a running program go.
    ~MailProgramProcess();
    MailProgramProcess(const MailProgramProcess&) = delete;
    MailProgramProcess& operator=(const MailProgramProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    // The spawn's error when it did not start.
    int StartError() const { return start_error_; }
    // Looks without waiting; once ended, the answer stays.
    State Poll();
    // For a failure: "status N" or "signal N".
    const std::string& Ending() const { return ending_; }
    // Leaves a running program to itself; a background thread reaps it.
    void LetGo();

private:
    pid_t pid_ = -1;
    int start_error_ = 0;
    State state_ = State::running;
    std::string ending_;
};

} // namespace vc::mail
