// The login, user, office data and share-group messages on the wire: the byte
// layouts a peer relies on, the recovery-material response whose user follows
// a success only, reads that must be refused without ending the process, and
// the writer mistakes that are program errors.
#include "message_test_support.h"

#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "support/fatal_cases.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace user_messages_test {

using namespace vc::test;

namespace {

const Bytes kVersion = {0x02};
const Bytes kRequestId7 = {0x07};
// As an unsigned 32-bit varint, -1 is 32 one bits: four bytes carry 7 bits each with the
// continuation bit set, and the last carries the remaining 4 as 0x0F.
const Bytes kMinusOne = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
// The common start of a successful response: the success byte, then the error text, which is
// written even when empty.
const Bytes kSucceeded = joined({{0x01}, text_bytes("")});

// One user per name, cloned for every use: a new user's hashed pass phrase is
// stamped with the current second, so two users made apart can differ.
std::unique_ptr<vellumcrest_user> named_user(const std::string& name)
{
    static std::map<std::string, std::unique_ptr<vellumcrest_user>> made;
    // A reference into the map, so filling it below stores the user for later calls. A name seen
    // for the first time yields a null entry.
    std::unique_ptr<vellumcrest_user>& user = made[name];
    if (user == nullptr) {
        user = std::make_unique<vellumcrest_user>();
        user->set_username(name);
        user->set_officename("acme");
    }
    // The caller gets its own copy and may give it away to a message, while the stored user stays
    // as it was for the expected bytes.
    return user->clone();
}

Bytes user_bytes(const std::string& name)
{
    return object_bytes(*named_user(name));
}

// The fields that start a message body: class tag, version, request id. The id goes through an
// unsigned cast, so -1 takes five bytes and 7 takes one.
template <class M> Bytes header(std::int32_t request_id = 7)
{
    return joined({varint(M::kClassTag), kVersion, varint(static_cast<std::uint32_t>(request_id))});
}

// Both sides are functions, so messages and expected bytes are built when the test runs and not
// while the static table is initialized.
struct ByteExample
{
    const char* what;
    std::function<std::unique_ptr<msg>()> make;
    std::function<Bytes()> expected; // after the envelope's 5 bytes
};

// Sets the id that header() expects by default. Callers must name M, because it cannot be deduced
// from a lambda with an auto parameter.
template <class M> std::unique_ptr<msg> with_id_7(const std::function<void(M&)>& fill)
{
    auto message = std::make_unique<M>();
    message->request_id = 7;
    fill(*message);
    return message;
}

const ByteExample kByteExamples[] = {
    {"a refused recovery-material response ends after the error text",
     [] {
         return with_id_7<msg_sr_get_user_key_recovery_material>(
             [](auto& m) { m.error_text = "no material"; });
     },
     [] {
         return joined({header<msg_sr_get_user_key_recovery_material>(), {0x00}, text_bytes("no material")});
     }},
    {"a granted recovery-material response carries the user after the error text",
     [] {
         return with_id_7<msg_sr_get_user_key_recovery_material>([](auto& m) {
             m.success = true;
             m.user = named_user("bob");
         });
     },
     [] {
         // Both sides clone the same stored user, so the time-stamped hash inside it matches byte
         // for byte.
         return joined({header<msg_sr_get_user_key_recovery_material>(), kSucceeded, user_bytes("bob")});
     }},
    {"a login carries the office name before the user name",
     [] {
         // The fields are set in the opposite order to the expected bytes, which shows that the
         // layout and not the assignment order decides.
         return with_id_7<msg_cr_login>([](auto& m) {
             m.user_name = "alice";
             m.office_name = "acme";
         });
     },
     [] {
         return joined({header<msg_cr_login>(), text_bytes("acme"), text_bytes("alice")});
     }},
    {"an unfilled greeting writes its -1 numbers in five bytes each",
     [] { return std::make_unique<msg_sn_init>(); },
     [] {
         ClearBuffer no_key_data;
         // A greeting that was never given a request id carries -1 there too, hence header(-1).
         return joined({header<msg_sn_init>(-1), kMinusOne, kMinusOne, kMinusOne, text_bytes(""),
                        text_bytes(""), text_bytes(""), kMinusOne, kMinusOne, object_bytes(no_key_data)});
     }},
    {"an unfilled login response writes its round count as -1 between salt and challenge",
     [] { return with_id_7<msg_sr_login>([](auto&) {}); },
     [] {
         ClearBuffer empty;
         return joined({header<msg_sr_login>(),
                        {0x00},
                        text_bytes(""),
                        object_bytes(empty),
                        kMinusOne,
                        object_bytes(empty)});
     }},
    {"a user batch without new office data still carries both records, ignored by the flags",
     [] {
         return with_id_7<msg_sr_sync_users>([](auto& m) {
             m.success = true;
             m.complete = true;
         });
     },
     [] {
         vellumcrest_office_data office_data;
         vellumcrest_share_groups share_groups;
         // Only the first of the three flag bytes is set. The default office data and share groups
         // are still written in full, so the fields after them keep their places whatever the
         // flags say.
         return joined({header<msg_sr_sync_users>(),
                        kSucceeded,
                        {0x01, 0x00, 0x00},
                        object_bytes(office_data),
                        {0x00},
                        object_bytes(share_groups),
                        {0x00},
                        {0x00}});
     }},
    {"a user-manager response sends the audit time as 8 raw bytes after the varints",
     [] {
         return with_id_7<msg_sr_manage_users>([](auto& m) {
             m.success = true;
             m.details = true;
             m.user_timestamps = {1, 300};
             m.log_object_id = 5;
             m.log_object_timestamp = 6;
             m.audit_time.value = 0x0102030405060708;
         });
     },
     [] {
         // The timestamp list is its count, 2, then 1 and 300 as varints. 300 is 2 * 128 + 44, so
         // the low byte is 44 with the continuation bit, 0xAC, followed by 0x02. The audit time is
         // fixed-width and little-endian, so 0x08 comes first.
         return joined({header<msg_sr_manage_users>(),
                        kSucceeded,
                        {0x01},
                        {0x02, 0x01, 0xAC, 0x02},
                        {0x05, 0x06},
                        {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}});
     }},
    {"a key-recovery response carries the new user timestamp after the common fields",
     [] {
         return with_id_7<msg_sr_recover_user_key>([](auto& m) {
             m.success = true;
             m.user_timestamp = 0x81;
         });
     },
     [] {
         // 0x81 is 129, the first value range that needs a second varint byte: 1 with the
         // continuation bit gives 0x81, then 0x01.
         return joined({header<msg_sr_recover_user_key>(), kSucceeded, {0x81, 0x01}});
     }},
    {"a user-status response has the common fields only",
     [] { return with_id_7<msg_sr_change_user_status>([](auto& m) { m.error_text = "busy"; }); },
     [] {
         return joined({header<msg_sr_change_user_status>(), {0x00}, text_bytes("busy")});
     }},
};

TEST(UserMessages, ByteExamples)
{
    for (const ByteExample& example : kByteExamples) {
        SCOPED_TRACE(example.what);
        const std::unique_ptr<msg> message = example.make();
        const Bytes sent = sent_bytes(*message);
        EXPECT_EQ(after_envelope(sent), example.expected());
        // The bytes are also read back, to show that the reader accepts what the writer produces.
        // Only the class tag is compared, so field values are covered by the byte comparison
        // alone.
        const auto back = received(sent);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->get_class_tag(), message->get_class_tag());
    }
}

