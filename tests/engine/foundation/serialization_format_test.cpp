/*
 * Fixes the wire format of the serializer byte by byte, in both directions. Small values go
 * through two helpers that leave the envelope out: one returns the bytes a writing serializer
 * appends, the other reads from bytes given by hand. Whole objects take the full path, where the
 * buffer is filled, deserialize() deals with the envelope, and dynamic_debufferize() then builds
 * the object through the test builder. The same bufferize() call reads or writes depending on the
 * serializer's mode, so the mode has to be settled before a value is passed.
 */
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "serialization_test_classes.h"
#include "support/log_capture.h"
#include "support/test_paths.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <limits>
#include <vector>

using vc::test::Counter;
using vc::test::EmptyObject;
using vc::test::RichObject;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Writes through a writing serializer and returns what it appended.
template <class Write> Bytes written(Write write)
{
    // The placeholder's envelope and object land in the buffer first; start marks where they end,
    // so the result holds what the callback added and nothing before it.
    vellumcrest_serialization_buffer buffer;
    EmptyObject placeholder;
    vellumcrest_serializer serializer(&buffer);
    serializer.serialize(&placeholder); // switches the serializer to writing
    const std::uint32_t start = buffer.used_length();
    write(serializer);
    return {buffer.data() + start, buffer.data() + buffer.used_length()};
}

// A serializer reading raw bytes (no envelope).
struct Reader
{
    explicit Reader(const Bytes& bytes)
    {
        // The serializer member has already been constructed with the buffer's address when this
        // body runs, so the bytes arrive afterwards. deserialize() is not called, and no tag or
        // checksum is expected in front of the value.
        buffer.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    // Must stay declared before the serializer, whose initializer takes this member's address;
    // members are constructed in declaration order.
    vellumcrest_serialization_buffer buffer;
    vellumcrest_serializer serializer{&buffer, &vc::test::test_builder};
};

} // namespace

TEST(SerializationFormat, EmptyObjectEnvelopeMatchesTheReferenceBytes)
{
    EmptyObject object(25, 2, 2);
    // One envelope tag, four checksum bytes, then class tag 25 (0x19) and version 2. The checksum
    // bytes agree with an Adler-32 over 19 02, low byte first: the first sum is 1 + 25 + 2 = 0x1C,
    // the second 26 + 28 = 0x36.
    EXPECT_EQ(vc::test::serialize_to_bytes(object), (Bytes{0x01, 0x1C, 0x00, 0x36, 0x00, 0x19, 0x02}));
}

TEST(SerializationFormat, ClearBufferIsAnEmbeddedObjectRepeatingItsSize)
{
    ClearBuffer abc("abc");
    // Class tag 0x59 and version 2 come first, then the size 3 twice, then the characters. A
    // reader refuses the object if the two sizes differ.
    EXPECT_EQ(written([&](vellumcrest_serializer& s) { s.bufferize(abc); }),
              (Bytes{0x59, 0x02, 0x03, 0x03, 0x61, 0x62, 0x63}));
}

TEST(SerializationFormat, WriterAppendsAfterExistingBytesAndChecksumsOnlyItsOwn)
{
    vellumcrest_serialization_buffer buffer;
    buffer.append("xyz", 3);
    EmptyObject object;
    vellumcrest_serializer(&buffer).serialize(&object);
    // The checksum bytes are the same as for an empty buffer, which shows that "xyz" did not enter
    // the sum.
    EXPECT_EQ(Bytes(buffer.data(), buffer.data() + buffer.used_length()),
              (Bytes{'x', 'y', 'z', 0x01, 0x1C, 0x00, 0x36, 0x00, 0x19, 0x02}));
}

