// Share lists and changes in their stored form: known bytes, the class
// versions a reader accepts, and what a list from outside must be before it
// is used. The fuzz seeds of these classes are checked to be what the
// writer writes today; VC_WRITE_VECTORS=1 writes them again.
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "engine/objects/sharing/vellumcrest_object_share_list_change.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"
#include "support/share_list_samples.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"
#include "support/test_vectors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace share_list_stored_test {

namespace {

using list_type = vellumcrest_object_share_list;
using change_type = vellumcrest_object_share_list_change;
using entry_type = vellumcrest_object_share_list_entry;
using Bytes = std::vector<std::uint8_t>;
using vc::test::describe;
using vc::test::IsOk;
using vc::test::IsRefused;
using vc::test::make_share_list;
using vc::test::read_share_list;
using vc::test::read_share_list_change;
using vc::test::stored_share_list;
using vc::test::stored_share_list_change;
namespace permission = vc::share_permission;
constexpr std::int32_t kRemoved = permission::kRemoved;

std::string hex(const Bytes& bytes)
{
    return vc::test::to_hex(bytes);
}

// Spaces are dropped, then the text is decoded and encoded again, so the expected value passes
// through the same to_hex as the actual bytes and the case of its digits cannot cause a mismatch.
std::string hex(std::string spaced)
{
    std::erase(spaced, ' ');
    return vc::test::to_hex(vc::test::from_hex(spaced));
}

} // namespace

TEST(ShareListStored, WritesKnownBytes)
{
    // Tag and version of the object, then its fields; entries as one array:
    // count, list of null positions, the element tag and version once, then
    // each entry's string (tag 01, length, bytes) and word as a varint.
    list_type list = make_share_list(1, {{"a", 4095}, {"b", 1 | kRemoved}});
    // 06 02 is tag and version, 01 the timestamp, 02 the count, 00 an empty null list and 05 02
    // the entry's tag and version. 4095 splits into the seven-bit groups 0x7F and 0x1F, low group
    // first, giving FF 1F. With the removed bit, b's word is 0x80000001; it is written as an
    // unsigned 32-bit value in five bytes, 81 80 80 80 08, not sign-extended to a longer one.
    EXPECT_EQ(hex(vc::test::object_bytes(list)),
              hex("06 02 01 02 00 05 02 01 01 61 FF 1F 01 01 62 81 80 80 80 08"));

    change_type change;
    // The list the method is called on is the new one and the argument is the old one. So b going
    // from 1 to 499 becomes an addition of 499 (F3 03) followed by a removal of 1 (01). Each array
    // has its own count, null list and element header, and a change stores no timestamp.
    make_share_list({{"b", 499}}).make_change(make_share_list({{"b", 1}}), change);
    EXPECT_EQ(hex(vc::test::object_bytes(change)),
              hex("07 02 01 00 05 02 01 01 62 F3 03 01 00 05 02 01 01 62 01"));

    entry_type entry("c", permission::kManager);
    EXPECT_EQ(hex(vc::test::object_bytes(entry)), hex("05 02 01 01 63 FF 1F"));

    // A default list has timestamp 0 and count 0. An empty array stops after its count: neither a
    // null list nor an element tag and version follows.
    EXPECT_EQ(hex(vc::test::object_bytes(*std::make_unique<list_type>())), hex("06 02 00 00"));
}

TEST(ShareListStored, ReadsBackWhatItWrites)
{
    list_type list = make_share_list(7, {{"B", 1}, {"a", 4095}, {"b", 499 | kRemoved}, {"\xC3\xA9", 0x7FF}});
    std::unique_ptr<list_type> read;
    ASSERT_TRUE(IsOk(read_share_list(vc::test::serialize_to_bytes(list), read)));
    EXPECT_TRUE(read->is_equal(list));
    EXPECT_TRUE(IsOk(read->check_well_formed()));

    change_type change;
    // The additions go in as z, then a, out of name order. Comparing the two descriptions shows
    // that the stored form keeps this order as well as the removed bit.
    change.add(1 | kRemoved, "z");
    change.add(4095, "a");
    change.remove(499, "m");
    std::unique_ptr<change_type> read_change;
    ASSERT_TRUE(IsOk(read_share_list_change(vc::test::serialize_to_bytes(change), read_change)));
    EXPECT_EQ(describe(*read_change), describe(change));
}

TEST(ShareListStored, AcceptsVersionOneListsAndEntriesAndWritesVersionTwo)
{
    std::unique_ptr<list_type> read;
    ASSERT_TRUE(IsOk(read_share_list(stored_share_list(3, {{"a", 4095}, {"b", 1}}, 1), read)));
    // The object keeps the version it was read with, but the writer does not follow it:
    // serializing this list gives exactly the bytes of a version 2 list.
    EXPECT_EQ(read->version, 1u);
    EXPECT_EQ(read->get_share_list_timestamp(), 3u);
    EXPECT_EQ(describe(*read), "a 4095, b 1");
    EXPECT_EQ(vc::test::serialize_to_bytes(*read), stored_share_list(3, {{"a", 4095}, {"b", 1}}, 2));
}

