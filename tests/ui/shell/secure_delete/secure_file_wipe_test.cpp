// The secure file wipe: the passes over a recording of the writes, seeks and
// flushes (the file itself is then renamed and unlinked for real), and the
// wipe of real files of every kind in a temporary folder.
#include "engine/foundation/threading/vellumcrest_message_posting.h"
#include "platform/vc_unique_fd.h"
#include "support/fatal_cases.h"
#include "ui/shell/secure_delete/secure_file_wipe.h"
#include "ui/shell/secure_delete/secure_wipe_prng.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace vc::test {
namespace secure_file_wipe_test {
namespace {

using vc::shell::SecureFileWipe;
using vc::shell::SecureWipePRNG;

// Runs the wipe in two ways. With RecordingIo the writes never reach the disk, so the tests can
// check the exact order, sizes, values, failures and progress of the passes. With real writes, a
// descriptor opened beforehand or an inotify watch shows what became of the data and of the name.
// Each wipe comes from a fresh WipeFolder, which seeds the generator first and has to outlive the
// wipe, since it hands out pointers to its own members.
constexpr std::uint32_t kProgress = SecureFileWipe::kProgressMessage;

// The bytes are a copy, so a buffer that the wipe reuses for its next write cannot change what was
// recorded.
struct RecordedCall
{
    char kind; // 'w'rite, 's'eek, 'f'lush
    off_t offset = 0;
    std::vector<std::uint8_t> bytes;
};

// Records every call instead of making it; on demand its writes report zero
// bytes or raise the abort flag.
class RecordingIo final : public vc::shell::WipeFileIo
{
public:
    // A write that reports zero bytes is recorded as well, so a retried write appears twice in the
    // calls.
    ssize_t Write(int, const std::uint8_t* data, std::size_t count, off_t offset) override
    {
        calls.push_back({'w', offset, std::vector<std::uint8_t>(data, data + count)});
        if (zero_writes > 0) {
            --zero_writes;
            return 0;
        }
        // The flag goes up only after this write is recorded, and the write still reports its full
        // count. The wipe therefore sees a good write and has to notice the flag before the next
        // one.
        if (abort_after_write != nullptr)
            *abort_after_write = true;
        return static_cast<ssize_t>(count);
    }
    off_t Seek(int, off_t offset) override
    {
        calls.push_back({'s', offset, {}});
        return offset;
    }
    int Flush(int) override
    {
        // A flush has no position; the zero only fills the field.
        calls.push_back({'f', 0, {}});
        return 0;
    }

    // The pointers lead into the calls vector and hold only until another call is recorded, which
    // may move its elements. Ask for them after the wipe has returned.
    std::vector<const RecordedCall*> Writes() const
    {
        std::vector<const RecordedCall*> writes;
        for (const RecordedCall& call : calls)
            if (call.kind == 'w')
                writes.push_back(&call);
        return writes;
    }
    // Every byte's values in the order they were written.
    std::map<off_t, std::vector<std::uint8_t>> History() const
    {
        // Keyed by position in the file. A file of 10 bytes wiped by procedure 1 twice gives 10
        // keys with six values each, whichever write brought them.
        std::map<off_t, std::vector<std::uint8_t>> history;
        for (const RecordedCall* write : Writes())
            for (std::size_t i = 0; i < write->bytes.size(); ++i)
                history[write->offset + static_cast<off_t>(i)].push_back(write->bytes[i]);
        return history;
    }