TEST(SerializationFormat, VarintsAreShortestLeastSignificantGroupFirst)
{
    struct Case
    {
        std::uint64_t value;
        // Selects the 64-bit overload; the 32-bit one is used otherwise.
        bool wide;
        Bytes bytes;
    };
    // Each byte carries seven bits, and its top bit says that another follows. 300 is 2 * 128 +
    // 44, so it becomes 0x2C | 0x80 = 0xAC, then 0x02. Thirty-two one bits fill four groups and
    // leave four bits, 0x0F; sixty-four fill nine and leave one, 0x01.
    const Case cases[] = {
        {0, false, {0x00}},
        {127, false, {0x7F}},
        {300, false, {0xAC, 0x02}},
        {0xFFFFFFFF, false, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}},
        {0, true, {0x00}},
        {std::numeric_limits<std::uint64_t>::max(),
         true,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(written([&](vellumcrest_serializer& s) {
                      if (c.wide) {
                          // bufferize() may also store into its argument when reading, so it needs
                          // a modifiable variable and not the const case.
                          std::uint64_t v = c.value;
                          s.bufferize(v);
                      } else {
                          auto v = static_cast<std::uint32_t>(c.value);
                          s.bufferize(v);
                      }
                  }),
                  c.bytes);
    }
    // Signed values travel as their two's complement of the same width.
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  std::int32_t minus_one = -1;
                  s.bufferize(minus_one);
              }),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}));
    // Sixty-four one bits need ten groups, whereas the 32-bit -1 above stays at five because it is
    // not widened first.
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  std::int64_t minus_one = -1;
                  s.bufferize(minus_one);
              }).size(),
              10u);
}

TEST(SerializationFormat, VarintReaderAcceptsUpToFiveGroupsAndDropsBitsBeyond31)
{
    struct Case
    {
        Bytes bytes;
        std::uint32_t value;
    };
    // The fifth group starts at bit 28 and could reach bit 34, so of the seven ones in 0x7F the
    // lower four are kept.
    const Case cases[] = {
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0xFFFFFFFF}, // the top bits of the fifth group fall away
        {{0x80, 0x00}, 0},                            // not the shortest form, still accepted
        {{0xAC, 0x02}, 300},
    };
    for (const auto& c : cases) {
        Reader reader(c.bytes);
        // Starts at 1 so that a reader which leaves the variable alone fails the case that expects
        // 0.
        std::uint32_t value = 1;
        reader.serializer.bufferize(value);
        EXPECT_EQ(value, c.value);
    }
    // Nine groups of zeros with the continuation bit set, then a 1 in the tenth: the bit lands at
    // 9 * 7 = 63.
    Reader wide(Bytes{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
    std::uint64_t value = 1;
    wide.serializer.bufferize(value);
    EXPECT_EQ(value, std::uint64_t{1} << 63);
}

TEST(SerializationFormat, StringsAndRawValues)
{
    // A string is the tag byte 1, its length as a varint, then the characters; an empty one still
    // writes the tag and the length.
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  std::string empty;
                  s.bufferize(empty);
              }),
              (Bytes{0x01, 0x00}));
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  // The explicit length is needed, since building from the literal alone would
                  // stop at the zero byte.
                  std::string with_zero("a\0b", 3);
                  s.bufferize(with_zero);
              }),
              (Bytes{0x01, 0x03, 'a', 0x00, 'b'}));
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  std::uint64_t time = 0x1122334455667788;
                  // Raw values skip the varint coding and take eight bytes, lowest first, whatever
                  // their size.
                  s.bufferize_raw64(time);
              }),
              (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  // 1.0 has the IEEE 754 pattern 0x3FF0000000000000, written lowest byte first.
                  double one = 1.0;
                  s.bufferize(one);
              }),
              (Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
    EXPECT_EQ(written([](vellumcrest_serializer& s) {
                  bool yes = true, no = false;
                  s.bufferize(yes);
                  s.bufferize(no);
              }),
              (Bytes{0x01, 0x00}));
    // Only the byte 1 reads as true.
    Reader reader(Bytes{0x02});
    // Set to true beforehand, so the false checked below must come from the read.
    bool flag = true;
    reader.serializer.bufferize(flag);
    EXPECT_FALSE(flag);
}

