// Hostile and broken input: every defect is logged with its reason and thrown
// as vellumcrest_serialization_exception carrying the most specific of the
// logged lines; nothing crashes, and no reader allocates much more than the
// input it was given.
#include "allocation_probe.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "serialization_test_classes.h"
#include "support/log_capture.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using vc::test::Counter;
using vc::test::envelope;
using vc::test::Nest;
using Bytes = std::vector<std::uint8_t>;

namespace {

// These texts are compared with the thrown reason for equality, so a change of wording in the
// serializer has to be repeated here.
const std::string kUnderflow = "vellumcrest_serialization_buffer::advance_position: buffer underflow";
const std::string kSanity = "vellumcrest_serializer::bufferize: failed sanity check";
const std::string kMalformedNumber = "vellumcrest_serializer::bufferize: malformed number";
const std::string kClassVersion = "vellumcrest_serializer::bufferize: invalid class version";
const std::string kInvalidObject = "vellumcrest_serializer::bufferize: invalid object";
const std::string kDynamicInvalidObject = "vellumcrest_serializer::dynamic_debufferize: invalid object";

using ReadStep = std::function<void(vellumcrest_serializer&)>;

// The type picks the bufferize() overload under test. The value read is thrown away, because the
// cases using this step are expected to fail before it matters.
template <class T> ReadStep read_into()
{
    return [](vellumcrest_serializer& s) {
        T value{};
        s.bufferize(value);
    };
}

// Also checks that a failed read hands no half-built object to the caller, then rethrows so that
// the test's own handler still sees the reason.
ReadStep read_dynamic()
{
    return [](vellumcrest_serializer& s) {
        std::unique_ptr<vellumcrest_serialized_object> out;
        try {
            s.dynamic_debufferize(out);
        } catch (...) {
            EXPECT_EQ(out, nullptr);
            throw;
        }
    };
}

struct MalformedCase
{
    const char* name;
    Bytes input;                       // the whole buffer, envelope included
    // Null where deserialize() itself must refuse the input, so no read step is reached.
    ReadStep read;                     // what the reader expects after the envelope
    std::vector<std::string> messages; // must all appear in the log; the first is the thrown reason
};

// Gives the payload a matching checksum, so deserialize() accepts it and the defect is met by the
// read step.
Bytes body(Bytes bytes)
{
    return envelope(bytes);
}

// Builds a chain of depth + 1 objects, each holding the next. For depth 1 the bytes are tag, 2, 1,
// tag, 2, 0: the 1 announces a child and the closing 0 says that the innermost has none.
Bytes nested(int depth)
{
    Bytes bytes{Nest::kTag, 0x02};
    for (int i = 0; i < depth; ++i) {
        bytes.push_back(0x01); // has a child
        bytes.push_back(Nest::kTag);
        bytes.push_back(0x02);
    }
    bytes.push_back(0x00);
    return bytes;
}

std::vector<MalformedCase> malformed_cases()
{
    // Seven bytes: the envelope tag at index 0, the checksum at 1 to 4, the class tag at 5 and the
    // version at 6.
    Bytes good = envelope({0x19, 0x02});
    Bytes bad_checksum = good;
    // Changes the payload after the checksum was taken, so the stored sum no longer fits.
    bad_checksum[6] ^= 0x01;
    Bytes wrong_tag = good;
    // The checksum covers the payload and not this byte, so the tag is the sole defect.
    wrong_tag[0] = 0x02;

    // Lengths sit just on one side of a limit to single out one check. For strings, 81 80 80 04 is
    // 0x800001 and fails the sanity check, while FF FF FF 03 is 0x7FFFFF, passes it and then runs
    // out of input. For owned arrays, 81 80 40 is 0x100001, one over the limit. Where two messages
    // are listed, the inner cause comes first because it is the one thrown; the second is logged
    // by the enclosing object read. The endings x, y and z tell embedded objects, owned objects
    // and owned arrays apart.
    return {
        {"empty input", {}, nullptr, {kUnderflow}},
        {"envelope cut inside the checksum", {0x01, 0x1C, 0x00}, nullptr, {kUnderflow}},
        {"wrong serialization tag",
         wrong_tag,
         nullptr,
         {"vellumcrest_serializer::deserialize: invalid serialization tag"}},
        {"checksum mismatch",
         bad_checksum,
         nullptr,
         {"vellumcrest_serializer::deserialize: invalid checksum"}},
        {"varint32 continued past five bytes",
         body({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         read_into<std::uint32_t>(),
         {kMalformedNumber}},
        {"varint64 continued past ten bytes",
         body({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         read_into<std::uint64_t>(),
         {kMalformedNumber}},
        {"varint cut short", body({0x80}), read_into<std::uint32_t>(), {kUnderflow}},
        {"one-byte read at the end", body({}), read_into<bool>(), {kUnderflow}},
        {"string tag other than 1",
         body({0x02, 0x00}),
         read_into<std::string>(),
         {"vellumcrest_serializer::bufferize: unexpected string tag"}},
        {"string longer than the limit",
         body({0x01, 0x81, 0x80, 0x80, 0x04}),
         read_into<std::string>(),
         {kSanity}},
        {"string longer than the input",
         body({0x01, 0xFF, 0xFF, 0xFF, 0x03, 'a'}),
         read_into<std::string>(),
         {kUnderflow}},
        {"byte array longer than the input",
         body({0xFF, 0xFF, 0x7F, 0x00}),
         read_into<std::vector<std::uint8_t>>(),
         {kUnderflow}},
        {"byte array longer than the limit",
         body({0x81, 0x80, 0x80, 0x04}),
         read_into<std::vector<std::uint8_t>>(),
         {kSanity}},
        {"fixed buffer of another size",
         body({0x03, 'a', 'b', 'c'}),
         read_into<std::array<std::uint8_t, 4>>(),
         {"vellumcrest_serializer::bufferize: invalid size"}},
        {"int array count over the limit",
         body({0x81, 0x80, 0x80, 0x04}),
         read_into<std::vector<std::uint32_t>>(),
         {kSanity}},
        {"int array count beyond the input",
         body({0xFF, 0xFF, 0xFF, 0x03, 0x01}),
         read_into<std::vector<std::uint64_t>>(),
         {kUnderflow}},
        {"string array count beyond the input",
         body({0xFF, 0xFF, 0xFF, 0x03, 0x01, 0x00}),
         read_into<std::vector<std::string>>(),
         {kUnderflow}},
        {"bool array count beyond the input",
         body({0x10, 0x01}),
         read_into<std::vector<bool>>(),
         {kUnderflow}},
        {"raw64 array shorter than its count",
         body({0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}),
         [](vellumcrest_serializer& s) {
             // read_into would choose the varint overload for this vector type, so the raw reader
             // is called by name. Two values need 16 bytes and 9 are given.
             std::vector<std::uint64_t> times;
             s.bufferize_raw64(times);
         },
         {kUnderflow}},
        {"owned array count over the limit",
         body({0x81, 0x80, 0x40}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {kSanity}},
        {"null position outside the array",
         body({0x02, 0x01, 0x05}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {"vellumcrest_serializer::bufferize: invalid null position", kInvalidObject}},
        {"null positions cut short",
         body({0x02, 0x02, 0x01}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {kUnderflow, kInvalidObject}},
        {"owned array cut before its class version",
         body({0x01, 0x00, Counter::kTag}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {kUnderflow, kInvalidObject}},
        {"owned array of another class",
         body({0x01, 0x00, 0x07, 0x02, 0x05}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {"vellumcrest_serializer::bufferize: invalid class tag z"}},
        {"owned array version above current",
         body({0x01, 0x00, Counter::kTag, 0x03, 0x05}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {kClassVersion}},
        {"owned array element cut short",
         body({0x02, 0x00, Counter::kTag, 0x02, 0x05}),
         read_into<std::vector<std::unique_ptr<Counter>>>(),
         {kUnderflow, kInvalidObject}},
        {"embedded object of another class",
         body({0x07, 0x02, 0x05}),
         read_into<Counter>(),
         {"vellumcrest_serializer::bufferize: invalid class tag x"}},
        {"embedded object of version 0",
         body({Counter::kTag, 0x00, 0x05}),
         read_into<Counter>(),
         {kClassVersion}},
        {"embedded object cut short",
         body({Counter::kTag, 0x02}),
         read_into<Counter>(),
         {kUnderflow, kInvalidObject}},
        {"owned object of another class",
         body({0x07, 0x02, 0x05}),
         read_into<std::unique_ptr<Counter>>(),
         {"vellumcrest_serializer::bufferize: invalid class tag y"}},
        {"owned object of version 0",
         body({Counter::kTag, 0x00}),
         read_into<std::unique_ptr<Counter>>(),
         {kClassVersion}},
        {"dynamic object with tag 0",
         body({0x00, 0x02}),
         read_dynamic(),
         {"vellumcrest_serializer::dynamic_debufferize: invalid class tag"}},
        {"dynamic object with version 0",
         body({Counter::kTag, 0x00}),
         read_dynamic(),
         {"vellumcrest_serializer::dynamic_debufferize: invalid class version"}},
        {"dynamic object of unknown class",
         body({0x63, 0x02}),
         read_dynamic(),
         {"test_builder: unknown class tag", kDynamicInvalidObject}},
        {"dynamic object version out of range",
         body({Counter::kTag, 0x03, 0x05}),
         read_dynamic(),
         {"vellumcrest_serializer::dynamic_debufferize: invalid class version", kDynamicInvalidObject}},
        {"dynamic object with a broken field",
         body({Counter::kTag, 0x02, 0x80}),
         read_dynamic(),
         {kUnderflow, kDynamicInvalidObject}},
        {"ClearBuffer larger than the input",
         body({0x59, 0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}),
         read_into<ClearBuffer>(),
         {kUnderflow, kInvalidObject}},
        {"ClearBuffer repeating another size",
         body({0x59, 0x02, 0x03, 0x04, 'a', 'b', 'c'}),
         read_into<ClearBuffer>(),
         {"vellumcrest_serializer::bufferize: invalid size", kInvalidObject}},
        {"ObfuscatedString longer than the input",
         body({0x13, 0x02, 0x21, 0xFF, 0xFF, 0xFF, 0xFF, 0x07, 'a'}),
         read_into<ObfuscatedString>(),
         {kUnderflow, kInvalidObject}},
        {"objects nested beyond the limit",
         body(nested(150)),
         read_dynamic(),
         {"vellumcrest_serializer::bufferize: objects nested too deeply"}},
    };
}

} // namespace

TEST(SerializationMalformedInput, EveryDefectIsLoggedAndThrownWithoutLargeAllocations)
{
    for (const auto& c : malformed_cases()) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a line logged by an earlier one cannot satisfy this
        // one.
        vc::test::LogCapture capture;
        vellumcrest_serialization_buffer buffer;
        buffer.append(c.input.data(), static_cast<std::uint32_t>(c.input.size()));
        vellumcrest_serializer serializer(&buffer, &vc::test::test_builder);
        // Set up after the input has been copied into the buffer, so that what follows is the
        // reading itself.
        vc::test::AllocationProbe probe;
        // Stays empty when nothing is thrown, and an empty optional never equals a message, so
        // input accepted by mistake fails the comparison below.
        std::optional<std::string> reason;
        try {
            serializer.deserialize();
            // Skipped for the envelope cases, whose read step is null; they should have thrown on
            // the line before.
            if (c.read)
                c.read(serializer);
        } catch (const vellumcrest_serialization_exception& refused) {
            reason = refused.reason();
        }
        // Equality, not a search: the exception must carry the first message of the case, even
        // when a more general line was logged after it.
        EXPECT_EQ(reason, std::optional<std::string>(c.messages.front()));
        for (const auto& message : c.messages)
            EXPECT_TRUE(capture.contains(message)) << "missing log line: " << message;
        // A reader may allocate in proportion to the input (elements of a few
        // dozen bytes per input byte), plus small fixed amounts.
        EXPECT_LE(probe.largest_request(), 64 * c.input.size() + 4096);
    }
}

TEST(SerializationMalformedInput, FailedOwnedArrayIsLeftEmpty)
{
    // Claims three entries without nulls but holds the values 5 and 6 alone, so the read fails at
    // the third after two were complete.
    const Bytes input = envelope({0x03, 0x00, Counter::kTag, 0x02, 0x05, 0x06});
    vellumcrest_serialization_buffer buffer;
    buffer.append(input.data(), static_cast<std::uint32_t>(input.size()));
    vellumcrest_serializer serializer(&buffer);
    serializer.deserialize();
    std::vector<std::unique_ptr<Counter>> array;
    // Neither this earlier entry nor the two already read may remain after the failure.
    array.push_back(std::make_unique<Counter>(1));
    vc::test::LogCapture capture;
    EXPECT_THROW(serializer.bufferize(array), vellumcrest_serialization_exception);
    EXPECT_TRUE(array.empty());
}

TEST(SerializationMalformedInput, EveryTruncationOfARichObjectFailsCleanly)
{
    // Fills strings, secrets, nested and owned objects and an array with a null, so that the cuts
    // fall inside many kinds of field.
    vc::test::RichObject object;
    object.text = "hello";
    object.texts = {"a", "b"};
    object.secret.Set(4, "abcd");
    object.pass_phrases.push_back(std::make_unique<ObfuscatedString>("pass"));
    object.smart.Add(new ClearBuffer("smart"));
    object.dynamic = std::make_unique<Counter>(2);
    object.child = std::make_unique<vc::test::RichObject>();
    object.counters.push_back(std::make_unique<Counter>(3));
    object.counters.push_back(nullptr);
    const auto full = vc::test::object_bytes(object);
    vc::test::LogCapture capture;
    // Covers each proper prefix, including the empty one. The full length is left out, since that
    // input is valid and would not throw.
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        // The envelope is made for the shortened bytes, so its checksum is right and the cut is
        // noticed while reading the object.
        const auto input = envelope(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        vellumcrest_serialization_buffer buffer;
        buffer.append(input.data(), static_cast<std::uint32_t>(input.size()));
        vellumcrest_serializer serializer(&buffer, &vc::test::test_builder);
        // Stands outside the expected throw on purpose: an exception here would mean that the
        // envelope was refused, not the truncated object.
        serializer.deserialize();
        std::unique_ptr<vellumcrest_serialized_object> out;
        EXPECT_THROW(serializer.dynamic_debufferize(out), vellumcrest_serialization_exception);
        EXPECT_EQ(out, nullptr);
    }
}

TEST(SerializationMalformedInput, NestingUpToTheLimitIsAccepted)
{
    // nested() adds one outermost object, so passing the limit minus one gives a chain of exactly
    // kMaxNestingDepth objects. The table above uses nested(150), which is 151 objects; raising
    // the limit to 151 or more would make that case stop failing.
    const auto input = envelope(nested(static_cast<int>(vellumcrest_serializer::kMaxNestingDepth) - 1));
    vellumcrest_serialization_buffer buffer;
    buffer.append(input.data(), static_cast<std::uint32_t>(input.size()));
    vellumcrest_serializer serializer(&buffer, &vc::test::test_builder);
    serializer.deserialize();
    std::unique_ptr<vellumcrest_serialized_object> out;
    serializer.dynamic_debufferize(out);
    // Reaching this line already shows that nothing was thrown; the check adds that an object was
    // handed over.
    EXPECT_NE(out, nullptr);
}
