// Samples of the object, version and chat messages. The records they carry are
// the fuzz corpus's records of those classes (real keys, signatures, audits
// and versions), read afresh for every sample.
#include "message_samples_objects.h"
#include "message_samples.h"

#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace vc::test {

namespace {

// Reads the whole file under fuzz/corpus and decodes it as Record, with Record::kClassTag telling
// the decoder which class to expect. The caller owns the result. A file that does not open gives
// zero bytes here, so the outcome rests on the decoder's status; a status that is not ok is thrown
// as a runtime_error naming the path and the reason.
template <class Record> std::unique_ptr<Record> corpus_record(const std::string& relative_path)
{
    const std::filesystem::path path = source_dir() / "fuzz" / "corpus" / relative_path;
    std::ifstream in(path, std::ios::binary);
    // The stream buffer iterators take the bytes raw, with no whitespace skipped. The extra
    // parentheses round the first argument are needed: without them the line would declare a
    // function named bytes.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    std::unique_ptr<vellumcrest_serialized_object> object;
    const vc::Status status = try_serialize_object_from_array(
        static_cast<std::uint32_t>(bytes.size()), bytes.data(),
        &vellumcrest_engine_serializer::object_builder, Record::kClassTag, object);
    if (!status.ok())
        throw std::runtime_error("sample record " + path.string() + ": " + status.reason());
    // Ownership moves from the base pointer to a pointer of the concrete type. The static_cast
    // checks nothing at run time; it relies on the class tag passed to the decoder above.
    return std::unique_ptr<Record>(static_cast<Record*>(object.release()));
}

// Lists with a null between two records, so that the null-index list and the
// one tag and version of the list are both on the wire.
msg_object_list sample_objects()
{
    // Three slots: index 0 a record, index 1 null, index 2 a different record. Lists elsewhere
    // that run parallel to this one therefore carry three entries.
    msg_object_list objects;
    objects.push_back(sample_object());
    objects.emplace_back();
    objects.push_back(corpus_record<vellumcrest_object>("object/locked_and_rolled_back"));
    return objects;
}

// The same shape as sample_objects, with the null at index 1. The two records are equal in content
// but are decoded separately, because each slot owns its own.
msg_private_data_list sample_private_data()
{
    msg_private_data_list records;
    records.push_back(sample_private_data_record());
    records.emplace_back();
    records.push_back(sample_private_data_record());
    return records;
}

// The ids do not fit in 32 bits: 0x10000002a is 1 in the high half and 0x2a in the low half, so a
// field cut to 32 bits would come back as 42 and fail a comparison.
const std::vector<std::uint64_t> kIds = {0x10000002a, 0x10000002b, 0x10000002c};
const std::vector<std::uint64_t> kTimestamps = {1700000101, 1700000102, 1700000103};
constexpr std::uint64_t kTimestamp = 1700000200;
constexpr std::int64_t kAuditTime = 0x00000000655C4E80;
// The two halves differ, 7 above and 9 below, so both a lost high half and swapped halves change
// the value.
constexpr std::uint64_t kChatId = 0x0000000700000009;

// Shared by the create and modify requests, which have these three members under the same names.
// It is passed as a function pointer, so the message class has to be spelled out at the call.
template <class M> void fill_object_batch(M& m)
{
    m.objects = sample_objects();
    // One flag for each slot of the object list, the null slot included, so the count stays at
    // three if sample_objects does.
    m.skip_unique_id_check = {true, false, false};
    m.private_data = sample_private_data();
}

// Shared by the create and modify notifications, which name a user and carry the objects
// themselves.
template <class M> void fill_object_notification(M& m)
{
    m.user_name = "bob";
    m.objects = sample_objects();
}

// Appends the object and private data samples to s. Building the table reads no file: the lambdas
// run when a sample's make is called, so a corpus record that fails to decode throws there and not
// here. The lambdas can take auto& because populated's explicit template argument fixes the
// message type.
void add_object_samples(std::vector<MessageSample>& s)
{
    s.push_back(populated<msg_cr_sync_objects>("cr_sync_objects",
                                               [](auto& m) { m.last_known_timestamp = kTimestamp; }));
    s.push_back(populated<msg_sr_sync_objects>("sr_sync_objects", [](auto& m) {
        m.complete = true;
        m.database_out_of_step = true;
        m.changed_object_ids = kIds;
    }));
    s.push_back(populated<msg_cr_get_changed_objects>("cr_get_changed_objects", [](auto& m) {
        // Zero, an ordinary value and the largest number that fits in 32 bits, so both ends of
        // that range go over the wire.
        m.audit_timestamps = {0, 1700000050, 0xFFFFFFFF};
    }));
    s.push_back(populated<msg_sr_get_changed_objects>("sr_get_changed_objects", [](auto& m) {
        m.complete = true;
        m.objects = sample_objects();
        m.deleted_object_ids = kIds;
        m.last_known_object_timestamp = kTimestamp;
    }));
    s.push_back(populated<msg_cr_sync_object_private_data>(
        "cr_sync_object_private_data", [](auto& m) { m.last_known_timestamp = kTimestamp; }));
    s.push_back(populated<msg_sr_sync_object_private_data>("sr_sync_object_private_data", [](auto& m) {
        m.complete = true;
        m.database_out_of_step = true;
        m.private_data = sample_private_data();
    }));
    s.push_back(populated<msg_cr_set_object_private_data>(
        "cr_set_object_private_data", [](auto& m) { m.private_data = sample_private_data(); }));
    s.push_back(populated<msg_sr_set_object_private_data>(
        "sr_set_object_private_data", [](auto& m) { m.private_data_timestamps = kTimestamps; }));
    s.push_back(
        populated<msg_cr_create_objects>("cr_create_objects", &fill_object_batch<msg_cr_create_objects>));
    s.push_back(
        populated<msg_cr_modify_objects>("cr_modify_objects", &fill_object_batch<msg_cr_modify_objects>));
    s.push_back(populated<msg_sn_create_objects>("sn_create_objects",
                                                 &fill_object_notification<msg_sn_create_objects>));
    s.push_back(populated<msg_sn_modify_objects>("sn_modify_objects",
                                                 &fill_object_notification<msg_sn_modify_objects>));
    s.push_back(populated<msg_sr_create_objects>("sr_create_objects", [](auto& m) {
        m.object_ids = kIds;
        m.object_timestamps = kTimestamps;
        // The zero stands at index 1, the same place as the null in sample_private_data. The
        // modify response below turns the pattern round, with zeros at both ends and a value in
        // the middle.
        m.private_data_timestamps = {1700000111, 0, 1700000113};
        // This id is not one of kIds, so exchanging the created and the deleted list would be
        // noticed.
        m.deleted_object_ids = {0x100000001};
        m.last_known_object_timestamp = kTimestamp;
        m.audit_time.value = kAuditTime;
    }));
    s.push_back(populated<msg_sr_modify_objects>("sr_modify_objects", [](auto& m) {
        m.object_timestamps = kTimestamps;
        m.private_data_timestamps = {0, 1700000112, 0};
        m.deleted_object_ids = {0x100000001};
        m.last_known_object_timestamp = kTimestamp;
        m.audit_time.value = kAuditTime;
    }));
    s.push_back(populated<msg_cr_delete_objects>("cr_delete_objects", [](auto& m) { m.object_ids = kIds; }));
    s.push_back(populated<msg_sr_delete_objects>("sr_delete_objects",
                                                 [](auto& m) { m.deletion_timestamp = kTimestamp; }));
    s.push_back(populated<msg_sn_delete_objects>("sn_delete_objects", [](auto& m) {
        m.user_name = "bob";
        m.object_ids = kIds;
        m.deletion_timestamp = kTimestamp;
    }));
}

// Appends the upload and download samples. Only the upload request needs a separate default
// instance, because it owns a record, the change.
void add_version_samples(std::vector<MessageSample>& s)
{
    s.push_back(populated<msg_cr_upload_object_version_chunk>("cr_upload_object_version_chunk", [](auto& m) {
        m.change = corpus_record<vellumcrest_object>("object/change_of_an_upload");
        m.chunk = ClearBuffer("the bytes of one chunk of the upload stream");
    }));
    // An empty object in place of the null that the class starts with; the chunk is left as
    // constructed.
    s.push_back(default_with<msg_cr_upload_object_version_chunk>(
        "cr_upload_object_version_chunk_default",
        [](auto& m) { m.change = std::make_unique<vellumcrest_object>(); }));
    s.push_back(populated<msg_sr_upload_object_version_chunk>("sr_upload_object_version_chunk", [](auto& m) {
        m.object_timestamp = kTimestamp;
        m.audit_time.value = kAuditTime;
    }));
    s.push_back(
        populated<msg_cr_download_object_version_chunks>("cr_download_object_version_chunks", [](auto& m) {
            m.object_id = 0x10000002a;
            // The six numbers in these two calls are all different, so a value that lands in the
            // wrong field or the wrong piece shows up.
            m.add_piece(1, 4096, 65536);
            m.add_piece(2, 0, 700);
        }));
    s.push_back(
        populated<msg_sr_download_object_version_chunks>("sr_download_object_version_chunks", [](auto& m) {
            m.pieces = ClearBuffer("the bytes of every piece asked for, in request order");
        }));
}

// Appends the chat samples. Both the request and the notification that open a chat own a session,
// so each comes as a pair, one populated and one default.
void add_chat_samples(std::vector<MessageSample>& s)
{
    // Generic, so that one lambda serves both message classes. It decodes a new session on each
    // run, which it must, since the message takes ownership of it.
    const auto chat = [](auto& m) { m.session = sample_chat_session(); };
    const auto empty_chat = [](auto& m) { m.session = std::make_unique<vellumcrest_chat_session>(); };
    s.push_back(populated<msg_cr_open_chat>("cr_open_chat", chat));
    s.push_back(default_with<msg_cr_open_chat>("cr_open_chat_default", empty_chat));
    s.push_back(populated<msg_sn_open_chat>("sn_open_chat", chat));
    s.push_back(default_with<msg_sn_open_chat>("sn_open_chat_default", empty_chat));
    s.push_back(populated<msg_sr_open_chat>("sr_open_chat", [](auto& m) { m.chat_id = kChatId; }));
    s.push_back(populated<msg_cr_chat_message>("cr_chat_message", [](auto& m) {
        m.chat_id = kChatId;
        m.message = ClearBuffer("a chat message encrypted with the chat key");
    }));
    // The empty lambda has the same effect as leaving fill out: the message carries just what
    // populated sets itself.
    s.push_back(populated<msg_sr_chat_message>("sr_chat_message", [](auto&) {}));
    s.push_back(populated<msg_sn_chat_message>("sn_chat_message", [](auto& m) {
        m.sender = "Carol";
        m.chat_id = kChatId;
        m.message = ClearBuffer("a chat message encrypted with the chat key");
    }));
    s.push_back(populated<msg_cr_leave_chat>("cr_leave_chat", [](auto& m) { m.chat_id = kChatId; }));
    s.push_back(populated<msg_sr_leave_chat>("sr_leave_chat", [](auto&) {}));
    s.push_back(populated<msg_sn_leave_chat>("sn_leave_chat", [](auto& m) {
        m.user_name = "bob";
        m.chat_id = kChatId;
    }));
}

} // namespace

// Each call decodes the file again, so the caller may change or give away the result without
// touching another sample. Throws runtime_error when the record cannot be decoded, as do the two
// functions below.
std::unique_ptr<vellumcrest_object> sample_object()
{
    return corpus_record<vellumcrest_object>("object/shared_with_versions");
}

std::unique_ptr<vellumcrest_object_private_data> sample_private_data_record()
{
    return corpus_record<vellumcrest_object_private_data>("serialization/object_private_data");
}

std::unique_ptr<vellumcrest_chat_session> sample_chat_session()
{
    return corpus_record<vellumcrest_chat_session>("chat_session/three_users");
}

// The three helpers only append, so their order here decides nothing but the order of the samples
// in the list.
std::vector<MessageSample> objects_versions_chat_samples()
{
    std::vector<MessageSample> samples;
    add_object_samples(samples);
    add_version_samples(samples);
    add_chat_samples(samples);
    return samples;
}

} // namespace vc::test
