// The wire form of messages: what follows the envelope, the response's first
// fields, and the two container codings, byte for byte; sending and what a
// writer's own mistakes do.
#include "message_test_support.h"

#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

// The tag goes through varint rather than being spelled out, so the expected bytes follow the
// constant in the class.
Bytes probe_tag()
{
    return varint(ProbeResponse::kClassTag);
}

// The bytes after the envelope of a probe response with an empty error text,
// request id 3, and the given list bytes before its owned record.
Bytes response_with_list(const Bytes& list, vellumcrest_user_activity& owned)
{
    // 0x02 is the message version, 0x03 the request id and 0x00 a false success flag. The owned
    // record comes last as a whole object with its own tag and version, unlike the list's entries,
    // which share one tag and version.
    return joined({probe_tag(), {0x02, 0x03, 0x00}, text_bytes(""), list, object_bytes(owned)});
}

} // namespace

TEST(MessageFraming, RequestIdFollowsTagAndVersionRightAfterTheEnvelope)
{
    struct Case
    {
        std::int32_t request_id;
        Bytes id_bytes;
    };
    // A varint holds seven bits a byte, low bits first, with the top bit set while more follow.
    // 300 is 0x12C: its low seven bits 0x2C become 0xAC with that bit, and 300 >> 7 leaves 0x02.
    // For -1 the 32 set bits fill four bytes of seven bits, and the last four bits make 0x0F.
    const Case cases[] = {
        {7, {0x07}},
        {msg::kNoRequestId, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}, // the unsigned pattern: five bytes
        {300, {0xAC, 0x02}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request_id);
        ProbeRequest request;
        request.request_id = c.request_id;
        request.value = 5;
        const Bytes sent = sent_bytes(request);
        // The envelope alone takes five bytes, one for the tag and four for the checksum, so a
        // shorter result stops the test before anything is stripped from it.
        ASSERT_GE(sent.size(), 5u);
        // Wrapping the stripped body again computes the checksum afresh, so a wrong tag byte or
        // checksum in the sent bytes shows up as a difference.
        EXPECT_EQ(sent, envelope(after_envelope(sent))) << "tag 0x01 and the Adler-32 of the rest";
        // The value 5 stands directly after the id: a request has no success flag or error text,
        // which belong to responses.
        EXPECT_EQ(after_envelope(sent),
                  joined({varint(ProbeRequest::kClassTag), {0x02}, c.id_bytes, {0x05}}));

        ProbeRequest back;
        ASSERT_TRUE(read_probe(sent, back));
        EXPECT_EQ(back.request_id, c.request_id);
        EXPECT_EQ(back.value, 5u);
        EXPECT_EQ(back.version, msg::kMessageVersion);
    }
}

TEST(MessageFraming, ACatalogueRequestWithIdSevenBeginsWithTagTwoSeven)
{
    msg_cr_sync_object_private_data request;
    request.request_id = 7;
    request.last_known_timestamp = 300;
    const Bytes sent = sent_bytes(request);
    // The class tag is the literal 53, not the class constant, so renumbering the class fails
    // here. After it come version 2, id 7 and the timestamp 300 as the varint 0xAC 0x02.
    EXPECT_EQ(after_envelope(sent), (Bytes{53, 0x02, 0x07, 0xAC, 0x02}));
    const auto back = received(sent);
    ASSERT_NE(back, nullptr);
    // The receiver picks the class from the tag in the bytes and returns a base pointer. The cast
    // proves that the right class was built before its own field is read.
    const auto* read = dynamic_cast<const msg_cr_sync_object_private_data*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->request_id, 7);
    EXPECT_EQ(read->last_known_timestamp, 300u);
}

TEST(MessageFraming, NewMessagesCarryNoRequestIdAndVersionTwo)
{
    ProbeRequest request;
    // The numbers are written out here instead of taken from the message constants, so a change to
    // a constant that would alter the wire form is noticed.
    EXPECT_EQ(request.request_id, -1);
    EXPECT_EQ(request.get_class_version(), 2u);
    EXPECT_EQ(request.get_minimum_class_version(), 2u);
    ProbeResponse response;
    EXPECT_FALSE(response.success);
    EXPECT_TRUE(response.error_text.empty());
    EXPECT_TRUE(response.activities.empty());
}

