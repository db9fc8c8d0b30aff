// The change check of work files over a scripted checker and real files:
// what the checker is handed, and what each of its outcomes makes of the
// answers and the stored checksum lists.
#include "doc_state_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vc::test::doc_state_work_check_test {
namespace {

using doc_state_fixture::DocStateBench;
using doc_state_fixture::FakeWorkFileChecker;

// Documents 1 and 2 have work files in a real working folder; 3 has none.
struct WorkFilesBench : DocStateBench
{
    // Builds real files first and then the records that point at them, so that each test starts
    // with files that can be opened and checksum lists that are already stored.
    WorkFilesBench()
    {
        // Paths are joined by plain concatenation from here on, so the folder strings must end in
        // a slash.
        bench_folder = folder.path().toStdString() + "/";
        folders.work = bench_folder + "work/";
        QDir().mkpath(QString::fromStdString(folders.work));
        Write("one.txt", "first");
        Write("two.txt", "second");
        // The two lists differ from each other, which lets a test tell whose list the checker was
        // handed and whether one was emptied.
        state.AddWork(1, 1, true, folders.work + "one.txt", {0, 5, 111});
        state.AddWork(2, 1, true, folders.work + "two.txt", {0, 6, 222});
        // Writes the setup's own debt and then forgets the calls, so Stores() starts at 0 and
        // later counts belong to the check under test.
        state.FlushStore();
        harness.engine.ClearCalls();
    }
    void Write(const std::string& name, const char* content)
    {
        // The QFile closes when the function returns, which flushes the content to disk before a
        // test opens it by path. A failed ASSERT leaves just this function, not the calling test.
        QFile file(QString::fromStdString(folders.work + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    std::vector<std::uint32_t> Checksums(std::int64_t id) { return state.GetWorkChecksum(id); }

    // Deletes the folder and its files along with the bench, so each test works on its own copies.
    QTemporaryDir folder;
    std::string bench_folder;
};

// Before the checker's verdict counts, a document with a work file is taken as changed and one
// without as unchanged, which gives {true, true, false} for ids 1, 2 and 3. A completed,
// uncancelled run replaces that with the checker's own answers; any other outcome leaves it
// standing, so a doubtful check errs towards changed.
TEST(DocStateWorkCheck, TheCheckersOutcomeDecidesOnlyWhenItCompletedUncancelled)
{
    struct Case
    {
        const char* what;
        std::function<void(FakeWorkFileChecker&)> script;
        std::vector<bool> changed;
        std::vector<bool> delta;
        bool cancelled; // written as; starts true, so false shows it was written
        bool first_list_emptied;
    };
    const Case cases[] = {
        {"completed, the first changed",
         [](FakeWorkFileChecker& c) {
             c.changed_ids = {1};
             c.delta_ids = {1};
         },
         {true, false, false},
         {true, false, false},
         false,
         true},
        {"cancelled: every work file changed, the lists kept",
         [](FakeWorkFileChecker& c) {
             // The checker names document 1 alone, yet document 2 is expected as changed too. That
             // difference shows that a cancelled run's answers are discarded; the failed and
             // killed cases below use the same device.
             c.cancelled = true;
             c.changed_ids = {1};
         },
         {true, true, false},
         {true, true, false},
         true,
         false},
        {"failed: every work file changed",
         [](FakeWorkFileChecker& c) {
             c.completed = false;
             c.changed_ids = {1};
         },
         {true, true, false},
         {true, true, false},
         false,
         false},
        {"killed (-2): the first answers stand, cancelled untouched",
         [](FakeWorkFileChecker& c) {
             // A killed run writes nothing to cancelled. The true expected below is simply the
             // value the test started with.
             c.result = FakeWorkFileChecker::kKilled;
             c.changed_ids = {1};
         },
         {true, true, false},
         {true, true, false},
         true,
         false},
    };
    for (const Case& c : cases) {
        WorkFilesBench bench;
        c.script(bench.checker);
        // Both vectors start with the wrong length, four entries and one, and the second with a
        // true. The results must have exactly three entries, so the check has to reset its outputs
        // to the number of ids rather than append or patch.
        std::vector<bool> changed{false, false, false, false}, delta{true};
        bool cancelled = true;
        bench.state.CheckWorkFilesChanged({1, 2, 3}, changed, cancelled, &delta);
        EXPECT_EQ(changed, c.changed) << c.what;
        EXPECT_EQ(delta, c.delta) << c.what;
        EXPECT_EQ(cancelled, c.cancelled) << c.what;
        EXPECT_EQ(bench.Checksums(1).empty(), c.first_list_emptied) << c.what;
        EXPECT_EQ(bench.Checksums(2), (std::vector<std::uint32_t>{0, 6, 222})) << c.what;
        bench.state.FlushStore();
        // Emptying a checksum list is a change of the state and therefore owes one store. In the
        // other three cases the lists are kept, so the flush finds nothing to write.
        EXPECT_EQ(bench.Stores(), c.first_list_emptied ? 1 : 0) << c.what;

        // The checker read the two files through the descriptors it was handed.
        ASSERT_EQ(bench.checker.seen.size(), 2u) << c.what;
        EXPECT_EQ(bench.checker.seen[0].path, bench.folders.work + "one.txt");
        EXPECT_EQ(bench.checker.seen[0].content, "first");
        EXPECT_EQ(bench.checker.seen[1].content, "second");
        EXPECT_EQ(bench.checker.seen[1].checksums, (std::vector<std::uint32_t>{0, 6, 222}));
        EXPECT_TRUE(bench.checker.asked_for_delta);
    }
}

TEST(DocStateWorkCheck, IdsWithoutRecordsAreUnchangedAndTheCheckerRunsOnAnEmptyList)
{
    WorkFilesBench bench;
    std::vector<bool> changed;
    bool cancelled = true;
    // Neither id has a record, so there is nothing to open, but the checker still runs once and
    // its result still sets cancelled to false. Leaving out the delta argument is what makes
    // asked_for_delta false.
    bench.state.CheckWorkFilesChanged({7, 8}, changed, cancelled);
    EXPECT_EQ(changed, (std::vector<bool>{false, false}));
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(bench.checker.runs, 1);
    EXPECT_TRUE(bench.checker.seen.empty());
    EXPECT_FALSE(bench.checker.asked_for_delta);
}

TEST(DocStateWorkCheck, AWorkFileDeletedBeforeItsOpenIsReportedChangedWithoutReading)
{
    WorkFilesBench bench;
    ASSERT_TRUE(QFile::remove(QString::fromStdString(bench.folders.work + "one.txt")));
    LogCapture log;
    bool cancelled = true;
    // The failed open settles the answer before the checker is given anything. Changed is the
    // cautious answer for a file whose content cannot be compared, and it does not count as a
    // cancelled check.
    EXPECT_TRUE(bench.state.IsWorkFileChanged(1, cancelled));
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(bench.checker.seen.empty());
    EXPECT_EQ(bench.Checksums(1), (std::vector<std::uint32_t>{0, 5, 111})) << "not examined, not emptied";
    const std::vector<std::string> lines = log.messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.find("CDocState::IsWorkFileChanged: open file failed") != std::string::npos;
    }));

