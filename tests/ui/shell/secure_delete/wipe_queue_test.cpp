// The secure-delete queue at the edges of its folder: leftovers wiped by the
// start alone, and files on another file system (a move that answers EXDEV
// stands for one) queued beside their place and named in the queue's
// record, so that the next start wipes what a session left there, and drops
// what the record names that is not the queue's.
#include "support/log_capture.h"
#include "support/shell/recording_wiper.h"
#include "support/ui/wait_until.h"
#include "ui/shell/secure_delete/rename_no_replace.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"
#include "ui/shell/secure_delete/wipe_folders_elsewhere.h"
#include "ui/shell/secure_delete/wipe_queue.h"
#include "wipe_folder_bench.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <array>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace vc::test::wipe_queue_test {
namespace {

using vc::shell::WipeQueue;

// Long enough for a wipe in a sanitizer build on a busy machine.
constexpr int kPatience = 30000;

class QueueBench : public WipeFolderBench
{
public:
    QueueBench()
    {
        std::array<std::uint8_t, vc::shell::SecureWipePRNG::kSeedBytes> seed{};
        seed[0] = 9;
        generator.Seed(seed.data());
        QDir().mkpath(Wipe());
        QDir().mkpath(Other());
    }

    // A folder standing for another file system than the wipe folder's.
    QString Other() const { return dir.path() + "/other/"; }
    // Files in Other() cannot move out of it.
    WipeQueue::Move AcrossFileSystems() const
    {
        const std::string other = Other().toStdString();
        return [other](const std::string& from, const std::string& to) {
            if (from.starts_with(other) != to.starts_with(other))
                return EXDEV;
            return vc::shell::RenameNoReplace(from, to);
        };
    }
    std::unique_ptr<WipeQueue> Queue(RecordingWiper& wiper)
    {
        return std::make_unique<WipeQueue>(nullptr, Wipe().toStdString(), generator, 3, 1, wiper,
                                           AcrossFileSystems());
    }

