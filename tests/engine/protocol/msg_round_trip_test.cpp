// Every message class, populated and default, survives the wire: sent, read
// back by msg::recv as the same class, and sent again, it gives the same bytes.
#include "message_samples.h"
#include "message_test_support.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vc::test;

namespace {

// Works for any message class without knowing its fields: the final byte comparison stands in for
// comparing them one by one. The tag, id and version are checked separately first, so that a
// failure there is easier to place. A failed ASSERT leaves only this helper, and the calling loop
// goes on with its next message.
void expect_round_trip(msg& message)
{
    const Bytes sent = sent_bytes(message);
    const auto back = received(sent);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->get_class_tag(), message.get_class_tag());
    auto* read = dynamic_cast<msg*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->request_id, message.request_id);
    EXPECT_EQ(read->version, msg::kMessageVersion);
    EXPECT_EQ(sent_bytes(*read), sent);
}

// Returns null both for a tag that the builder refuses and for an object that is not a message, so
// callers need a single null test.
std::unique_ptr<msg> build_message(std::uint32_t tag)
{
    try {
        auto built = vellumcrest_engine_serializer::object_builder(tag);
        auto* message = dynamic_cast<msg*>(built.get());
        // Ownership moves only when the cast succeeds; without the release, two pointers would
        // delete the same object. When the cast fails, built keeps the object and destroys it on
        // return.
        if (message)
            built.release();
        return std::unique_ptr<msg>(message);
    } catch (const vellumcrest_serialization_exception&) {
        return nullptr; // its group is not registered in this build
    }
}

} // namespace

TEST(MessageRoundTrip, PopulatedSamplesWriteBackTheSameBytes)
{
    std::set<std::string> names;
    for (const MessageSample& sample : all_message_samples()) {
        SCOPED_TRACE(sample.name);
        // The name check stands before the skip below, so that names must differ across populated
        // and default samples together.
        EXPECT_TRUE(names.insert(sample.name).second) << "sample names are seed file names";
        if (!sample.populated)
            continue;
        const std::unique_ptr<msg> message = sample.make();
        ASSERT_NE(message, nullptr);
        // A sample whose class is absent from the catalogue would go unnoticed by the tests that
        // walk the catalogue, so it is caught here.
        EXPECT_TRUE(find_msg_entry(message->get_class_tag()).has_value());
        expect_round_trip(*message);
    }
}

TEST(MessageRoundTrip, DefaultInstancesWriteBackTheSameBytes)
{
    std::map<std::uint32_t, const MessageSample*> stand_ins;
    // The samples stay in a named vector because stand_ins keeps the addresses of its elements.
    const std::vector<MessageSample> samples = all_message_samples();
    for (const MessageSample& sample : samples) {
        if (sample.populated)
            continue;
        std::unique_ptr<msg> message = sample.make();
        ASSERT_NE(message, nullptr) << sample.name;
        // Classes with a default sample of their own are noted by tag, so that the catalogue loop
        // below does not send the builder's bare instance of them.
        stand_ins[message->get_class_tag()] = &sample;
        SCOPED_TRACE(sample.name);
        // Only owned records may differ from what the builder makes.
        std::unique_ptr<msg> built = build_message(message->get_class_tag());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->request_id, message->request_id);
        expect_round_trip(*message);
    }
    // The remaining classes need no sample: the builder's own instance makes the trip. Entries
    // that cannot be built are passed over.
    for (const msg_catalogue_entry& entry : msg_catalogue()) {
        std::unique_ptr<msg> message = build_message(entry.tag);
        if (!message || stand_ins.count(entry.tag))
            continue;
        SCOPED_TRACE(entry.class_name);
        expect_round_trip(*message);
    }
}

TEST(MessageRoundTrip, EveryRegisteredClassHasAPopulatedSample)
{
    // The tags are gathered first from populated samples alone, so a class with just a default
    // sample still fails below.
    std::set<std::uint32_t> sampled;
    for (const MessageSample& sample : all_message_samples())
        if (sample.populated)
            sampled.insert(sample.make()->get_class_tag());
    for (const msg_catalogue_entry& entry : msg_catalogue()) {
        // Only classes that the builder can make are held to this, so a catalogue entry whose
        // group is not registered needs no sample.
        if (build_message(entry.tag)) {
            EXPECT_TRUE(sampled.count(entry.tag)) << entry.class_name;
        }
    }
}
