// The extractor against archives that claim much, with valid keys and MACs:
// counts and lengths far beyond what the archive holds, long phrases, huge
// stretch counts. The extractor program runs as a child of a probe that
// reports its peak memory, which must stay within a few MiB of what a small
// archive takes; what it refuses it refuses with "Error: invalid data". The
// probe reports the processor time the child used too.
#include "archive_test_support.h"
#include "support/forged_password_archive.h"
#include "support/temp_dir.h"
#include "ui/backup/archive/archive_layout.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstring>
#include <sys/stat.h>

namespace extractor_limits_test {

namespace fmt = vc::archive_format;
namespace forge = vc::test::forged_archive;
using vc::extractor::ArchiveError;

struct ProbedRun
{
    int exit_code = -1;
    long peak_kib = 0;
    long long cpu_milliseconds = 0;
    std::string out;
    std::string err;
};

forge::Piece U32(std::uint32_t value)
{
    forge::Piece piece;
    forge::Append32(piece.bytes, value);
    return piece;
}

// n zero bytes, n a multiple of 4096.
forge::Piece Zeros(std::uint64_t n)
{
    return {std::vector<std::uint8_t>(4096, 0), n / 4096};
}

forge::Piece Bytes(const std::vector<std::uint8_t>& bytes, std::uint64_t repeat = 1)
{
    return {bytes, repeat};
}

// One directory entry as the record holds it.
std::vector<std::uint8_t> EntryBytes(const std::string& name, std::uint64_t size, std::uint64_t header)
{
    std::vector<std::uint8_t> record = forge::DirectoryRecord({}, {{name, size, header}});
    return {record.begin() + 8, record.end()};
}

class ExtractorLimits : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vc::backup::LoadBuiltInArchiveResource("EXE", 106, image_));
        std::filesystem::create_directories(target_);
    }

    forge::ForgeOptions Options(const std::string& phrase = "p") const
    {
        forge::ForgeOptions options;
        options.image = image_;
        options.phrase = phrase;
        return options;
    }

    // An archive of the given entries, each named "f<i>", whose directory is
    // made by record from the entries' header offsets.
    void Forge(const forge::ForgeOptions& options, const std::vector<forge::ForgedEntry>& entries,
               const std::function<forge::Pieces(const std::vector<std::uint64_t>&)>& record)
    {
        forge::ArchiveForge writer(options);
        vc::test::archive::WriteBytes(archive_, writer.Write(entries, record(writer.HeaderOffsets(entries))));
        std::filesystem::permissions(archive_, std::filesystem::perms::owner_all);
    }

    // The plain directory of the entries, named "f0", "f1", ...
    static forge::Pieces PlainRecord(const std::vector<forge::ForgedEntry>& entries,
                                     const std::vector<std::uint64_t>& offsets)
    {
        std::vector<forge::DirectoryEntry> listed;
        for (std::size_t i = 0; i < entries.size(); ++i)
            listed.push_back({"f" + std::to_string(i), entries[i].size, offsets[i]});
        return {Bytes(forge::DirectoryRecord({"Created today", "by tester"}, listed))};
    }

    ProbedRun Run(const std::string& phrase, const QStringList& extra = {})
    {
        const auto report = folder_ / "peak";
        QProcess process;
        QStringList arguments = {QString::fromStdString(report.string()),
                                 QString::fromStdString(archive_.string()), "--passphrase-fd", "0"};
        arguments += extra;
        arguments += {"--to", QString::fromStdString(target_.string())};
        process.start(QStringLiteral(VC_PEAK_MEMORY_PROBE), arguments);
        EXPECT_TRUE(process.waitForStarted(60000));
        process.write(QByteArray::fromStdString(phrase + "\n"));
        process.closeWriteChannel();
        EXPECT_TRUE(process.waitForFinished(300000));
        ProbedRun run;
        run.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.out = process.readAllStandardOutput().toStdString();
        run.err = process.readAllStandardError().toStdString();
        std::ifstream in(report);
        in >> run.peak_kib >> run.cpu_milliseconds;
        return run;
    }

    // The peak of the extractor on a small archive of one small file.
    long BaselineKib()
    {
        const std::vector<forge::ForgedEntry> entries = {{forge::Stream({Bytes({1, 2, 3})}), 3}};
        Forge(Options(), entries, [&](const auto& offsets) { return PlainRecord(entries, offsets); });
        const ProbedRun run = Run("p");
        EXPECT_EQ(run.exit_code, 0) << run.err;
        EXPECT_GT(run.peak_kib, 0);
        std::filesystem::remove_all(target_);
        std::filesystem::create_directories(target_);
        return run.peak_kib;
    }

    std::vector<std::uint8_t> image_;
    vc::test::TempDir folder_;
    std::filesystem::path archive_ = folder_ / "hostile.archive.exe";
    std::filesystem::path target_ = folder_ / "target";
};