TEST(UserMessages, RecoveryMaterialReadsItsUserOnlyAfterASuccess)
{
    // The bytes are put together by hand, so the reader is tested without relying on the writer.
    // No user follows the error text, and the read must succeed without one.
    const auto refused = received(envelope(
        joined({header<msg_sr_get_user_key_recovery_material>(), {0x00}, text_bytes("no material")})));
    auto* without = dynamic_cast<msg_sr_get_user_key_recovery_material*>(refused.get());
    ASSERT_NE(without, nullptr);
    EXPECT_FALSE(without->success);
    EXPECT_EQ(without->user, nullptr);

    const auto granted = received(
        envelope(joined({header<msg_sr_get_user_key_recovery_material>(), kSucceeded, user_bytes("bob")})));
    auto* with = dynamic_cast<msg_sr_get_user_key_recovery_material*>(granted.get());
    ASSERT_NE(with, nullptr);
    // Stops the test before the user is dereferenced if the reader left it null.
    ASSERT_NE(with->user, nullptr);
    EXPECT_EQ(with->user->get_username(), "bob");
}

// Outside data: each body is refused by msg::recv, which returns false.
struct RefusedBody
{
    const char* what;
    std::function<Bytes()> body;
};

// Most bodies begin with a correct header, so the refusal comes from the contents. Counts and
// lengths from outside must be checked against the bytes that are left: one list claims 0x7FFFFF
// entries, over eight million, with a single byte behind it.
const RefusedBody kRefusedBodies[] = {
    {"a success without the recovery material's user",
     [] {
         return joined({header<msg_sr_get_user_key_recovery_material>(), kSucceeded});
     }},
    {"a timestamp list claiming more entries than bytes left",
     [] {
         return joined({header<msg_sr_set_user_key_signatures>(), kSucceeded, varint(0x7FFFFF), {0x01}});
     }},
    {"a user list at the entry limit with nothing behind its empty null list",
     [] {
         // 0x100000 entries is still an allowed count, so the refusal has to come from the missing
         // entries. The next case is one higher and fails on the count itself.
         return joined({header<msg_sn_manage_users>(), varint(0x100000), {0x00}});
     }},
    {"a user list above the entry limit",
     [] {
         return joined({header<msg_sn_manage_users>(), varint(0x100001)});
     }},
    {"a user list whose entries are activities",
     [] {
         // The count of 1 and the empty null list are valid and the entry is a well-formed object,
         // but of the wrong class for a list of users.
         vellumcrest_user_activity activity;
         return joined({header<msg_sn_manage_users>(), {0x01, 0x00}, object_bytes(activity)});
     }},
    {"share groups where the user batch carries its office data",
     [] {
         vellumcrest_share_groups share_groups;
         // Both kinds of record are serialized objects, so the reader has to check the class it
         // finds in each place and not just that an object can be read.
         return joined({header<msg_sr_sync_users>(),
                        kSucceeded,
                        {0x01, 0x00, 0x01},
                        object_bytes(share_groups),
                        {0x00},
                        object_bytes(share_groups),
                        {0x00},
                        {0x00}});
     }},
    {"a greeting whose server key data claims more bytes than are left",
     [] {
         return joined({header<msg_sn_init>(), kMinusOne, kMinusOne, kMinusOne, text_bytes(""),
                        text_bytes(""), text_bytes(""), kMinusOne, kMinusOne, varint(ClearBuffer::kClassTag),
                        kVersion, varint(0x7FFFFFFF)});
     }},
    {"a modified-user notice without its user", [] { return header<msg_sn_modify_user>(); }},
    {"a login response cut inside its challenge",
     [] {
         // Salt and round count are complete. The challenge has its class tag and version, but the
         // body ends before its length.
         ClearBuffer salt(3, "abc");
         return joined({header<msg_sr_login>(), kSucceeded, object_bytes(salt), varint(1000),
                        varint(ClearBuffer::kClassTag), kVersion});
     }},
};