TEST(ShareListStored, RefusesWhatItCannotRead)
{
    struct Case
    {
        const char* what;
        Bytes stored;
        // Chooses the reader: true for read_share_list_change, false for read_share_list. The last
        // case pairs false with the bytes of a change, so tag 07 meets a reader that expects 06.
        bool change;
        // With nullptr only the refusal itself is checked, not its text.
        const char* reason;
    };
    // Version 1 is readable for lists but not for changes, so the two classes have different lower
    // bounds. The bytes 06000100 are a list of version 0 with timestamp 1 and no entries. A third
    // value of true in an entry stores a missing one.
    const Case cases[] = {
        {"list of version 3", stored_share_list(1, {{"a", 4095}}, 3), false, nullptr},
        {"list of version 0", vc::test::envelope(vc::test::from_hex("06000100")), false, nullptr},
        {"change of version 1", stored_share_list_change({{"a", 1}}, {}, 1), true, nullptr},
        {"change of version 3", stored_share_list_change({}, {}, 3), true, nullptr},
        {"list with a missing entry", stored_share_list(1, {{"a", 4095}, {"", 0, true}}), false,
         "vellumcrest_object_share_list::bufferize: missing entry"},
        {"list of missing entries only", stored_share_list(1, {{"", 0, true}, {"", 0, true}}), false,
         "vellumcrest_object_share_list::bufferize: missing entry"},
        {"change with a missing addition", stored_share_list_change({{"", 0, true}}, {{"a", 1}}), true,
         "vellumcrest_object_share_list_change::bufferize: missing entry"},
        {"change with a missing removal", stored_share_list_change({{"a", 1}}, {{"b", 1}, {"", 0, true}}),
         true, "vellumcrest_object_share_list_change::bufferize: missing entry"},
        {"a change where a list is expected", stored_share_list_change({}, {}), false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vc::test::LogCapture log;
        vc::Status status;
        // The two readers fill pointers of different types that end with their branch, so whether
        // an object came out is noted here for the common check below.
        bool handed_out = false;
        if (c.change) {
            std::unique_ptr<change_type> read;
            status = read_share_list_change(c.stored, read);
            handed_out = read != nullptr;
        } else {
            std::unique_ptr<list_type> read;
            status = read_share_list(c.stored, read);
            handed_out = read != nullptr;
        }
        // A refused read has to leave the pointer null, or a caller that looks only at the pointer
        // would go on with an object that was turned down.
        EXPECT_FALSE(handed_out);
        if (c.reason)
            EXPECT_TRUE(IsRefused(status, c.reason));
        else
            EXPECT_TRUE(IsRefused(status));
    }
}

// Lists that read but must not be used before the check: it refuses them
// with a reason instead of leaving them to the fatal accessors.
TEST(ShareListStored, ListsFromOutsideAreCheckedBeforeUse)
{
    struct Case
    {
        const char* what;
        std::vector<vc::test::stored_entry> entries;
        const char* reason; // nullptr: well formed
    };
    // Order is by unsigned byte: B is 0x42, a is 0x61, b is 0x62 and the accented letter starts
    // with 0xC3, so it comes last. Equal neighbours are reported as duplicates, but in a, b, a the
    // step from b back to a already breaks the order, so that is the reason given.
    const Case cases[] = {
        {"empty", {}, nullptr},
        {"sorted by bytes", {{"B", 1}, {"a", 4095}, {"b", 1}, {"\xC3\xA9", 1}}, nullptr},
        {"removed entries", {{"a", 4095}, {"b", 1 | kRemoved}}, nullptr},
        {"out of order",
         {{"b", 4095}, {"a", 1}},
         "vellumcrest_object_share_list::check_well_formed: entries out of order"},
        {"upper case after lower case",
         {{"a", 4095}, {"B", 1}},
         "vellumcrest_object_share_list::check_well_formed: entries out of order"},
        {"a name twice",
         {{"a", 4095}, {"a", 1}},
         "vellumcrest_object_share_list::check_well_formed: duplicate entries"},
        {"a name twice, apart",
         {{"a", 4095}, {"b", 1}, {"a", 1}},
         "vellumcrest_object_share_list::check_well_formed: entries out of order"},
        {"bit 29",
         {{"a", 4095 | permission::kCombinedDiffers}},
         "vellumcrest_object_share_list::check_well_formed: combined-view permissions"},
        {"bit 30 on a removed entry",
         {{"a", 4095}, {"b", 1 | kRemoved | permission::kCombinedMissing}},
         "vellumcrest_object_share_list::check_well_formed: combined-view permissions"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<list_type> read;
        ASSERT_TRUE(IsOk(read_share_list(stored_share_list(1, c.entries), read)));
        // Capturing starts after the read, so the messages are those of the check alone. A refusal
        // must log exactly one, with the same text as the status.
        vc::test::LogCapture log;
        const vc::Status status = read->check_well_formed();
        if (c.reason) {
            EXPECT_TRUE(IsRefused(status, c.reason));
            EXPECT_EQ(log.messages(), std::vector<std::string>{c.reason});
        } else {
            EXPECT_TRUE(IsOk(status));
        }
    }

    // A marker on a removal is enough to refuse the whole change, even though its addition is a
    // plain word.
    std::unique_ptr<change_type> change;
    ASSERT_TRUE(IsOk(read_share_list_change(
        stored_share_list_change({{"a", 1}}, {{"b", 1 | permission::kCombinedMissing}}), change)));
    EXPECT_TRUE(
        IsRefused(change->check_well_formed(),
                  "vellumcrest_object_share_list_change::check_well_formed: combined-view permissions"));
    // A change has looser rules than a list: b may come before a, a removed word is accepted, and
    // b may be both added with 1 and removed with 4095, which is how a changed word is recorded.
    ASSERT_TRUE(IsOk(read_share_list_change(
        stored_share_list_change({{"b", 1}, {"a", 1 | kRemoved}}, {{"b", 4095}}), change)));
    EXPECT_TRUE(IsOk(change->check_well_formed()));
}

// --- Fuzz seeds -------------------------------------------------------------

namespace {

struct Seed
{
    const char* path; // below fuzz/corpus
    Bytes bytes;
};

// A seed that the fuzz targets wrap in an envelope themselves (first byte
// with the low bit clear), so that mutations of the body keep a valid
// checksum.
Bytes wrapped(const Bytes& envelope)
{
    // The five bytes of tag and checksum are replaced by a single zero byte, so an envelope of 20
    // bytes gives a seed of 16. The envelope must have at least those five bytes, since the size
    // is computed without a sign.
    Bytes seed(1 + envelope.size() - 5, 0);
    std::copy(envelope.begin() + 5, envelope.end(), seed.begin() + 1); // after tag and Adler-32
    return seed;
}

std::vector<Seed> fuzz_seeds()
{
    entry_type entry("alice", permission::kAuthor);
    list_type list =
        make_share_list(4, {{"alice", permission::kAuthor}, {"bob", 1 | kRemoved}, {"carol", 4095}});
    change_type change;
    // The receiver is the new list here, so the change holds bob 1 as an addition, then bob 499
    // and dave 1 as removals. Alice is the same on both sides and is not recorded.
    make_share_list({{"alice", 4095}, {"bob", 1}})
        .make_change(make_share_list({{"alice", 4095}, {"bob", 499}, {"dave", 1}}), change);
    // The seeds below serialization, and share_list/list, keep their whole envelope; the others go
    // through wrapped. Some are readable but not well formed, such as the unsorted list, and one
    // has a missing entry that the reader refuses.
    return {
        {"serialization/share_list_entry", vc::test::serialize_to_bytes(entry)},
        {"serialization/share_list", vc::test::serialize_to_bytes(list)},
        {"serialization/share_list_change", vc::test::serialize_to_bytes(change)},
        {"share_list/list", vc::test::serialize_to_bytes(list)},
        {"share_list/list_version_1", wrapped(stored_share_list(2, {{"a", 4095}, {"b", 1}}, 1))},
        {"share_list/list_unsorted", wrapped(stored_share_list(1, {{"b", 4095}, {"a", 1}, {"b", 499}}))},
        {"share_list/list_combined_view",
         wrapped(stored_share_list(
             0, {{"a", 499 | permission::kCombinedDiffers}, {"c", 1 | permission::kCombinedMissing}}))},
        {"share_list/list_missing_entry", wrapped(stored_share_list(1, {{"a", 4095}, {"", 0, true}}))},
        {"share_list/change", wrapped(vc::test::serialize_to_bytes(change))},
    };
}

// A file that cannot be opened gives an empty result rather than an error, so a seed that is
// absent shows up as a mismatch against its expected bytes.
Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ShareListStored, FuzzSeedsAreWhatTheWriterWrites)
{
    const auto corpus = vc::test::source_dir() / "fuzz" / "corpus";
    for (const Seed& seed : fuzz_seeds()) {
        if (vc::test::writing_vectors()) {
            std::filesystem::create_directories((corpus / seed.path).parent_path());
            // The stream is a temporary that closes at the end of this statement. That flushes the
            // bytes before the file is read back below.
            std::ofstream(corpus / seed.path, std::ios::binary)
                .write(reinterpret_cast<const char*>(seed.bytes.data()),
                       static_cast<std::streamsize>(seed.bytes.size()));
        }
        // Runs in writing mode too, where it confirms that the file on disk holds what was just
        // written.
        EXPECT_EQ(hex(read_file(corpus / seed.path)), hex(seed.bytes)) << seed.path;
    }
}

} // namespace share_list_stored_test