    std::vector<RecordedCall> calls;
    // Counts down by one with each write that reports zero bytes; at zero the writes succeed.
    int zero_writes = 0;
    // Not owned; null leaves the abort flag of the test alone.
    std::atomic<bool>* abort_after_write = nullptr;
};

// Keeps the first parameter of each progress message, which is the position, and drops other
// messages while still reporting them as accepted.
class ProgressRecorder final : public MessageTarget
{
public:
    bool post_message(std::uint32_t message, std::uintptr_t first, std::intptr_t) override
    {
        if (message == kProgress)
            positions.push_back(first);
        return true;
    }
    std::vector<std::uintptr_t> positions;
};

// Holds everything a wipe points to. Tests declare it before the wipe, so the wipe is destroyed
// first.
class WipeFolder
{
public:
    WipeFolder()
    {
        // The fixed seed makes names and random passes the same in every run. Without a seed the
        // first draw would be fatal.
        std::array<std::uint8_t, SecureWipePRNG::kSeedBytes> seed{};
        seed[0] = 42;
        generator.Seed(seed.data());
    }
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const
    {
        // The stream is a temporary that closes at the end of this statement, so the content is in
        // the file before the path is returned.
        std::ofstream(Path(name), std::ios::binary) << content;
        return Path(name);
    }
    QStringList Entries() const
    {
        // The System filter is needed to list pipes and dangling links, and Hidden to list names
        // that begin with a dot; without them a leftover of those kinds would go unseen.
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    SecureFileWipe Wipe(int procedure, int iterations, const std::atomic<bool>* abort = nullptr)
    {
        // Owner and progress target are two separate recorders, so a test can tell which of them a
        // message reached.
        return SecureFileWipe(&owner, iterations, procedure, &generator, &progress, abort);
    }

    QTemporaryDir dir;
    SecureWipePRNG generator;
    ProgressRecorder owner;
    ProgressRecorder progress;
};

// Compares the recorded writes with a table, first by count and size, then by position, and on the
// small files by the values each byte received.
TEST(SecureFileWipe, PassesWriteEveryByteByTheProcedureLastByteFirstAndFlushEachWrite)
{
    const struct
    {
        const char* what;
        int procedure;
        int iterations;
        std::size_t size;
        std::vector<std::size_t> write_sizes; // the last byte, then the range's writes of one pass
    } cases[] = {
        {"empty: never written", 3, 1, 0, {}},
        {"one byte: only the last-byte pass", 1, 1, 1, {1}},
        {"procedure 1 twice", 1, 2, 10, {1, 9}},
        {"procedure 3 twice", 3, 2, 10, {1, 9}},
        {"600 KiB in 256 KiB writes", 3, 1, 600 * 1024, {1, 262144, 262144, 600 * 1024 - 1 - 2 * 262144}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WipeFolder f;
        const std::string path = f.Write("report.doc", std::string(c.size, 'c'));
        RecordingIo io;
        SecureFileWipe wipe = f.Wipe(c.procedure, c.iterations);
        wipe.SetIo(io);
        ASSERT_EQ(wipe.SecureDeleteFile(path), SecureFileWipe::kSucceeded) << wipe.Message();
        EXPECT_EQ(wipe.Message(), "Secure Delete successful.");
        EXPECT_TRUE(f.Entries().isEmpty()) << "renamed and unlinked";

        const std::vector<const RecordedCall*> writes = io.Writes();
        // Procedure 1 writes a range three times in each iteration, procedure 3 once. Procedure 1
        // twice thus gives 2 * 3 = 6 writes for the last byte and 6 for the other nine bytes, 12
        // in all.
        const std::size_t per_range = static_cast<std::size_t>(c.iterations) * (c.procedure == 1 ? 3 : 1);
        ASSERT_EQ(writes.size(), per_range * c.write_sizes.size());
        // The writes for the last byte come first, so the first pass over the rest begins at index
        // per_range. For 600 KiB that is index 1, followed by 262144, 262144 and 90111 bytes.
        // Adding one to i, rather than subtracting from the size, keeps the empty table from
        // wrapping below zero.
        for (std::size_t i = 0; i + 1 < c.write_sizes.size(); ++i)
            EXPECT_EQ(writes[per_range + i]->bytes.size(), c.write_sizes[i + 1]);
        for (std::size_t i = 0; i < io.calls.size(); ++i)
            if (io.calls[i].kind == 'w') {
                // A write as the very last call would have no flush after it, and the next line
                // would read past the end.
                ASSERT_LT(i + 1, io.calls.size());
                EXPECT_EQ(io.calls[i + 1].kind, 'f') << "a flush after every write";
            }
        // An empty file has no writes, so there is no first one to look at.
        if (c.size == 0)
            continue;
        EXPECT_EQ(writes[0]->offset, static_cast<off_t>(c.size - 1)) << "the last byte first";
        // Every byte's own history, on the small files.
        if (c.size > 16)
            continue;
        const auto history = io.History();
        // Offsets are counted from the writes alone, so equality with the file's size shows that
        // no byte was left out and, with the last byte at size - 1, that the range was not
        // widened.
        ASSERT_EQ(history.size(), c.size);
        for (const auto& [offset, values] : history) {
            ASSERT_EQ(values.size(), per_range) << "byte " << offset;
            // For procedure 1 the values come in threes: 0x55, 0xAA, then a random byte. With two
            // iterations the fixed ones sit at 0 and 1, then at 3 and 4. Procedure 3 has only
            // random passes, so the loop does not run for it.
            for (int pass = 0; pass < c.iterations && c.procedure == 1; ++pass) {
                EXPECT_EQ(values[3 * pass], 0x55);
                EXPECT_EQ(values[3 * pass + 1], 0xAA);
            }
        }
        if (c.iterations == 2 && c.size > 1) {
            // The random passes draw new bytes: they differ somewhere.
            const std::size_t first = c.procedure == 1 ? 2 : 0;
            // The random values of the two iterations are at 2 and 5 for procedure 1, and at 0 and
            // 1 for procedure 3.
            const std::size_t second = c.procedure == 1 ? 5 : 1;
            // A single byte may draw the same value twice by chance, so one difference anywhere in
            // the file is enough.
            bool differ = false;
            for (const auto& [offset, values] : history)
                differ = differ || values[first] != values[second];
            EXPECT_TRUE(differ);
        }
    }
}

// The results turn on how many writes report zero bytes: one is retried and the wipe goes on,
// while a second in a row ends it. On failure and on abort the folder must still list the file
// under its first name.
TEST(SecureFileWipe, FailuresAndTheAbortLeaveTheFileUnderItsName)
{
    const struct
    {
        const char* what;
        int zero_writes;
        bool abort;
        int result;
        const char* message;
    } cases[] = {
        {"one zero-byte write is written again", 1, false, SecureFileWipe::kSucceeded,
         "Secure Delete successful."},
        {"a second one fails", 2, false, SecureFileWipe::kFailed,
         "WriteFile failed (wrote zero bytes). File not erased nor deleted.\n"},
        {"the abort flag stops before the next write", 0, true, SecureFileWipe::kAborted,
         "Secure delete aborted."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WipeFolder f;
        // With one iteration of procedure 3 this file needs two writes, one for the last byte and
        // one for the other 999. An abort raised by the first must keep the second from happening,
        // hence the single write expected below.
        const std::string path = f.Write("plan.txt", std::string(1000, 'p'));
        std::atomic<bool> abort{false};
        RecordingIo io;
        io.zero_writes = c.zero_writes;
        // The recording raises the same flag that the wipe is given to watch, so the abort arrives
        // at a fixed point without a second thread.
        io.abort_after_write = c.abort ? &abort : nullptr;
        SecureFileWipe wipe = f.Wipe(3, 1, &abort);
        wipe.SetIo(io);
        EXPECT_EQ(wipe.SecureDeleteFile(path), c.result);
        EXPECT_EQ(wipe.Message(), c.message);
        if (c.result != SecureFileWipe::kSucceeded)
            EXPECT_EQ(f.Entries(), QStringList{"plan.txt"});
        if (c.abort)
            EXPECT_EQ(io.Writes().size(), 1u);
    }
}

// Follows the positions sent to the progress target over two iterations of each procedure.
TEST(SecureFileWipe, ProgressRunsFromZeroToAThousandInStepsOfTwenty)
{
    for (const int procedure : {1, 3}) {
        SCOPED_TRACE(procedure);
        WipeFolder f;
        // The extra 17 bytes give a size that does not divide evenly into the steps, so rounding
        // is exercised too.
        const std::string path = f.Write("big.bin", std::string(600 * 1024 + 17, 'b'));
        RecordingIo io;
        SecureFileWipe wipe = f.Wipe(procedure, 2);
        wipe.SetIo(io);
        ASSERT_EQ(wipe.SecureDeleteFile(path), SecureFileWipe::kSucceeded);
        const std::vector<std::uintptr_t>& positions = f.progress.positions;
        // From 0 to 1000 in steps of 20 makes 50 steps and therefore 51 positions.
        ASSERT_GE(positions.size(), 51u);
        EXPECT_EQ(positions.front(), 0u);
        EXPECT_EQ(positions.back(), 1000u);
        // A position is either 20 beyond the one before or the final 1000, so a shorter last step
        // or a repeated 1000 is accepted, but a skipped or backward step is not.
        for (std::size_t i = 1; i < positions.size(); ++i)
            EXPECT_TRUE(positions[i] == positions[i - 1] + 20 || positions[i] == 1000u) << positions[i];
        // Progress belongs to the progress target alone; the owner must not receive it as well.
        EXPECT_TRUE(f.owner.positions.empty());
    }
}

// Uses lstat so that a link counts by itself, even when its target is gone.
bool Exists(const std::string& path)
{
    // The struct keyword is required here, because the function of the same name hides the type.
    struct stat status
    {
    };
    return lstat(path.c_str(), &status) == 0;
}

// Reads from offset zero with pread, whatever the descriptor's own position, which stays
// unchanged. The end of the file and an error both end the loop, and the caller gets what was read
// up to then, so callers compare the size too.
std::string ReadAll(int fd)
{
    std::string content;
    char buffer[4096];
    for (off_t offset = 0;;) {
        const ssize_t count = pread(fd, buffer, sizeof buffer, offset);
        if (count <= 0)
            return content;
        content.append(buffer, static_cast<std::size_t>(count));
        offset += count;
    }
}

// Each case makes something called victim, wipes it, and compares the result and the entries left.
// Where the wipe removed a regular file's last name, its data is read back as well.
TEST(SecureFileWipe, RealFilesOfEveryKindAreWipedOrRemovedAsThemselves)
{
    const std::string clear(70000, 'c');
    const struct
    {
        const char* what;
        // The content comes in as a parameter because only a lambda without captures converts to a
        // plain function pointer.
        void (*make)(WipeFolder&, const std::string& clear);
        int result;
        QStringList left;
    } cases[] = {
        {"missing", [](WipeFolder&, const std::string&) {}, SecureFileWipe::kNotFound, {}},
        {"a folder, unchanged",
         [](WipeFolder& f, const std::string&) {
             mkdir(f.Path("victim").c_str(), 0700);
             f.Write("victim/inside", "x");
         },
         SecureFileWipe::kIsFolder,
         {"victim"}},
        {"a read-only file",
         [](WipeFolder& f, const std::string& content) {
             f.Write("victim", content);
             chmod(f.Path("victim").c_str(), 0400);
         },
         SecureFileWipe::kSucceeded,
         {}},
        {"a link: removed, its target intact",
         [](WipeFolder& f, const std::string& content) {
             f.Write("target", content);
             symlink(f.Path("target").c_str(), f.Path("victim").c_str());
         },
         SecureFileWipe::kSucceeded,
         {"target"}},
        {"a dangling link",
         [](WipeFolder& f, const std::string&) { symlink("/nowhere", f.Path("victim").c_str()); },
         SecureFileWipe::kSucceeded,
         {}},
        {"a pipe: removed without blocking",
         [](WipeFolder& f, const std::string&) { mkfifo(f.Path("victim").c_str(), 0600); },
         SecureFileWipe::kSucceeded,
         {}},
        {"a hard link: the other name keeps its content",
         [](WipeFolder& f, const std::string& content) {
             f.Write("other", content);
             link(f.Path("other").c_str(), f.Path("victim").c_str());
         },
         SecureFileWipe::kNotSecure,
         {"other"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WipeFolder f;
        c.make(f, clear);
        const std::string path = f.Path("victim");
        // Opened before the wipe, so the data can still be read once the name is gone. O_NOFOLLOW
        // makes this fail on a link instead of opening its target, and O_NONBLOCK keeps a pipe
        // without a writer from blocking the test. A missing file or a link leaves the descriptor
        // negative, which the checks below allow for.
        const int kept = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        SecureFileWipe wipe = f.Wipe(1, 1);
        EXPECT_EQ(wipe.SecureDeleteFile(path), c.result) << wipe.Message();
        EXPECT_EQ(f.Entries(), c.left);
        // Files left under another name must still hold the clear content. The name victim is left
        // only by the folder case, and a folder cannot be read as a stream.
        for (const QString& name : c.left)
            if (name != "victim") {
                std::ifstream in(f.Path(name.toStdString()), std::ios::binary);
                EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), clear) << name.toStdString();
            }
        if (c.result == SecureFileWipe::kNotFound)
            EXPECT_EQ(wipe.Message(), "File to be deleted could not be found: " + path);
        if (c.result == SecureFileWipe::kIsFolder)
            EXPECT_TRUE(Exists(f.Path("victim/inside")));
        if (c.result == SecureFileWipe::kNotSecure)
            EXPECT_EQ(wipe.Message(),
                      "File was not securely deleted.\nIt was deleted, however its contents remain "
                      "under another name (hard link).");
        struct stat status
        {
        };
        // Only a regular file with no names left is read back. This passes over the folder and the
        // pipe, and also the hard link case, where the other name keeps the link count at one.
        if (kept >= 0 && fstat(kept, &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink == 0) {
            const std::string after = ReadAll(kept);
            EXPECT_EQ(after.size(), clear.size());
            // Random bytes may contain a few of these letters by chance, but a run of 64 would
            // mean that clear text survived.
            EXPECT_EQ(after.find(std::string(64, 'c')), std::string::npos)
                << "overwritten, not only unlinked";
        }
        if (kept >= 0)
            close(kept);
    }
}

// The folder's changes reported so far by the watch: "from <name>" and
// "to <name>" for each half of a rename, "delete <name>" for a removal.
std::vector<std::string> WatchedChanges(int watch)
{
    // Expects a non-blocking watch; with a blocking one the loop would wait for ever once the
    // queue is empty.
    std::vector<std::string> changes;
    // The alignment is needed because the bytes are read in place as event structures.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        // One read may return several events. When none are left it returns -1, which ends the
        // loop.
        const ssize_t count = read(watch, buffer, sizeof buffer);
        if (count <= 0)
            return changes;
        for (ssize_t at = 0; at < count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // An event without a name has length zero, and then the name field must not be read.
            // Otherwise the name ends at its first zero byte, and the length also counts the
            // padding after it.
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            if ((event->mask & IN_MOVED_FROM) != 0)
                changes.push_back("from " + name);
            if ((event->mask & IN_MOVED_TO) != 0)
                changes.push_back("to " + name);
            if ((event->mask & IN_DELETE) != 0)
                changes.push_back("delete " + name);
            // Events vary in size: the fixed header is followed by as many bytes as its length
            // field says.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

// Watches the folder during a real wipe and follows the name from one rename to the next until the
// removal.
TEST(SecureFileWipe, AnOverwrittenFileTakesThreeRandomNamesAndOnlyTheLastIsRemoved)
{
    // A name of 10 characters is to become 16 random ones, and one of 40 characters is to become
    // 40.
    for (const std::string& name : {std::string("report.doc"), std::string(40, 'r')}) {
        SCOPED_TRACE(name);
        WipeFolder f;
        const std::string path = f.Write(name, std::string(5000, 'c'));
        // Set up after the file is written and before the wipe, so that the queue holds only the
        // wipe's own changes.
        const vc::platform::UniqueFd watch(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        ASSERT_TRUE(watch.valid());
        ASSERT_GE(inotify_add_watch(watch.get(), f.dir.path().toStdString().c_str(),
                                    IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE),
                  0);
        SecureFileWipe wipe = f.Wipe(3, 1);
        ASSERT_EQ(wipe.SecureDeleteFile(path), SecureFileWipe::kSucceeded) << wipe.Message();

        // Reported as they happened, all queued by the time the wipe returns.
        const std::vector<std::string> changes = WatchedChanges(watch.get());
        // Three renames report two halves each and the removal one change, 3 * 2 + 1 = 7.
        ASSERT_EQ(changes.size(), 7u) << ::testing::PrintToString(changes);
        const QRegularExpression random(
            QStringLiteral("^[0-9A-F]{%1}$").arg(std::max<std::size_t>(name.size(), 16)));
        std::string current = name;
        for (std::size_t rename = 0; rename < 3; ++rename) {
            EXPECT_EQ(changes[2 * rename], "from " + current);
            // Stops the test here, since cutting off the first three characters makes sense only
            // for this kind of entry.
            ASSERT_TRUE(changes[2 * rename + 1].starts_with("to ")) << changes[2 * rename + 1];
            const std::string next = changes[2 * rename + 1].substr(3);
            EXPECT_TRUE(random.match(QString::fromStdString(next)).hasMatch()) << next;
            EXPECT_NE(next, current);
            // The next rename must start from this name, so a rename of some other file would
            // break the chain.
            current = next;
        }
        EXPECT_EQ(changes[6], "delete " + current) << "the last random name, never the clear one";
        EXPECT_TRUE(f.Entries().isEmpty());
    }
}

// Opens as an owner who is not root would: what the file's mode denies its
// owner is refused (the tests run as root, whom no mode stops).
class OwnerRightsIo final : public vc::shell::WipeFileIo
{
public:
    // The mode is looked up again at each call, so a change of mode made by the wipe counts at its
    // next open.
    int Open(const std::string& path, int flags) override
    {
        struct stat status
        {
        };
        // The access mode is a value within the flags and not a single bit, and O_RDONLY is zero,
        // so it has to be masked out and compared.
        const int access = flags & O_ACCMODE;
        if (lstat(path.c_str(), &status) == 0 && ((access == O_RDONLY && (status.st_mode & S_IRUSR) == 0) ||
                                                  (access == O_WRONLY && (status.st_mode & S_IWUSR) == 0))) {
            // Set as a refused open would set it, so that the caller can tell a denied file from a
            // missing one.
            errno = EACCES;
            return -1;
        }
        return WipeFileIo::Open(path, flags);
    }
};

// The modes cover a file its owner may only write, only read, neither, or both. In each case the
// wipe must succeed and leave the mode at 0600.
TEST(SecureFileWipe, AFileWhoseModeKeepsItsOwnerOutIsOpenedToHimAndWiped)
{
    for (const mode_t mode : {mode_t{0200}, mode_t{0400}, mode_t{0000}, mode_t{0644}}) {
        SCOPED_TRACE(mode);
        WipeFolder f;
        const std::string clear(5000, 'c');
        const std::string path = f.Write("victim", clear);
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        // Opened with the real call and not through the refusing one, so as root it succeeds even
        // for mode 0000. It has to precede the wipe, which removes the name.
        const vc::platform::UniqueFd kept(open(path.c_str(), O_RDONLY | O_CLOEXEC));
        OwnerRightsIo io;
        SecureFileWipe wipe = f.Wipe(3, 1);
        wipe.SetIo(io);
        EXPECT_EQ(wipe.SecureDeleteFile(path), SecureFileWipe::kSucceeded) << wipe.Message();
        EXPECT_TRUE(f.Entries().isEmpty());
        struct stat status
        {
        };
        ASSERT_EQ(fstat(kept.get(), &status), 0);
        // The mask drops the file type bits and keeps the permissions. Mode 0644 also ends at
        // 0600, so group and others lose their read access.
        EXPECT_EQ(status.st_mode & 07777, 0600u) << "readable and writable for its owner alone";
        const std::string after = ReadAll(kept.get());
        EXPECT_EQ(after.size(), clear.size());
        EXPECT_EQ(after.find(std::string(64, 'c')), std::string::npos) << "overwritten, not only unlinked";
    }
}

// The names look like options, patterns, path parts or parent folders, or reach the usual limit of
// 255 bytes. Each must be treated as one plain name.
TEST(SecureFileWipe, HostileNamesAreWipedInTheirOwnFolder)
{
    const std::string names[] = {"-rf",
                                 " leading space",
                                 "new\nline",
                                 "*",
                                 "...",
                                 "back\\slash",
                                 "..victim",
                                 std::string(255, 'n'),
                                 "\xc3\xbc\xc3\xb1\xc3\xaf"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        WipeFolder f;
        mkdir(f.Path("inner").c_str(), 0700);
        // A neighbour that must survive, which would show a name such as the asterisk being taken
        // as a pattern.
        f.Write("inner/keep", "kept");
        const std::string path = f.Write("inner/" + name, "clear");
        SecureFileWipe wipe = f.Wipe(3, 1);
        EXPECT_EQ(wipe.SecureDeleteFile(path), SecureFileWipe::kSucceeded) << wipe.Message();
        EXPECT_EQ(QDir(QString::fromStdString(f.Path("inner")))
                      .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{"keep"});
        // A rename that resolved against the wrong folder would leave an entry here, one level up.
        EXPECT_EQ(f.Entries(), QStringList{"inner"}) << "nothing left beside the folder";
    }
}

// Each case spoils one argument of the constructor and keeps the others valid: zero iterations, a
// null owner, or procedure 2. The generators stay unseeded, as nothing is drawn from them before
// the constructor gives up.
TEST(SecureFileWipe, MisuseIsFatal)
{
    const FatalCase cases[] = {
        {"no iterations",
         [] {
             SecureWipePRNG generator;
             ProgressRecorder owner;
             SecureFileWipe(&owner, 0, 1, &generator, nullptr, nullptr);
         },
         "SecureFileWipe::SecureFileWipe"},
        {"no owner",
         [] {
             SecureWipePRNG generator;
             SecureFileWipe(nullptr, 1, 3, &generator, nullptr, nullptr);
         },
         "SecureFileWipe::SecureFileWipe"},
        {"an unknown procedure",
         [] {
             SecureWipePRNG generator;
             ProgressRecorder owner;
             SecureFileWipe(&owner, 1, 2, &generator, nullptr, nullptr);
         },
         "SecureFileWipe::SecureFileWipe"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace secure_file_wipe_test
} // namespace vc::test
