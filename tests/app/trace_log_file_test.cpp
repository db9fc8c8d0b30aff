// The program's trace log: where lines go (file, log pane, message box), how
// the file is named and kept, and that a box never opens on a logging thread.
#include "app/trace_log_file.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "support/temp_dir.h"
#include "support/ui/scripted_prompter.h"
#include "support/ui/wait_until.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace vc::app {
namespace {

// Gives the folder without a trailing separator; the tests add "/" themselves where they need one.
QString LogFolder(const test::TempDir& dir)
{
    return QString::fromStdString(dir.path().string());
}

// A file that cannot be opened reads as an empty string, just as an empty file does, so a test
// expecting "" passes whether the log was never created or holds no lines.
QString ReadLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Records each box and the thread it opened on.
class ThreadRecordingPrompter : public Prompter
{
public:
    PromptAnswer Prompt(QWidget*, const QString& text, const QString& caption, PromptIcon,
                        PromptButtons) override
    {
        // The log decides which thread calls Prompt, so the records and the copies handed out by
        // the getters share one mutex.
        std::lock_guard guard(mutex_);
        texts_.push_back(text);
        captions_.push_back(caption);
        threads_.push_back(QThread::currentThread());
        // Answers at once without showing a window, so the caller is never held up in a modal
        // loop.
        return PromptAnswer::Ok;
    }
    QStringList texts() const
    {
        std::lock_guard guard(mutex_);
        return texts_;
    }
    QStringList captions() const
    {
        std::lock_guard guard(mutex_);
        return captions_;
    }
    std::vector<QThread*> threads() const
    {
        std::lock_guard guard(mutex_);
        return threads_;
    }

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    QStringList texts_;
    QStringList captions_;
    std::vector<QThread*> threads_;
};

TEST(TraceLogFile, FolderWithOrWithoutTrailingSeparatorNamesTheSameFile)
{
    test::TempDir dir;
    const QString expected = LogFolder(dir) + "/vellumcrest_log.txt";
    // Both spellings must give one path: "x" and "x/" each lead to "x/vellumcrest_log.txt", and a
    // doubled separator would fail the comparison. Each pass builds its own log, so the second
    // cannot pass on a path left by the first.
    for (const QString& folder : {LogFolder(dir), LogFolder(dir) + "/"}) {
        SCOPED_TRACE(folder.toStdString());
        test::ScriptedPrompter prompter;
        TraceLogFile log(prompter);
        ASSERT_TRUE(log.OpenLogFile(folder));
        EXPECT_EQ(log.GetLogFilePath(), expected);
    }
}

TEST(TraceLogFile, EveryLineIsOnDiskWhenTheCallReturnsAppendedToEarlierRunsAndPrivate)
{
    test::TempDir dir;
    const QString path = LogFolder(dir) + "/vellumcrest_log.txt";
    {
        // The file object lives in its own block, so the earlier line is flushed and the file
        // closed before the log opens it.
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier run\n");
    }
    // Left readable by others, as an earlier version made it.
    ::chmod(path.toLocal8Bit().constData(), 0644);
    test::ScriptedPrompter prompter;
    TraceLogFile log(prompter);
    ASSERT_TRUE(log.OpenLogFile(LogFolder(dir)));
    struct stat earlier_status
    {
    };
    ASSERT_EQ(::stat(path.toLocal8Bit().constData(), &earlier_status), 0);
    // The mask drops the file type and keeps the permission bits: the 0644 set above must have
    // become 0600. This covers a file that already existed; the second folder below covers one the
    // log creates.
    EXPECT_EQ(earlier_status.st_mode & 0777, 0600u) << "made private when opened";

    log.LogSink("first line");
    // Read while the log still has the file open, so a line held back in a buffer would be missing
    // here.
    EXPECT_EQ(ReadLog(path), "an earlier run\nfirst line\n");
    log.LogSink("second line");
    EXPECT_EQ(ReadLog(path), "an earlier run\nfirst line\nsecond line\n");

    test::TempDir fresh;
    // A second open on the same log moves it to another folder with no close call in between.
    // Later lines must reach only the new file.
    ASSERT_TRUE(log.OpenLogFile(LogFolder(fresh)));
    struct stat status
    {
    };
    ASSERT_EQ(::stat((LogFolder(fresh) + "/vellumcrest_log.txt").toLocal8Bit().constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    log.LogSink("in the new folder");
    EXPECT_EQ(ReadLog(path), "an earlier run\nfirst line\nsecond line\n") << "the first file is closed";
    EXPECT_EQ(ReadLog(LogFolder(fresh) + "/vellumcrest_log.txt"), "in the new folder\n");
}

TEST(TraceLogFile, AFileThatCannotBeOpenedIsReportedWithItsPathAndLeavesNoPath)
{
    test::TempDir dir;
    const QString missing_folder = LogFolder(dir) + "/missing";
    ThreadRecordingPrompter prompter;
    TraceLogFile log(prompter);
    InstallTraceLog(&log);
    const LogHook previous = GetLogHook();
    SetLogHook(&LogSink);

    // Nothing creates the "missing" folder, and the log must not create it either, so the open has
    // to fail.
    EXPECT_FALSE(log.OpenLogFile(missing_folder));

    // The hook is put back and the installed log withdrawn before the first ASSERT, which could
    // leave the test early. The log is a local object, so neither may go on referring to it once
    // the test ends.
    SetLogHook(previous);
    InstallTraceLog(nullptr);
    EXPECT_TRUE(log.GetLogFilePath().isEmpty());
    // An ASSERT, because the checks below index the first text and caption.
    ASSERT_EQ(prompter.texts().size(), 1);
    EXPECT_TRUE(prompter.texts()[0].endsWith(" - failed to open log file: " + missing_folder +
                                             "/vellumcrest_log.txt"))
        << prompter.texts()[0].toStdString();
    EXPECT_EQ(prompter.captions()[0], "Vellumcrest");
}

TEST(TraceLogFile, LinesGoToTheFileAndTheLogPaneAndToABoxOnlyWhenThereIsNeither)
{
    struct Case
    {
        const char* name;
        bool file;
        bool pane;
    };
    // The four combinations of the two destinations. The flags also give the expected result: with
    // the file alone, the file holds "a line" and a newline, and pane and boxes stay empty; with
    // neither, one box shows the line.
    const Case cases[] = {
        {"file alone", true, false},
        {"pane alone", false, true},
        {"file and pane", true, true},
        {"neither", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        ThreadRecordingPrompter prompter;
        TraceLogFile log(prompter);
        if (c.file) {
            ASSERT_TRUE(log.OpenLogFile(LogFolder(dir)));
        }
        QStringList pane;
        if (c.pane)
            log.SetDebugMessageTarget([&pane](const QString& line) { pane.push_back(line); });

        log.LogSink("a line");

        // Where no file was opened, ReadLog finds none and returns "", so one comparison serves
        // all four cases. The newline belongs to the file only; pane and box get the bare line.
        EXPECT_EQ(ReadLog(LogFolder(dir) + "/vellumcrest_log.txt"), c.file ? "a line\n" : "");
        EXPECT_EQ(pane, c.pane ? QStringList{"a line"} : QStringList{});
        EXPECT_EQ(prompter.texts(), c.file || c.pane ? QStringList{} : QStringList{"a line"});
    }
}

TEST(TraceLogFile, ALineWithNowhereToGoFromAnotherThreadOpensItsBoxOnTheUiThread)
{
    ThreadRecordingPrompter prompter;
    TraceLogFile log(prompter);
    std::thread writer([&log] { log.LogSink("from the engine"); });
    // While this thread waits in join it cannot open a box. A sink that waited for the box to be
    // answered would therefore hang here instead of returning.
    writer.join();
    EXPECT_TRUE(prompter.texts().isEmpty()) << "the writing thread never waits for a box";

    ASSERT_TRUE(test::WaitUntil([&prompter] { return !prompter.texts().isEmpty(); }));
    EXPECT_EQ(prompter.texts(), QStringList{"from the engine"});
    // The application object belongs to the UI thread, so comparing with its thread shows that the
    // box did not open on the writer's.
    EXPECT_EQ(prompter.threads()[0], QCoreApplication::instance()->thread());
}

TEST(TraceLogFile, ManyThreadsWriteWholeLines)
{
    test::TempDir dir;
    test::ScriptedPrompter prompter;
    TraceLogFile log(prompter);
    ASSERT_TRUE(log.OpenLogFile(LogFolder(dir)));
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&log, t] {
            // Each writer repeats its own line with a fixed beginning and end, so a line mixed
            // with another writer's can be recognised below.
            const std::string line = "thread " + std::to_string(t) + " writes a line of some length";
            for (int i = 0; i < kLines; ++i)
                log.LogSink(line.c_str());
        });
    for (auto& writer : writers)
        writer.join();
    const QStringList lines = ReadLog(log.GetLogFilePath()).split('\n', Qt::SkipEmptyParts);
    // 4 threads with 200 lines each make 800. SkipEmptyParts drops the empty piece after the last
    // newline. The count shows lost or joined lines, and the loop below shows torn ones.
    ASSERT_EQ(lines.size(), kThreads * kLines);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("thread ") && line.endsWith(" writes a line of some length"))
            << line.toStdString();
}

TEST(TraceLogFile, AfterClosingLinesGoNowhere)
{
    test::TempDir dir;
    ThreadRecordingPrompter prompter;
    TraceLogFile log(prompter);
    ASSERT_TRUE(log.OpenLogFile(LogFolder(dir)));
    // Taken before closing, because the log gives an empty path afterwards.
    const QString path = log.GetLogFilePath();
    QStringList pane;
    log.SetDebugMessageTarget([&pane](const QString& line) { pane.push_back(line); });

    log.CloseLogFile();
    // A closed log differs from one that never had a file: with no destination the latter opens a
    // box, while this line must be dropped without one, even though a pane is set.
    log.LogSink("too late");

    EXPECT_TRUE(log.GetLogFilePath().isEmpty());
    EXPECT_EQ(ReadLog(path), "");
    EXPECT_TRUE(pane.isEmpty());
    EXPECT_TRUE(prompter.texts().isEmpty());
    // Closing is final: the folder that opened at the start of the test is now refused.
    EXPECT_FALSE(log.OpenLogFile(LogFolder(dir)));
}

} // namespace
} // namespace vc::app