TEST(UserMessages, MalformedBodiesAreRefused)
{
    for (const RefusedBody& c : kRefusedBodies) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<vellumcrest_serialized_object> out;
        const Bytes bytes = envelope(c.body());
        EXPECT_FALSE(msg::recv(static_cast<std::uint32_t>(bytes.size()), bytes.data(), out));
        // A failed read must hand nothing over, so a caller never sees a half-filled message.
        EXPECT_EQ(out, nullptr);
    }
}

// Runs the writer only for its checks; the bytes end in a local sink and are discarded.
void send_and_drop(msg& message)
{
    RecordingSink sink;
    msg::send(message, sink);
}

// Each mistake would put a message on the wire that a peer could not read as intended, so the
// writer stops the process. The expected text names the function that detects it.
const FatalCase kWriterMistakes[] = {
    {"a refused recovery-material response holding a user",
     [] {
         msg_sr_get_user_key_recovery_material m;
         m.user = named_user("bob");
         send_and_drop(m);
     },
     "msg_sr_get_user_key_recovery_material::bufferize"},
    {"a granted recovery-material response without a user",
     [] {
         msg_sr_get_user_key_recovery_material m;
         // Success is set but the user stays null, the reverse of the case before: the user must
         // be present exactly when success is true.
         m.success = true;
         send_and_drop(m);
     },
     "msg_sr_get_user_key_recovery_material::bufferize"},
    {"a modified-user notice without its user",
     [] {
         msg_sn_modify_user m;
         send_and_drop(m);
     },
     "vellumcrest_serializer::bufferize"},
    {"a user-manager request without its log object",
     [] {
         msg_cr_manage_users m;
         // The user list is filled in, so the missing log object is the only thing left to stop
         // the writer.
         m.users.push_back(named_user("carol"));
         send_and_drop(m);
     },
     "vellumcrest_serializer::bufferize"},
};

TEST(UserMessagesDeathTest, WriterMistakesAreProgramErrors)
{
    expect_fatal_cases(kWriterMistakes);
}

} // namespace

} // namespace user_messages_test
