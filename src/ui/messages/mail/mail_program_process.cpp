/*
 * Starts a program detached from this one and follows it by its process id. A positive id means
 * there is still a child to reap: polling clears it once the child has ended, and letting go hands
 * it to a background thread, so the child is waited for in one place only. Nothing here blocks the
 * caller until the program ends.
 */
#include "ui/messages/mail/mail_program_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace vc::mail {

namespace {

// Owns the attributes and file actions of one spawn.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attributes_);
        // The child gets its own /dev/null descriptors in place of the parent's streams. The mode
        // is 0 because no file is created.
        for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::posix_spawn_file_actions_addopen(&actions_, fd, "/dev/null",
                                               fd == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        // Ignored signals and the blocked mask both survive an exec, so both are reset: all
        // dispositions to default, and nothing blocked.
        sigset_t defaults;
        ::sigfillset(&defaults);
        sigset_t none;
        ::sigemptyset(&none);
        ::posix_spawnattr_setsigdefault(&attributes_, &defaults);
        ::posix_spawnattr_setsigmask(&attributes_, &none);
        ::posix_spawnattr_setflags(&attributes_,
                                   POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSID);
    }
    ~SpawnSetup()
    {
        ::posix_spawnattr_destroy(&attributes_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attributes() const { return &attributes_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attributes_;
};

} // namespace

MailProgramProcess::MailProgramProcess(const std::string& path, const std::vector<std::string>& arguments)
{
    // The pointers borrow from path and arguments, which stay alive throughout the spawn call; the
    // closing null marks the end of the vector.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const SpawnSetup setup;
    pid_t pid = -1;
    // posix_spawn returns its error number rather than setting errno. On failure pid_ stays -1,
    // and Poll would go on answering running, hence the need to check Started() first.
    start_error_ =
        ::posix_spawn(&pid, path.c_str(), setup.Actions(), setup.Attributes(), argv.data(), environ);
    if (start_error_ == 0)
        pid_ = pid;
}

MailProgramProcess::~MailProgramProcess()
{
    LetGo();
}

MailProgramProcess::State MailProgramProcess::Poll()
{
    if (pid_ <= 0 || state_ != State::running)
        return state_;
    int status = 0;
    pid_t ended = 0;
    do
        ended = ::waitpid(pid_, &status, WNOHANG);
    while (ended < 0 && errno == EINTR);
    if (ended == 0)
        return state_;
    // The child is reaped or lost by now, and the system may reuse its number, so LetGo must no
    // longer wait for it.
    pid_ = -1;
    if (ended < 0) {
        state_ = State::failed;
        ending_ = "lost (waitpid failed)";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        state_ = State::succeeded;
    } else {
        state_ = State::failed;
        ending_ = WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                    : "signal " + std::to_string(WTERMSIG(status));
    }
    return state_;
}

void MailProgramProcess::LetGo()
{
    if (pid_ <= 0)
        return;
    // The thread copies the id because this object may be destroyed long before the program ends.
    std::thread([pid = pid_] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    pid_ = -1;
}

} // namespace vc::mail
