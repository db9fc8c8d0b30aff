// The log pane: lines split at line feeds, optional time stamps, the block
// trimming above 1100 items, and posting from other threads.
#include "engine/foundation/utilities/vellumcrest_utilities_format.h"
#include "support/ui/wait_until.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/frame_parts/host_log_view.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QFont>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <thread>
#include <vector>

namespace vc::shell {
namespace {

// Posts wait in the event queue, so a test calls this before it reads the view. It handles what is
// queued so far for the calling thread and does not wait for later posts.
void Deliver()
{
    QCoreApplication::sendPostedEvents();
}

// A line feed in a detail splits it just as one in the text does: "head" with the details "a", ""
// and "b\nc" gives head, a, b, c. Empty pieces make no item, so an empty text leaves the view
// empty, as do a text and details that are both missing.
TEST(HostLogView, TextsAndDetailLinesBecomeOneItemPerNonEmptyLine)
{
    const struct
    {
        const char* name;
        std::optional<QString> text;
        std::optional<QStringList> details;
        QStringList items;
    } cases[] = {
        {"three lines", QString("one\ntwo\nthree"), std::nullopt, {"one", "two", "three"}},
        {"empty lines between", QString("one\n\n\ntwo\n"), std::nullopt, {"one", "two"}},
        {"details after the text", QString("head"), QStringList{"a", "", "b\nc"}, {"head", "a", "b", "c"}},
        {"no text, details", std::nullopt, QStringList{"only detail"}, {"only detail"}},
        {"empty text", QString(""), std::nullopt, {}},
        {"nothing", std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CHostLogView view;
        CHostLogView::PostLogLine(c.text, c.details, &view);
        // This check must come before Deliver: it shows that a post from the view's own thread is
        // queued too and not inserted on the spot.
        EXPECT_TRUE(view.Lines().isEmpty()) << "lines arrive through the event queue";
        Deliver();
        EXPECT_EQ(view.Lines(), c.items);
    }
}

TEST(HostLogView, TimesPrefixTheLinesOnlyWhenTheSettingSaysTrue)
{
    const struct
    {
        std::optional<QString> setting;
        bool times;
    } cases[] = {
        {std::nullopt, false}, {QString("false"), false}, {QString("true"), true}, {QString("TRUE"), false}};
    // The profile keeps what a case writes, so the case with no setting must stay first; later on,
    // a stored value would be read in its place. The match is exact: "TRUE" does not count as
    // true.
    for (const auto& c : cases) {
        if (c.setting)
            Profile().WriteProfileString("Main Window Settings", "Show Log Times", *c.setting);
        CHostLogView view;
        EXPECT_EQ(view.ShowsTimes(), c.times);
        // The clock may move on between the post and the check, so the time is taken on both sides
        // and a stamp that matches either one passes.
        const std::time_t before = std::time(nullptr);
        CHostLogView::PostLogLine(QString("a\nb"), std::nullopt, &view);
        Deliver();
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(view.Lines().size(), 2);
        for (const QString& line : view.Lines()) {
            const QString bare = line.endsWith("a") ? "a" : "b";
            if (!c.times) {
                EXPECT_EQ(line, bare);
                continue;
            }
            const QString at_before = QString::fromStdString(DateTimeFormat(before)) + " - " + bare;
            const QString at_after = QString::fromStdString(DateTimeFormat(after)) + " - " + bare;
            EXPECT_TRUE(line == at_before || line == at_after) << line.toStdString();
        }
    }
}

TEST(HostLogView, The1101stItemRemovesTheOldest101AtOnce)
{
    CHostLogView view;
    for (int line = 0; line < CHostLogView::kMostItems; ++line)
        CHostLogView::PostLogLine(QString("line %1").arg(line), std::nullopt, &view);
    Deliver();
    ASSERT_EQ(view.LineCount(), 1100);
    EXPECT_EQ(view.topLevelItem(0)->text(0), "line 0");

    CHostLogView::PostLogLine(QString("line 1100"), std::nullopt, &view);
    Deliver();
    ASSERT_EQ(view.LineCount(), 1000);
    EXPECT_EQ(view.topLevelItem(0)->text(0), "line 101");
    EXPECT_EQ(view.topLevelItem(999)->text(0), "line 1100");

    // One post of many lines trims once, after adding them all.
    CHostLogView::PostLogLine(QString("x\n").repeated(150), std::nullopt, &view);
    Deliver();
    EXPECT_EQ(view.LineCount(), 1049);
    EXPECT_EQ(view.topLevelItem(0)->text(0), "line 202");
}

// One post may carry another user's words over any number of lines ("Document
// created by bob: <a name of many lines>"): after it the pane holds no more
// than its lines, the newest, and the lines that go at once never become
// items.
TEST(HostLogView, APostOfManyLinesLeavesThePaneWithinItsLinesKeepingTheNewest)
{
    // The kept count comes from taking off 101 at a time until at most 1100 remain. For 5000
    // posted lines that is 39 blocks, or 3939 lines, which leaves 1061 and makes "post 3939" the
    // oldest. With 1100 held and 2000 posted, 20 blocks take 2020 of the 3100: all the held lines
    // and the first 920 of the post.
    const struct
    {
        int held;
        int posted;
        int kept;
        const char* oldest_kept;
    } cases[] = {
        {0, 5'000, 1'061, "post 3939"},
        {0, 80'000, 1'018, "post 78982"},
        {1'100, 2'000, 1'080, "post 920"},
        {1'000, 150, 1'049, "held 101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.held << " held, " << c.posted << " posted");
        CHostLogView view;
        for (int line = 0; line < c.held; ++line)
            CHostLogView::PostLogLine(QString("held %1").arg(line), std::nullopt, &view);
        Deliver();
        ASSERT_EQ(view.LineCount(), c.held);
        QString post;
        for (int line = 0; line < c.posted; ++line)
            post += QString("post %1\n").arg(line);
        qsizetype items_made = 0;
        // Connected after the held lines are in, so the count covers the long post alone. The row
        // range includes its last row, hence the one added.
        QObject::connect(
            view.model(), &QAbstractItemModel::rowsInserted,
            [&items_made](const QModelIndex&, int first, int last) { items_made += last - first + 1; });
        CHostLogView::PostLogLine(post, std::nullopt, &view);
        Deliver();
        EXPECT_LE(view.LineCount(), CHostLogView::kMostItems);
        ASSERT_EQ(view.LineCount(), c.kept);
        EXPECT_EQ(view.topLevelItem(0)->text(0), c.oldest_kept);
        EXPECT_EQ(view.topLevelItem(c.kept - 1)->text(0), QString("post %1").arg(c.posted - 1));
        // Of 80000 posted lines at most 1100 may become items. Building them all and removing most
        // afterwards would leave the right view but fail here.
        EXPECT_LE(items_made, std::min(c.posted, CHostLogView::kMostItems));
    }
}

TEST(HostLogView, PostsQueuedTogetherAreInsertedAtOnceKeepingWhatEachPostAloneWouldKeep)
{
    // Posts that cross the cap several times, one of them many lines long,
    // and one that adds nothing.
    std::vector<QString> posts;
    // Taken post by post, 1090 lines and the burst of 300 make 1390, from which three blocks of
    // 101 go and leave 1087. Of the last 40, the fourteenth makes 1101 and cuts the view to 1000,
    // so 1026 lines remain at the end.
    for (int line = 0; line < 1090; ++line)
        posts.push_back(QString("line %1").arg(line));
    posts.push_back(QString("burst\n").repeated(300));
    posts.push_back(QString());
    for (int line = 0; line < 40; ++line)
        posts.push_back(QString("after %1").arg(line));

    CHostLogView one_by_one;
    for (const QString& post : posts) {
        CHostLogView::PostLogLine(post, std::nullopt, &one_by_one);
        Deliver();
    }

    CHostLogView together;
    // The view is small and shown so that its lines do not fit and the scroll bar has a range to
    // be at the end of.
    together.resize(300, 150);
    together.show();
    int inserts = 0;
    QObject::connect(together.model(), &QAbstractItemModel::rowsInserted, [&inserts] { ++inserts; });
    for (const QString& post : posts)
        CHostLogView::PostLogLine(post, std::nullopt, &together);
    Deliver();
    // All 1132 posts wait in the queue until Deliver, and the view must take them in with one
    // insertion, not one for each post.
    EXPECT_EQ(inserts, 1);
    EXPECT_EQ(together.Lines(), one_by_one.Lines());
    EXPECT_EQ(together.Lines().back(), "after 39");
    EXPECT_EQ(together.verticalScrollBar()->value(), together.verticalScrollBar()->maximum())
        << "the newest line is shown";
}

TEST(HostLogView, TheColumnIsAsWideAsTheLongestLineButNeverNarrowerThanTheView)
{
    CHostLogView view;
    view.resize(300, 150);
    view.show();
    CHostLogView::PostLogLine(QString("short"), std::nullopt, &view);
    Deliver();
    EXPECT_EQ(view.columnWidth(0), view.viewport()->width()) << "a short line's row spans the pane";

    CHostLogView::PostLogLine(QString("a long line ").repeated(20), std::nullopt, &view);
    Deliver();
    EXPECT_GT(view.columnWidth(0), view.viewport()->width());
    EXPECT_TRUE(test::WaitUntil([&view] { return view.horizontalScrollBar()->maximum() > 0; }))
        << "the long line scrolls sideways";
    const int long_line = view.columnWidth(0);

    // The view becomes 400 pixels wider than the long line and then narrow again. The column must
    // come back to the width of that line, neither staying wide nor shrinking to the view.
    view.resize(long_line + 400, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.columnWidth(0), view.viewport()->width()) << "the column follows a wider view";
    view.resize(300, 150);
    QCoreApplication::processEvents();
    EXPECT_EQ(view.columnWidth(0), long_line);
}

TEST(HostLogView, TheColumnFollowsTheLongestLineStillHeldAndTheFont)
{
    CHostLogView view;
    view.resize(300, 150);
    view.show();
    CHostLogView::PostLogLine(QString("a long line ").repeated(20), std::nullopt, &view);
    CHostLogView::PostLogLine(QString("short"), std::nullopt, &view);
    Deliver();
    const int long_line = view.columnWidth(0);
    ASSERT_GT(long_line, view.viewport()->width());

    QFont larger = view.font();
    larger.setPointSize(larger.pointSize() * 2);
    view.setFont(larger);
    QCoreApplication::processEvents();
    EXPECT_GT(view.columnWidth(0), long_line) << "a larger font widens the lines already held";

    // With the two lines already held, these 1100 make 1102, so a block of 101 goes and 1001 stay.
    // The long line is the oldest and goes with that block, so it may no longer count for the
    // column's width.
    for (int line = 0; line < CHostLogView::kMostItems; ++line)
        CHostLogView::PostLogLine(QString("line %1").arg(line), std::nullopt, &view);
    Deliver();
    ASSERT_NE(view.topLevelItem(0)->text(0), QString("a long line ").repeated(20));
    EXPECT_EQ(view.columnWidth(0), view.viewport()->width()) << "the long line went with the oldest";
}

TEST(HostLogView, LinesPostedFromOtherThreadsAllArriveOnTheViewsThread)
{
    CHostLogView view;
    // Four threads with 200 lines each make 800, below the 1100 at which trimming starts, so every
    // line can be accounted for.
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&view, t] {
            for (int line = 0; line < kLines; ++line)
                CHostLogView::PostLogLine(QString("thread %1 line %2").arg(t).arg(line), std::nullopt, &view);
        });
    for (auto& writer : writers)
        writer.join();
    ASSERT_TRUE(test::WaitUntil([&view] { return view.LineCount() == kThreads * kLines; }));
    // Each thread's lines keep their order.
    for (int t = 0; t < kThreads; ++t) {
        // Counts through one thread's lines in the order the view holds them. A lost, doubled or
        // swapped line breaks the comparison, and lines missing at the end show in the final
        // count.
        int next = 0;
        for (const QString& line : view.Lines()) {
            if (line.startsWith(QString("thread %1 ").arg(t))) {
                EXPECT_EQ(line, QString("thread %1 line %2").arg(t).arg(next++));
            }
        }
        EXPECT_EQ(next, kLines);
    }
}

} // namespace
} // namespace vc::shell
