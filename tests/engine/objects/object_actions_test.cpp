// The actions on a stored object: the audit entries they write and renew,
// the lock token, the version ids, the re-key of a share-list change, and the
// refusals of a change that names a member who cannot receive the key and of
// a metadata change that lacks its header or metadata.
#include "object_model_test_support.h"
#include "support/fatal_cases.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace object_actions_test {

using namespace vc::test;
using action = vellumcrest_audit_action;

namespace {

// Codes come in the order of the audit list, oldest first, so that a test can state the whole
// history in one comparison and take the newest with back().
std::vector<std::uint32_t> actions_of(const vellumcrest_object& object)
{
    std::vector<std::uint32_t> codes;
    for (const auto& audit : object.audits())
        codes.push_back(audit->get_action_code());
    return codes;
}

// Gives the expected actions the same element type as actions_of, so the two vectors compare
// directly.
std::vector<std::uint32_t> codes(std::initializer_list<action> actions)
{
    std::vector<std::uint32_t> out;
    for (action a : actions)
        out.push_back(static_cast<std::uint32_t>(a));
    return out;
}

// Ids come in list order and may have gaps: after versions 3 to 5 are rolled back and another is
// made, the result is 1, 2, 6.
std::vector<std::uint32_t> version_ids(const vellumcrest_object& object)
{
    std::vector<std::uint32_t> ids;
    for (const auto& version : object.versions())
        ids.push_back(version->get_version_id());
    return ids;
}

// The object as a test sees whether an action changed it.
Bytes bytes_of(const vellumcrest_object& object)
{
    // Works on a clone, as the object is const. Unlike shared_state, nothing is cleared first, so
    // a change to the lock token, the key records or the synchronized sizes counts as a change
    // too.
    auto copy = object.clone();
    return serialize_to_bytes(*copy);
}

// Creates a version and checks that the id handed back is that of the newest version. A failed
// assertion leaves only this helper, not the calling test, which then goes on with the object as
// it is.
void create_version(ActionUsers& users, vellumcrest_object& object, vellumcrest_user& user,
                    std::uint32_t parent = 0)
{
    auto metadata = object_metadata("a version");
    std::uint32_t id = 0;
    ASSERT_TRUE(IsOk(object.action_create_version(users.crypto, user, 7, parent, &metadata, id)));
    EXPECT_EQ(id, object.versions().back()->get_version_id());
}

struct ObjectActions : ::testing::Test
{
    // Must stand before replicas, whose initialiser takes it. Both are made anew for each test, so
    // audit sequence numbers and version ids start from 1 every time.
    ActionUsers users;
    Replicas replicas{users};
};

} // namespace

TEST_F(ObjectActions, ANewObjectWithContentCarriesCreateLockAndCreateVersion)
{
    const auto object = users.created(true);
    EXPECT_EQ(actions_of(*object), codes({action::create, action::lock, action::create_version}));
    // Sequence numbers start at 1 without gaps, so the three entries carry 1, 2 and 3 and the next
    // change gets 4.
    for (std::size_t i = 0; i < object->audits().size(); ++i)
        EXPECT_EQ(object->audits()[i]->get_sequence_number(), i + 1);
    EXPECT_EQ(object->get_next_audit_sequence(), 4u);
    EXPECT_EQ(object->share_list().get_share_list_timestamp(), 1u);
    // Creating with content takes the lock for ann, which is why a token is held here, while the
    // bare object below has none.
    EXPECT_NE(object->get_lock_token(), 0u);
    EXPECT_EQ(version_ids(*object), std::vector<std::uint32_t>{1});
    EXPECT_EQ(object->versions()[0]->get_datastream_offset(), 0);
    EXPECT_EQ(object->versions()[0]->get_datastream_size(), 0);
    // The key went to both readers; the local copy is gone.
    ASSERT_EQ(object->object_keys().size(), 2u);
    // Both members of the default list can read, so each receives a key record, in the order of
    // the list.
    EXPECT_EQ(object->object_keys()[0]->get_recipient_name(), "ann");
    EXPECT_EQ(object->object_keys()[1]->get_recipient_name(), "bob");
    EXPECT_EQ(object->local_object_key().GetSize(), 0u);
    EXPECT_EQ(object->get_local_key_index(), vellumcrest_object::kNoKeyIndex);

    const auto bare = users.created(false);
    EXPECT_EQ(actions_of(*bare), codes({action::create}));
    EXPECT_EQ(bare->get_lock_token(), 0u);
}

