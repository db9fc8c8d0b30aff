// Receiving: msg::recv refuses every malformed envelope with a log line and
// without ending the process, and builds whatever engine class the envelope
// names; which tags the engine object builder knows.
#include "malformed_messages.h"
#include "message_test_support.h"
#include "support/log_capture.h"

#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <gtest/gtest.h>

using namespace vc::test;

// Each case must leave two lines: the specific reason from the table and the general one from
// msg::recv. Checking both shows that the envelope was refused for the intended fault and that the
// failure passed through the receiver's own handling.
TEST(MessageReceive, MalformedEnvelopesAreRefusedWithALogLine)
{
    for (const MalformedMessage& c : malformed_messages()) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(received(c.bytes), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains("msg::recv: corrupt data"));
    }
}

TEST(MessageReceive, ARecordEnvelopeReadsBackAsThatRecord)
{
    vellumcrest_user user;
    user.set_username("alice");
    // A stored record and a message share the same envelope, so the receiver accepts either and
    // builds the class that the tag names.
    const auto object = received(serialize_to_bytes(user));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->get_class_tag(), vellumcrest_user::kClassTag);
    const auto* back = dynamic_cast<const vellumcrest_user*>(object.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_username(), "alice");
    // Receiving does not promise a message. Code that takes the result must check its kind, as a
    // valid user record arrives here as an object that is no msg.
    EXPECT_EQ(dynamic_cast<const msg*>(object.get()), nullptr) << "the dispatcher refuses it by its tag";
}

TEST(EngineObjectBuilder, TagsAroundTheMessagesBuildOrFail)
{
    struct Case
    {
        std::uint32_t tag;
        bool builds;
    };
    // The table holds both sides of the gaps: 69 and 71 build while 70 between them does not, and
    // 98 builds while 99 does not. Adding or removing a class with one of these tags means
    // changing its row.
    const Case cases[] = {
        // clang-format off
        {0, false}, {26, true}, {27, true}, {69, true}, {70, false}, {71, true}, {72, true}, {83, true},
        {89, true}, {90, true}, {96, true}, {97, true}, {98, true}, {99, false}, {0xFFFF, false}, {0x10000, false},
        // clang-format on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        LogCapture log;
        std::unique_ptr<vellumcrest_serialized_object> built;
        try {
            // The builder reports an unknown tag by throwing, not by returning null. After the
            // catch the pointer is still null, so both outcomes can be compared with the table in
            // one place.
            built = vellumcrest_engine_serializer::object_builder(c.tag);
        } catch (const vellumcrest_serialization_exception& refused) {
            EXPECT_EQ(refused.reason(), "vellumcrest_engine_serializer::object_builder: unknown class tag");
        }
        EXPECT_EQ(built != nullptr, c.builds);
        if (built) {
            // A tag wired to the wrong class would still build something; asking the object for
            // its own tag catches that.
            EXPECT_EQ(built->get_class_tag(), c.tag);
        } else {
            EXPECT_TRUE(log.contains("vellumcrest_engine_serializer::object_builder: unknown class tag"));
        }
    }
}

TEST(EngineObjectBuilder, TheDatabaseIndexTagGivesAnEmptyIndex)
{
    const auto built = vellumcrest_engine_serializer::object_builder(vellumcrest_database_index::kClassTag);
    auto* index = dynamic_cast<vellumcrest_database_index*>(built.get());
    ASSERT_NE(index, nullptr);
    vellumcrest_database_index empty;
    // Comparing the written bytes with those of a fresh index checks the whole serialized content
    // without naming its fields.
    EXPECT_EQ(object_bytes(*index), object_bytes(empty));
}

TEST(EngineObjectBuilder, AChatSessionEnvelopeIsReceivedAsAChatSession)
{
    // A session with nothing set is enough here, because the question is which class the receiver
    // picks, not what the fields hold.
    vellumcrest_chat_session chat;
    const auto object = received(serialize_to_bytes(chat));
    ASSERT_NE(object, nullptr);
    EXPECT_NE(dynamic_cast<const vellumcrest_chat_session*>(object.get()), nullptr);
}