    vc::shell::SecureWipePRNG generator;
};

bool AllOverwritten(const std::vector<RecordingWiper::Wiped>& wiped, char clear)
{
    for (const RecordingWiper::Wiped& file : wiped)
        if (file.outcome != vc::shell::WipeOutcome::Wiped || file.after.contains(QByteArray(64, clear)))
            return false;
    return true;
}

TEST(WipeQueue, LeftoversAreWipedByTheStartWithoutAnotherFileOrAFlush)
{
    RecordingWiper wiper;
    QueueBench b;
    // One of the queue's own names, and one of an earlier naming that took
    // the length of the file's name.
    for (const QString& name :
         {QStringLiteral("0123456789ABCDEF.wipe"), QString(40, QLatin1Char('A')) + QStringLiteral(".wipe")})
        QueueBench::Write(b.Wipe() + name, QByteArray(5000, 'c'));
    const std::unique_ptr<WipeQueue> queue = b.Queue(wiper);
    queue->Start(true);
    ASSERT_TRUE(WaitUntil([&] { return wiper.wiped().size() == 2; }, kPatience))
        << "the leftovers wait for something else to wake the worker";
    EXPECT_TRUE(AllOverwritten(wiper.wiped(), 'c'));
    EXPECT_TRUE(QueueBench::Entries(b.Wipe()).isEmpty());
}

TEST(WipeQueue, AFileLeftQueuedOnAnotherFileSystemIsWipedByTheNextStart)
{
    RecordingWiper wiper;
    QueueBench b;
    const QString path = b.Other() + "plan.odt";
    QueueBench::Write(path, QByteArray(5000, 'p'));
    const QString other = QFileInfo(b.Other()).canonicalFilePath();
    {
        // The session ends (a crash, a Skip) before its worker reaches the file.
        const std::unique_ptr<WipeQueue> session = b.Queue(wiper);
        ASSERT_TRUE(session->EnqueueFile(path.toStdString()));
    }
    EXPECT_FALSE(QFile::exists(path));
    const QStringList beside = QueueBench::Entries(b.Other());
    ASSERT_EQ(beside.size(), 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{16}\\.wipe$")).match(beside[0]).hasMatch())
        << beside[0].toStdString();
    EXPECT_EQ(QueueBench::Entries(b.Wipe()), QStringList{vc::shell::WipeFoldersElsewhere::kRecordName});

    {
        const std::unique_ptr<WipeQueue> next = b.Queue(wiper);
        next->Start(true);
        ASSERT_TRUE(WaitUntil([&] { return wiper.wiped().size() == 1; }, kPatience));
    }
    EXPECT_TRUE(QueueBench::Entries(b.Other()).isEmpty());
    ASSERT_EQ(wiper.wiped().size(), 1u);
    EXPECT_EQ(wiper.wiped()[0].path, (other + "/" + beside[0]).toStdString());
    EXPECT_EQ(wiper.wiped()[0].before, QByteArray(5000, 'p'));
    EXPECT_TRUE(AllOverwritten(wiper.wiped(), 'p'));

    // Emptied, the folder leaves the record at the start after.
    const LogCapture log;
    b.Queue(wiper)->Start(true);
    EXPECT_TRUE(log.contains("SecureDeleteManager::Start: a folder of the wipe record holds no file of the "
                             "queue; dropped (" +
                             other.toStdString() + ")"));
    EXPECT_TRUE(QueueBench::Entries(b.Wipe()).isEmpty());
}

TEST(WipeQueue, LongNamesAndFilesOnAnotherFileSystemTakeShortNamesOfTheQueue)
{
    RecordingWiper wiper;
    QueueBench b;
    QDir().mkpath(b.dir.path() + "/docs");
    const QString names[] = {b.dir.path() + "/docs/" + QString(255, QLatin1Char('n')),
                             b.Other() + QString(255, QLatin1Char('o')), b.Other() + "a"};
    for (const QString& path : names)
        QueueBench::Write(path, QByteArray(3000, 'l'));
    wiper.Close();
    const std::unique_ptr<WipeQueue> queue = b.Queue(wiper);
    queue->Start(false);
    for (const QString& path : names) {
        SCOPED_TRACE(path.toStdString());
        ASSERT_TRUE(queue->EnqueueFile(path.toStdString()));
        EXPECT_FALSE(QFile::exists(path));
    }
    const QRegularExpression queued(QStringLiteral("^[0-9A-F]{16}\\.wipe$"));
    for (const QString& folder : {b.Wipe(), b.Other()})
        for (const QString& name : QueueBench::Entries(folder))
            EXPECT_TRUE(queued.match(name).hasMatch() || name == vc::shell::WipeFoldersElsewhere::kRecordName)
                << name.toStdString();
    wiper.Open();
    ASSERT_TRUE(WaitUntil([&] { return wiper.wiped().size() == 3 && queue->IsIdle(); }, kPatience));
    EXPECT_TRUE(AllOverwritten(wiper.wiped(), 'l'));
    EXPECT_TRUE(QueueBench::Entries(b.Other()).isEmpty());
}

TEST(WipeQueue, RecordEntriesThatAreNotTheQueuesAreDroppedAndWhatTheyNameIsLeftAlone)
{
    RecordingWiper wiper;
    QueueBench b;
    const QString base = QFileInfo(b.dir.path()).canonicalFilePath();
    QDir().mkpath(base + "/plain");
    QDir().mkpath(base + "/target");
    for (const char* name : {"notes.wipe", "report.doc", "0123456789abcdef.wipe", "ABC.wipe"})
        QueueBench::Write(base + "/plain/" + name, "kept");
    QDir().mkpath(base + "/plain/FEDCBA9876543210.wipe");
    QueueBench::Write(base + "/target/0123456789ABCDEF.wipe", "kept");
    ASSERT_EQ(symlink((base + "/target").toStdString().c_str(), (base + "/link").toStdString().c_str()), 0);
    const std::string away = base.toStdString() + "/away";
    const struct
    {
        std::string entry;
        const char* logged;
    } cases[] = {
        {away, "a folder of the wipe record is away; kept"},
        {base.toStdString() + "/link", "a folder of the wipe record is no folder; dropped"},
        {base.toStdString() + "/plain", "a folder of the wipe record holds no file of the queue; dropped"},
        {base.toStdString() + "/plain/../target", "an entry of the wipe record names no folder; dropped"},
        {"target", "an entry of the wipe record names no folder; dropped"},
    };
    std::string record;
    for (const auto& c : cases)
        record += c.entry + '\0';
    QueueBench::Write(b.Wipe() + vc::shell::WipeFoldersElsewhere::kRecordName,
                      QByteArray(record.data(), static_cast<qsizetype>(record.size())));

    const LogCapture log;
    std::unique_ptr<WipeQueue> queue = b.Queue(wiper);
    queue->Start(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_TRUE(log.contains_prefix(std::string("SecureDeleteManager::Start: ") + c.logged));
    }
    EXPECT_TRUE(queue->IsIdle());
    EXPECT_EQ(QueueBench::Entries(b.Wipe()), QStringList{vc::shell::WipeFoldersElsewhere::kRecordName});
    EXPECT_EQ(QueueBench::Read(b.Wipe() + vc::shell::WipeFoldersElsewhere::kRecordName),
              QByteArray(away.data(), static_cast<qsizetype>(away.size())) + '\0')
        << "only the folder that is away stays named";
    EXPECT_EQ(QueueBench::Entries(base + "/plain").size(), 5);
    EXPECT_EQ(QueueBench::Read(base + "/target/0123456789ABCDEF.wipe"), "kept");
    queue.reset();
    EXPECT_TRUE(wiper.wiped().empty());
}

// A folder of the record that is away at a start (a removable drive or a
// share not mounted) still holds the queue's files: it stays named, and the
// start after it is back wipes them.
TEST(WipeQueue, AFolderAwayAtOneStartIsWipedByTheStartAfterItIsBack)
{
    RecordingWiper wiper;
    QueueBench b;
    const QString path = b.Other() + "plan.odt";
    QueueBench::Write(path, QByteArray(5000, 'p'));
    {
        const std::unique_ptr<WipeQueue> session = b.Queue(wiper);
        ASSERT_TRUE(session->EnqueueFile(path.toStdString()));
    }
    const QString other = b.dir.path() + "/other";
    const QString away = b.dir.path() + "/away";
    ASSERT_TRUE(QDir().rename(other, away)); // unmounted
    b.Queue(wiper)->Start(true);
    ASSERT_TRUE(QDir().rename(away, other)); // mounted again
    {
        const std::unique_ptr<WipeQueue> next = b.Queue(wiper);
        next->Start(true);
        ASSERT_TRUE(WaitUntil([&] { return wiper.wiped().size() == 1; }, kPatience))
            << "the record forgot the folder while it was away";
    }
    EXPECT_TRUE(QueueBench::Entries(b.Other()).isEmpty());
    EXPECT_TRUE(AllOverwritten(wiper.wiped(), 'p'));
}

// Read ignores a record longer than its limit, which would forget every
// folder named: Add refuses a folder that would make it so, and keeps the rest.
TEST(WipeQueue, TheRecordIsNeverWrittenLongerThanItIsRead)
{
    QueueBench b;
    const std::string wipe = b.Wipe().toStdString();
    std::string record;
    const std::string long_part(4000, 'x');
    for (int i = 0; record.size() + long_part.size() + 16 < vc::shell::WipeFoldersElsewhere::kLongestRecord;
         ++i)
        record += "/" + long_part + "/" + std::to_string(i) + '\0';
    QueueBench::Write(QString::fromStdString(wipe + vc::shell::WipeFoldersElsewhere::kRecordName),
                      QByteArray(record.data(), static_cast<qsizetype>(record.size())));
    vc::shell::WipeFoldersElsewhere elsewhere(wipe);
    EXPECT_FALSE(elsewhere.Add("/" + long_part + "/new"));
    EXPECT_TRUE(elsewhere.Add("/" + long_part + "/0")) << "a folder named already";
    const QByteArray kept =
        QueueBench::Read(QString::fromStdString(wipe + vc::shell::WipeFoldersElsewhere::kRecordName));
    EXPECT_EQ(kept, QByteArray(record.data(), static_cast<qsizetype>(record.size())));
}

} // namespace
} // namespace vc::test::wipe_queue_test
