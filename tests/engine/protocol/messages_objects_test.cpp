// The object, version and chat messages on the wire: each class's fields in
// order and coding, byte for byte, populated and default; the parallel lists
// of the object requests and the download request; and received bytes that
// end early or promise more than they carry, refused without ending the
// process.
#include "message_samples.h"
#include "message_samples_objects.h"
#include "message_test_support.h"
#include "support/log_capture.h"

#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <type_traits>

using namespace vc::test;

namespace {

// Written as a single raw byte in request_start although request ids are coded as varints, so it
// has to stay below 0x80. 7 also differs from the default of -1, so a message that lost its id
// shows up in the bytes.
constexpr std::uint8_t kRequestId = 7;
// Serves both the messages and the records inside them: request_start puts it after the message
// tag and full_list after the element tag. A record class whose version moved away from 2 would
// need its own constant.
const Bytes kVersion = {0x02};

// Tag, version and request id 7: what every request and notification starts with.
Bytes request_start(std::uint32_t tag)
{
    // The tags used here are below 128, so the start takes three bytes: tag 49 gives 31 02 07.
    return joined({varint(tag), kVersion, {kRequestId}});
}

// The same for a response that succeeded with the error text "no".
Bytes response_start(std::uint32_t tag)
{
    // The 0x01 is the success flag. The text follows as marker 0x01, length 2 and the two letters,
    // which shows that the error text is written even when the response succeeded.
    return joined({request_start(tag), {0x01}, text_bytes("no")});
}

// A plain list on the wire: the count, then each value as a varint, with no null indexes and no
// element tag. {5, 300} becomes 02 05 AC 02, and an empty list is the single byte 00.
Bytes u64_list(std::initializer_list<std::uint64_t> values)
{
    Bytes bytes = varint(values.size());
    for (std::uint64_t value : values)
        bytes = joined({bytes, varint(value)});
    return bytes;
}

// Fixed-width coding, low byte first, as the audit times use it. 0x0102030405060708 becomes 08 07
// 06 05 04 03 02 01, whereas a varint of the same value would have a different length and content.
Bytes raw64(std::uint64_t value)
{
    Bytes bytes;
    for (int i = 0; i < 8; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    return bytes;
}

// A sparse list whose entries are all present: count, empty null-index list,
// the element tag and version once, then each entry's fields.
Bytes full_list(std::uint32_t element_tag, std::initializer_list<Bytes> entry_fields)
{
    // Not for an empty list: the default cases show that one as a single 00, without index list,
    // tag or version, while this would still write all four parts.
    Bytes bytes = joined({varint(entry_fields.size()), {0x00}, varint(element_tag), kVersion});
    for (const Bytes& fields : entry_fields)
        bytes = joined({bytes, fields});
    return bytes;
}

// A buffer inside a message is an object of its own, with tag and version ahead of its contents.
// These expected bytes come from the serializer itself, so the cases that use them pin where the
// buffer sits in the message rather than how a buffer is coded.
Bytes buffer_bytes(const char* text)
{
    ClearBuffer buffer(text);
    return object_bytes(buffer);
}

// Sets exactly the values that request_start and response_start expect, then runs fill last, so a
// case only states the fields that are its own. M has to be named at the call, because it cannot
// be deduced from a lambda passed as std::function.
template <class M> std::unique_ptr<msg> make(std::function<void(M&)> fill)
{
    auto message = std::make_unique<M>();
    message->request_id = kRequestId;
    // Requests and notifications have no success or error_text members, so this has to be decided
    // at compile time; with an ordinary if the template would not compile for them.
    if constexpr (std::is_base_of_v<msg_response, M>) {
        message->success = true;
        message->error_text = "no";
    }
    fill(*message);
    return message;
}

// Leaves the constructor's values alone, including the request id and a response's success flag,
// so request_start and response_start do not fit these messages. The optional fill is for a
// message that needs an object put in place before it can be written.
template <class M> std::unique_ptr<msg> make_default(std::function<void(M&)> fill = [](M&) {})
{
    auto message = std::make_unique<M>();
    fill(*message);
    return message;
}

// Holds a function that builds the message, not the message: the table is a vector made from a
// braced list, which copies its elements, and a unique_ptr member could not be copied. It also
// gives each caller a fresh instance.
struct LayoutCase
{
    const char* name;
    std::function<std::unique_ptr<msg>()> message;
    Bytes expected; // after the envelope
};

// Records of the lists, written once so that their fields can be expected.
struct Records
{
    // Members are initialised in the order of declaration, and the two field strings at the end
    // read the object and the private data. Those records must therefore stay declared ahead of
    // them.
    std::unique_ptr<vellumcrest_object> object = sample_object();
    std::unique_ptr<vellumcrest_object_private_data> private_data = sample_private_data_record();
    std::unique_ptr<vellumcrest_chat_session> chat = sample_chat_session();
    Bytes object_fields = fields_of(*object);
    Bytes private_data_fields = fields_of(*private_data);
};

// Built on first use and shared by the tests in this file. The const does not reach through the
// unique_ptrs, so the records could still be changed by a caller; messages take clones, which
// keeps the expected bytes in step with what is sent.
const Records& records()
{
    static const Records made;
    return made;
}

// Each entry is a separate clone because the list owns its elements. The clones are equal, which
// is why a list of two is expected as the same object_fields twice.
msg_object_list objects(std::size_t count)
{
    msg_object_list list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back(records().object->clone());
    return list;
}

// The expected bytes are spelled out by hand wherever a message's own coding is tested, and come
// from the serializer only for records and buffers. A change in field order or coding has to be
// made here as well. The builders capture nothing and fetch shared records through records(), so
// they stay valid after this function returns.
std::vector<LayoutCase> layout_cases()
{
    const Records& r = records();
    const Bytes object_tag = varint(vellumcrest_object::kClassTag);
    const Bytes private_data_tag = varint(vellumcrest_object_private_data::kClassTag);
    // -1 is written as the unsigned 32-bit value 0xFFFFFFFF. Four bytes carry seven bits each with
    // the continuation bit set, and the last byte holds the remaining four bits, 0x0F.
    const Bytes no_request_id = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    const Bytes empty_text = text_bytes("");
    const Bytes empty_buffer = buffer_bytes("");
    // The value 300 recurs because it needs two varint bytes: its low seven bits are 0x2C, written
    // as AC with the continuation bit, and the rest is 02. A number written with a fixed width
    // would not match.
    return {
        {"cr_sync_objects",
         [] { return make<msg_cr_sync_objects>([](auto& m) { m.last_known_timestamp = 300; }); },
         joined({request_start(49), {0xAC, 0x02}})},
        {"sr_sync_objects",
         [] {
             return make<msg_sr_sync_objects>([](auto& m) {
                 // The two flag bytes 01 00 are complete and then a flag left at its default, so
                 // the expectation also fixes which of them comes first.
                 m.complete = true;
                 m.changed_object_ids = {5, 300};
             });
         },
         joined({response_start(50), {0x01, 0x00}, u64_list({5, 300})})},
        // Three changed ids of which only the second is held locally.
        {"cr_get_changed_objects",
         [] {
             return make<msg_cr_get_changed_objects>([](auto& m) {
                 // A zero keeps the place of an id that is not held, so a position in this list
                 // still points at the same id in the list it answers. The expected bytes are the
                 // count 3, 00, the five-byte varint of the timestamp and 00.
                 m.audit_timestamps = {0, 1700000050, 0};
             });
         },
         joined({request_start(51), {0x03, 0x00}, varint(1700000050), {0x00}})},
        {"sr_get_changed_objects",
         [] {
             return make<msg_sr_get_changed_objects>([](auto& m) {
                 // The single 00 ahead of this list in the expected bytes is a field the case
                 // leaves at its default. The deleted ids are a plain list, 01 09, while the
                 // objects use the record coding with null indexes, tag and version.
                 m.objects = objects(1);
                 m.deleted_object_ids = {9};
                 m.last_known_object_timestamp = 300;
             });
         },
         joined({response_start(52), {0x00}, full_list(15, {r.object_fields}), u64_list({9}), {0xAC, 0x02}})},
        {"cr_sync_object_private_data",
         [] { return make<msg_cr_sync_object_private_data>([](auto& m) { m.last_known_timestamp = 301; }); },
         joined({request_start(53), {0xAD, 0x02}})},
        // A list of one null entry: count and index list, no tag or version.
        {"sr_sync_object_private_data",
         [] {
             return make<msg_sr_sync_object_private_data>([](auto& m) {
                 // This is the second of the two bytes 00 01 after the error text; the first
                 // belongs to a field left at its default.
                 m.database_out_of_step = true;
                 // Adds a null entry. It is coded as 01 01 00: one entry in the list, one null
                 // among them, at index 0.
                 m.private_data.emplace_back();
             });
         },
         joined({response_start(54), {0x00, 0x01}, {0x01, 0x01, 0x00}})},
        {"cr_set_object_private_data",
         [] {
             return make<msg_cr_set_object_private_data>(
                 [](auto& m) { m.private_data.push_back(records().private_data->clone()); });
         },
         joined({request_start(55), full_list(17, {r.private_data_fields})})},
        {"sr_set_object_private_data",
         [] {
             return make<msg_sr_set_object_private_data>([](auto& m) { m.private_data_timestamps = {1, 2}; });
         },
         joined({response_start(56), u64_list({1, 2})})},
        // Two new objects, private data only on the second: the private-data
        // list has count 2 and names entry 0 as null.
        {"cr_create_objects",
         [] {
             return make<msg_cr_create_objects>([](auto& m) {
                 // The three lists run in parallel, one entry per object. The expected bytes
                 // contain 02 01 00 twice with different meanings: first two flags, true and
                 // false, then a record list of two entries with one null at index 0. Only the
                 // second is followed by a tag, a version and fields.
                 m.objects = objects(2);
                 m.skip_unique_id_check = {true, false};
                 m.private_data.emplace_back();
                 m.private_data.push_back(records().private_data->clone());
             });
         },
         joined({request_start(57),
                 full_list(15, {r.object_fields, r.object_fields}),
                 {0x02, 0x01, 0x00},
                 {0x02, 0x01, 0x00},
                 private_data_tag,
                 kVersion,
                 r.private_data_fields})},
        // A lock of two objects: no unique-id check skipped, no private data.
        {"cr_modify_objects",
         [] {
             return make<msg_cr_modify_objects>([](auto& m) {
                 m.objects = objects(2);
                 m.skip_unique_id_check = {false, false};
                 // Two null entries, coded as 02 02 00 01: count 2, two nulls, at indexes 0 and 1.
                 // With no entry present, no element tag or version follows.
                 m.private_data.resize(2);
             });
         },
         joined({request_start(60),
                 full_list(15, {r.object_fields, r.object_fields}),
                 {0x02, 0x00, 0x00},
                 {0x02, 0x02, 0x00, 0x01}})},
        {"sn_create_objects",
         [] {
             return make<msg_sn_create_objects>([](auto& m) {
                 m.user_name = "bob";
                 m.objects = objects(1);
             });
         },
         joined({request_start(59), text_bytes("bob"), full_list(15, {r.object_fields})})},
        {"sn_modify_objects",
         [] {
             return make<msg_sn_modify_objects>([](auto& m) {
                 m.user_name = "bob";
                 m.objects = objects(1);
             });
         },
         joined({request_start(62), text_bytes("bob"), full_list(15, {r.object_fields})})},
        {"sr_create_objects",
         [] {
             return make<msg_sr_create_objects>([](auto& m) {
                 // The lists have different values so that two of them written in the wrong order
                 // would not match. The zero among the private-data timestamps still takes its
                 // byte, which keeps that list as long as the others that run beside it.
                 m.object_ids = {11, 12};
                 m.object_timestamps = {21, 22};
                 m.private_data_timestamps = {0, 32};
                 m.deleted_object_ids = {41};
                 m.last_known_object_timestamp = 300;
                 // The one number in this message with a fixed width of eight bytes; the timestamp
                 // just before it is a varint, AC 02.
                 m.audit_time.value = 0x0102030405060708;
             });
         },
         joined({response_start(58),
                 u64_list({11, 12}),
                 u64_list({21, 22}),
                 u64_list({0, 32}),
                 u64_list({41}),
                 {0xAC, 0x02},
                 raw64(0x0102030405060708)})},
        {"sr_modify_objects",
         [] {
             return make<msg_sr_modify_objects>([](auto& m) {
                 // Unlike the answer to a creation, this one starts directly with the timestamps
                 // and carries no list of object ids. The remaining fields follow in the same
                 // order.
                 m.object_timestamps = {21};
                 m.private_data_timestamps = {31};
                 m.deleted_object_ids = {41, 42};
                 m.last_known_object_timestamp = 300;
                 m.audit_time.value = 0x0102030405060708;
             });
         },
         joined({response_start(61),
                 u64_list({21}),
                 u64_list({31}),
                 u64_list({41, 42}),
                 {0xAC, 0x02},
                 raw64(0x0102030405060708)})},
        {"cr_delete_objects",
         [] { return make<msg_cr_delete_objects>([](auto& m) {
                  m.object_ids = {11, 12};
              }); },
         joined({request_start(63), u64_list({11, 12})})},
        {"sr_delete_objects",
         [] { return make<msg_sr_delete_objects>([](auto& m) { m.deletion_timestamp = 300; }); },
         joined({response_start(64), {0xAC, 0x02}})},
        {"sn_delete_objects",
         [] {
             return make<msg_sn_delete_objects>([](auto& m) {
                 m.user_name = "bob";
                 m.object_ids = {11};
                 m.deletion_timestamp = 300;
             });
         },
         joined({request_start(65), text_bytes("bob"), u64_list({11}), {0xAC, 0x02}})},
        {"cr_upload_object_version_chunk",
         [] {
             return make<msg_cr_upload_object_version_chunk>([](auto& m) {
                 // An owned record rather than a list entry, so its tag and version stand directly
                 // before its fields, with no count and no null indexes.
                 m.change = records().object->clone();
                 m.chunk = ClearBuffer("chunk");
             });
         },
         joined({request_start(66), object_tag, kVersion, r.object_fields, buffer_bytes("chunk")})},
        {"sr_upload_object_version_chunk",
         [] {
             return make<msg_sr_upload_object_version_chunk>([](auto& m) {
                 m.object_timestamp = 300;
                 m.audit_time.value = 0x0102030405060708;
             });
         },
         joined({response_start(67), {0xAC, 0x02}, raw64(0x0102030405060708)})},
        // Two pieces of version 3: its id twice, with both offsets and lengths.
        {"cr_download_object_version_chunks",
         [] {
             return make<msg_cr_download_object_version_chunks>([](auto& m) {
                 m.object_id = 300;
                 // Each call adds one entry to three parallel lists: version id, offset and
                 // length. They go out as three whole lists, not piece by piece: 02 03 03, then 02
                 // 00 80 20 for offsets 0 and 4096, then 02 80 20 BC 05 for lengths 4096 and 700.
                 m.add_piece(3, 0, 4096);
                 m.add_piece(3, 4096, 700);
             });
         },
         joined({request_start(68),
                 {0xAC, 0x02},
                 {0x02, 0x03, 0x03},
                 u64_list({0, 4096}),
                 u64_list({4096, 700})})},
        {"sr_download_object_version_chunks",
         [] {
             return make<msg_sr_download_object_version_chunks>(
                 [](auto& m) { m.pieces = ClearBuffer("pieces"); });
         },
         joined({response_start(69), buffer_bytes("pieces")})},
        {"cr_open_chat",
         [] { return make<msg_cr_open_chat>([](auto& m) { m.session = sample_chat_session(); }); },
         joined({request_start(72), object_bytes(*r.chat)})},
        {"sr_open_chat", [] { return make<msg_sr_open_chat>([](auto& m) { m.chat_id = 300; }); },
         joined({response_start(73), {0xAC, 0x02}})},
        {"sn_open_chat",
         [] { return make<msg_sn_open_chat>([](auto& m) { m.session = sample_chat_session(); }); },
         joined({request_start(74), object_bytes(*r.chat)})},
        {"cr_chat_message",
         [] {
             return make<msg_cr_chat_message>([](auto& m) {
                 m.chat_id = 300;
                 m.message = ClearBuffer("hi");
             });
         },
         joined({request_start(75), {0xAC, 0x02}, buffer_bytes("hi")})},
        {"sr_chat_message", [] { return make<msg_sr_chat_message>([](auto&) {}); }, response_start(76)},
        {"sn_chat_message",
         [] {
             return make<msg_sn_chat_message>([](auto& m) {
                 m.sender = "Carol";
                 m.chat_id = 300;
                 m.message = ClearBuffer("hi");
             });
         },
         joined({request_start(77), text_bytes("Carol"), {0xAC, 0x02}, buffer_bytes("hi")})},
        {"cr_leave_chat", [] { return make<msg_cr_leave_chat>([](auto& m) { m.chat_id = 300; }); },
         joined({request_start(78), {0xAC, 0x02}})},
        {"sr_leave_chat", [] { return make<msg_sr_leave_chat>([](auto&) {}); }, response_start(79)},
        {"sn_leave_chat",
         [] {
             return make<msg_sn_leave_chat>([](auto& m) {
                 m.user_name = "bob";
                 m.chat_id = 300;
             });
         },
         joined({request_start(80), text_bytes("bob"), {0xAC, 0x02}})},

        // Default instances: request id -1 in five bytes, every number 0, every
        // flag false, texts, buffers and lists empty.
        {"default sr_create_objects", [] { return make_default<msg_sr_create_objects>(); },
         joined({varint(58),
                 kVersion,
                 no_request_id,
                 {0x00},
                 empty_text,
                 {0x00, 0x00, 0x00, 0x00, 0x00},
                 raw64(0)})},
        {"default cr_create_objects", [] { return make_default<msg_cr_create_objects>(); },
         joined({varint(57), kVersion, no_request_id, {0x00, 0x00, 0x00}})},
        {"default sr_sync_objects", [] { return make_default<msg_sr_sync_objects>(); },
         joined({varint(50), kVersion, no_request_id, {0x00}, empty_text, {0x00, 0x00, 0x00}})},
        {"default cr_download_object_version_chunks",
         [] { return make_default<msg_cr_download_object_version_chunks>(); },
         joined({varint(68), kVersion, no_request_id, {0x00, 0x00, 0x00, 0x00}})},
        {"default sn_chat_message", [] { return make_default<msg_sn_chat_message>(); },
         joined({varint(77), kVersion, no_request_id, empty_text, {0x00}, empty_buffer})},
        {"default cr_upload_object_version_chunk",
         [] {
             // The expected bytes have the change written in full, with no mark for an absent one,
             // so even the default case supplies an empty object.
             return make_default<msg_cr_upload_object_version_chunk>(
                 [](auto& m) { m.change = std::make_unique<vellumcrest_object>(); });
         },
         [] {
             // Called on the spot while the table is built, because the expected bytes need a
             // named empty object to serialize. The braces after the tag hold version 2 and the
             // five bytes of request id -1 together.
             vellumcrest_object empty;
             return joined(
                 {varint(66), {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, object_bytes(empty), buffer_bytes("")});
         }()},
    };
}

// An envelope of the object bytes cut after n bytes, with a checksum that
// fits, so that the cut reaches the message's own reader.
Bytes cut_after(const Bytes& sent, std::size_t n)
{
    // n must not exceed the length of the object bytes, or the end iterator would pass the end. n
    // of 0 is allowed and leaves an envelope with nothing in it.
    const Bytes object = after_envelope(sent);
    return envelope(Bytes(object.begin(), object.begin() + static_cast<std::ptrdiff_t>(n)));
}

} // namespace

// Checks each case in two steps: the sent bytes against the hand-written layout, then the message
// read from those bytes by sending it again. The asserts stop the test before a refused or wrongly
// typed message is dereferenced.
TEST(ObjectMessages, EveryClassWritesItsFieldsInOrderAndReadsThemBack)
{
    for (const LayoutCase& c : layout_cases()) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<msg> message = c.message();
        const Bytes sent = sent_bytes(*message);
        EXPECT_EQ(after_envelope(sent), c.expected);
        const auto back = received(sent);
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->get_class_tag(), message->get_class_tag());
        // Comparing the bytes of the second send replaces a comparison field by field. A value the
        // reader dropped or put into another field changes them, provided the value differs from
        // the default, which is why the cases fill in distinct values.
        EXPECT_EQ(sent_bytes(*dynamic_cast<msg*>(back.get())), sent);
    }
}

