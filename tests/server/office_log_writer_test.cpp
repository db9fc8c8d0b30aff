// The office's log writer: lines reach their descriptors in order through a
// thread of their own; a reader that stops reading costs lines (counted and
// told once it reads again), never a wait for whoever logs, and the writer
// still ends within its drain limit. A reader that has gone ends nothing.
#include "platform/vc_unique_fd.h"
#include "server/log/office_log_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using vc::office::office_log_stream;
using vc::office::office_log_writer;
using vc::office::office_log_writer_options;
using namespace std::chrono_literals;

// A pipe of the system's usual size, or of the smallest it allows (one
// page), which a reader that does not read leaves full after a line or two.
struct test_pipe
{
    enum class size { usual, smallest };
    explicit test_pipe(size wanted)
    {
        int ends[2] = {-1, -1};
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read_end.reset(ends[0]);
        write_end.reset(ends[1]);
        if (wanted == size::smallest)
            static_cast<void>(::fcntl(write_end.get(), F_SETPIPE_SZ, 4096));
    }
    // Everything until every write end is closed.
    std::string read_all() const
    {
        std::string all;
        char chunk[4096];
        for (;;) {
            const ssize_t count = ::read(read_end.get(), chunk, sizeof chunk);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return all;
            all.append(chunk, static_cast<std::size_t>(count));
        }
    }
    vc::platform::UniqueFd read_end;
    vc::platform::UniqueFd write_end;
};

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// "line 007 ..." padded to about a hundred bytes.
std::string numbered_line(int number)
{
    char head[16];
    std::snprintf(head, sizeof head, "line %03d ", number);
    return head + std::string(90, '.');
}

TEST(OfficeLogWriter, WritesEachLineToItsOwnDescriptorInOrder)
{
    test_pipe out(test_pipe::size::usual);
    test_pipe err(test_pipe::size::usual);
    {
        office_log_writer_options options;
        options.out_fd = out.write_end.get();
        options.err_fd = err.write_end.get();
        office_log_writer writer(options);
        EXPECT_TRUE(writer.write(office_log_stream::out, "serving"));
        EXPECT_TRUE(writer.write(office_log_stream::err, "a connection closed"));
        EXPECT_TRUE(writer.write(office_log_stream::out, "stopping"));
    }
    out.write_end.reset();
    err.write_end.reset();
    EXPECT_EQ(out.read_all(), "serving\nstopping\n");
    EXPECT_EQ(err.read_all(), "a connection closed\n");
}

std::unique_ptr<office_log_writer> writer_to(const test_pipe& log, std::size_t queued_lines,
                                             std::chrono::milliseconds drain_limit)
{
    office_log_writer_options options;
    options.out_fd = options.err_fd = log.write_end.get();
    options.limits.lines = queued_lines;
    options.drain_limit = drain_limit;
    return std::make_unique<office_log_writer>(options);
}

TEST(OfficeLogWriter, LinesAReaderDidNotMakeRoomForAreCountedAndToldWhenItReadsAgain)
{
    constexpr int kLines = 200;
    test_pipe log(test_pipe::size::smallest);
    std::unique_ptr<office_log_writer> writer = writer_to(log, 8, 10min);
    // Nobody reads: the pipe and the queue hold far fewer lines than these.
    int refused = 0;
    for (int i = 0; i < kLines; ++i)
        refused += writer->write(office_log_stream::err, numbered_line(i)) ? 0 : 1;
    std::string text;
    std::thread reader([&] { text = log.read_all(); });
    writer.reset();
    log.write_end.reset();
    reader.join();

    EXPECT_GT(refused, kLines / 2);
    int seen = 0;
    int told = 0;
    int last = -1;
    for (const std::string& line : lines_of(text)) {
        int number = 0;
        int dropped = 0;
        const std::size_t separator = line.find(" - ");
        if (std::sscanf(line.c_str(), "line %d", &number) == 1) {
            EXPECT_GT(number, last) << "in order";
            last = number;
            ++seen;
        } else if (separator != std::string::npos &&
                   std::sscanf(line.c_str() + separator, " - %d log line", &dropped) == 1) {
            told += dropped;
        } else {
            ADD_FAILURE() << "unexpected line: " << line;
        }
    }
    EXPECT_EQ(told, refused);
    EXPECT_EQ(seen + told, kLines);
}

// Ends the writer on a thread of its own; true when that ended within the
// bound (else the writer is left to the thread).
bool ends_within(std::unique_ptr<office_log_writer> writer, std::chrono::seconds bound)
{
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    std::thread ending([ended, owned = std::move(writer)]() mutable {
        owned.reset();
        ended->set_value();
    });
    if (done.wait_for(bound) != std::future_status::ready) {
        ending.detach();
        return false;
    }
    ending.join();
    return true;
}

TEST(OfficeLogWriter, EndsWithinItsDrainLimitWhileNobodyReads)
{
    test_pipe log(test_pipe::size::smallest);
    std::unique_ptr<office_log_writer> writer = writer_to(log, 1024, 50ms);
    for (int i = 0; i < 200; ++i)
        writer->write(office_log_stream::err, numbered_line(i));
    // The bound only turns a hang into a failure; the limit is far shorter.
    EXPECT_TRUE(ends_within(std::move(writer), 60s));
    log.write_end.reset();
    const std::vector<std::string> written = lines_of(log.read_all());
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.front(), numbered_line(0));
}

TEST(OfficeLogWriter, AReaderThatHasGoneEndsNothing)
{
    test_pipe log(test_pipe::size::smallest);
    log.read_end.reset();
    std::unique_ptr<office_log_writer> writer = writer_to(log, 16, 10min);
    for (int i = 0; i < 10; ++i)
        writer->write(office_log_stream::err, numbered_line(i));
    // The process would have ended on SIGPIPE by now; the writer drains the rest unwritten.
    EXPECT_TRUE(ends_within(std::move(writer), 60s));
}

} // namespace
