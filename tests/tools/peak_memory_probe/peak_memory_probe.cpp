// peak_memory_probe REPORT PROGRAM [ARGUMENTS...]: runs PROGRAM with the
// probe's standard streams, writes the child's peak resident memory in KiB and
// then the processor time it used (user and system) in milliseconds, one a
// line, to the file REPORT and exits with the child's exit code (128 + the
// signal when a signal ended it, 127 when it could not run).
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: peak_memory_probe REPORT PROGRAM [ARGUMENTS...]\n", stderr);
        return 2;
    }
    const pid_t child = fork();
    if (child < 0)
        return 127;
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage = {};
    while (wait4(child, &status, 0, &usage) < 0) {
    }
    std::FILE* report = std::fopen(argv[1], "w");
    if (report == nullptr)
        return 127;
    const auto milliseconds = [](const timeval& time) {
        return static_cast<long long>(time.tv_sec) * 1000 + time.tv_usec / 1000;
    };
    std::fprintf(report, "%ld\n%lld\n", usage.ru_maxrss,
                 milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime));
    std::fclose(report);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