// Compares sets of tags, so the default cases, which repeat classes already listed, add nothing. A
// class present only in the samples or only in the layout cases makes the sets differ.
TEST(ObjectMessages, EveryClassOfTheGroupHasALayoutCase)
{
    std::set<std::uint32_t> covered;
    for (const LayoutCase& c : layout_cases())
        covered.insert(c.message()->get_class_tag());
    std::set<std::uint32_t> group;
    for (const MessageSample& sample : objects_versions_chat_samples())
        group.insert(sample.make()->get_class_tag());
    // Fixes the size of the group as well, because a class taken out of both tables would leave
    // the two sets equal. The 30 tags are 49 to 69 and 72 to 80.
    EXPECT_EQ(group.size(), 30u);
    EXPECT_EQ(covered, group);
}

TEST(ObjectMessages, ReceivedListsKeepTheirNullEntriesInPlace)
{
    const auto sent = sent_bytes(*make<msg_cr_create_objects>([](auto& m) {
        m.objects = objects(2);
        m.skip_unique_id_check = {true, false};
        // The null comes first on purpose: a reader that only collected the entries present would
        // put the private data at index 0, next to the wrong object.
        m.private_data.emplace_back();
        m.private_data.push_back(records().private_data->clone());
    }));
    const auto back = received(sent);
    // The cast gives null both when the bytes were refused and when another class came back, so
    // the one assert below covers both.
    auto* request = dynamic_cast<msg_cr_create_objects*>(back.get());
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->objects.size(), 2u);
    EXPECT_EQ(request->objects[1]->get_object_id(), records().object->get_object_id());
    EXPECT_EQ(request->skip_unique_id_check, (std::vector<bool>{true, false}));
    ASSERT_EQ(request->private_data.size(), 2u);
    EXPECT_EQ(request->private_data[0], nullptr);
    ASSERT_NE(request->private_data[1], nullptr);
    EXPECT_EQ(request->private_data[1]->get_object_id(), records().private_data->get_object_id());
}

