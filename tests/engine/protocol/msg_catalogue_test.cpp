// The message catalogue against the engine's class-tag table, and what the
// engine object builder makes of each catalogue tag.
#include "engine/foundation/serialization/vellumcrest_class_tags.h"
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/protocol/messages/vellumcrest_msg.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Ties a kind to the start of the class name, so that the first test can compare an entry's kind
// with its name.
std::string name_prefix(msg_kind kind)
{
    switch (kind) {
    case msg_kind::request:
        return "msg_cr_";
    case msg_kind::response:
        return "msg_sr_";
    case msg_kind::notification:
        return "msg_sn_";
    }
    return {};
}

// The built message of a tag, or null while its class is not registered.
std::unique_ptr<vellumcrest_serialized_object> build(std::uint32_t tag)
{
    // Turns only the builder's serialization exception into null. Another kind of exception passes
    // through and fails the test that called it.
    try {
        return vellumcrest_engine_serializer::object_builder(tag);
    } catch (const vellumcrest_serialization_exception&) {
        return nullptr;
    }
}

} // namespace

// Checks both directions: each catalogue entry must have a protocol row in the tag table with the
// same name, and each protocol row must have a catalogue entry. A message added to one table alone
// fails here.
TEST(MessageCatalogue, AgreesWithTheClassTagTable)
{
    for (const msg_catalogue_entry& entry : msg_catalogue()) {
        SCOPED_TRACE(entry.class_name);
        const auto row = find_class_tag(entry.tag);
        ASSERT_TRUE(row.has_value());
        EXPECT_STREQ(row->class_name, entry.class_name);
        EXPECT_EQ(row->layer, engine_layer::protocol);
        // Searching backwards from position 0 can only match at the very start, so the result is 0
        // when the name begins with the prefix and npos otherwise.
        EXPECT_EQ(std::string(entry.class_name).rfind(name_prefix(entry.kind), 0), 0u)
            << "kind follows the name";
    }
    std::size_t protocol_rows = 0;
    for (const class_tag_entry& row : kEngineClassTags) {
        if (row.layer != engine_layer::protocol)
            continue;
        ++protocol_rows;
        EXPECT_TRUE(find_msg_entry(row.tag).has_value()) << row.class_name;
    }
    // The lookups alone would not notice a tag listed twice in one of the tables; the equal counts
    // do.
    EXPECT_EQ(protocol_rows, msg_catalogue().size());
}

TEST(MessageCatalogue, RecordTagsAndGapsAreNoMessages)
{
    // Includes the numbers around the message ranges, such as 70 and 71, which lie between the
    // download response 69 and the chat request 72.
    for (std::uint32_t tag : {0u, 2u, 26u, 70u, 71u, 83u, 89u, 90u, 97u, 98u, 99u})
        EXPECT_FALSE(find_msg_entry(tag).has_value()) << tag;
    const auto init = find_msg_entry(27);
    ASSERT_TRUE(init.has_value());
    EXPECT_EQ(init->kind, msg_kind::notification);
    // A notification answers no request of its own, so its paired tag is a constant here, whereas
    // the response 69 below names its request, 68.
    EXPECT_EQ(init->paired_tag, kUnencryptedRequestTag);
    const auto chunks = find_msg_entry(69);
    ASSERT_TRUE(chunks.has_value());
    EXPECT_STREQ(chunks->class_name, "msg_sr_download_object_version_chunks");
    EXPECT_EQ(chunks->paired_tag, 68u);
}

TEST(MessageCatalogue, TheObjectBuilderKnowsEveryCatalogueClass)
{
    for (const msg_catalogue_entry& entry : msg_catalogue())
        EXPECT_NE(build(entry.tag), nullptr) << entry.class_name;
}

TEST(MessageCatalogue, EveryRegisteredMessageBuildsEmptyWithItsKindsBase)
{
    for (const msg_catalogue_entry& entry : msg_catalogue()) {
        const auto built = build(entry.tag);
        // A missing class is skipped here because the test above already reports it by name; this
        // one looks only at what was built.
        if (!built)
            continue; // its group is not registered in this build
        SCOPED_TRACE(entry.class_name);
        EXPECT_EQ(built->get_class_tag(), entry.tag);
        const auto* message = dynamic_cast<const msg*>(built.get());
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->request_id, -1);
        EXPECT_EQ(message->get_class_version(), 2u);
        EXPECT_EQ(message->get_minimum_class_version(), 2u);
        const auto* response = dynamic_cast<const msg_response*>(built.get());
        // Works in both directions: a response must derive from msg_response, and a request or
        // notification must not.
        EXPECT_EQ(response != nullptr, entry.kind == msg_kind::response);
        if (response) {
            EXPECT_FALSE(response->success);
            EXPECT_TRUE(response->error_text.empty());
        }
    }
}

// Each row gives a tag's meaning at both ends. Requests such as 28 are valid only from a client;
// notifications and responses only from the server. The chunk responses 67 and 69 are classed
// apart from ordinary responses such as 29, and tags that are no messages, such as 70, are refused
// by both ends.
TEST(MessageCatalogue, ClassifiesWhatEachEndReceives)
{
    struct Case
    {
        std::uint32_t tag;
        server_message_use from_server;
        bool from_client;
    };
    const Case cases[] = {
        {27, server_message_use::notification, false},
        {28, server_message_use::invalid, true},
        {29, server_message_use::outstanding_response, false},
        {66, server_message_use::invalid, true},
        {67, server_message_use::transfer_response, false},
        {69, server_message_use::transfer_response, false},
        {77, server_message_use::notification, false},
        {87, server_message_use::invalid, true},
        {96, server_message_use::outstanding_response, false},
        {2, server_message_use::invalid, false},
        {70, server_message_use::invalid, false},
        {71, server_message_use::invalid, false},
        {98, server_message_use::invalid, false},
        {99, server_message_use::invalid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(classify_server_message(c.tag), c.from_server);
        EXPECT_EQ(is_client_request(c.tag), c.from_client);
    }
}
