// vellumcrest-office serve as a person runs it, a child process whose
// standard output and error go to a pipe that nobody reads after the first
// line: the office keeps serving however much it logs meanwhile, tells how
// many lines it dropped once its log is read again, and still stops on
// SIGTERM while nobody reads.
#include "server/store/office_provisioning.h"
#include "support/key_session.h"
#include "support/office_test_client.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using vc::test::office_test_client;
using namespace std::chrono_literals;

constexpr const char* kServedAlicePassphrase = "alice pass phrase";
// Waits for the child, never a measure: a failure ends them.
constexpr std::chrono::milliseconds kChildWait = 60s;
// Well beyond what a pipe of one page and the office's log queue hold together.
constexpr int kFloodConnections = 1200;

// The office program, built beside the test programs.
std::filesystem::path office_program()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "server" /
           "vellumcrest-office";
}

// `vellumcrest-office serve` on a store, on 127.0.0.1 and a free port, with
// standard output and error to one pipe of the smallest size the system
// allows, read only when the test says so. Killed if still running at the end.
class office_child
{
public:
    explicit office_child(const std::filesystem::path& store)
    {
        int ends[2] = {-1, -1};
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe2 failed";
            return;
        }
        read_end_ = ends[0];
        static_cast<void>(::fcntl(ends[1], F_SETPIPE_SZ, 4096));
        const std::string program = office_program().string();
        const std::string store_text = store.string();
        std::vector<const char*> argv = {program.c_str(),    "serve",    "--store",
                                         store_text.c_str(), "--listen", "127.0.0.1",
                                         "--port",           "0",        nullptr};
        // Forked rather than spawned, so that the child ends with the test
        // program even when that is killed: no office is left serving.
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ == 0) {
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                ::_exit(127);
            const int null_input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (null_input < 0 || ::dup2(null_input, 0) < 0 || ::dup2(ends[1], 1) < 0 ||
                ::dup2(ends[1], 2) < 0)
                ::_exit(127);
            ::execve(program.c_str(), const_cast<char* const*>(argv.data()), environ);
            ::_exit(127);
        }
        const int forked_error = errno;
        ::close(ends[1]);
        if (pid_ < 0) {
            pid_ = -1;
            ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(forked_error);
        }
    }
    ~office_child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (read_end_ >= 0)
            ::close(read_end_);
    }
    office_child(const office_child&) = delete;
    office_child& operator=(const office_child&) = delete;

    // The port of "serving office NAME on 127.0.0.1:PORT", its first line; 0
    // when it did not come.
    std::uint16_t port()
    {
        if (!read_until("\n"))
            return 0;
        static const std::regex serving("^serving office \\S+ on 127\\.0\\.0\\.1:(\\d+)\n");
        std::smatch match;
        if (!std::regex_search(output_, match, serving)) {
            ADD_FAILURE() << "first line: " << output_;
            return 0;
        }
        return static_cast<std::uint16_t>(std::stoul(match[1]));
    }
    // Reads until the output holds `fragment`; false on the end of the
    // output or after the wait.
    bool read_until(const std::string& fragment)
    {
        const auto give_up = std::chrono::steady_clock::now() + kChildWait;
        while (output_.find(fragment) == std::string::npos) {
            if (!read_some(give_up))
                return false;
        }
        return true;
    }
    void read_to_end()
    {
        const auto give_up = std::chrono::steady_clock::now() + kChildWait;
        while (read_some(give_up)) {
        }
    }
    const std::string& output() const { return output_; }
    pid_t pid() const { return pid_; }

    bool terminate() { return pid_ > 0 && ::kill(pid_, SIGTERM) == 0; }
    // The exit status once the child has ended; false when it did not end
    // within the wait.
    bool wait_for_exit(int& exit_status)
    {
        if (pid_ <= 0)
            return false;
        const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        if (process >= 0) {
            pollfd entry{process, POLLIN, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(kChildWait.count()));
            ::close(process);
            if (ready != 1)
                return false;
        }
        int status = 0;
        if (::waitpid(pid_, &status, 0) != pid_)
            return false;
        pid_ = -1;
        exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return true;
    }

private:
    bool read_some(std::chrono::steady_clock::time_point give_up)
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
        pollfd entry{read_end_, POLLIN, 0};
        if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) != 1)
            return false;
        char chunk[4096];
        const ssize_t count = ::read(read_end_, chunk, sizeof chunk);
        if (count <= 0)
            return false;
        output_.append(chunk, static_cast<std::size_t>(count));
        return true;
    }

    pid_t pid_ = -1;
    int read_end_ = -1;
    std::string output_;
};

class OfficeProgramLog : public ::testing::Test
{
protected:
    // An office with alice in a store folder, made in process the fast way.
    void SetUp() override
    {
        for (const auto& [args, input] : std::vector<std::pair<std::vector<std::string>, std::string>>{
                 {{"init", "--store", store_.string(), "--office", "office"}, ""},
                 {{"add-user", "--store", store_.string(), "--user", "alice"},
                  std::string(kServedAlicePassphrase) + "\n"}}) {
            std::istringstream in(input);
            std::ostringstream out;
            std::ostringstream err;
            ASSERT_EQ(vc::office::run_office_command(args, {in, out, err}, &keys_.crypto), 0) << err.str();
        }
    }