// Every prefix of every sample is refused with a log line: no field reads
// past the bytes it was given, whatever its count promises.
TEST(ObjectMessages, MessagesCutShortAnywhereAreRefused)
{
    for (const MessageSample& sample : objects_versions_chat_samples()) {
        SCOPED_TRACE(sample.name);
        const std::unique_ptr<msg> message = sample.make();
        const Bytes sent = sent_bytes(*message);
        const std::size_t length = after_envelope(sent).size();
        // Stops one short of the full length, because the whole object is a valid message and
        // would be accepted.
        for (std::size_t n = 0; n < length; ++n) {
            // A new capture for each cut, so that a line logged for an earlier cut cannot satisfy
            // the check below.
            LogCapture log;
            std::unique_ptr<vellumcrest_serialized_object> out;
            const Bytes cut = cut_after(sent, n);
            // Calls msg::recv directly instead of received, so that its return value is asserted
            // itself and a failure names the cut. The assert ends the test at the first cut that
            // is accepted.
            ASSERT_FALSE(msg::recv(static_cast<std::uint32_t>(cut.size()), cut.data(), out))
                << "cut after " << n;
            EXPECT_EQ(out, nullptr);
            ASSERT_TRUE(log.contains("msg::recv: corrupt data"));
        }
    }
}

