// The object key shared with every reader of the share list, and taken back
// by one reader into its local object key.
#include "object_action_test_support.h"
#include "support/fatal_cases.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace object_key_sharing_test {

using namespace vc::test;
namespace permission = vc::share_permission;

namespace {

// Every object here is built from ann's side, and any user can then try to read its header. The
// raw object_key is a member rather than a local, so each call to keyed() replaces the one before
// it.
struct ObjectKeySharing : ::testing::Test
{
    // An object holding ann's local copy of a new object key.
    std::unique_ptr<vellumcrest_object> keyed(const vellumcrest_object_share_list& list)
    {
        auto object = std::make_unique<vellumcrest_object>();
        list.copy(object->share_list());
        const auto& local_key = users.ann->get_local_database_symmetric_key(users.crypto);
        users.crypto.make_symmetric_key(local_key, object_key);
        // The object stores its key only wrapped under ann's local database key. The key index set
        // next records which of ann's keys belongs with it, so the two must be set together.
        users.crypto.encrypt_symmetric_key_with_symmetric_key(local_key, object_key,
                                                              object->local_object_key());
        object->set_local_key_index(users.ann->get_key_index());
        auto header = object_header("shared header");
        auto metadata = object_metadata("shared metadata");
        object->set_header_metadata(users.crypto, object_key, &header, &metadata);
        return object;
    }

    // The header read with the object key the object keeps for the user.
    std::string header_text(const vellumcrest_object& object, vellumcrest_user& user)
    {
        // A failed read is recorded as a non-fatal failure and gives an empty string, so the
        // caller's comparison fails as well instead of dereferencing a null header.
        std::unique_ptr<vellumcrest_serialized_object> header;
        EXPECT_TRUE(IsOk(object.get_header(users.crypto, user, &vellumcrest_engine_serializer::object_builder,
                                           vellumcrest_global_values::kClassTag, header)));
        // The static_cast is unchecked. It relies on get_header having been asked for kClassTag,
        // the tag of the class cast to.
        return header ? static_cast<vellumcrest_global_values&>(*header).get_username() : "";
    }

    ActionUsers users;
    vellumcrest_object::symmetric_key object_key;
};

// Names come out in stored order, so comparing the result checks the order of the records as well
// as who has one.
std::vector<std::string> recipients(const vellumcrest_object& object)
{
    std::vector<std::string> names;
    for (const auto& key : object.object_keys())
        names.push_back(key->get_recipient_name());
    return names;
}

} // namespace

TEST_F(ObjectKeySharing, EveryLiveReaderReceivesOneRecordInNameOrder)
{
    auto list = make_share_list(
        {{"ann", permission::kManager}, {"bob", permission::kLock}, {"erin", permission::kRead}});
    // bob starts with kLock, which earns no record by itself, as the second half of this test
    // shows. His record therefore depends on this later change.
    list.set_share("bob", permission::kReader);
    list.unshare("erin"); // removed: no key, although it has the read bit
    auto object = keyed(list);
    ASSERT_TRUE(IsOk(object->share_object_key(users.crypto, *users.ann, kKeyTimestamp, users.users)));
    EXPECT_EQ(recipients(*object), (std::vector<std::string>{"ann", "bob"}));
    for (const auto& key : object->object_keys()) {
        EXPECT_EQ(key->get_sharer_name(), "ann");
        EXPECT_EQ(key->get_sharer_key_index(), 0);
        EXPECT_EQ(key->get_recipient_key_index(), 0);
    }
    // Sharing consumes the local copy: the wrapped key is emptied and its index reset. From here
    // ann also depends on a record of her own, which is why she is among the recipients.
    EXPECT_EQ(object->local_object_key().GetSize(), 0u);
    EXPECT_EQ(object->get_local_key_index(), vellumcrest_object::kNoKeyIndex);

    // Only the creator reads: one record.
    auto alone = keyed(make_share_list({{"ann", permission::kManager}, {"bob", permission::kLock}}));
    ASSERT_TRUE(IsOk(alone->share_object_key(users.crypto, *users.ann, kKeyTimestamp, users.users)));
    EXPECT_EQ(recipients(*alone), std::vector<std::string>{"ann"});
}

TEST_F(ObjectKeySharing, EachReaderTakesItsOwnCopyBackAndDropsTheRecords)
{
    auto source = keyed(ActionUsers::two_members());
    ASSERT_TRUE(IsOk(source->share_object_key(users.crypto, *users.ann, kKeyTimestamp, users.users)));
    for (const char* name : {"ann", "bob"}) {
        SCOPED_TRACE(name);
        // fetch_key drops the records of the object it fills, so each reader starts from a new
        // clone and source keeps both records for the next pass.
        auto received = source->clone();
        ASSERT_TRUE(IsOk(received->fetch_key(users.crypto, users.user(name), users.users, *source)));
        EXPECT_TRUE(received->object_keys().empty());
        EXPECT_EQ(received->get_local_key_index(), 0);
        // The header was encrypted under the original object key, so reading its text back shows
        // that the reader recovered that key and not merely some key.
        EXPECT_EQ(header_text(*received, users.user(name)), "shared header");
    }
}

