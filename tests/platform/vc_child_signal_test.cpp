// A process started by a parent that ignored SIGCHLD still learns how its
// children ended once it has put the signal back.
#include "platform/vc_child_signal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test process's own disposition, given back when the test ends.
class SavedChildSignal
{
public:
    SavedChildSignal() { ::sigaction(SIGCHLD, nullptr, &saved_); }
    ~SavedChildSignal() { ::sigaction(SIGCHLD, &saved_, nullptr); }
    SavedChildSignal(const SavedChildSignal&) = delete;
    SavedChildSignal& operator=(const SavedChildSignal&) = delete;

private:
    struct sigaction saved_
    {
    };
};

void NoOp(int) {}

// A child that ends with status 3; the status the wait saw, or -errno.
int StatusOfAChildThatExitsWith3()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(3);
    int status = 0;
    pid_t waited = 0;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited != child)
        return -errno;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ChildSignal, AnInheritedIgnoreIsUndoneAndEveryChildsStatusCanBeWaitedFor)
{
    struct inherited
    {
        const char* name;
        void (*handler)(int);
        int flags;
        bool undone;
    };
    const inherited cases[] = {
        {"ignored", SIG_IGN, 0, true},
        {"a handler with SA_NOCLDWAIT", &NoOp, SA_NOCLDWAIT, true},
        {"the default", SIG_DFL, 0, false},
        {"a handler of its own", &NoOp, 0, false},
    };
    const SavedChildSignal saved;
    for (const inherited& c : cases) {
        SCOPED_TRACE(c.name);
        struct sigaction given
        {
        };
        given.sa_handler = c.handler;
        given.sa_flags = c.flags;
        sigemptyset(&given.sa_mask);
        ASSERT_EQ(::sigaction(SIGCHLD, &given, nullptr), 0);
        if (c.undone)
            EXPECT_EQ(StatusOfAChildThatExitsWith3(), -ECHILD) << "the kernel reaped it first";
        EXPECT_EQ(vc::platform::restore_default_child_signal(), c.undone);
        EXPECT_EQ(StatusOfAChildThatExitsWith3(), 3);
    }
}

} // namespace