// Follows the sequence numbers 1 to 6: create 1, ann's lock 2, its release 3, bob's lock 4, its
// release 5, the unshare 6. Each of the last four replaces the newest entry instead of adding one,
// so the list never grows beyond two entries up to that point.
TEST_F(ObjectActions, AReleasedLockIsOverwrittenByTheNextLockOrUnshare)
{
    replicas.create(false);
    auto& ann = *users.ann;
    replicas.step("ann", [&](vellumcrest_object& o) { o.action_lock(users.crypto, ann); });
    // With the release option, unlocking directly after one's own lock turns that lock entry into
    // a released one instead of adding an unlock entry.
    const auto released =
        replicas.step("ann", [&](vellumcrest_object& o) { o.action_unlock(users.crypto, ann, true); });
    EXPECT_EQ(actions_of(*released), codes({action::create, action::released_lock}));
    EXPECT_EQ(actions_of(replicas.of("bob")), codes({action::create, action::released_lock}));
    EXPECT_EQ(replicas.of("ann").get_lock_token(), 0u);

    const auto relocked =
        replicas.step("bob", [&](vellumcrest_object& o) { o.action_lock(users.crypto, *users.bob); });
    EXPECT_EQ(actions_of(replicas.of("ann")), codes({action::create, action::lock}));
    EXPECT_EQ(replicas.of("ann").audits().back()->get_username(), "bob");
    EXPECT_NE(replicas.of("bob").get_lock_token(), 0u);
    // The token stays with the replica that took the lock. Ann's replica learns of bob's lock from
    // the audit entry alone.
    EXPECT_EQ(replicas.of("ann").get_lock_token(), 0u);

    replicas.step("bob", [&](vellumcrest_object& o) { o.action_unlock(users.crypto, *users.bob, true); });
    // The released lock is the newest entry, so the unshare takes its place. Had bob still held
    // the lock, the entry would not be a released one to overwrite.
    replicas.step("bob", [&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
    EXPECT_EQ(actions_of(replicas.of("ann")), codes({action::create, action::modify_unshare_list}));
    EXPECT_FALSE(replicas.of("ann").share_list().contains("bob"));
    // Every renewal drew a fresh sequence number.
    EXPECT_EQ(replicas.of("ann").audits().back()->get_sequence_number(), 6u);

    // Without the release option, and after anything but the own Lock, an
    // unlock is recorded as it is.
    replicas.step("ann", [&](vellumcrest_object& o) { o.action_lock(users.crypto, ann); });
    replicas.step("ann", [&](vellumcrest_object& o) { o.action_unlock(users.crypto, ann, false); });
    // The unshare entry is no released lock, so ann's lock was added after it, and the plain
    // unlock was added after that: four entries in all.
    EXPECT_EQ(actions_of(replicas.of("bob")),
              codes({action::create, action::modify_unshare_list, action::lock, action::unlock}));
}

TEST_F(ObjectActions, UnlockRollsBackAnUnfinishedNewestVersionOnlyWhenAnOlderOneRemains)
{
    replicas.create(true);
    auto& ann = *users.ann;
    // A clone is used so that the unlock is tried on its own and the replicas stay locked for the
    // steps below.
    auto single = replicas.of("ann").clone();
    single->action_unlock(users.crypto, ann, true);
    // Version 1 has had no upload, yet it stays, because removing it would leave the object
    // without a version. The newest entry was the version's creation and not the lock, so even
    // with the release option a plain unlock is recorded.
    EXPECT_EQ(version_ids(*single), std::vector<std::uint32_t>{1});
    EXPECT_EQ(single->audits().back()->get_action_code(), static_cast<std::uint32_t>(action::unlock));

    // Leaves versions 1 and 2 complete and version 3 cut off after 50 bytes. Each version must be
    // finished before the next is created, since a version behind an incomplete one is refused.
    replicas.step("ann", [&](vellumcrest_object& o) {
        upload_newest(users, o, ann, 1);
        create_version(users, o, ann, 1);
        upload_newest(users, o, ann, 2);
        create_version(users, o, ann, 2);
        // The false flag says that this is not the last chunk, so both check values must be empty
        // and the version stays incomplete.
        o.action_upload_version_chunk(users.crypto, ann, 3, ClearBuffer(), ClearBuffer(), 50, false, 45100.0);
    });
    // An unlock by the holder and an override by another user must clean up alike, so both run on
    // fresh clones of the same state and differ only in the last entry's action.
    for (const bool override_lock : {false, true}) {
        SCOPED_TRACE(override_lock);
        auto clone = replicas.of("ann").clone();
        // Taken before the action, so that the two new entries can be found at base and base + 1
        // whatever came earlier.
        const auto base = clone->audits().size();
        if (override_lock)
            clone->action_override_lock(users.crypto, *users.bob);
        else
            clone->action_unlock(users.crypto, ann, true);
        EXPECT_EQ(version_ids(*clone), (std::vector<std::uint32_t>{1, 2}));
        // Version 3 is gone but its id stays used: the next version will be 4.
        EXPECT_EQ(clone->get_next_version_id(), 4u);
        // Asserted before the entries are indexed; with fewer entries, base + 1 would lie beyond
        // the end of the list.
        ASSERT_EQ(clone->audits().size(), base + 2);
        // The rollback is recorded before the unlock or override, so the history shows the version
        // removed while the lock still stood.
        EXPECT_EQ(clone->audits()[base]->get_action_code(),
                  static_cast<std::uint32_t>(action::rollback_version));
        EXPECT_EQ(clone->audits()[base]->get_version_id(), 3);
        EXPECT_EQ(clone->audits()[base + 1]->get_action_code(),
                  static_cast<std::uint32_t>(override_lock ? action::override_lock : action::unlock));
    }
}

TEST_F(ObjectActions, RollbackNeverLowersTheNextVersionId)
{
    replicas.create(false);
    auto& ann = *users.ann;
    replicas.step("ann", [&](vellumcrest_object& o) {
        // Each round completes its version, for otherwise the next round's creation would be
        // refused.
        for (int i = 0; i < 5; ++i) {
            create_version(users, o, ann);
            upload_newest(users, o, ann, 1);
        }
    });
    EXPECT_EQ(version_ids(replicas.of("bob")), (std::vector<std::uint32_t>{1, 2, 3, 4, 5}));
    // Rolling back to 3 removes that version and the ones after it, so of 1 to 5 only 1 and 2
    // remain.
    auto clone = replicas.step(
        "bob", [&](vellumcrest_object& o) { o.action_rollback_version(users.crypto, *users.bob, 3); });
    EXPECT_EQ(version_ids(*clone), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(version_ids(replicas.of("ann")), (std::vector<std::uint32_t>{1, 2}));
    replicas.step("ann", [&](vellumcrest_object& o) { create_version(users, o, ann); });
    // The new version gets 6 and not 3. Reusing an id would let a replica or an audit entry
    // confuse the new version with a removed one.
    EXPECT_EQ(version_ids(replicas.of("bob")), (std::vector<std::uint32_t>{1, 2, 6}));
    // The new version starts where the newest remaining one ends.
    EXPECT_EQ(replicas.of("bob").versions().back()->get_datastream_offset(), 200);
}

// An upload cut off leaves the newest version unfinished; what asks for a
// version behind it learns why, and the object stays as it was.
TEST_F(ObjectActions, ANewVersionBehindAnUnfinishedOneIsRefusedAndChangesNothing)
{
    replicas.create(true);
    auto object = replicas.of("ann").clone();
    // Starts the upload of version 1 but does not end it: 50 bytes in a chunk not marked as the
    // last.
    object->action_upload_version_chunk(users.crypto, *users.ann, 1, ClearBuffer(), ClearBuffer(), 50, false,
                                        45100.0);
    // Taken after the partial upload, so the comparison at the end covers just the refused call.
    const Bytes before = bytes_of(*object);
    auto metadata = object_metadata("behind");
    std::uint32_t id = 0;
    const vc::Status status = object->action_create_version(users.crypto, *users.ann, 7, 1, &metadata, id);
    EXPECT_FALSE(status.is_ok());
    // Searches for part of the reason, the piece that names the version in the way.
    EXPECT_NE(status.reason().find("version 1 is incomplete"), std::string::npos) << status.reason();
    // The out parameter is left at its starting value when the call is refused, so a caller cannot
    // take up an id that was never given out.
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(bytes_of(*object), before);
}

TEST_F(ObjectActions, AnUploadInTenChunksLeavesOneEntryWithTheLastSequenceNumber)
{
    replicas.create(true);
    auto& ann = *users.ann;
    // The first chunk adds an upload entry with sequence number 4 and the nine others renew it,
    // each with a new number, which ends at 13 and makes 14 the next.
    const auto clone = replicas.step("ann", [&](vellumcrest_object& o) { upload_newest(users, o, ann, 10); });
    EXPECT_EQ(actions_of(*clone),
              codes({action::create, action::lock, action::create_version, action::upload_version}));
    EXPECT_EQ(clone->audits().back()->get_sequence_number(), 13u);
    EXPECT_EQ(clone->get_next_audit_sequence(), 14u);
    const auto& version = *replicas.of("bob").versions().back();
    EXPECT_TRUE(version.is_complete());
    EXPECT_EQ(version.get_datastream_size(), 1000);
    // Bob's replica receives the ten chunks as one merged change and must show the same short
    // history as ann's.
    EXPECT_EQ(actions_of(replicas.of("bob")), actions_of(*clone));

    // Chunks in separate changes renew the entry on every replica alike.
    replicas.step("ann", [&](vellumcrest_object& o) { create_version(users, o, ann, 1); });
    // Each chunk is a change of its own here, so the merge must replace the entry bob's replica
    // already holds instead of adding one per chunk.
    for (int chunk = 0; chunk < 3; ++chunk)
        replicas.step("ann", [&](vellumcrest_object& o) {
            o.action_upload_version_chunk(users.crypto, ann, 2, ClearBuffer(), ClearBuffer(), 10, false,
                                          45200.0);
        });
    EXPECT_EQ(actions_of(replicas.of("bob")).back(), static_cast<std::uint32_t>(action::upload_version));
    // Four entries from before, the creation of version 2 and a single upload entry for the three
    // chunks make six. The three chunks of 10 add up to a size of 30.
    EXPECT_EQ(replicas.of("bob").audits().size(), 6u);
    EXPECT_EQ(replicas.of("bob").versions().back()->get_datastream_size(), 30);
}

TEST_F(ObjectActions, AVersionCreatedAndRolledBackInOneChangeIsNotCarried)
{
    replicas.create(false);
    auto& ann = *users.ann;
    // Receives the change that the step carried to the other replica, so that its content can be
    // checked apart from the merged result.
    std::unique_ptr<vellumcrest_object> change;
    replicas.step(
        "ann",
        [&](vellumcrest_object& o) {
            create_version(users, o, ann);
            o.action_rollback_version(users.crypto, ann, 1);
        },
        &change);
    // The version no longer exists when the change is taken, so there is nothing to send; both
    // audit entries still go along, as the history must match on every replica.
    EXPECT_TRUE(change->versions().empty());
    EXPECT_EQ(actions_of(*change), codes({action::create_version, action::rollback_version}));
    EXPECT_TRUE(replicas.of("bob").versions().empty());
    EXPECT_EQ(actions_of(replicas.of("bob")),
              codes({action::create, action::create_version, action::rollback_version}));
    // Bob never received version 1, yet his counter moves past it. Were it still 1, the two
    // replicas would disagree about the id of the next version.
    EXPECT_EQ(replicas.of("bob").get_next_version_id(), 2u);
}

TEST_F(ObjectActions, AShareListChangeGivesTheObjectAndEveryVersionAFreshKey)
{
    replicas.create(true);
    auto& ann = *users.ann;
    replicas.step("ann", [&](vellumcrest_object& o) { upload_newest(users, o, ann, 1); });
    // The key is taken before the share list changes and kept for the attempts below that must
    // fail with it.
    vellumcrest_object::symmetric_key old_key;
    ASSERT_TRUE(IsOk(replicas.of("bob").unwrap_local_object_key(users.crypto, *users.bob, old_key)));

    // Lowers bob from author, 499, to reader, 1. He stays on the list and needs a key either way,
    // yet the object is still given a new one. The assertion inside leaves only the lambda.
    const auto clone = replicas.step("ann", [&](vellumcrest_object& o) {
        ASSERT_TRUE(
            IsOk(o.action_modify_share_list(users.crypto, ann, kKeyTimestamp, users.users,
                                            ActionUsers::two_members(vc::share_permission::kReader), false)));
    });
    // The list began at 1 when the object was created, and each change of the list raises it by
    // one.
    EXPECT_EQ(clone->share_list().get_share_list_timestamp(), 2u);
    const auto& change = clone->audits().back()->get_share_list_change();
    // A changed permission word is recorded as a pair, the new word added and the old one removed,
    // and not as an edit in place.
    EXPECT_EQ(describe(change), "+bob 1, -bob 499");

    // Ann made the change and bob got it by merge; both replicas must open with the new key and
    // refuse the old one.
    for (const char* name : {"ann", "bob"}) {
        SCOPED_TRACE(name);
        vellumcrest_object& replica = replicas.of(name);
        vellumcrest_object::symmetric_key new_key;
        ASSERT_TRUE(IsOk(replica.unwrap_local_object_key(users.crypto, users.user(name), new_key)));
        std::unique_ptr<vellumcrest_serialized_object> header;
        std::unique_ptr<vellumcrest_serialized_object> metadata;
        // Opens header and metadata together with the new key. The same call with the old key
        // follows and must fail, which shows that the stored parts were encrypted anew and not
        // just the key records replaced.
        EXPECT_TRUE(IsOk(replica.get_header_and_metadata(
            users.crypto, new_key, true, true, &vellumcrest_engine_serializer::object_builder,
            vellumcrest_global_values::kClassTag, vellumcrest_user_activity::kClassTag, header, metadata,
            nullptr)));
        EXPECT_FALSE(replica.get_header_and_metadata(
            users.crypto, old_key, true, true, &vellumcrest_engine_serializer::object_builder,
            vellumcrest_global_values::kClassTag, vellumcrest_user_activity::kClassTag, header, metadata,
            nullptr));
        // Each version keeps its datastream key under the object key, so a change of the object
        // key must reach the versions as well; otherwise their content could no longer be opened.
        vellumcrest_object::symmetric_key datastream_key;
        EXPECT_TRUE(IsOk(replica.versions()[0]->get_datastream_key(users.crypto, new_key, datastream_key)));
        EXPECT_FALSE(replica.versions()[0]->get_datastream_key(users.crypto, old_key, datastream_key));
    }
}

TEST_F(ObjectActions, AMemberWhoCannotReceiveTheKeyRefusesTheChangeWithAReasonToShow)
{
    replicas.create(false);
    struct Case
    {
        const char* what;
        const char* member;
        const char* reason;
    };
    // The three reasons are tried by users set up for them: dave is missing from the user source,
    // carol has no key set, and erin's was stamped 2500, after the key timestamp of 2000.
    const Case cases[] = {
        {"unknown member", "dave", "\"dave\" is not a known user of the office"},
        {"member without key set", "carol", "\"carol\" has not logged in yet and cannot receive the object"},
        {"no key valid at the time", "erin", "\"erin\" has no key valid at the time of the change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Ann is the manager, so the list is valid in itself and only the second member can cause
        // the refusal.
        auto list = make_share_list(
            {{"ann", vc::share_permission::kManager}, {c.member, vc::share_permission::kReader}});

        // Creation is tried on an empty object and must leave it empty, with neither audit entries
        // nor a share list.
        vellumcrest_object fresh;
        auto header = object_header("h");
        auto metadata = object_metadata("m");
        const vc::Status created =
            fresh.action_create(users.crypto, *users.ann, kKeyTimestamp, users.users, list, 3, &header,
                                &metadata, users.unique_id("x"), 7, nullptr, true);
        // The expected prefix names the shared check and not the action, so creation and
        // share-list change must both refuse through it with the same words.
        EXPECT_TRUE(IsRefused(created,
                              std::string("vellumcrest_object::check_readers_can_receive_key: ") + c.reason));
        EXPECT_TRUE(fresh.audits().empty());
        EXPECT_EQ(fresh.share_list().get_entry_count(), 0);

        // The same list now goes to an object that already exists. The bytes before and after must
        // be equal, so the check has to come before the re-key and the new audit entry.
        auto clone = replicas.of("ann").clone();
        const Bytes before = bytes_of(*clone);
        const vc::Status modified = clone->action_modify_share_list(users.crypto, *users.ann, kKeyTimestamp,
                                                                    users.users, list, false);
        EXPECT_TRUE(IsRefused(modified,
                              std::string("vellumcrest_object::check_readers_can_receive_key: ") + c.reason));
        EXPECT_EQ(bytes_of(*clone), before);
    }
    // A member without the read bit needs no key.
    auto clone = replicas.of("ann").clone();
    // Carol could not be added as a reader above, but with the lock permission alone she is
    // accepted, and the only key record goes to ann.
    EXPECT_TRUE(IsOk(clone->action_modify_share_list(
        users.crypto, *users.ann, kKeyTimestamp, users.users,
        make_share_list({{"ann", vc::share_permission::kManager}, {"carol", vc::share_permission::kLock}}),
        false)));
    ASSERT_EQ(clone->object_keys().size(), 1u);
    EXPECT_EQ(clone->object_keys()[0]->get_recipient_name(), "ann");
}

TEST_F(ObjectActions, AMetadataChangeWithoutItsHeaderOrMetadataIsRefusedAndChangesNothing)
{
    replicas.create(false);
    auto header = object_header("renamed");
    auto metadata = object_metadata("described");
    struct Case
    {
        const char* what;
        vellumcrest_serialized_object* header;
        vellumcrest_serialized_object* metadata;
        const char* reason; // null: made
    };
    // The first case is the counterpart that succeeds: it shows that the two refusals come from
    // the missing part and not from the rest of the call.
    const Case cases[] = {
        {"both", &header, &metadata, nullptr},
        {"no metadata", &header, nullptr, "vellumcrest_object::action_modify_metadata: no metadata to store"},
        {"no header", nullptr, &metadata, "vellumcrest_object::action_modify_metadata: no header to store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own clone, so the successful change of the first does not reach the
        // others.
        auto clone = replicas.of("ann").clone();
        const Bytes before = bytes_of(*clone);
        const vc::Status status = clone->action_modify_metadata(users.crypto, *users.ann, c.header,
                                                                c.metadata, users.unique_id("x"));
        if (c.reason == nullptr) {
            EXPECT_TRUE(IsOk(status));
            EXPECT_NE(bytes_of(*clone), before);
        } else {
            // Compares the whole reason, which names the action and the missing part, so a header
            // and a metadata that were mixed up would be noticed.
            EXPECT_TRUE(IsRefused(status, c.reason));
            EXPECT_EQ(bytes_of(*clone), before);
        }
    }
}

TEST_F(ObjectActions, AnEditedCombinedViewKeepsWhatItMarks)
{
    replicas.create(false);
    // Bob's entry carries the mark that his word differs among the combined objects. The reader
    // bit beside it is only what the view shows, not a permission to be stored.
    auto view =
        make_share_list({{"ann", vc::share_permission::kManager},
                         {"bob", vc::share_permission::kReader | vc::share_permission::kCombinedDiffers}});
    auto clone = replicas.of("ann").clone();
    // The last argument, true, says that the list is an edited combined view. A marked entry then
    // keeps the word the object already has.
    ASSERT_TRUE(IsOk(
        clone->action_modify_share_list(users.crypto, *users.ann, kKeyTimestamp, users.users, view, true)));
    // Bob still has 499, the author word he got at creation, and not the reader word 1; the mark
    // itself is not stored either.
    EXPECT_EQ(describe(clone->share_list()), "ann 4095, bob 499");
    // A name the view no longer holds leaves the list.
    clone = replicas.of("ann").clone();
    ASSERT_TRUE(IsOk(
        clone->action_modify_share_list(users.crypto, *users.ann, kKeyTimestamp, users.users,
                                        make_share_list({{"ann", vc::share_permission::kManager}}), true)));
    EXPECT_EQ(describe(clone->share_list()), "ann 4095");
    // The re-key follows the resulting list, so bob, who has left it, gets no record of the new
    // key.
    EXPECT_EQ(clone->object_keys().size(), 1u);
}

TEST_F(ObjectActions, ALockTokenIsNeverZeroAndNewWithEveryLock)
{
    replicas.create(false);
    // Zero stands for no lock, so the first round's comparison with it only repeats the check for
    // a non-zero token.
    std::uint64_t previous = 0;
    for (int i = 0; i < 20; ++i) {
        // A fresh, unlocked clone for each round is required, because locking an object that
        // already holds a token is fatal. Each token is compared with the one just before it, not
        // with all earlier ones.
        auto clone = replicas.of("ann").clone();
        clone->action_lock(users.crypto, *users.ann);
        EXPECT_NE(clone->get_lock_token(), 0u);
        EXPECT_NE(clone->get_lock_token(), previous);
        previous = clone->get_lock_token();
    }
}

namespace {

// The program's own misuse of the actions.
struct MisuseFixture
{
    // Must be declared before object, whose initialiser calls created on it.
    ActionUsers users;
    std::unique_ptr<vellumcrest_object> object = users.created(true);
};

// Builds the fixture at the first call, as making users with keys is work that all cases can
// share. It is never destroyed, so no destructor runs at exit. Since the object is shared, the
// cases act on clones of it or on objects of their own.
MisuseFixture& misuse()
{
    static MisuseFixture* const made = new MisuseFixture;
    return *made;
}

} // namespace

// Each case holds a label, the misuse, and the name of the function expected in the fatal message.
// These are errors of the calling program, unlike a member who cannot receive the key, which comes
// back as a status with a reason. For the unshare case the name is that of the share list's own
// method, since the check is made there.
TEST(ObjectActionsDeathTest, MisuseByTheProgramIsFatal)
{
    static const FatalCase cases[] = {
        {"lock while holding a token",
         [] { misuse().object->clone()->action_lock(misuse().users.crypto, *misuse().users.ann); },
         "vellumcrest_object::action_lock"},
        {"unlock without a token",
         [] {
             // The shared object was created with content and so holds a token; clearing it on the
             // clone gives the state in which an unlock has nothing to release.
             auto o = misuse().object->clone();
             o->set_lock_token(0);
             o->action_unlock(misuse().users.crypto, *misuse().users.ann, true);
         },
         "vellumcrest_object::action_unlock"},
        {"create into a non-empty object",
         [] {
             // Header, metadata and list are all valid here, so that the existing content of the
             // object is the only thing wrong.
             auto h = object_header("h");
             auto m = object_metadata("m");
             (void)misuse().object->clone()->action_create(
                 misuse().users.crypto, *misuse().users.ann, kKeyTimestamp, misuse().users.users,
                 ActionUsers::two_members(), 3, &h, &m, misuse().users.unique_id("x"), 7, nullptr, false);
         },
         "vellumcrest_object::action_create"},
        {"create with a list that fails validation",
         [] {
             // Uses a new, empty object, so the list is what fails: ann stands on it as author and
             // there is no manager.
             vellumcrest_object o;
             auto h = object_header("h");
             auto m = object_metadata("m");
             (void)o.action_create(misuse().users.crypto, *misuse().users.ann, kKeyTimestamp,
                                   misuse().users.users,
                                   make_share_list({{"ann", vc::share_permission::kAuthor}}), 3, &h, &m,
                                   misuse().users.unique_id("x"), 7, nullptr, false);
         },
         "vellumcrest_object::action_create"},
        {"upload of an absent version",
         [] {
             // The object holds version 1 only, so 9 is absent; the rollback and metadata cases
             // below use the same id.
             misuse().object->clone()->action_upload_version_chunk(
                 misuse().users.crypto, *misuse().users.ann, 9, ClearBuffer(), ClearBuffer(), 1, false, 0);
         },
         "vellumcrest_object::action_upload_version_chunk"},
        {"checks on a chunk that is not the last",
         [] {
             // Version 1 exists, so the fault lies in the pairing alone: check values belong to
             // the last chunk, and this one is marked as not the last. The next case turns it
             // round, with a last chunk whose check values are empty.
             misuse().object->clone()->action_upload_version_chunk(misuse().users.crypto, *misuse().users.ann,
                                                                   1, ClearBuffer("a"), ClearBuffer("b"), 1,
                                                                   false, 0);
         },
         "vellumcrest_object::action_upload_version_chunk"},
        {"last chunk without checks",
         [] {
             misuse().object->clone()->action_upload_version_chunk(
                 misuse().users.crypto, *misuse().users.ann, 1, ClearBuffer(), ClearBuffer(), 1, true, 0);
         },
         "vellumcrest_object::action_upload_version_chunk"},
        {"rollback of an absent version",
         [] {
             misuse().object->clone()->action_rollback_version(misuse().users.crypto, *misuse().users.ann, 9);
         },
         "vellumcrest_object::action_rollback_version"},
        {"new metadata of an absent version",
         [] {
             // The lists are both of length one, so the absent id is what stops the call; the case
             // after it has a valid id but no metadata to go with it.
             auto m = object_metadata("m");
             (void)misuse().object->clone()->action_modify_version_metadata(misuse().users.crypto,
                                                                            *misuse().users.ann, {9}, {&m});
         },
         "vellumcrest_object::action_modify_version_metadata"},
        {"version ids and metadata of different lengths",
         [] {
             (void)misuse().object->clone()->action_modify_version_metadata(misuse().users.crypto,
                                                                            *misuse().users.ann, {1}, {});
         },
         "vellumcrest_object::action_modify_version_metadata"},
        {"unshare by a user who is not on the list",
         [] { misuse().object->clone()->action_unshare(misuse().users.crypto, *misuse().users.carol); },
         "vellumcrest_object_share_list::unshare"},
        {"change of an object holding an unknown action",
         [] {
             // Overwrites the newest audit entry on a clone with an action code that the
             // enumeration does not know, then asks for the change from sequence number 0 on, so
             // that this entry falls within it.
             auto o = misuse().object->clone();
             o->audits().back()->set(static_cast<action>(99), "ann", -1, 9);
             (void)o->get_change(0);
         },
         "vellumcrest_object::get_change"},
    };
    expect_fatal_cases(cases);
}

} // namespace object_actions_test
