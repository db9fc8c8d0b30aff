// The office's log queue: lines beyond its bounds are dropped and counted,
// and the count is told where the gap is once there is room again, or once
// the queue has been emptied.
#include "server/log/office_log_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using vc::office::office_log_limits;
using vc::office::office_log_line;
using vc::office::office_log_queue;
using vc::office::office_log_stream;

// A step pushes its text (and expects it taken or dropped), or pops one line
// when the text is "pop".
struct queue_step
{
    std::string text;
    bool taken = true;
};

struct queue_case
{
    const char* name;
    office_log_limits limits;
    std::vector<queue_step> steps;
    // Every line popped, in order (the pops of the steps, then the rest);
    // a drop count shows as "<N dropped>".
    std::vector<std::string> popped;
};

std::string shown_line(const office_log_line& line)
{
    const std::string::size_type dropped = line.text.find(" log line");
    if (dropped == std::string::npos)
        return line.text;
    const std::string::size_type count = line.text.rfind(" - ", dropped) + 3;
    return "<" + line.text.substr(count, dropped - count) + " dropped>";
}

const queue_case kQueueCases[] = {
    {"within its bounds every line comes out in order", {3, 100}, {{"a"}, {"b"}, {"c"}}, {"a", "b", "c"}},
    {"lines over the line bound are counted and told before the next line taken",
     {2, 100},
     {{"a"}, {"b"}, {"c", false}, {"d", false}, {"pop"}, {"e"}, {"f", false}},
     {"a", "b", "<2 dropped>", "e", "<1 dropped>"}},
    {"the count is told once the queue is emptied, with no line after it",
     {2, 100},
     {{"a"}, {"b"}, {"c", false}},
     {"a", "b", "<1 dropped>"}},
    {"lines over the byte bound are counted; shorter ones still fit",
     {10, 6},
     {{"abcd"}, {"efg", false}, {"hi"}, {"jklmnop", false}},
     {"abcd", "<1 dropped>", "hi", "<1 dropped>"}},
    {"every gap gets its own count",
     {1, 100},
     {{"a"}, {"b", false}, {"pop"}, {"c"}, {"d", false}, {"e", false}, {"pop"}, {"pop"}, {"f"}},
     {"a", "<1 dropped>", "c", "<2 dropped>", "f"}},
};

TEST(OfficeLogQueue, DropsWhatDoesNotFitAndTellsHowMany)
{
    for (const queue_case& c : kQueueCases) {
        SCOPED_TRACE(c.name);
        office_log_queue queue(c.limits);
        std::vector<std::string> popped;
        for (const queue_step& s : c.steps) {
            if (s.text == "pop") {
                const std::optional<office_log_line> line = queue.try_pop();
                ASSERT_TRUE(line);
                popped.push_back(shown_line(*line));
                continue;
            }
            EXPECT_EQ(queue.push(office_log_stream::err, s.text), s.taken) << s.text;
        }
        while (const std::optional<office_log_line> line = queue.try_pop())
            popped.push_back(shown_line(*line));
        EXPECT_EQ(popped, c.popped);
        EXPECT_EQ(queue.untold_drops(), 0u);
    }
}

TEST(OfficeLogQueue, KeepsEachLinesStreamAndTellsDropsOnStandardError)
{
    office_log_queue queue({1, 100});
    ASSERT_TRUE(queue.push(office_log_stream::out, "serving"));
    EXPECT_FALSE(queue.push(office_log_stream::out, "lost"));
    EXPECT_EQ(queue.untold_drops(), 1u);
    const std::optional<office_log_line> first = queue.try_pop();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->stream, office_log_stream::out);
    EXPECT_EQ(first->text, "serving");
    const std::optional<office_log_line> notice = queue.try_pop();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->stream, office_log_stream::err);
    // A trace-log line: the local time, " - ", then the count.
    EXPECT_TRUE(notice->text.ends_with(" - 1 log line dropped")) << notice->text;
    EXPECT_TRUE(office_log_queue::drop_notice(7).text.ends_with(" - 7 log lines dropped"));
}

TEST(OfficeLogQueue, AClosedQueueTakesNothingAndHandsOutWhatIsLeft)
{
    office_log_queue queue({4, 100});
    ASSERT_TRUE(queue.push(office_log_stream::err, "left"));
    queue.close();
    EXPECT_FALSE(queue.push(office_log_stream::err, "late"));
    const std::optional<office_log_line> left = queue.pop_wait();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->text, "left");
    EXPECT_FALSE(queue.pop_wait()) << "closed and empty: no wait";
}

TEST(OfficeLogQueue, AWaitingWriterWakesForALineForADropAndForTheClose)
{
    // Too long for the queue even when it is empty: only its count comes out.
    office_log_queue queue({4, 8});
    std::vector<std::string> popped;
    std::thread writer([&] {
        while (const std::optional<office_log_line> line = queue.pop_wait())
            popped.push_back(shown_line(*line));
    });
    EXPECT_FALSE(queue.push(office_log_stream::err, "far too long a line"));
    while (queue.untold_drops() != 0)
        std::this_thread::yield();
    EXPECT_TRUE(queue.push(office_log_stream::err, "fits"));
    queue.close();
    writer.join();
    EXPECT_EQ(popped, (std::vector<std::string>{"<1 dropped>", "fits"}));
}

} // namespace