TEST(SerializationFormat, OwnedArraysListTheirNullsAndOneHeader)
{
    struct Case
    {
        const char* name;
        std::vector<bool> present; // values 7, 8, 9 ... by position
        Bytes bytes;
    };
    // The order is count, number of nulls, null positions, class tag, version, then the fields of
    // the entries present. "mixed" reads as three entries, one null at position 1, tag 30, version
    // 2, values 7 and 9. With no entry present the tag and version are left out, and a count of 0
    // ends the array at once.
    const Case cases[] = {
        {"empty", {}, {0x00}},
        {"all null", {false, false}, {0x02, 0x02, 0x00, 0x01}},
        {"mixed", {true, false, true}, {0x03, 0x01, 0x01, 30, 0x02, 7, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<Counter>> array;
        for (std::size_t i = 0; i < c.present.size(); ++i)
            array.push_back(c.present[i] ? std::make_unique<Counter>(7 + static_cast<std::uint32_t>(i))
                                         : nullptr);
        EXPECT_EQ(written([&](vellumcrest_serializer& s) { s.bufferize(array); }), c.bytes);

        Reader reader(c.bytes);
        std::vector<std::unique_ptr<Counter>> read;
        // An entry left over from before would make the size differ from the case, or show up as
        // the value 99.
        read.push_back(std::make_unique<Counter>(99)); // replaced, not kept
        reader.serializer.bufferize(read);
        ASSERT_EQ(read.size(), c.present.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            ASSERT_EQ(read[i] != nullptr, c.present[i]);
            if (read[i]) {
                EXPECT_EQ(read[i]->value, 7 + i);
                // The version stands once in the bytes, yet each entry read must carry it.
                EXPECT_EQ(read[i]->version, 2u);
            }
        }
    }
}

TEST(SerializationFormat, OwnedArrayNullPositionsMayComeInAnyOrderAndRepeat)
{
    // Count 4, null positions [2, 0, 2], the tag and version once, then the
    // fields of entries 1 and 3: the named entries are empty, whatever the order.
    Reader reader(Bytes{0x04, 0x03, 0x02, 0x00, 0x02, Counter::kTag, 0x02, 5, 6});
    std::vector<std::unique_ptr<Counter>> read;
    reader.serializer.bufferize(read);
    // Position 2 is listed twice but empties one slot, so two entries remain to take the values 5
    // and 6.
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[0], nullptr);
    ASSERT_NE(read[1], nullptr);
    EXPECT_EQ(read[1]->value, 5u);
    EXPECT_EQ(read[2], nullptr);
    ASSERT_NE(read[3], nullptr);
    EXPECT_EQ(read[3]->value, 6u);
}

TEST(SerializationFormat, EveryFieldTypeRoundTrips)
{
    // Fields get values that a careless coding would lose: extremes of each width, negative
    // numbers, embedded zero bytes, empty strings and null entries.
    RichObject original;
    original.flag = true;
    original.byte = 0xAB;
    original.i32 = -5;
    original.u32 = 0xFFFFFFFF;
    original.i64 = std::numeric_limits<std::int64_t>::min();
    original.u64 = 0x0123456789ABCDEF;
    original.time = 0xFEDCBA9876543210;
    original.date = -2.5e300;
    // Four bytes: 't', zero, 'x' and 0xFF. The length is passed because of the zero in the middle.
    original.text = std::string("t\0x\xFF", 4);
    original.bytes = {0, 1, 2, 255};
    original.fixed = {9, 8, 7, 6};
    original.texts = {"", "one", "two"};
    original.flags = {true, false, true};
    original.i32s = {-1, 0, 1};
    original.u32s = {0, 300, 0xFFFFFFFF};
    original.i64s = {-1, std::numeric_limits<std::int64_t>::max()};
    original.u64s = {std::numeric_limits<std::uint64_t>::max()};
    original.times = {1, 0x8000000000000000};
    original.secret.Set(3, "key");
    original.owned_secret->Set(2, "ow");
    original.pass_phrases.push_back(std::make_unique<ObfuscatedString>("pass phrase"));
    original.pass_phrases.push_back(nullptr);
    original.smart.Add(new ClearBuffer("smart"));
    original.dynamic = std::make_unique<Counter>(9);
    original.child = std::make_unique<RichObject>();
    original.child->text = "child";
    // Assigned through without creating it first, so a new RichObject must already hold its owned
    // object, unlike child and dynamic, which are created here.
    original.owned->value = 42;
    original.counters.push_back(std::make_unique<Counter>(5));
    original.counters.push_back(nullptr);

    const auto bytes = vc::test::serialize_to_bytes(original);
    vellumcrest_serialization_buffer buffer;
    buffer.append(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    vellumcrest_serializer reader(&buffer, &vc::test::test_builder);
    // Has to come before the object is read: it consumes the envelope and leaves the buffer at the
    // object's class tag.
    reader.deserialize();
    std::unique_ptr<vellumcrest_serialized_object> object;
    reader.dynamic_debufferize(object);
    // Nothing left over means that reader and writer agree on the fields; a field written but not
    // read would leave bytes behind.
    EXPECT_EQ(buffer.remaining(), 0u);
    auto* copy = dynamic_cast<RichObject*>(object.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->version, 3u);
    EXPECT_EQ(copy->flag, original.flag);
    EXPECT_EQ(copy->byte, original.byte);
    EXPECT_EQ(copy->i32, original.i32);
    EXPECT_EQ(copy->u32, original.u32);
    EXPECT_EQ(copy->i64, original.i64);
    EXPECT_EQ(copy->u64, original.u64);
    EXPECT_EQ(copy->time, original.time);
    EXPECT_EQ(copy->date, original.date);
    EXPECT_EQ(copy->text, original.text);
    EXPECT_EQ(copy->bytes, original.bytes);
    EXPECT_EQ(copy->fixed, original.fixed);
    EXPECT_EQ(copy->texts, original.texts);
    EXPECT_EQ(copy->flags, original.flags);
    EXPECT_EQ(copy->i32s, original.i32s);
    EXPECT_EQ(copy->u32s, original.u32s);
    EXPECT_EQ(copy->i64s, original.i64s);
    EXPECT_EQ(copy->u64s, original.u64s);
    EXPECT_EQ(copy->times, original.times);
    // Goes through operator!= here and operator== on the next line, so both comparisons are
    // exercised.
    EXPECT_FALSE(copy->secret != original.secret);
    EXPECT_TRUE(*copy->owned_secret == *original.owned_secret);
    ASSERT_EQ(copy->pass_phrases.size(), 2u);
    ASSERT_NE(copy->pass_phrases[0], nullptr);
    EXPECT_EQ(copy->pass_phrases[0]->Compare("pass phrase"), 0);
    EXPECT_EQ(copy->pass_phrases[1], nullptr);
    ASSERT_EQ(copy->smart.GetSize(), 1);
    EXPECT_TRUE(*copy->smart.GetAt(0) == ClearBuffer("smart"));
    auto* dynamic = dynamic_cast<Counter*>(copy->dynamic.get());
    ASSERT_NE(dynamic, nullptr);
    EXPECT_EQ(dynamic->value, 9u);
    ASSERT_NE(copy->child, nullptr);
    EXPECT_EQ(copy->child->text, "child");
    // The child was given no child of its own, and the absence must survive as null and not as a
    // default object.
    EXPECT_EQ(copy->child->child, nullptr);
    ASSERT_NE(copy->owned, nullptr);
    EXPECT_EQ(copy->owned->value, 42u);
    ASSERT_EQ(copy->counters.size(), 2u);
    EXPECT_EQ(copy->counters[0]->value, 5u);
    EXPECT_EQ(copy->counters[1], nullptr);
    // Writing the copy gives the same bytes again, but for the pass phrases:
    // their mask is drawn anew whenever they are read.
    EXPECT_EQ(vc::test::serialize_to_bytes(*copy).size(), bytes.size());
    // With the pass phrases removed from both sides, the remaining bytes can be compared in full
    // instead of by size.
    copy->pass_phrases.clear();
    original.pass_phrases.clear();
    EXPECT_EQ(vc::test::serialize_to_bytes(*copy), vc::test::serialize_to_bytes(original));
}

// The fuzz corpus holds rich objects of version 2; they must keep reading as
// they did when the corpus was made, and take the defaults for what version 3
// added.
TEST(SerializationFormat, RichObjectsOfVersionTwoFromTheFuzzCorpusStillRead)
{
    std::ifstream in(vc::test::source_dir() / "fuzz/corpus/serialization/rich_object", std::ios::binary);
    const Bytes input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Guards the accesses below, which read the first byte and pass on everything after it. A
    // missing corpus file yields no bytes and stops here.
    ASSERT_GT(input.size(), 1u);
    ASSERT_EQ(input[0], 0x00); // the fuzz target wraps the rest in an envelope
    // Drops the leading selector byte and puts a fresh envelope round the rest, so the checksum
    // matches the stored object.
    const Bytes enveloped = vc::test::envelope(input.data() + 1, input.size() - 1);
    vellumcrest_serialization_buffer buffer;
    buffer.append(enveloped.data(), static_cast<std::uint32_t>(enveloped.size()));
    vellumcrest_serializer reader(&buffer, &vc::test::test_builder);
    reader.deserialize();
    std::unique_ptr<vellumcrest_serialized_object> object;
    reader.dynamic_debufferize(object);
    EXPECT_EQ(buffer.remaining(), 0u);
    auto* rich = dynamic_cast<RichObject*>(object.get());
    ASSERT_NE(rich, nullptr);
    // The object keeps the version it was read with; it is not raised to the current 3.
    EXPECT_EQ(rich->version, 2u);
    EXPECT_EQ(rich->text, "hello");
    EXPECT_EQ(rich->u32, 0u);
    EXPECT_TRUE(rich->i64s.empty());
    // The owned object must exist even here, holding its default value 0, so code that uses it
    // needs no null check for old input.
    ASSERT_NE(rich->owned, nullptr);
    EXPECT_EQ(rich->owned->value, 0u);
    EXPECT_TRUE(rich->counters.empty());
}

TEST(SerializationFormat, OlderAcceptedVersionIsReadAndWrittenBackAsCurrent)
{
    Reader reader(Bytes{Counter::kTag, 0x01, 0x05});
    Counter counter;
    reader.serializer.bufferize(counter);
    EXPECT_EQ(counter.version, 1u);
    EXPECT_EQ(counter.value, 5u);
    // The writer puts the current version 2 in the bytes, although the object in memory still says
    // 1.
    EXPECT_EQ(written([&](vellumcrest_serializer& s) { s.bufferize(counter); }),
              (Bytes{Counter::kTag, 0x02, 0x05}));
}

TEST(SerializationFormat, LimitsAreInclusive)
{
    // A string of exactly 0x800000 bytes passes the limit.
    Bytes string_bytes{0x01, 0x80, 0x80, 0x80, 0x04};
    // The prefix is the string tag followed by the length: three empty groups, then 4 << 21 =
    // 0x800000. The characters are added here to match that length, so neither the limit nor the
    // end of input is hit.
    string_bytes.resize(string_bytes.size() + 0x800000, 'a');
    Reader reader(string_bytes);
    std::string text;
    reader.serializer.bufferize(text);
    EXPECT_EQ(text.size(), 0x800000u);

    // An owned array of exactly 0x100000 entries passes (all null: the list of
    // positions is 0x100000 varints).
    std::vector<std::unique_ptr<Counter>> nulls(0x100000);
    // Written by the serializer itself, so this also shows that the writer takes an array of the
    // largest accepted size.
    const auto array_bytes = written([&](vellumcrest_serializer& s) { s.bufferize(nulls); });
    Reader array_reader(array_bytes);
    std::vector<std::unique_ptr<Counter>> read;
    array_reader.serializer.bufferize(read);
    EXPECT_EQ(read.size(), 0x100000u);
}
