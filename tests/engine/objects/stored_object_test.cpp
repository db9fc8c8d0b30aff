// The stored object's record: its field order and new values, round trips and
// clones, and what the audit trail says about locks and changes.
#include "object_action_test_support.h"
#include "object_test_support.h"
#include "stored_object_test_support.h"
#include "support/fatal_cases.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vc::test::AuditSpec;
using vc::test::Bytes;
using vc::test::concat;
using vc::test::IsOk;
using vc::test::IsRefused;
using vc::test::make_object;
using action = vellumcrest_audit_action;

namespace {

// An object as it arrives from outside: written and read back.
std::unique_ptr<vellumcrest_object> received(vellumcrest_object& object)
{
    // An ASSERT cannot stand in a function that returns a value, so a failed read is only recorded
    // here. The caller has to check the result for null before using it.
    std::unique_ptr<vellumcrest_object> read;
    EXPECT_TRUE(IsOk(vc::test::read_object_bytes(vc::test::object_bytes(object), read)));
    return read;
}

// An object with something in every field.
std::unique_ptr<vellumcrest_object> filled_object()
{
    // The audits get numbers 1 to 3 and the version id 1, which leaves the object's counters at 4
    // and 2. Size 300 and synchronized size 120 differ, so mixing them up would show.
    auto object = make_object({{action::create, "ann", -1, 1700000000},
                               {action::lock, "bob", -1, 1700000100},
                               {action::create_version, "bob", 1, 1700000200}},
                              {{.id = 1, .offset = 0, .size = 300, .synchronized = 120, .complete = false}});
    object->set_object_type(7);
    object->set_object_id(0x1122334455);
    object->set_timestamp(1700000300);
    // A new object's own id is null. Assigning a default-made id changes that, and the round trip
    // test expects the field not to be null.
    object->unique_id().assign(vellumcrest_object_unique_id());
    object->set_lock_token(0x0102030405060708);
    object->share_list().set_full_share("ann");
    object->share_list().set_share("bob", 0x3);
    object->share_list().set_share_list_timestamp(2);
    object->share_list_signature().signer_user_name = "ann";
    auto key = std::make_unique<vellumcrest_object_key>();
    key->set_sharer_name("ann");
    key->set_recipient_name("bob");
    key->set_recipient_key_index(0);
    key->set_sharer_key_index(1);
    object->object_keys().push_back(std::move(key));
    object->local_object_key() = ClearBuffer("local key");
    object->set_local_key_index(3);
    object->encrypted_header() = ClearBuffer("header");
    object->encrypted_metadata() = ClearBuffer("metadata");
    object->header_key() = ClearBuffer("header key");
    object->header_signature().signer_user_name = "bob";
    // Both flags are raised so that the checks on a read or cloned object prove something: flags
    // that had never been set would be false there anyway.
    object->set_share_list_signature_verified(true);
    object->set_header_signature_verified(true);
    return object;
}

} // namespace

// Pins the written form byte by byte. A field that moved or got another starting value would still
// survive a round trip as long as reader and writer agreed, but it fails here.
TEST(StoredObject, ANewObjectWritesItsFieldsInOrderWithTheNewValues)
{
    vellumcrest_object object;
    EXPECT_TRUE(object.unique_id().is_null());
    EXPECT_FALSE(object.is_stored());
    // An index of -1 takes five bytes, while the small numbers 0 and 1 take one. Each empty
    // signature holds it twice, and the local key index once more.
    const Bytes minus_one = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    // A signature's time takes eight bytes even when it is zero, unlike the object's own
    // timestamp, which is a single byte below.
    const Bytes zero_time(8, 0x00);
    const Bytes empty_buffer = {0x59, 0x02, 0x00, 0x00};
    const Bytes empty_signature = concat({{0x1A, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00},
                                          minus_one,
                                          {0x00},
                                          zero_time,
                                          empty_buffer,
                                          minus_one,
                                          empty_buffer});
    EXPECT_EQ(vc::test::object_bytes(object),
              concat({{0x0F, 0x02},             // class tag 15, version 2
                      {0x00, 0x00, 0x00},       // object type, object id, timestamp
                      {0x0C, 0x02, 0x01},       // unique id: null,
                      empty_buffer,             // no value
                      {0x00},                   // lock token
                      {0x06, 0x02, 0x00, 0x00}, // share list: timestamp 0, no entries
                      empty_signature,          // share list signature
                      {0x01},                   // next audit sequence
                      {0x00, 0x00},             // no audits, no object keys
                      empty_buffer,
                      minus_one, // no local object key, key index -1
                      empty_buffer,
                      empty_buffer,
                      empty_buffer,    // header, metadata, header key
                      empty_signature, // header signature
                      {0x01},          // next version id
                      {0x00}}));       // no versions
}