TEST_F(ExtractorLimits, ArchivesThatClaimMuchAreRefusedWithinAFewMebibytes)
{
    const long baseline = BaselineKib();
    // The extractor reads and inflates in chunks of a few dozen KiB; anything
    // beyond a few MiB over a small archive's peak was taken from a claim.
    constexpr long kAllowanceKib = 4096;
    // Both stretch counts at the ceiling cost a few seconds of processor time
    // in a sanitizer build; a ceiling eight times higher costs about 20.
    constexpr long long kMostCpuMilliseconds = 10000;
    const std::vector<forge::ForgedEntry> one = {{forge::Stream({Bytes({1, 2, 3})}), 3}};
    const std::string long_phrase(fmt::kMaximumPhraseLength, 'x');
    struct Case
    {
        std::string what;
        forge::ForgeOptions options;
        std::vector<forge::ForgedEntry> entries;
        std::function<forge::Pieces(const std::vector<std::uint64_t>&)> record;
        std::string phrase;
        std::string error; // empty: extracted, exit 0
    };
    auto options = Options();
    auto many_rounds = Options();
    many_rounds.rounds_1 = fmt::kMaximumStretchRounds + 1;
    auto huge_rounds = Options();
    huge_rounds.rounds_2 = 0xFFFFFFFFu;
    auto ceiling_rounds = Options();
    ceiling_rounds.rounds_1 = fmt::kMaximumStretchRounds;
    ceiling_rounds.rounds_2 = fmt::kMaximumStretchRounds;
    const Case cases[] = {
        {"four million empty info strings", options, one,
         [](const auto&) {
             return forge::Pieces{U32(1 << 22), Zeros(16 << 20), U32(0)};
         },
         "p", "Error: invalid data"},
        {"an info string of 32 MiB", options, one,
         [](const auto&) {
             return forge::Pieces{U32(1), U32(32 << 20), Zeros(32 << 20), U32(0)};
         },
         "p", "Error: invalid data"},
        {"a million entries at one header", options, one,
         [](const auto& offsets) {
             return forge::Pieces{U32(0), U32(1'000'000), Bytes(EntryBytes("a", 3, offsets[0]), 1'000'000)};
         },
         "p", "Error: invalid data"},
        {"a size beyond what its stream inflates to",
         options,
         {{one[0].stream, 1ULL << 40}},
         [](const auto& offsets) {
             return forge::Pieces{U32(0), U32(1), Bytes(EntryBytes("a", 1ULL << 40, offsets[0]))};
         },
         "p",
         "Error: invalid data"},
        {"more stretch rounds than the ceiling", many_rounds, one,
         [&](const auto& offsets) { return PlainRecord(one, offsets); }, "p", "Error: invalid data"},
        {"the most stretch rounds a count can state", huge_rounds, one,
         [&](const auto& offsets) { return PlainRecord(one, offsets); }, "p", "Error: invalid data"},
        {"both stretch counts at the ceiling", ceiling_rounds, one,
         [&](const auto& offsets) { return PlainRecord(one, offsets); }, "p", ""},
        {"a file that inflates to 16 MiB",
         options,
         {{forge::Stream({Zeros(16 << 20)}), 16 << 20}},
         [](const auto& offsets) {
             return forge::Pieces{U32(0), U32(1), Bytes(EntryBytes("big", 16 << 20, offsets[0]))};
         },
         "p",
         ""},
        {"the longest phrase", Options(long_phrase), one,
         [&](const auto& offsets) { return PlainRecord(one, offsets); }, long_phrase, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(target_);
        std::filesystem::create_directories(target_);
        Forge(c.options, c.entries, c.record);
        const ProbedRun run = Run(c.phrase);
        if (c.error.empty()) {
            EXPECT_EQ(run.exit_code, 0) << run.err;
        } else {
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
            EXPECT_TRUE(std::filesystem::is_empty(target_));
        }
        EXPECT_LE(run.peak_kib, baseline + kAllowanceKib) << "baseline " << baseline << " KiB";
        EXPECT_LE(run.cpu_milliseconds, kMostCpuMilliseconds);
    }
}

TEST_F(ExtractorLimits, PhraseBeyondTheLimitIsRefusedWithItsReason)
{
    const std::vector<forge::ForgedEntry> one = {{forge::Stream({Bytes({1})}), 1}};
    Forge(Options(), one, [&](const auto& offsets) { return PlainRecord(one, offsets); });
    const ProbedRun run = Run(std::string(fmt::kMaximumPhraseLength + 1, 'x'));
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("Error: the secret phrase is longer than 1024 bytes"), std::string::npos)
        << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(target_));
}

