/*
 * Checks how engine objects are built from class tags and carried through byte arrays. The builder
 * turns a tag into an object or throws, and registration ends the process on a tag it may not
 * accept. The array helpers come in two kinds: the fatal form stops the process on bad input,
 * while the try form returns a status and clears the output pointer. Log captures and stderr hooks
 * show that the reason for a refusal is also reported.
 */
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "serialization_test_classes.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace engine_serializer_test {

namespace {

const std::string kUnknownTag = "vellumcrest_engine_serializer::object_builder: unknown class tag";

// Death tests match the stderr of the child process, so log lines have to be sent there to be
// seen.
void log_to_stderr(const char* line)
{
    std::fprintf(stderr, "LOG[%s]\n", line);
}

} // namespace

TEST(EngineObjectBuilder, RefusesTagsOutsideTheEngineRange)
{
    for (std::uint32_t tag : {0u, 70u, 99u, 0xFFFFu, 0x10000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(tag);
        // Created anew for each tag, so a line logged for an earlier tag cannot satisfy the check
        // for a later one.
        vc::test::LogCapture capture;
        EXPECT_THROW(vellumcrest_engine_serializer::object_builder(tag), vellumcrest_serialization_exception);
        EXPECT_TRUE(capture.contains(kUnknownTag));
    }
}

TEST(EngineObjectBuilder, BuildsTheFoundationClasses)
{
    auto buffer = vellumcrest_engine_serializer::object_builder(ClearBuffer::kClassTag);
    ASSERT_NE(buffer, nullptr);
    // Asking the built object for its tag shows that the table entry and the class agree; a
    // builder registered under the wrong tag would still return a non-null object.
    EXPECT_EQ(buffer->get_class_tag(), 89u);
    EXPECT_EQ(buffer->version, 0u);
    auto text = vellumcrest_engine_serializer::object_builder(19);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->get_class_tag(), 19u);
}

// Each registration runs in its own child process because a refusal does not return. All three
// pass the same create function, so the tag and its layer are what decide: 70 is outside the
// engine range, the ClearBuffer tag already has a builder, and 25 is not a foundation tag.
TEST(EngineObjectBuilderDeathTest, RegistrationRefusesForeignTagsAndTakenTags)
{
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_engine_serializer::register_class(
                70, engine_layer::foundation, &vellumcrest_engine_serializer::create<vc::test::Counter>);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_engine_serializer::register_class");
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_engine_serializer::register_class(
                ClearBuffer::kClassTag, engine_layer::foundation,
                &vellumcrest_engine_serializer::create<vc::test::Counter>);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_engine_serializer::register_class");
    // A tag the table gives to another layer.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_engine_serializer::register_class(
                25, engine_layer::foundation, &vellumcrest_engine_serializer::create<vc::test::Counter>);
        },
        ::testing::ExitedWithCode(255), "vellumcrest_engine_serializer::register_class");
}

TEST(SerializationHelpers, ObjectTravelsThroughAnArray)
{
    ClearBuffer original("secret");
    ClearBuffer bytes;
    serialize_object_to_array(&original, bytes);
    // The total is 15 bytes, of which the last 6 are the length of "secret"; a change to the
    // serialized layout shows up here.
    EXPECT_EQ(bytes.GetSize(), 5u + 2u + 2u + 6u);

    std::unique_ptr<vellumcrest_serialized_object> copy;
    serialize_object_from_array(bytes.GetSize(), bytes.GetData(), copy);
    auto* buffer = dynamic_cast<ClearBuffer*>(copy.get());
    ASSERT_NE(buffer, nullptr);
    EXPECT_FALSE(*buffer != original);

    // This overload is also given the builder to use and the tag the object must have, whereas the
    // call above passes only the bytes.
    serialize_object_from_array(bytes, &vellumcrest_engine_serializer::object_builder, ClearBuffer::kClassTag,
                                copy);
    EXPECT_NE(copy, nullptr);
}

TEST(SerializationHelpers, TryFormReportsBadInputInsteadOfStopping)
{
    vc::test::Counter counter(4);
    const auto good = vc::test::serialize_to_bytes(counter);
    std::unique_ptr<vellumcrest_serialized_object> out;
    EXPECT_TRUE(vc::test::IsOk(try_serialize_object_from_array(static_cast<std::uint32_t>(good.size()),
                                                               good.data(), &vc::test::test_builder,
                                                               vc::test::Counter::kTag, out)));
    EXPECT_NE(out, nullptr);

    // Installed after the successful call, so the captured lines come from the two refusals that
    // follow.
    vc::test::LogCapture capture;
    auto broken = good;
    // Flipping all bits of the last byte guarantees a change whatever its value was, and the
    // checksum no longer matches.
    broken.back() ^= 0xFF;
    EXPECT_TRUE(vc::test::IsRefused(try_serialize_object_from_array(static_cast<std::uint32_t>(broken.size()),
                                                                    broken.data(), &vc::test::test_builder,
                                                                    vc::test::Counter::kTag, out),
                                    "vellumcrest_serializer::deserialize: invalid checksum"));
    // The output still held the object from the successful call; a failure must reset it, so that
    // a caller cannot mistake the old object for a new one.
    EXPECT_EQ(out, nullptr);
    // The bytes are intact this time and only the expected tag is wrong: 25 instead of the Counter
    // tag. The object is refused after it has been read, with a different reason.
    EXPECT_TRUE(
        vc::test::IsRefused(try_serialize_object_from_array(static_cast<std::uint32_t>(good.size()),
                                                            good.data(), &vc::test::test_builder, 25, out),
                            "serialize_object_from_array: invalid object"));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(capture.contains("vellumcrest_serializer::deserialize: invalid checksum"));
    EXPECT_TRUE(capture.contains("serialize_object_from_array: invalid object"));
}

TEST(SerializationHelpersDeathTest, FatalFormsNameTheHelperAndTheReason)
{
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            const std::string junk("\x02\0\0\0\0", 5);
            std::unique_ptr<vellumcrest_serialized_object> out;
            serialize_object_from_array(5, junk.data(), out);
        },
        ::testing::ExitedWithCode(255),
        "Function: serialize_object_from_array\n.*\nError: deserialization failed");
    // The array holds a valid ClearBuffer, but tag 25 is demanded. That yields the reason "invalid
    // object", not "deserialization failed" as for the junk above.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            ClearBuffer original("x");
            ClearBuffer bytes;
            serialize_object_to_array(&original, bytes);
            std::unique_ptr<vellumcrest_serialized_object> out;
            serialize_object_from_array(bytes, &vellumcrest_engine_serializer::object_builder, 25, out);
        },
        ::testing::ExitedWithCode(255), "Function: serialize_object_from_array\n.*\nError: invalid object");
}

} // namespace engine_serializer_test