TEST(StoredObject, EveryFieldRoundTripsAndAReadOrClonedObjectIsUnverified)
{
    auto object = filled_object();
    const Bytes written = vc::test::object_bytes(*object);
    const auto read = received(*object);
    ASSERT_NE(read, nullptr);
    // Equal bytes show that nothing was lost, but two fields swapped alike in reader and writer
    // would still match. The checks that follow ask for single values to catch that.
    EXPECT_EQ(vc::test::object_bytes(*read), written);
    EXPECT_EQ(read->get_object_type(), 7u);
    EXPECT_EQ(read->get_object_id(), 0x1122334455u);
    EXPECT_EQ(read->get_lock_token(), 0x0102030405060708u);
    EXPECT_FALSE(read->unique_id().is_null());
    EXPECT_EQ(read->share_list().get_entry_count(), 2);
    ASSERT_EQ(read->audits().size(), 3u);
    EXPECT_EQ(read->audits()[1]->get_username(), "bob");
    EXPECT_EQ(read->get_next_audit_sequence(), 4u);
    ASSERT_EQ(read->object_keys().size(), 1u);
    EXPECT_EQ(read->object_keys()[0]->get_recipient_name(), "bob");
    EXPECT_EQ(read->local_object_key(), ClearBuffer("local key"));
    EXPECT_EQ(read->get_local_key_index(), 3);
    EXPECT_EQ(read->header_key(), ClearBuffer("header key"));
    ASSERT_EQ(read->versions().size(), 1u);
    EXPECT_EQ(read->versions()[0]->get_synchronized_datastream_size(), 120);
    EXPECT_EQ(read->get_next_version_id(), 2u);
    EXPECT_FALSE(read->is_share_list_signature_verified());
    EXPECT_FALSE(read->is_header_signature_verified());

    // The record number is set after the first bytes were taken. The clone is still expected to be
    // not stored, so it does not take over the original's record, and the unchanged bytes show
    // that the number is no part of the written form.
    object->set_record_number(9);
    const auto copy = object->clone();
    EXPECT_EQ(vc::test::object_bytes(*copy), written);
    EXPECT_FALSE(copy->is_stored());
    EXPECT_FALSE(copy->is_share_list_signature_verified());
    EXPECT_FALSE(copy->is_header_signature_verified());
    // Deep: the copy's parts are its own.
    copy->audits()[0]->set_time(1);
    copy->versions()[0]->set_datastream_size(1000);
    copy->object_keys()[0]->set_recipient_name("carol");
    copy->share_list().set_full_share("carol");
    // Had clone shared an audit, a version, an object key or the share list, the changes made
    // through the copy would appear in these bytes.
    EXPECT_EQ(vc::test::object_bytes(*object), written);
}

TEST(StoredObject, ReadingRefusesAnArrayWithAMissingElement)
{
    vellumcrest_object holder;
    holder.versions().push_back(nullptr);
    // The writer writes a null element as a position; the object's reader
    // refuses it.
    const Bytes bytes = vc::test::object_bytes(holder);
    std::unique_ptr<vellumcrest_object> read;
    EXPECT_TRUE(IsRefused(vc::test::read_object_bytes(bytes, read),
                          "vellumcrest_object::bufferize: missing element"));
    // A refused read leaves the caller's pointer null, so no half-read object can be picked up.
    EXPECT_EQ(read, nullptr);
}

