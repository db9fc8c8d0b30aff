// A user's private data for one object: stored encrypted under the owner's
// private-data key, and read back as null (none stored, or damaged on its way
// back from the server, then with a trace-log line) instead of ending the
// process.
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_test_support.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

using namespace vc::test;

namespace {

// The stored form of a private data record, any field settable, as the
// server may send it.
class PrivateDataLayout : public vellumcrest_serialized_object
{
public:
    // Sharing the real record's class tag is what lets read_record turn these bytes into a
    // vellumcrest_object_private_data.
    std::uint32_t get_class_tag() const override { return vellumcrest_object_private_data::kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return 2; }
    std::uint32_t get_class_version() const override { return 2; }
    void bufferize(vellumcrest_serializer& s) override
    {
        // The fields go out in the order of these calls, so the order has to stay the one in which
        // the real record reads them.
        s.bufferize(object_id);
        s.bufferize(timestamp);
        s.bufferize(user_name);
        s.bufferize_raw64(time);
        s.bufferize(key_index);
        // The cast selects the overload for a nested serialized object, which both buffers need.
        s.bufferize(static_cast<vellumcrest_serialized_object&>(data_key));
        s.bufferize(static_cast<vellumcrest_serialized_object&>(encrypted_data));
    }

    // The defaults describe a record of alice's under key set 0 with both buffers empty; a case
    // changes just the fields it is about.
    std::uint64_t object_id = 5;
    std::uint64_t timestamp = 0;
    std::string user_name = "alice";
    std::int64_t time = 0;
    std::int32_t key_index = 0;
    ClearBuffer data_key;
    ClearBuffer encrypted_data;
};

// Writes the layout and reads the bytes back as the real class. A failed read is recorded without
// stopping the test, so the caller has to check for null before using the result.
std::unique_ptr<vellumcrest_object_private_data> read_record(PrivateDataLayout& layout)
{
    std::unique_ptr<vellumcrest_object_private_data> read;
    EXPECT_TRUE(IsOk(read_envelope(serialize_to_bytes(layout), read)));
    return read;
}

// Supplies the engine's object builder and, unless told otherwise, expects the class that notes()
// makes. A null result means that no data could be read.
std::unique_ptr<vellumcrest_serialized_object>
private_data_of(const vellumcrest_object_private_data& record, vellumcrest_crypto_manager& crypto,
                vellumcrest_user& owner, std::uint32_t tag = vellumcrest_user_activity::kClassTag)
{
    return record.get_private_data(crypto, owner, &vellumcrest_engine_serializer::object_builder, tag);
}

vellumcrest_user_activity notes(const char* text)
{
    vellumcrest_user_activity object;
    object.username = "alice";
    object.status_text = text;
    return object;
}

// The cast is unchecked and the pointer leads into the object: it must be a non-null
// vellumcrest_user_activity that outlives the use of the text.
const char* status_of(const std::unique_ptr<vellumcrest_serialized_object>& object)
{
    return static_cast<const vellumcrest_user_activity&>(*object).status_text.c_str();
}

} // namespace

TEST(ObjectPrivateData, StoredDataReadsBackUnderTheKeySetThatStoredItAlsoInACloneAndACopyFromTheServer)
{
    KeySession session;
    auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
    vellumcrest_object_private_data record;
    record.set_object_id(5);
    record.set_username("alice");
    record.set_time(1700000000);
    auto stored = notes("read later");
    record.set_private_data(session.crypto, *alice, &stored);
    EXPECT_EQ(record.get_key_index(), 0);

    // With a second key set in place, the record still names index 0. The reads below succeed only
    // if the key set is picked by that index and not by being the newest.
    alice->make_key_set(session.crypto, -1);
    record.set_record_number(9);
    // The clone must report itself as not stored although the original was just given a record
    // number, while the serialized bytes of the two stay equal.
    const auto clone = record.clone();
    EXPECT_FALSE(clone->is_stored());
    EXPECT_EQ(object_bytes(*clone), object_bytes(record));
    std::unique_ptr<vellumcrest_object_private_data> from_server;
    ASSERT_TRUE(IsOk(read_object_bytes(object_bytes(record), from_server)));
    // A nonzero timestamp is what a record from the server carries; with both buffers present it
    // must not get in the way of reading.
    from_server->set_timestamp(77);
    for (const vellumcrest_object_private_data* copy : {&record, clone.get(), from_server.get()}) {
        const auto read = private_data_of(*copy, session.crypto, *alice);
        ASSERT_NE(read, nullptr);
        EXPECT_STREQ(status_of(read), "read later");
    }

    // Storing again replaces the earlier data and uses the newest key set, so the index moves from
    // 0 to 1.
    auto newer = notes("done");
    record.set_private_data(session.crypto, *alice, &newer);
    EXPECT_EQ(record.get_key_index(), 1);
    EXPECT_STREQ(status_of(private_data_of(record, session.crypto, *alice)), "done");
}