TEST(ExtractorStretchCeiling, CountsAboveTheCeilingAreRefusedBeforeAnyStretching)
{
    for (const auto& [rounds_1, rounds_2] :
         {std::pair<std::uint32_t, std::uint32_t>{fmt::kMaximumStretchRounds + 1, 1}, {1, 0xFFFFFFFFu}}) {
        forge::ForgeOptions options;
        options.rounds_1 = rounds_1;
        options.rounds_2 = rounds_2;
        forge::ArchiveForge writer(options);
        const std::vector<std::uint8_t> bytes = writer.Write({}, {U32(0), U32(0)});
        vc::extractor::MemoryArchive memory{bytes.data(), bytes.size()};
        vc::extractor::ArchiveReader reader(vc::extractor::MakeMemorySource(memory), 0);
        const ArchiveError opened = reader.Open();
        const ArchiveError unlocked = opened == ArchiveError::kNone
                                          ? reader.Unlock(reinterpret_cast<const std::uint8_t*>("p"), 1)
                                          : opened;
        EXPECT_EQ(unlocked, ArchiveError::kInvalidData) << rounds_1 << " " << rounds_2;
        EXPECT_EQ(reader.StretchedRounds(), 0u);
    }
    // Counts within the ceiling open (the limits table opens both at it).
    forge::ForgeOptions options;
    forge::ArchiveForge writer(options);
    const std::vector<std::uint8_t> bytes = writer.Write({}, {U32(0), U32(0)});
    vc::extractor::MemoryArchive memory{bytes.data(), bytes.size()};
    vc::extractor::ArchiveReader reader(vc::extractor::MakeMemorySource(memory), 0);
    ASSERT_EQ(reader.Open(), ArchiveError::kNone);
    EXPECT_EQ(reader.Unlock(reinterpret_cast<const std::uint8_t*>("p"), 1), ArchiveError::kNone);
    EXPECT_EQ(reader.ReadDirectory(), ArchiveError::kNone);
    EXPECT_EQ(reader.StretchedRounds(), 2u);
}

// A source over bytes in memory that counts what the reader takes.
struct CountingArchive
{
    std::vector<std::uint8_t> bytes;
    std::uint64_t read = 0;

    vc::extractor::ArchiveSource Source()
    {
        vc::extractor::ArchiveSource source;
        source.context = this;
        source.size = bytes.size();
        source.read_at = [](void* context, std::uint64_t offset, void* out, std::size_t length) {
            auto* self = static_cast<CountingArchive*>(context);
            if (offset > self->bytes.size() || length > self->bytes.size() - offset)
                return false;
            std::memcpy(out, self->bytes.data() + offset, length);
            self->read += length;
            return true;
        };
        return source;
    }
};

// Headers with valid MACs whose streams claim to run on over the entries
// after them, up to the last one's end or into the directory: were they read,
// every entry would cost the rest of the archive. Each is refused at its
// header, and the archive is read about once.
TEST(ExtractorOverlappingEntries, StreamsThatRunOverLaterEntriesAreRefusedBeforeTheirData)
{
    constexpr std::size_t kSmall = 200;
    const auto tiny = forge::Stream({{{1, 2, 3}, 1}});
    const auto large = forge::Stream({{vc::test::archive::RandomBytes(256 << 10, 5), 1}});
    const std::uint64_t large_padded = fmt::RoundUpToBlock(large.size());
    std::vector<forge::ForgedEntry> entries(kSmall, forge::ForgedEntry{tiny, 3});
    entries.push_back({large, 256 << 10});
    forge::ForgeOptions options;
    options.image.assign(fmt::kExtractorImageSize, 0);
    forge::ArchiveForge layout(options);
    const auto offsets = layout.HeaderOffsets(entries);
    const std::uint64_t data_end = offsets.back() + fmt::kEntryHeaderSize + large_padded;
    for (std::size_t i = 0; i < kSmall; ++i) {
        const std::uint64_t data = offsets[i] + fmt::kEntryHeaderSize;
        // Every other one only into the next header.
        entries[i].stated_stream_length = i % 2 == 0 ? data_end - data : tiny.size() + 8;
    }
    // The last one into the directory.
    entries.back().stated_stream_length = large_padded + 8;
    std::vector<forge::DirectoryEntry> listed;
    for (std::size_t i = 0; i < entries.size(); ++i)
        listed.push_back({"f" + std::to_string(i), entries[i].size, offsets[i]});
    forge::ArchiveForge writer(options);
    CountingArchive archive{writer.Write(entries, {{forge::DirectoryRecord({}, listed), 1}})};

    vc::extractor::ArchiveReader reader(archive.Source(), fmt::kExtractorImageSize);
    ASSERT_EQ(reader.Open(), ArchiveError::kNone);
    ASSERT_EQ(reader.Unlock(reinterpret_cast<const std::uint8_t*>("p"), 1), ArchiveError::kNone);
    ASSERT_EQ(reader.ReadDirectory(), ArchiveError::kNone);
    ASSERT_EQ(reader.EntryCount(), entries.size());
    for (std::uint32_t i = 0; i < reader.EntryCount(); ++i) {
        vc::test::archive::MemorySink sink;
        EXPECT_EQ(reader.ExtractEntry(i, sink.Make()), ArchiveError::kInvalidData) << "entry " << i;
        EXPECT_FALSE(sink.began) << "entry " << i;
    }
    EXPECT_LE(archive.read, archive.bytes.size() - fmt::kExtractorImageSize);
}

} // namespace extractor_limits_test