TEST_F(ObjectKeySharing, AKeyThatCannotBeReceivedIsRefusedAndChangesNothing)
{
    auto source = keyed(ActionUsers::two_members());
    ASSERT_TRUE(IsOk(source->share_object_key(users.crypto, *users.ann, kKeyTimestamp, users.users)));
    struct Case
    {
        const char* what;
        std::function<void(vellumcrest_object_key&)> forge;
        const char* reason;
    };
    // Each case spoils one thing in an otherwise good record. "bobby" also shows that a longer
    // name starting with "bob" does not match, and the indexes 3 and -1 miss the range on either
    // side.
    const Case cases[] = {
        {"no record for the user", [](vellumcrest_object_key& k) { k.set_recipient_name("bobby"); },
         "no object key for the current user"},
        {"unknown sharer", [](vellumcrest_object_key& k) { k.set_sharer_name("dave"); }, "unknown sharer"},
        {"sharer key index out of range", [](vellumcrest_object_key& k) { k.set_sharer_key_index(3); },
         "invalid sharer key index"},
        {"member key index out of range", [](vellumcrest_object_key& k) { k.set_recipient_key_index(-1); },
         "invalid member key index"},
        {"a shared key that does not open",
         [](vellumcrest_object_key& k) {
             // Flipping one bit of the first byte keeps the length unchanged, so the content alone
             // is wrong. The next case has no wrapped content, yet must give the same reason.
             auto& wrapped = k.get_shared_key().wrapped_key;
             wrapped.GetData()[0] ^= 0x40;
         },
         "the shared object key does not open"},
        {"an empty shared key",
         [](vellumcrest_object_key& k) { k.get_shared_key() = vellumcrest_object_key::shared_key(); },
         "the shared object key does not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto forged = source->clone();
        // Records are in name order, ann then bob, so index 1 is the record that bob's fetch will
        // look for.
        c.forge(*forged->object_keys()[1]);
        // The target holds intact records, so the refusal can only come from the forged object,
        // and there is something to lose if a failed fetch cleared records too early.
        auto target = std::make_unique<vellumcrest_object>();
        target->copy_object_keys(*source);
        const Bytes before = serialize_to_bytes(*target);
        EXPECT_TRUE(IsRefused(target->fetch_key(users.crypto, *users.bob, users.users, *forged),
                              std::string("vellumcrest_object::fetch_key: ") + c.reason));
        // Comparing the serialized bytes covers the object's written state at once, including the
        // records that a successful fetch would have dropped.
        EXPECT_EQ(serialize_to_bytes(*target), before);
    }
}

TEST_F(ObjectKeySharing, KeysCopyAndAreFoundByMemberName)
{
    auto source = keyed(ActionUsers::two_members());
    ASSERT_TRUE(IsOk(source->share_object_key(users.crypto, *users.ann, kKeyTimestamp, users.users)));
    vellumcrest_object copy;
    copy.copy_object_keys(*source);
    ASSERT_EQ(recipients(copy), recipients(*source));
    EXPECT_EQ(copy.object_keys()[1]->get_shared_key(), source->object_keys()[1]->get_shared_key());
    // Equal contents at different addresses mean that the copy owns separate records, so changing
    // one object's record leaves the other's alone.
    EXPECT_NE(copy.object_keys()[1].get(), source->object_keys()[1].get());
    EXPECT_EQ(copy.find_key("bob", false), copy.object_keys()[1].get());
    // "anna" sorts between ann and bob, and "zed" after both, so a miss is tried in the middle and
    // past the end. With allow_missing true the answer is null; with false it is fatal, as the
    // death test checks.
    EXPECT_EQ(copy.find_key("anna", true), nullptr);
    EXPECT_EQ(copy.find_key("zed", true), nullptr);
}

namespace {

// The death cases are plain lambdas outside the fixture, so they get their users here. The object
// is built on first use and never deleted, so no destructor runs for it at exit.
ActionUsers& shared_users()
{
    static ActionUsers* const made = new ActionUsers;
    return *made;
}

} // namespace

TEST(ObjectKeySharingDeathTest, MisuseByTheProgramIsFatal)
{
    static const FatalCase cases[] = {
        {"sharing without a local object key",
         [] {
             // The share list is filled in, which leaves the absent local key as the reason for
             // the failure.
             vellumcrest_object object;
             ActionUsers::two_members().copy(object.share_list());
             (void)object.share_object_key(shared_users().crypto, *shared_users().ann, kKeyTimestamp,
                                           shared_users().users);
         },
         "vellumcrest_object::share_object_key"},
        {"sharing into an object that holds key records",
         [] {
             // The placeholder local key keeps this case from repeating the previous one: a local
             // key is present, and the existing records are what must stop the call.
             auto object = shared_users().created(false);
             object->local_object_key() = ClearBuffer("wrapped");
             (void)object->share_object_key(shared_users().crypto, *shared_users().ann, kKeyTimestamp,
                                            shared_users().users);
         },
         "vellumcrest_object::share_object_key"},
        {"a missing key asked for without allow_missing",
         [] { (void)shared_users().created(false)->find_key("carol", false); },
         "vellumcrest_object::find_key"},
    };
    expect_fatal_cases(cases);
}

} // namespace object_key_sharing_test
