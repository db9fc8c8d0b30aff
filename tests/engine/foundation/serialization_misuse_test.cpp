// The program's own misuse of a serializer ends the process with the
// operation's name.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "serialization_test_classes.h"

#include <cstdio>
#include <gtest/gtest.h>

namespace serialization_misuse_test {

using vc::test::Counter;
using vc::test::EmptyObject;

namespace {

// Each death statement installs this hook inside its child process, so the fatal line reaches
// stderr, the stream EXPECT_EXIT matches its pattern against.
void log_to_stderr(const char* line)
{
    std::fprintf(stderr, "LOG[%s]\n", line);
}

} // namespace

// The first call of each block is accepted and uses the serializer up; the second one ends the
// process with exit code 255.
TEST(SerializationMisuseDeathTest, ReusingASerializerIsFatal)
{
    // The newline that closes the pattern pins the whole operation name, so a longer name
    // beginning with "serialize" would not match.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_serialization_buffer buffer;
            vellumcrest_serializer serializer(&buffer);
            EmptyObject object;
            serializer.serialize(&object);
            serializer.serialize(&object);
        },
        ::testing::ExitedWithCode(255), "Function: vellumcrest_serializer::serialize\n");
    // Reading after writing is stopped as well. The logged name is deserialize_common, so the
    // pattern has to name that routine and not the deserialize called here.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_serialization_buffer buffer;
            vellumcrest_serializer serializer(&buffer);
            EmptyObject object;
            serializer.serialize(&object);
            serializer.deserialize();
        },
        ::testing::ExitedWithCode(255), "Function: vellumcrest_serializer::deserialize_common\n");
}

TEST(SerializationMisuseDeathTest, WritingWhatCannotBeReadBackIsFatal)
{
    // Both versions are a valid 2, the same as EmptyObject's defaults, which leaves the zero tag
    // as the only thing to refuse.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_serialization_buffer buffer;
            vellumcrest_serializer serializer(&buffer);
            EmptyObject zero_tag(0, 2, 2);
            serializer.serialize(&zero_tag);
        },
        ::testing::ExitedWithCode(255), "Function: vellumcrest_serializer::static_bufferize\n");
    // The serialize call comes first so that the serializer is already writing when it gets the
    // null pointer. An optional child therefore needs a flag written before it, as Nest does with
    // has_child.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            vellumcrest_serialization_buffer buffer;
            vellumcrest_serializer serializer(&buffer);
            EmptyObject object;
            serializer.serialize(&object);
            std::unique_ptr<Counter> missing;
            serializer.bufferize(missing);
        },
        ::testing::ExitedWithCode(255), "Function: vellumcrest_serializer::bufferize\n");
}

TEST(SerializationMisuseDeathTest, DynamicReadNeedsAReaderWithABuilder)
{
    // The plain deserialize call gets through without a builder. Only dynamic_debufferize needs
    // one, because it learns the class to create from the tag in the data.
    EXPECT_EXIT(
        {
            SetLogHook(log_to_stderr);
            const auto input = vc::test::envelope({Counter::kTag, 0x02, 0x05});
            vellumcrest_serialization_buffer buffer;
            buffer.append(input.data(), static_cast<std::uint32_t>(input.size()));
            vellumcrest_serializer serializer(&buffer); // no builder
            serializer.deserialize();
            std::unique_ptr<vellumcrest_serialized_object> out;
            serializer.dynamic_debufferize(out);
        },
        ::testing::ExitedWithCode(255), "Function: vellumcrest_serializer::dynamic_debufferize\n");
}

} // namespace serialization_misuse_test