TEST(ObjectPrivateData, RecordsWithoutDataOrDamagedReadAsNone)
{
    KeySession session;
    auto& crypto = session.crypto;
    auto alice = make_user_with_keys(crypto, "alice", "alice pass phrase");
    // Same user name but different keys, so the case that uses this owner can fail on the keys
    // alone.
    auto other = make_user_with_keys(crypto, "alice", "other pass phrase");
    vellumcrest_object_private_data good;
    auto stored = notes("read later");
    good.set_private_data(crypto, *alice, &stored);

    // Copies only the buffers asked for from the good record; the others stay empty. This gives
    // each mix of timestamp, key and data that the consistency cases need.
    const auto layout_of = [&](std::uint64_t timestamp, bool key, bool data) {
        PrivateDataLayout layout;
        layout.timestamp = timestamp;
        if (key)
            layout.data_key = good.get_data_key();
        if (data)
            layout.encrypted_data = good.get_encrypted_data();
        return layout;
    };
    PrivateDataLayout damaged_package = layout_of(3, true, true);
    // Flipping one bit in the middle keeps the size unchanged, so the damage shows only when the
    // package is opened. The buffer must not be empty, or the index would lie outside it.
    damaged_package.encrypted_data[damaged_package.encrypted_data.GetSize() / 2] ^= 0x01;
    PrivateDataLayout damaged_key = layout_of(3, true, true);
    damaged_key.data_key[damaged_key.data_key.GetSize() / 2] ^= 0x01;
    PrivateDataLayout no_such_key_set = layout_of(3, true, true);
    // Alice has one key set, at index 0, so index 1 is the first she lacks.
    no_such_key_set.key_index = 1;
    PrivateDataLayout not_an_envelope = layout_of(3, false, false);
    // These bytes are encrypted properly under alice's own key, so opening them succeeds and the
    // failure comes from the later step that reads an object out of them.
    crypto.indirect_encrypt_buffer_with_symmetric_key(
        alice->get_private_data_symmetric_key(crypto, 0), ClearBuffer("not an envelope"),
        not_an_envelope.data_key, not_an_envelope.encrypted_data);

    struct Case
    {
        const char* what;
        PrivateDataLayout layout;
        vellumcrest_user* owner;
        std::uint32_t tag;
        const char* logged; // null: none stored, nothing logged
    };
    const std::uint32_t activity = vellumcrest_user_activity::kClassTag;
    const std::string prefix = "vellumcrest_object_private_data::get_private_data: ";
    // The cases follow the stages of a read: consistency, key index, opening, reading. No buffers
    // with timestamp 0 means that nothing was ever stored and is silent; no buffers with timestamp
    // 8, or one buffer without the other, is inconsistent.
    Case cases[] = {
        {"made locally, never stored", layout_of(0, false, false), alice.get(), activity, nullptr},
        {"no buffers from the server", layout_of(8, false, false), alice.get(), activity,
         "inconsistent private data"},
        {"a key without data", layout_of(0, true, false), alice.get(), activity, "inconsistent private data"},
        {"data without its key", layout_of(8, false, true), alice.get(), activity,
         "inconsistent private data"},
        {"a key index the owner lacks", std::move(no_such_key_set), alice.get(), activity,
         "invalid key index"},
        {"a damaged package", std::move(damaged_package), alice.get(), activity,
         "private data does not open"},
        {"a damaged data key", std::move(damaged_key), alice.get(), activity, "private data does not open"},
        {"another owner's keys", layout_of(3, true, true), other.get(), activity,
         "private data does not open"},
        {"data of another class", layout_of(3, true, true), alice.get(), vellumcrest_user::kClassTag,
         "private data does not read"},
        {"bytes that are no object", std::move(not_an_envelope), alice.get(), activity,
         "private data does not read"},
    };
    // The loop variable is not const because serializing a layout calls its non-const bufferize.
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto record = read_record(c.layout);
        ASSERT_NE(record, nullptr);
        // Capturing starts after the record was read, so the lines seen come from get_private_data
        // and not from read_record.
        LogCapture log;
        EXPECT_EQ(private_data_of(*record, crypto, *c.owner, c.tag), nullptr);
        if (c.logged == nullptr) {
            EXPECT_TRUE(log.messages().empty());
        } else {
            EXPECT_TRUE(log.contains(prefix + c.logged));
        }
    }
}

TEST(ObjectPrivateDataDeathTest, StoringWhatTheProgramDidNotMakeIsFatal)
{
    // The bodies capture nothing, so each builds its own session and objects. The last string of a
    // case names the function expected to end the process.
    static const FatalCase kCases[] = {
        {"no object",
         [] {
             KeySession session;
             auto alice = make_user_with_keys(session.crypto, "alice", "alice pass phrase");
             vellumcrest_object_private_data().set_private_data(session.crypto, *alice, nullptr);
         },
         "vellumcrest_object_private_data::set_private_data"},
        {"an owner without key sets",
         [] {
             KeySession session;
             auto object = notes("x");
             // The object is valid and the user exists but was made without keys, which leaves the
             // missing key set as the only reason to fail.
             vellumcrest_object_private_data().set_private_data(session.crypto, *make_user("alice"), &object);
         },
         "vellumcrest_object_private_data::set_private_data"},
    };
    expect_fatal_cases(kCases);
}