// Counts far beyond the bytes that follow: refused before anything of that
// size is made.
TEST(ObjectMessages, ListCountsBeyondTheBytesLeftAreRefused)
{
    // These counts must stay within the limits of their list kinds. A larger one could be refused
    // for its size alone, and the buffer underflow line that the test looks for would then be
    // missing.
    const Bytes huge_plain = varint(0x7FFFFF);  // within the plain-list limit
    const Bytes huge_sparse = varint(0x100000); // within the record-list limit
    struct Case
    {
        const char* name;
        Bytes object;
    };
    // The fields ahead of the oversized count are well formed, so the reader gets as far as the
    // count. In the download case the object id 5 and a version list of one entry come first, then
    // offsets that claim 8388607 entries with one byte left.
    const Case cases[] = {
        {"u64 list", joined({response_start(50), {0x01, 0x00}, huge_plain, {0x05}})},
        {"u32 list", joined({request_start(51), huge_plain, {0x00}})},
        {"bool list", joined({request_start(57), {0x00}, huge_plain, {0x01}, {0x00}})},
        {"record list", joined({request_start(55), huge_sparse, {0x00}, varint(17), kVersion})},
        {"null-index list", joined({request_start(55), huge_sparse, huge_sparse, {0x00}})},
        {"offsets of a download", joined({request_start(68), {0x05}, {0x01, 0x03}, huge_plain, {0x00}})},
        {"chunk bytes", joined({request_start(66),
                                object_bytes(*records().object),
                                varint(89),
                                kVersion,
                                varint(0x7FFFFF),
                                {0x00}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // The envelope gets a checksum that fits its contents, so the refusal comes from reading
        // the fields and not from the envelope check.
        EXPECT_EQ(received(envelope(c.object)), nullptr);
        EXPECT_TRUE(log.contains("vellumcrest_serialization_buffer::advance_position: buffer underflow"));
        EXPECT_TRUE(log.contains("msg::recv: corrupt data"));
    }
}

// The element class of each record list is fixed: an object where private
// data belongs, or the other way round, is refused.
TEST(ObjectMessages, RecordListsRefuseElementsOfAnotherClass)
{
    const Records& r = records();
    // The two messages differ only in their last letter, which tells whether the class was refused
    // as a list element or as an owned record. Checking the whole text shows that the intended
    // path was taken.
    const char* kInListOfAnotherClass = "vellumcrest_serializer::bufferize: invalid class tag z";
    const char* kOwnedOfAnotherClass = "vellumcrest_serializer::bufferize: invalid class tag y";
    struct Case
    {
        const char* name;
        Bytes object;
        const char* logged;
    };
    // Apart from the wrong class, the bytes are complete and consistent. The first case still
    // carries one flag, 01 00, and a private-data list with one null, 01 01 00, to match its
    // single object, so the element class is the only reason to refuse it.
    const Case cases[] = {
        {"private data in the object list of a creation",
         joined(
             {request_start(57), full_list(17, {r.private_data_fields}), {0x01, 0x00}, {0x01, 0x01, 0x00}}),
         kInListOfAnotherClass},
        {"an object in the private-data list of a creation",
         joined({request_start(57),
                 full_list(15, {r.object_fields}),
                 {0x01, 0x00},
                 full_list(15, {r.object_fields})}),
         kInListOfAnotherClass},
        {"an object in a private-data sync",
         joined({response_start(54), {0x01, 0x00}, full_list(15, {r.object_fields})}), kInListOfAnotherClass},
        {"private data as an upload's change",
         joined({request_start(66), object_bytes(*r.private_data), buffer_bytes("")}), kOwnedOfAnotherClass},
        {"an object as a chat session", joined({request_start(72), object_bytes(*r.object)}),
         kOwnedOfAnotherClass},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(received(envelope(c.object)), nullptr);
        EXPECT_TRUE(log.contains(c.logged));
        EXPECT_TRUE(log.contains("msg::recv: corrupt data"));
    }
}