    // Connections the office closes, each with a log line, on bytes no
    // packet begins with; false when one was not closed in time.
    static bool flood_the_log(std::uint16_t port, int connections)
    {
        static const std::string request = "GET / HTTP/1.1\r\n\r\n";
        static const std::vector<std::uint8_t> garbage(request.begin(), request.end());
        for (int i = 0; i < connections; ++i) {
            office_test_client client(port);
            if (!client.send_raw(garbage) || !client.wait_for_close()) {
                ADD_FAILURE() << "connection " << i << " was not served";
                return false;
            }
        }
        return true;
    }

    vc::test::TempDir temp_;
    const std::filesystem::path store_ = temp_ / "office";
    vc::test::KeySession keys_;
};

TEST_F(OfficeProgramLog, AnUnreadLogLeavesTheOfficeServingAndTellsWhatItDroppedOnceRead)
{
    office_child office(store_);
    const std::uint16_t port = office.port();
    ASSERT_NE(port, 0);

    ASSERT_TRUE(flood_the_log(port, kFloodConnections));
    office_test_client alice(port);
    EXPECT_TRUE(alice.handshake_and_login("office", "alice", kServedAlicePassphrase))
        << "greeted and logged in";

    // Read again, the log catches up and tells the gap.
    EXPECT_TRUE(office.read_until(" log lines dropped\n")) << office.output();
    ASSERT_TRUE(office.terminate());
    office.read_to_end();
    int exit_status = -1;
    ASSERT_TRUE(office.wait_for_exit(exit_status));
    EXPECT_EQ(exit_status, 0);
    EXPECT_NE(office.output().find("\nstopping\n"), std::string::npos) << office.output();
}

TEST_F(OfficeProgramLog, StopsWhileNobodyReadsItsLog)
{
    office_child office(store_);
    const std::uint16_t port = office.port();
    ASSERT_NE(port, 0);
    // More than the pipe holds: lines wait in the queue when the stop comes.
    ASSERT_TRUE(flood_the_log(port, 200));
    ASSERT_TRUE(office.terminate());
    int exit_status = -1;
    ASSERT_TRUE(office.wait_for_exit(exit_status)) << "still running";
    EXPECT_EQ(exit_status, 0);
}

// A provisioning command whose standard output is a pipe nobody will read
// (as `vellumcrest-office list-users ... | head -0`), run from a shell with
// SIGPIPE at its default: its exit status (128 + the signal that ended it)
// and its standard error.
struct ended_command
{
    int status = -1;
    std::string errors;
};

ended_command run_with_output_gone(const std::vector<std::string>& args)
{
    ended_command ended;
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2 failed";
        return ended;
    }
    ::close(out[0]);
    const std::string program = office_program().string();
    std::vector<const char*> argv{program.c_str()};
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes,
                                    const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    ::close(err[1]);
    if (spawned == 0) {
        char chunk[4096];
        ssize_t count = 0;
        while ((count = ::read(err[0], chunk, sizeof chunk)) > 0)
            ended.errors.append(chunk, static_cast<std::size_t>(count));
        int status = 0;
        if (::waitpid(pid, &status, 0) == pid)
            ended.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else {
        ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    }
    ::close(err[0]);
    return ended;
}

TEST(OfficeProgramOutput, ACommandWhoseReaderIsGoneExitsWithItsReasonAndAddsNoUser)
{
    const vc::test::TempDir temp;
    const std::string store = (temp / "office").string();
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(vc::office::run_office_command({"init", "--store", store, "--office", "o"}, {in, out, err}), 0)
        << err.str();
    const std::vector<std::string> commands[] = {
        {"list-users", "--store", store},
        {"add-user", "--store", store, "--user", "ann"},
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(args[0]);
        const ended_command ended = run_with_output_gone(args);
        EXPECT_EQ(ended.status, 1) << "128 + " << SIGPIPE << " is SIGPIPE";
        EXPECT_NE(ended.errors.find("the output could not be written"), std::string::npos) << ended.errors;
    }
    std::ostringstream listed;
    ASSERT_EQ(vc::office::run_office_command({"list-users", "--store", store}, {in, listed, err}), 0);
    EXPECT_NE(listed.str().find("0 user(s)"), std::string::npos) << listed.str();
}

// A second `serve` on a served store ends at once, naming the serving
// process, and the first goes on serving.
TEST_F(OfficeProgramLog, ASecondServeOnTheStoreIsRefusedNamingTheFirst)
{
    office_child first(store_);
    const std::uint16_t port = first.port();
    ASSERT_NE(port, 0);
    office_child second(store_);
    int exit_status = -1;
    ASSERT_TRUE(second.wait_for_exit(exit_status)) << "the second office serves";
    second.read_to_end();
    EXPECT_EQ(exit_status, 1);
    EXPECT_NE(second.output().find("served by process " + std::to_string(first.pid())), std::string::npos)
        << second.output();
    office_test_client alice(port);
    EXPECT_TRUE(alice.handshake_and_login("office", "alice", kServedAlicePassphrase));
}

} // namespace
