// The extractor's reading library against hostile archives in memory: cut
// short, lengths and offsets that lie, counts beyond bounds. Each is refused
// with its error and nothing is handed to the sink.
#include "archive_test_support.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "support/temp_dir.h"
#include "ui/backup/archive/file_archive.h"

#include <gtest/gtest.h>

namespace archive_reader_test {

namespace fmt = vc::archive_format;
using vc::extractor::ArchiveError;
using namespace vc::test::archive;

// Builds the one undamaged archive that the cases start from: a 6000-byte entry, one info string,
// a 64-byte layout and the phrase "p". The scripted random bytes and the stepping clock give the
// same key material and round count in each run, so the offsets and errors below stay fixed.
std::vector<std::uint8_t> SmallArchive()
{
    vc::test::TempDir folder;
    WriteBytes(folder / "a.txt", RandomBytes(6000, 11));
    ScriptedRandom random;
    vc::backup::file_archive writer(std::ref(random), SteppingClock());
    writer.AddInfoString("info");
    writer.AddFile((folder / "a.txt").string());
    const std::vector<std::uint8_t> image(fmt::kExtractorImageSize, 0);
    const std::vector<std::uint8_t> layout(64, 1);
    // EXPECT rather than ASSERT, because ASSERT macros return void and this function returns
    // bytes.
    EXPECT_TRUE(writer.Write(image.data(), image.size(), layout.data(), 64, nullptr, false, true,
                             ObfuscatedString("p"), (folder / "out").string()));
    return ReadBytes(folder / "out");
}

// Writes the low byte first, the order in which Load32 reads. There is no bounds check: at + 3
// must lie inside the vector.
void Put32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Put64(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t value)
{
    Put32(bytes, at, static_cast<std::uint32_t>(value));
    Put32(bytes, at + 4, static_cast<std::uint32_t>(value >> 32));
}

// Opens, unlocks, reads the directory and extracts every entry: the first error.
ArchiveError ReadAll(std::vector<std::uint8_t> bytes, MemorySink& sink,
                     std::uint32_t maximum_rounds = 0xFFFFFFFFu)
{
    OpenedArchive archive(std::move(bytes));
    // The limit has to be set before Unlock, which opens the archive, derives the key and reads
    // the directory in one go.
    archive.reader.SetMaximumRounds(maximum_rounds);
    ArchiveError error = archive.Unlock("p");
    // Entries share one sink. Its begin clears the bytes, so after several entries it holds the
    // last one only.
    for (std::uint32_t i = 0; error == ArchiveError::kNone && i < archive.reader.EntryCount(); ++i)
        error = archive.reader.ExtractEntry(i, sink.Make());
    return error;
}

TEST(ArchiveReader, HostileArchivesAreRefused)
{
    const auto good = SmallArchive();
    const std::uint64_t base = fmt::kExtractorImageSize;
    // The layout length stored at base + 4 decides where the key header begins, so these offsets
    // are taken from the good bytes before a case overwrites any of them.
    const std::uint64_t key_header = KeyHeaderOffset(good);
    const std::uint64_t directory = Load64(good, key_header);
    // The first entry follows the key header directly.
    const std::uint64_t entry = key_header + fmt::kKeyHeaderSize;
    struct Case
    {
        std::string what;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        ArchiveError expected;
    };
    // The inner lambda copies length, since the parameter is gone by the time the case runs.
    const auto cut = [](std::uint64_t length) {
        return [length](std::vector<std::uint8_t>& bytes) { bytes.resize(length); };
    };
    // Damaged structure gives kInvalidData, a changed count or salt gives kIncorrectPassword
    // because the phrase no longer leads to the stored check, and changed entry bytes give
    // kHmacIncorrect. Some values are picked to overflow: 0xFFFFFFF0 wraps to 0 in 32 bits when 16
    // is added, and ~0ULL - 4 wraps in 64 bits when 5 is added.
    const Case cases[] = {
        {"nothing after the image", cut(base), ArchiveError::kInvalidData},
        {"archive header cut", cut(base + 5), ArchiveError::kInvalidData},
        {"key header cut", cut(key_header + 100), ArchiveError::kInvalidData},
        {"entry data cut", cut(entry + 200), ArchiveError::kInvalidData},
        {"directory cut by a byte", cut(good.size() - 1), ArchiveError::kInvalidData},
        {"layout longer than the file", [&](auto& b) { Put32(b, base + 4, 0xFFFFFFF0u); },
         ArchiveError::kInvalidData},
        {"layout length without its flag", [&](auto& b) { Put32(b, base, 0); }, ArchiveError::kInvalidData},
        {"directory offset beyond the end", [&](auto& b) { Put64(b, key_header, ~0ULL - 4); },
         ArchiveError::kInvalidData},
        {"directory offset inside the image", [&](auto& b) { Put64(b, key_header, 16); },
         ArchiveError::kInvalidData},
        {"directory length beyond the end", [&](auto& b) { Put32(b, directory, 0x7FFFFFF4u); },
         ArchiveError::kInvalidData},
        {"directory length not whole blocks", [&](auto& b) { Put32(b, directory, Load32(b, directory) - 4); },
         ArchiveError::kInvalidData},
        {"directory length below its head", [&](auto& b) { Put32(b, directory, 20); },
         ArchiveError::kInvalidData},
        {"count other than stored", [&](auto& b) { Put32(b, key_header + 28, 10001); },
         ArchiveError::kIncorrectPassword},
        {"salt other than stored", [&](auto& b) { b[key_header + 40] ^= 1; },
         ArchiveError::kIncorrectPassword},
        {"entry header changed", [&](auto& b) { b[entry + 20] ^= 1; }, ArchiveError::kHmacIncorrect},
        {"entry data changed", [&](auto& b) { b[entry + 300] ^= 1; }, ArchiveError::kHmacIncorrect},
        {"last data block changed", [&](auto& b) { b[directory - 1] ^= 1; }, ArchiveError::kHmacIncorrect},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        auto bytes = good;
        c.damage(bytes);
        MemorySink sink;
        EXPECT_EQ(ReadAll(bytes, sink), c.expected) << c.what;
        // kept is false both when no entry was begun and when finish was told not to keep it.
        EXPECT_FALSE(sink.kept) << c.what;
    }
    MemorySink sink;
    // The archive was made with 10,000 rounds, so 9999 is the highest limit that must refuse it.
    EXPECT_EQ(ReadAll(good, sink, 9999), ArchiveError::kInvalidData) << "more rounds than the reader allows";
}

TEST(ArchiveReader, EntryNamesThatLeaveTheFolderAreUnsafe)
{
    // Only the exact names "." and ".." are refused, not names that merely begin with dots. Bytes
    // above 0x7F pass, which lets UTF-8 through, while control bytes and 0x7F do not. The name
    // with a zero byte carries its length 3, as a plain literal would end at "a" and be accepted.
    const std::pair<std::string, bool> cases[] = {
        {"report.doc", true}, {"with blank", true}, {"r\xC3\xA9sum\xC3\xA9", true},
        {"..x", true},        {".hidden", true},    {"", false},
        {".", false},         {"..", false},        {"a/b", false},
        {"../x", false},      {"/x", false},        {std::string("a\0b", 3), false},
        {"a\nb", false},      {"a\x1b[2J", false},  {"a\x7F", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(vc::extractor::IsSafeEntryName(name.data(), static_cast<std::uint32_t>(name.size())), safe)
            << name;
}

} // namespace archive_reader_test