    std::vector<bool> changed;
    // One file that cannot be opened must not stop the rest of the list: document 1 is answered
    // from its failed open, while document 2 is still handed over and found unchanged.
    bench.state.CheckWorkFilesChanged({1, 2}, changed, cancelled);
    EXPECT_EQ(changed, (std::vector<bool>{true, false}));
    ASSERT_EQ(bench.checker.seen.size(), 1u);
    EXPECT_EQ(bench.checker.seen[0].object_id, 2);
}

// A pipe the user put where a work file was: reported changed without being
// handed to the checker, and the open does not wait for a writer. (The test
// holds one end open, so that an open that waited would not hang it.)
TEST(DocStateWorkCheck, APipeInAWorkFilesPlaceIsReportedChangedWithoutReading)
{
    WorkFilesBench bench;
    const std::string path = bench.folders.work + "one.txt";
    ASSERT_TRUE(QFile::remove(QString::fromStdString(path)));
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    // On Linux, opening a pipe for both reading and writing succeeds without a peer on the other
    // end. Holding it supplies the writer that a blocking read-only open would otherwise wait for.
    const int held = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held, 0);
    LogCapture log;

    std::vector<bool> changed;
    bool cancelled = true;
    bench.state.CheckWorkFilesChanged({1, 2}, changed, cancelled);
    ::close(held);
    EXPECT_EQ(changed, (std::vector<bool>{true, false}));
    ASSERT_EQ(bench.checker.seen.size(), 1u);
    EXPECT_EQ(bench.checker.seen[0].object_id, 2);
    // The stored list survives because the file's content was never compared. It is emptied when a
    // completed check finds a change, not when the file could not be examined.
    EXPECT_EQ(bench.Checksums(1), (std::vector<std::uint32_t>{0, 5, 111})) << "not examined, not emptied";
    EXPECT_TRUE(log.contains_prefix("CDocState::IsWorkFileChanged: not a regular file"));
}

} // namespace
} // namespace vc::test::doc_state_work_check_test