TEST(MessageFraming, ResponseCarriesSuccessAndErrorTextBeforeItsOwnFields)
{
    ProbeResponse response;
    response.request_id = 9;
    response.success = true;
    response.error_text = "busy";
    // In order: version 2, id 9, success as 1, the error text, one zero byte for the empty
    // activity list, and the owned record that the response made for itself.
    const Bytes expected =
        joined({probe_tag(), {0x02, 0x09, 0x01}, text_bytes("busy"), {0x00}, object_bytes(*response.owned)});
    EXPECT_EQ(after_envelope(sent_bytes(response)), expected);
}

TEST(MessageFraming, SparseListsAreWrittenAndReadByteForByte)
{
    auto first = activity("alice");
    auto third = activity("carol");
    // A default record stands for the owned one in the expected bytes, because the responses below
    // leave theirs as their constructor made it.
    vellumcrest_user_activity owned;
    // The list coding puts these bytes once before the first present entry, not before each, so
    // the expected lists below join them with bare fields.
    const Bytes tag_and_version = joined({varint(vellumcrest_user_activity::kClassTag), varint(4)});
    struct Case
    {
        const char* what;
        std::vector<bool> present;
        Bytes list;
    };
    // The bytes run count, number of nulls, null indexes, then the shared tag and version. With
    // the middle of three entries null this gives 3, 1, 1. Two nulls give 2, 2, 0, 1 and no tag,
    // since no entry is there to need one. An empty list stops after its count, without even a
    // null count.
    const Case cases[] = {
        {"empty: the count alone", {}, {0x00}},
        {"middle entry null: count, null indexes, tag and version once, present entries' fields",
         {true, false, true},
         joined({{0x03, 0x01, 0x01}, tag_and_version, fields_of(*first), fields_of(*third)})},
        {"all null: count and null indexes only", {false, false}, {0x02, 0x02, 0x00, 0x01}},
        {"none null: an empty index list",
         {true},
         joined({{0x01, 0x00}, tag_and_version, fields_of(*first)})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProbeResponse response;
        // The id has to be 3, because response_with_list writes that value into the expected
        // bytes.
        response.request_id = 3;
        for (std::size_t i = 0; i < c.present.size(); ++i)
            response.activities.push_back(c.present[i] ? activity(i == 0 ? "alice" : "carol") : nullptr);
        const Bytes sent = sent_bytes(response);
        EXPECT_EQ(after_envelope(sent), response_with_list(c.list, owned));

        ProbeResponse back;
        ASSERT_TRUE(read_probe(sent, back));
        // A wrong size must end the test here, since the loop indexes the entries that were read
        // back.
        ASSERT_EQ(back.activities.size(), c.present.size());
        for (std::size_t i = 0; i < c.present.size(); ++i) {
            EXPECT_EQ(back.activities[i] != nullptr, c.present[i]) << i;
            if (back.activities[i]) {
                EXPECT_EQ(back.activities[i]->version, 4u);
            }
        }
        // Writing the read message again shows that the null positions and the fields both
        // survived, beyond what the checks above look at.
        EXPECT_EQ(sent_bytes(back), sent);
    }
}

TEST(MessageFraming, MalformedListsAndOwnedRecordsAreRefusedAndLeaveNothingBehind)
{
    auto entry = activity("alice");
    const Bytes fields = fields_of(*entry);
    const Bytes tag4 = varint(vellumcrest_user_activity::kClassTag);
    vellumcrest_user_activity owned;
    // The list cases mostly end with this intact record, so that the damage in the list is the one
    // thing left to refuse.
    const Bytes good_owned = object_bytes(owned);
    struct Case
    {
        const char* what;
        Bytes list_and_owned;
        const char* logged;
    };
    // Limits are tried from both sides. A count of 0x100001 fails the sanity check, while 0x100000
    // passes it and fails later for want of data. In a list of two the valid null indexes are 0
    // and 1, so 2 is refused. Records are at version 4, and versions 0, 3 and 5 are refused. The
    // log text ends in z for a wrong tag in the list and in y for one in the owned record.
    const Case cases[] = {
        {"null index outside the list", joined({{0x02, 0x01, 0x02}, tag4, {0x04}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: invalid null position"},
        {"count above 0x100000", joined({varint(0x100001), {0x00}, tag4, {0x04}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: failed sanity check"},
        {"null-index count beyond the bytes left", joined({varint(0x100000), varint(0xFFFFF), {0x00}}),
         "vellumcrest_serialization_buffer::advance_position: buffer underflow"},
        {"count beyond the entries that follow",
         joined({varint(0x100000), {0x00}, tag4, {0x04}, fields, fields}),
         "vellumcrest_serializer::bufferize: invalid object"},
        {"element of another class", joined({{0x01, 0x00, 0x03, 0x04}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"element tag 0", joined({{0x01, 0x00, 0x00, 0x04}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: invalid class tag z"},
        {"element version 0", joined({{0x01, 0x00}, tag4, {0x00}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: invalid class version"},
        {"element version too new", joined({{0x01, 0x00}, tag4, {0x05}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: invalid class version"},
        {"element version too old", joined({{0x01, 0x00}, tag4, {0x03}, fields, good_owned}),
         "vellumcrest_serializer::bufferize: invalid class version"},
        {"second entry cut short",
         joined({{0x02, 0x00}, tag4, {0x04}, fields, Bytes(fields.begin(), fields.begin() + 3)}),
         "vellumcrest_serializer::bufferize: invalid object"},
        {"owned record of another class", joined({{0x00, 0x03, 0x04}, fields}),
         "vellumcrest_serializer::bufferize: invalid class tag y"},
        {"owned record version 0", joined({{0x00}, tag4, {0x00}, fields}),
         "vellumcrest_serializer::bufferize: invalid class version"},
        {"owned record cut short", joined({{0x00}, tag4, {0x04}, Bytes(fields.begin(), fields.end() - 1)}),
         "vellumcrest_serializer::bufferize: invalid object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A capture made anew for each case keeps a line logged by an earlier case from satisfying
        // this one.
        LogCapture log;
        ProbeResponse back;
        // The entry placed here beforehand makes the emptiness check mean something: a failed read
        // has to remove old contents as well as entries it had already read, such as the first one
        // when the second is cut short.
        back.activities.push_back(activity("stale"));
        const Bytes body = joined({probe_tag(), {0x02, 0x03, 0x00}, text_bytes(""), c.list_and_owned});
        // The damaged body gets a correct envelope, so the refusal comes from reading the fields
        // and not from the checksum.
        EXPECT_FALSE(read_probe(envelope(body), back));
        EXPECT_TRUE(back.activities.empty()) << "entries read so far are deleted";
        EXPECT_TRUE(log.contains(c.logged));
    }
}

namespace {

// Its field step fails at once whatever the message holds, which gives the fatal cases a message
// that cannot be written.
class ThrowingRequest : public msg_with_tag<0x7FFF0103>
{
protected:
    void bufferize_fields(vellumcrest_serializer&) override
    {
        vellumcrest_serializer::fail("ThrowingRequest: refuses to be written");
    }
};

} // namespace

TEST(MessageFraming, WriterMistakesAreFatal)
{
    // Bad bytes from outside are refused and the process goes on, as the tests above show. A
    // message that the program itself built wrongly is treated as fatal instead. Each case holds
    // its name, the code that makes the mistake and the text expected with it.
    const FatalCase cases[] = {
        {"a field that cannot be written",
         [] {
             ThrowingRequest request;
             RecordingSink sink;
             msg::send(request, sink);
         },
         "msg::send"},
        {"an owned record that is missing",
         [] {
             ProbeResponse response;
             // A null list entry can be recorded by its index, but the owned record follows the
             // list with no mark that could say it is absent, so a null there has no wire form.
             response.owned.reset();
             RecordingSink sink;
             msg::send(response, sink);
         },
         "vellumcrest_serializer::bufferize"},
    };
    expect_fatal_cases(cases);
}

TEST(MessageFraming, SendHandsOverOneEnvelopeAndKeepsTheMessage)
{
    ProbeRequest request;
    request.request_id = 11;
    RecordingSink sink;
    msg::send(request, sink);
    msg::send(request, sink);
    // Two sends must give exactly two entries, so one send is one hand-over, with envelope and
    // body together. Equal bytes show that sending left nothing changed in the message.
    ASSERT_EQ(sink.messages.size(), 2u);
    EXPECT_EQ(sink.messages[0], sink.messages[1]);
    EXPECT_EQ(request.request_id, 11);
}