// Going back from the newest audit, the first lock, unlock or override decides. A lock gives its
// user and time; the other two mean not locked. Later version and metadata actions are passed
// over, and so is a released lock. With a lock by bob at 50, an unlock and a lock by ann at 70,
// the answer is ann and 70.
TEST(StoredObject, LockStateScansTheAuditsFromTheNewest)
{
    struct Case
    {
        const char* what;
        std::vector<AuditSpec> audits;
        bool locked;
        const char* user;
        std::int64_t time;
    };
    const Case cases[] = {
        {"no audits", {}, false, "", 0},
        {"created", {{action::create}}, false, "", 0},
        {"locked", {{action::create}, {action::lock, "bob", -1, 50}}, true, "bob", 50},
        {"other actions after the lock are passed over",
         {{action::lock, "bob", -1, 50},
          {action::modify_metadata},
          {action::create_version, "ann", 1},
          {action::upload_version, "ann", 1}},
         true,
         "bob",
         50},
        {"a released lock is passed over",
         {{action::lock, "bob", -1, 50}, {action::released_lock, "bob"}},
         true,
         "bob",
         50},
        {"unlocked", {{action::lock, "bob", -1, 50}, {action::unlock, "bob"}}, false, "", 0},
        {"lock overridden", {{action::lock, "bob", -1, 50}, {action::override_lock, "ann"}}, false, "", 0},
        {"locked again",
         {{action::lock, "bob", -1, 50}, {action::unlock, "bob"}, {action::lock, "ann", -1, 70}},
         true,
         "ann",
         70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vellumcrest_object object;
        for (const AuditSpec& audit : c.audits)
            vc::test::add_audits(object, {audit});
        // The token does not come from the audits. It is a field of its own that get_lock_state
        // hands back, so the test has to set it beside them.
        object.set_lock_token(c.locked ? 77 : 0);
        // The outputs start with values that no case expects. An unlocked object must therefore
        // clear the user and the time, and not just return false.
        std::string user = "stale";
        std::int64_t time = -1;
        std::uint64_t token = 1;
        EXPECT_EQ(object.get_lock_state(user, time, token), c.locked);
        EXPECT_EQ(user, c.user);
        EXPECT_EQ(time, c.time);
        EXPECT_EQ(token, object.get_lock_token());
    }
}

TEST(StoredObject, ModifyFlagsAndAuditQueriesSayWhatAChangeDoes)
{
    // Unlock and released lock share 0x2, so the flags cannot tell them apart. Create has no row,
    // because asking for the flags of a create is fatal.
    const struct
    {
        action code;
        std::uint32_t flag;
    } flags[] = {
        {action::lock, 0x1},
        {action::unlock, 0x2},
        {action::released_lock, 0x2},
        {action::override_lock, 0x4},
        {action::modify_metadata, 0x8},
        {action::modify_share_list, 0x10},
        {action::modify_unshare_list, 0x20},
        {action::create_version, 0x40},
        {action::upload_version, 0x80},
        {action::modify_version_metadata, 0x100},
        {action::rollback_version, 0x200},
    };
    for (const auto& f : flags)
        EXPECT_EQ(make_object({{f.code}})->get_modify_flags(), f.flag) << static_cast<int>(f.code);
    EXPECT_EQ(make_object({})->get_modify_flags(), 0u);
    // The flags of several audits are joined with a bitwise or, here to 0xC2.
    EXPECT_EQ(make_object({{action::create_version}, {action::upload_version}, {action::unlock}})
                  ->get_modify_flags(),
              0x40u | 0x80u | 0x2u);

    const auto metadata = make_object({{action::modify_metadata}});
    const auto share = make_object({{action::lock}, {action::modify_unshare_list}});
    // A create on its own makes both change queries true, although it is neither a metadata nor a
    // share list action. It does not count as an override.
    const auto created = make_object({{action::create}});
    const auto overridden = make_object({{action::override_lock}, {action::modify_share_list}});
    EXPECT_TRUE(metadata->audits_change_metadata());
    EXPECT_FALSE(metadata->audits_change_share_list());
    EXPECT_TRUE(share->audits_change_share_list());
    EXPECT_FALSE(share->audits_change_metadata());
    EXPECT_TRUE(created->audits_change_metadata());
    EXPECT_TRUE(created->audits_change_share_list());
    EXPECT_FALSE(created->audits_override_lock());
    EXPECT_TRUE(overridden->audits_override_lock());
    EXPECT_TRUE(overridden->audits_change_share_list());
}

TEST(StoredObject, AuditTimestampsAndCountersApplyToEveryAudit)
{
    vc::test::ActionUsers users;
    // make_object numbers these audits 1 and 2 and leaves the next sequence at 3. The bump moves
    // all three numbers up by one, to 2, 3 and 4, so the order of the audits stays the same.
    auto object = make_object({{action::lock}, {action::modify_metadata}});
    object->set_audit_timestamps(1700000999);
    // The bump signs the audits again, so the time is set before it and the audits already hold
    // their final time when they are signed.
    object->bump_audit_counters(users.crypto, *users.ann);
    EXPECT_EQ(object->audits()[0]->get_time(), 1700000999);
    EXPECT_EQ(object->audits()[1]->get_time(), 1700000999);
    EXPECT_EQ(object->audits()[0]->get_sequence_number(), 2u);
    EXPECT_EQ(object->audits()[1]->get_sequence_number(), 3u);
    EXPECT_EQ(object->get_next_audit_sequence(), 4u);
    // The renumbered audits are signed again: the signature covers the number.
    for (const auto& audit : object->audits()) {
        std::int32_t key_index = -1;
        EXPECT_TRUE(IsOk(audit->verify_signature(users.crypto, *users.ann, key_index)));
    }
}

// Building the objects succeeds in both cases; only the question for flags is fatal. One create
// beside an ordinary lock is enough. Suites whose names end in DeathTest are run by gtest before
// the others.
TEST(StoredObjectDeathTest, ModifyFlagsOfACreateOrAnUnknownActionAreFatal)
{
    static const vc::test::FatalCase kCases[] = {
        {"create",
         [] {
             (void)make_object({{action::lock}, {action::create}})->get_modify_flags();
         },
         "vellumcrest_object::get_modify_flags"},
        {"code 13",
         [] {
             auto object = make_object({{action::lock}});
             // The cast replaces the valid lock with a code that has no flag. Setting it is
             // accepted, and the query is what ends fatally.
             object->audits()[0]->set(static_cast<action>(13), "ann", -1, 1);
             (void)object->get_modify_flags();
         },
         "vellumcrest_object::get_modify_flags"},
    };
    vc::test::expect_fatal_cases(kCases);
}
