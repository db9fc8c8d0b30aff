// Snapshots of a stored object for the user interface: what each presence
// flag fills, the audits and versions as the interface lists them, the
// version summary, and parts from outside that do not open or read, which
// are left out with their flag cleared instead of ending the process.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/records/vellumcrest_global_values.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "signed_object_test_support.h"
#include "stored_object_test_support.h"
#include "support/fatal_cases.h"
#include "support/log_capture.h"
#include "support/share_list_samples.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vc::test;
using info_type = vellumcrest_object_info;
using action = vellumcrest_audit_action;

namespace {

constexpr std::uint32_t kObjectType = 3;
// Any token other than zero would do: a lock counts as held by this client when the object carries
// one, and zero means that it carries none.
constexpr std::uint64_t kLockToken = 42;

// get_info asks these functions which class a decrypted part must have. The object type is ignored
// here, so a header of another class than this one is left out whatever the type.
std::uint32_t header_class(std::uint32_t)
{
    return vellumcrest_global_values::kClassTag;
}

// Metadata, version metadata and private data are all activities here.
std::uint32_t activity_class(std::uint32_t)
{
    return vellumcrest_user_activity::kClassTag;
}

std::uint32_t version_metadata_class(std::uint32_t, std::uint32_t)
{
    return vellumcrest_user_activity::kClassTag;
}

// Hides the long argument list of get_info. activity_class is passed twice, for the metadata and
// for the private data. Without a private data record the argument is null, which get_info takes
// as none being kept.
void fill(vellumcrest_crypto_manager& crypto, vellumcrest_user& user, const vellumcrest_object& object,
          std::uint32_t flags, info_type& info, const vellumcrest_object_private_data* private_data = nullptr)
{
    object.get_info(crypto, user, private_data, flags, info, &vellumcrest_engine_serializer::object_builder,
                    &header_class, &activity_class, &version_metadata_class, &activity_class);
}

std::string status_of(const vellumcrest_serialized_object* object)
{
    const auto* activity = dynamic_cast<const vellumcrest_user_activity*>(object);
    return activity != nullptr ? activity->status_text : "<none>";
}

vellumcrest_user_activity activity(const std::string& status)
{
    vellumcrest_user_activity made;
    made.username = "ann";
    made.status_text = status;
    return made;
}

// Objects signed by their authors, their key kept for ann as her local
// database keeps it, with audit times that tell the audits apart.
struct Snapshots : SignedObjects
{
    // Sets the time once the audit has been made. The audit digest leaves the time out, so this
    // does not disturb a signature.
    vellumcrest_object_audit& audit_at(vellumcrest_object& object, action what, const std::string& author,
                                       std::int64_t time,
                                       std::int32_t version_id = vellumcrest_object_audit::kNoVersion)
    {
        vellumcrest_object_audit& made = audit(object, what, author, version_id);
        made.set_time(time);
        return made;
    }

    // Created by ann at 100: header "title", metadata "summary".
    std::unique_ptr<vellumcrest_object> created_object()
    {
        // The object has just its Create audit at this point, so the last audit is the one that
        // gets time 100.
        auto object = created("ann");
        object->audits().back()->set_time(100);
        object->set_object_type(kObjectType);
        object->set_timestamp(900);
        const std::int32_t key_index = ann->get_key_index();
        // The object key is wrapped under ann's local database key of her current key index.
        // get_info opens the header, metadata and version metadata through this copy, so the index
        // stored below must be the one used here.
        crypto.encrypt_symmetric_key_with_symmetric_key(
            ann->get_local_database_symmetric_key(crypto, key_index), object_key, object->local_object_key());
        object->set_local_key_index(key_index);
        vellumcrest_global_values header;
        header.set_username("title");
        vellumcrest_user_activity metadata = activity("summary");
        object->set_header_metadata(crypto, object_key, &header, &metadata);
        // Comes after the header and metadata are in place, since the signature is made over them.
        object->sign_header_metadata_unique_id(crypto, *ann);
        return object;
    }

    // Created, locked by bob at 200 and released by him at 210.
    std::unique_ptr<vellumcrest_object> released_lock_object()
    {
        auto object = created_object();
        audit_at(*object, action::lock, "bob", 200);
        // The lock audit stays in the object and a second audit marks its release. The snapshot
        // tests rely on both being there.
        audit_at(*object, action::released_lock, "bob", 210);
        return object;
    }

    // Created; version 1 by ann, still uploading (300 of its bytes so far).
    std::unique_ptr<vellumcrest_object> uploading_object()
    {
        auto object = created_object();
        // add_versions makes the version alone, without audits, so the Create Version audit
        // follows by hand. There is no Upload Version audit because the upload has not ended.
        add_versions(*object, {{.id = 1, .size = 300, .synchronized = 300, .complete = false}});
        audit_at(*object, action::create_version, "ann", 400, 1);
        return object;
    }

    // Created; version 1 by ann (400, uploaded 410) held here; version 2 by
    // bob at 500, still uploading: the office holds 300 of its bytes, none of
    // them here.
    std::unique_ptr<vellumcrest_object> others_upload_object()
    {
        auto object = created_object();
        // add_version records two audits, the creation and the upload, and these take the times
        // 400 and 410.
        add_version(*object, "ann", "ann");
        timestamp_last_audits(*object, {400, 410});
        // Not complete and with no bytes held, as another member's pending upload looks from this
        // client.
        add_versions(*object, {{.id = 2, .size = 300, .synchronized = 0, .complete = false}});
        audit_at(*object, action::create_version, "bob", 500, 2);
        return object;
    }

    // The released lock; bob's share changed by ann at 300; version 1 by ann
    // (400, uploaded 410, its metadata revised by bob at 420); version 2, a
    // delta by bob (500, uploaded 510) with 400 of its 1000 bytes stored
    // locally; locked by ann at 600 with this client's token.
    std::unique_ptr<vellumcrest_object> busy_object()
    {
        // Leaves ten audits in this order: Create, Lock, the release, share list, Create and
        // Upload of version 1, its metadata change, Create and Upload of version 2, Lock. The
        // expected lists below depend on that order and on the release standing at index 2.
        auto object = released_lock_object();
        modify_share_list(*object, "ann", 499);
        vellumcrest_object_audit& share_audit = *object->audits().back();
        share_audit.set_time(300);
        share_audit.get_share_list_change().add(499, "bob");
        // The change was added after the audit had been made, and the digest covers the change, so
        // the audit is signed afresh.
        share_audit.sign(crypto, *ann);

        add_version(*object, "ann", "ann");
        timestamp_last_audits(*object, {400, 410});
        vellumcrest_object_version& first = *object->versions().back();
        vellumcrest_user_activity revised = activity("version 1 revised");
        // Replaces the metadata first and signs it second, so bob's signature is the one belonging
        // to the revised text.
        first.set_metadata(crypto, &revised, object_key);
        first.sign_metadata(crypto, *bob);
        audit_at(*object, action::modify_version_metadata, "bob", 420, 1);

        // The last argument makes version 1 the parent, which is what marks version 2 as a delta.
        add_version(*object, "bob", "bob", 1);
        timestamp_last_audits(*object, {500, 510});
        // With 400 of 1000 bytes held, version 2 is complete at the office but not here. The
        // summary needs such a version to tell the two states apart.
        object->versions().back()->set_synchronized_datastream_size(400);

        audit_at(*object, action::lock, "ann", 600);
        // Without the token the lock by ann would look like one taken from another client, even
        // though the name is hers.
        object->set_lock_token(kLockToken);
        return object;
    }

    // ann's private data for the object: "notes", unless another status,
    // owner or class is given.
    vellumcrest_object_private_data private_data(vellumcrest_user& owner, vellumcrest_serialized_object& data)
    {
        vellumcrest_object_private_data record;
        record.set_object_id(77);
        record.set_username(owner.get_username());
        record.set_timestamp(5);
        record.set_private_data(crypto, owner, &data);
        return record;
    }

    // Gives the times to the last audits, oldest first: {400, 410} puts 400 on the last but one
    // and 410 on the last. The object must hold at least as many audits as there are times, or the
    // iterator would start before the first.
    static void timestamp_last_audits(vellumcrest_object& object, std::initializer_list<std::int64_t> times)
    {
        auto audit = object.audits().end() - static_cast<std::ptrdiff_t>(times.size());
        for (std::int64_t time : times)
            (*audit++)->set_time(time);
    }
};

// Built at the first call and shared by the tests, with its users and keys. Objects come fresh
// from the builder methods, so a test may alter those freely but must leave the users and keys as
// they are.
Snapshots& shared_snapshots()
{
    static Snapshots snapshots;
    return snapshots;
}

// Lists the action codes in snapshot order, so one comparison checks the choice and the order of
// audits.
std::vector<std::uint32_t> actions_of(const info_type& info)
{
    std::vector<std::uint32_t> actions;
    for (const vellumcrest_object_audit_info* audit : info.audits)
        actions.push_back(audit->action);
    return actions;
}

// States what a summary holds when there is no version at all: ids, sizes and times of zero, empty
// names and false flags. The fraction is 0.0 as well, so an object of size zero must not lead to a
// division.
void expect_empty_version_summary(const info_type& info)
{
    EXPECT_EQ(info.get_current_version_id(), 0u);
    EXPECT_FALSE(info.get_has_incomplete_version());
    EXPECT_EQ(info.current_version_time, 0.0);
    EXPECT_EQ(info.get_last_complete_version_id(), 0u);
    EXPECT_EQ(info.get_last_complete_version_create_username(), "");
    EXPECT_EQ(info.last_complete_version_create_time, 0);
    EXPECT_FALSE(info.get_is_uploading());
    EXPECT_EQ(info.get_last_synchronized_version_id(), 0u);
    EXPECT_FALSE(info.get_is_unsynchronized());
    EXPECT_FALSE(info.get_is_synchronizing());
    EXPECT_EQ(info.get_versions_size(), 0u);
    EXPECT_EQ(info.get_unsynchronized_versions_size(), 0u);
    EXPECT_EQ(info.transfer_fraction, 0.0);
}

// One object, the flags asked for and what the snapshot must then hold. make accepts a builder
// method of Snapshots directly or a lambda that alters the built object first. check also gets the
// object, for parts compared with their source.
struct SnapshotCase
{
    const char* what;
    std::function<std::unique_ptr<vellumcrest_object>(Snapshots&)> make;
    std::uint32_t flags;
    std::function<void(const info_type&, const vellumcrest_object&)> check;
    const char* current_user = "ann";
    bool with_private_data = false;
};

} // namespace

// Runs each object through get_info with a chosen set of flags. The flags found afterwards must be
// exactly those asked for, which shows both that no part failed and that none came uninvited.
TEST(ObjectInfo, EachFlagFillsItsFieldsAndNothingElse)
{
    const SnapshotCase cases[] = {
        {"an object without versions", &Snapshots::created_object,
         info_type::kVersions | info_type::kVersionSummary,
         [](const info_type& info, const vellumcrest_object&) {
             EXPECT_TRUE(info.get_versions().IsEmpty());
             expect_empty_version_summary(info);
         }},
        {"its only version still uploading", &Snapshots::uploading_object, info_type::kVersionSummary,
         [](const info_type& info, const vellumcrest_object&) {
             EXPECT_EQ(info.get_current_version_id(), 1u);
             EXPECT_TRUE(info.get_has_incomplete_version());
             EXPECT_EQ(info.current_version_time, 45001.0);
             // The pending version counts as the current one but not as the last complete one, so
             // id, creator and time of the latter stay empty.
             EXPECT_EQ(info.get_last_complete_version_id(), 0u);
             EXPECT_EQ(info.get_last_complete_version_create_username(), "");
             EXPECT_EQ(info.get_last_synchronized_version_id(), 0u) << "no complete version is held";
             EXPECT_FALSE(info.get_is_unsynchronized());
             EXPECT_EQ(info.get_versions_size(), 300u);
             EXPECT_EQ(info.get_unsynchronized_versions_size(), 0u);
             // 300 of 300 bytes are held, although the version itself is not complete.
             EXPECT_EQ(info.transfer_fraction, 1.0) << "the uploader's own bytes are held";
         }},
        {"another member's upload pending: nothing to download until it is complete",
         &Snapshots::others_upload_object, info_type::kVersionSummary,
         [](const info_type& info, const vellumcrest_object&) {
             EXPECT_EQ(info.get_current_version_id(), 2u);
             EXPECT_TRUE(info.get_has_incomplete_version());
             EXPECT_EQ(info.get_last_complete_version_id(), 1u);
             EXPECT_EQ(info.get_last_synchronized_version_id(), 1u);
             EXPECT_FALSE(info.get_is_unsynchronized());
             // 1000 bytes of version 1 and 300 of the pending version 2. The pending bytes count
             // in the total but not as unsynchronized, and the fraction is the 1000 bytes held
             // over 1300.
             EXPECT_EQ(info.get_versions_size(), 1300u);
             EXPECT_EQ(info.get_unsynchronized_versions_size(), 0u);
             EXPECT_DOUBLE_EQ(info.transfer_fraction, 1000.0 / 1300.0);
         }},
        {"another member's upload, complete: the whole version is to download",
         [](Snapshots& s) {
             auto object = s.others_upload_object();
             // Only the complete flag changes against the case before, and it alone turns the 300
             // bytes into something to download.
             object->versions().back()->set_complete(true);
             return object;
         },
         info_type::kVersionSummary,
         [](const info_type& info, const vellumcrest_object&) {
             EXPECT_FALSE(info.get_has_incomplete_version());
             EXPECT_EQ(info.get_last_complete_version_id(), 2u);
             EXPECT_EQ(info.get_last_synchronized_version_id(), 1u);
             EXPECT_TRUE(info.get_is_unsynchronized());
             EXPECT_EQ(info.get_unsynchronized_versions_size(), 300u);
         }},
        {"a lock released by its holder is neither listed nor a modification",
         &Snapshots::released_lock_object,
         info_type::kAudits | info_type::kLastModification | info_type::kCreation,
         [](const info_type& info, const vellumcrest_object&) {
             // The object has three audits; the release, code 4, is dropped while the Lock before
             // it stays. Neither counts as a modification, so the newest one is the Create at 100.
             EXPECT_EQ(actions_of(info), (std::vector<std::uint32_t>{1, 2}));
             EXPECT_EQ(info.modifier_name, "ann");
             EXPECT_EQ(info.modify_time, 100);
             EXPECT_EQ(info.creator_name, "ann");
             EXPECT_EQ(info.get_create_time(), 100);
         }},
        {"share-list change information without the share list", &Snapshots::busy_object,
         info_type::kShareListChange,
         [](const info_type& info, const vellumcrest_object&) {
             // The name and time come from the share-list audit at 300. The entries themselves
             // stay out, since kShareList was not asked for.
             EXPECT_EQ(info.presence_flags, info_type::kShareListChange);
             EXPECT_EQ(info.share_list_timestamp, 5u);
             EXPECT_EQ(info.share_list_modifier_name, "ann");
             EXPECT_EQ(info.share_list_modify_time, 300);
             EXPECT_EQ(info.share_list.get_entry_count(), 0);
         }},
        {"identity, creation, newest modification, lock, permissions, share list and signatures",
         &Snapshots::busy_object,
         info_type::kCreation | info_type::kLastModification | info_type::kLock |
             info_type::kCurrentUserPermissions | info_type::kShareList | info_type::kShareListSignature |
             info_type::kUniqueId | info_type::kHeaderSignature,
         [](const info_type& info, const vellumcrest_object& object) {
             // Type, id and timestamp have no flag of their own and are filled in any case.
             EXPECT_EQ(info.object_type, kObjectType);
             EXPECT_EQ(info.object_id, 77u);
             EXPECT_EQ(info.timestamp, 900u);
             EXPECT_EQ(info.creator_name, "ann");
             EXPECT_EQ(info.get_create_time(), 100);
             // The Lock at 600 is no modification; the upload at 510 is.
             EXPECT_EQ(info.modifier_name, "bob");
             EXPECT_EQ(info.modify_time, 510);
             EXPECT_TRUE(info.is_locked);
             EXPECT_TRUE(info.get_is_locked_locally());
             EXPECT_FALSE(info.get_is_locked_remotely());
             EXPECT_EQ(info.get_lock_username(), "ann");
             EXPECT_EQ(info.get_lock_time(), 600);
             EXPECT_EQ(info.get_current_user_permissions(), 4095u);
             EXPECT_TRUE(info.get_share_list().is_equal(object.share_list()));
             EXPECT_EQ(info.share_list_modifier_name, "ann");
             EXPECT_EQ(info.share_list_signature.signature, object.share_list_signature().signature);
             EXPECT_TRUE(info.unique_id.is_equal(object.unique_id()));
             EXPECT_EQ(info.header_signature.signature, object.header_signature().signature);
             // Creation, modification and lock are worked out from the audits, yet the audit list
             // stays empty because its flag is not set.
             EXPECT_TRUE(info.audits.IsEmpty());
             EXPECT_TRUE(info.versions.IsEmpty());
             EXPECT_EQ(info.header_object, nullptr);
         }},
        {"a lock this client holds no token of, seen by bob",
         [](Snapshots& s) {
             auto object = s.busy_object();
             // The Lock audit remains and just the token goes, so the object is still locked but
             // no longer by this client.
             object->set_lock_token(0);
             return object;
         },
         info_type::kLock | info_type::kCurrentUserPermissions,
         [](const info_type& info, const vellumcrest_object&) {
             EXPECT_FALSE(info.get_is_locked_locally());
             EXPECT_TRUE(info.get_is_locked_remotely());
             // The permissions are those of the user passed to get_info: 499 is what the share
             // list gives bob, where the same object gave ann 4095.
             EXPECT_EQ(info.get_current_user_permissions(), 499u);
         },
         "bob"},
        {"no permissions for a user outside the share list", &Snapshots::busy_object,
         info_type::kCurrentUserPermissions,
         [](const info_type& info, const vellumcrest_object&) {
             // A user who is not in the share list gets zero and the flag stays set; this is an
             // answer and not a failure.
             EXPECT_EQ(info.get_current_user_permissions(), 0u);
         },
         "carol"},
        {"header, metadata and private data decrypted", &Snapshots::busy_object,
         info_type::kHeaderObject | info_type::kMetadataObject | info_type::kPrivateData,
         [](const info_type& info, const vellumcrest_object& object) {
             const auto* header = dynamic_cast<const vellumcrest_global_values*>(info.get_header_object());
             ASSERT_NE(header, nullptr);
             EXPECT_EQ(header->get_username(), "title");
             EXPECT_EQ(status_of(info.get_metadata_object()), "summary");
             // The size counts the encrypted forms as stored, not the decrypted objects.
             EXPECT_EQ(info.header_metadata_size,
                       object.encrypted_header().GetSize() + object.encrypted_metadata().GetSize());
             EXPECT_EQ(status_of(info.get_private_data_object()), "notes");
         },
         "ann", true},
        {"no private data kept", &Snapshots::busy_object, info_type::kPrivateData,
         [](const info_type& info, const vellumcrest_object&) {
             // A null object with the flag set means that there is no private data. A record that
             // exists but cannot be opened clears the flag instead.
             EXPECT_EQ(info.presence_flags, info_type::kPrivateData);
             EXPECT_EQ(info.get_private_data_object(), nullptr);
         }},
        {"audits with their signatures", &Snapshots::busy_object,
         info_type::kAudits | info_type::kAuditSignatures,
         [](const info_type& info, const vellumcrest_object& object) {
             // Nine of the ten audits are listed, since the released lock is left out. Bob's Lock
             // is the 2 near the front, ann's the one at the end.
             EXPECT_EQ(actions_of(info), (std::vector<std::uint32_t>{1, 2, 7, 9, 10, 11, 9, 10, 2}));
             const vellumcrest_object_audit_info& share = *info.audits[2];
             EXPECT_EQ(share.action_name, "Modify Share List");
             EXPECT_EQ(share.user_name, "ann");
             EXPECT_EQ(share.time, 300);
             EXPECT_EQ(share.version_text, "");
             EXPECT_EQ(share.share_list_change.get_addition_count(), 1);
             const vellumcrest_object_audit_info& revised = *info.audits[5];
             EXPECT_EQ(revised.action_name, "Modify Version Metadata");
             EXPECT_EQ(revised.version_text, "1");
             EXPECT_EQ(revised.user_name, "bob");
             // The same audit has index 5 in the snapshot and 6 in the object, because the release
             // at index 2 of the object is not listed.
             EXPECT_EQ(revised.signature.signature, object.audits()[6]->get_signature().signature);
         }},
        {"audits without their signatures", &Snapshots::busy_object, info_type::kAudits,
         [](const info_type& info, const vellumcrest_object&) {
             // Asserts the count first, as the loop would pass without a single check on an empty
             // list.
             ASSERT_EQ(info.audits.GetSize(), 9);
             for (const vellumcrest_object_audit_info* audit : info.audits)
                 EXPECT_FALSE(audit->signature.is_set);
         }},
        {"versions with metadata, signatures and what their audits say", &Snapshots::busy_object,
         info_type::kVersions | info_type::kVersionMetadata | info_type::kVersionSignatures,
         [](const info_type& info, const vellumcrest_object& object) {
             ASSERT_EQ(info.get_versions().GetSize(), 2);
             const vellumcrest_object_version_info& first = *info.versions[0];
             EXPECT_EQ(first.version_id, 1u);
             EXPECT_EQ(first.parent_version_id, 0u);
             EXPECT_EQ(first.metadata_type, 7u);
             EXPECT_EQ(first.datastream_size, 1000u);
             EXPECT_EQ(first.version_time, 45001.5);
             EXPECT_TRUE(first.complete);
             // Creator, create time and upload time are not kept in the version. They are gathered
             // from the audits that name version id 1, as is bob's metadata change at 420 below.
             EXPECT_EQ(first.creator_name, "ann");
             EXPECT_EQ(first.create_time, 400);
             EXPECT_EQ(first.upload_time, 410);
             EXPECT_EQ(first.metadata_modifier_name, "bob");
             EXPECT_EQ(first.metadata_modify_time, 420);
             EXPECT_EQ(status_of(&first.get_metadata_object()), "version 1 revised");
             EXPECT_EQ(first.get_metadata_signature().signature,
                       object.versions()[0]->get_metadata_signature().signature);
             const vellumcrest_object_version_info& second = *info.versions[1];
             EXPECT_EQ(second.version_id, 2u);
             EXPECT_EQ(second.parent_version_id, 1u);
             EXPECT_EQ(second.creator_name, "bob");
             EXPECT_EQ(second.create_time, 500);
             EXPECT_EQ(second.upload_time, 510);
             // No Modify Version Metadata audit names version 2, so its modifier stays empty even
             // though it has metadata.
             EXPECT_EQ(second.metadata_modifier_name, "");
             EXPECT_EQ(status_of(&second.get_metadata_object()), "version 2");
             EXPECT_EQ(second.get_datastream_signature().signature,
                       object.versions()[1]->get_datastream_signature().signature);
         }},
        {"versions alone", &Snapshots::busy_object, info_type::kVersions,
         [](const info_type& info, const vellumcrest_object&) {
             ASSERT_EQ(info.get_versions().GetSize(), 2);
             for (const vellumcrest_object_version_info* version : info.versions) {
                 // Reads the fields directly, because the getters end the process when the part
                 // was not filled.
                 EXPECT_EQ(version->metadata_object, nullptr);
                 EXPECT_FALSE(version->metadata_signature.is_set);
                 EXPECT_FALSE(version->datastream_signature.is_set);
             }
         }},
        {"summary over a version partly stored locally", &Snapshots::busy_object, info_type::kVersionSummary,
         [](const info_type& info, const vellumcrest_object&) {
             EXPECT_EQ(info.get_current_version_id(), 2u);
             EXPECT_FALSE(info.get_has_incomplete_version());
             EXPECT_EQ(info.current_version_time, 45002.5);
             EXPECT_EQ(info.get_last_complete_version_id(), 2u);
             EXPECT_EQ(info.get_last_complete_version_create_username(), "bob");
             EXPECT_EQ(info.last_complete_version_create_time, 500);
             // Version 2 is complete at the office but held in part, so the last version held in
             // full is 1.
             EXPECT_EQ(info.get_last_synchronized_version_id(), 1u);
             EXPECT_TRUE(info.get_is_unsynchronized());
             // Two versions of 1000 bytes. Of the second, 1000 - 400 = 600 bytes are still to
             // come, and (1000 + 400) / 2000 gives the fraction 0.7.
             EXPECT_EQ(info.get_versions_size(), 2000u);
             EXPECT_EQ(info.get_unsynchronized_versions_size(), 600u);
             EXPECT_DOUBLE_EQ(info.transfer_fraction, 0.7);
             // get_info leaves these two false; the uploading flag is set by the engine client
             // through the reference its getter returns.
             EXPECT_FALSE(info.get_is_uploading());
             EXPECT_FALSE(info.get_is_synchronizing());
         }},
    };
    Snapshots& s = shared_snapshots();
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<vellumcrest_object> object = c.make(s);
        vellumcrest_user_activity notes = activity("notes");
        // Made for every case but passed on just where the case asks for it, so the others also
        // show get_info with a null record.
        const vellumcrest_object_private_data record = s.private_data(*s.ann, notes);
        info_type info;
        fill(s.crypto, s.user(c.current_user), *object, c.flags, info,
             c.with_private_data ? &record : nullptr);
        EXPECT_EQ(info.presence_flags, c.flags);
        c.check(info, *object);
    }
}

// Fills a snapshot with every part, then uses it for an object that has almost nothing. A field
// get_info forgot to reset would still show the first object's value.
TEST(ObjectInfo, ReusedSnapshotKeepsNothingOfTheObjectBefore)
{
    Snapshots& s = shared_snapshots();
    vellumcrest_user_activity notes = activity("notes");
    const vellumcrest_object_private_data record = s.private_data(*s.ann, notes);
    info_type info;
    // The object is a temporary and is gone once this statement ends, so the snapshot has to own
    // what it keeps.
    fill(s.crypto, *s.ann, *s.busy_object(), info_type::kAll, info, &record);
    ASSERT_EQ(info.presence_flags, info_type::kAll);
    // get_info does not set this flag itself, so it is set by hand to show that it gets cleared
    // too.
    info.get_is_uploading() = true;

    // Has an id and a Create audit and nothing else: no type, versions, header or share list. Any
    // such value found later must stem from the object before.
    vellumcrest_object other;
    other.set_object_id(78);
    add_audits(other, {{action::create, "bob", vellumcrest_object_audit::kNoVersion, 50}});
    fill(s.crypto, *s.ann, other, info_type::kCreation, info);

    EXPECT_EQ(info.presence_flags, info_type::kCreation);
    EXPECT_EQ(info.object_id, 78u);
    EXPECT_EQ(info.object_type, 0u);
    EXPECT_EQ(info.creator_name, "bob");
    // From here on the fields are read directly where their flag is absent, since the getters
    // would end the process.
    EXPECT_EQ(info.create_time, 50);
    EXPECT_TRUE(info.audits.IsEmpty());
    EXPECT_TRUE(info.versions.IsEmpty());
    EXPECT_EQ(info.header_object, nullptr);
    EXPECT_EQ(info.metadata_object, nullptr);
    EXPECT_EQ(info.private_data_object, nullptr);
    EXPECT_EQ(info.modifier_name, "");
    EXPECT_EQ(info.lock_user_name, "");
    EXPECT_FALSE(info.is_locked);
    EXPECT_EQ(info.current_user_permissions, 0u);
    EXPECT_EQ(info.share_list.get_entry_count(), 0);
    EXPECT_EQ(info.share_list_modifier_name, "");
    EXPECT_FALSE(info.share_list_signature.is_set);
    EXPECT_FALSE(info.header_signature.is_set);
    EXPECT_TRUE(info.unique_id.is_null());
    EXPECT_EQ(info.header_metadata_size, 0u);
    EXPECT_FALSE(info.is_uploading);
    EXPECT_EQ(info.current_version_id, 0u);
    EXPECT_EQ(info.last_complete_version_creator_name, "");
    EXPECT_EQ(info.versions_size, 0u);
    EXPECT_EQ(info.transfer_fraction, 0.0);
}

namespace {

// One alteration, the flags it must clear and the line it must log. An object is altered through
// damage; private data is replaced through the last member, and ann's own notes are used when that
// is empty.
struct DamageCase
{
    const char* what;
    std::function<void(Snapshots&, vellumcrest_object&)> damage;
    std::uint32_t left_out;
    const char* log_line;
    // Private data of another owner or class instead of ann's notes.
    std::function<vellumcrest_object_private_data(Snapshots&)> private_data = nullptr;
};

// Changes a single bit, and XOR with 1 always changes the byte. The buffer must not be empty.
void flip_first_byte(ClearBuffer& buffer)
{
    buffer[0] ^= 0x01;
}

} // namespace

// Asks for every part of a damaged object. The damaged part goes missing with its flag cleared and
// a log line, while the rest of the snapshot is filled as usual.
TEST(ObjectInfo, PartThatDoesNotOpenOrReadIsLeftOutWithItsFlagCleared)
{
    // The parts reached through the local copy of the object key, which fail together when that
    // copy does not open. Private data is not among them, as it opens with its owner's key. The
    // header key cases show a further step: header and metadata share that key, version metadata
    // does not need it.
    constexpr std::uint32_t kDecrypted =
        info_type::kHeaderObject | info_type::kMetadataObject | info_type::kVersionMetadata;
    const DamageCase cases[] = {
        {"header altered", [](Snapshots&, vellumcrest_object& o) { flip_first_byte(o.encrypted_header()); },
         info_type::kHeaderObject, "vellumcrest_object::get_info: header left out"},
        {"metadata altered",
         [](Snapshots&, vellumcrest_object& o) { flip_first_byte(o.encrypted_metadata()); },
         info_type::kMetadataObject, "vellumcrest_object::get_info: metadata left out"},
        {"header key altered", [](Snapshots&, vellumcrest_object& o) { flip_first_byte(o.header_key()); },
         info_type::kHeaderObject | info_type::kMetadataObject,
         "vellumcrest_object::get_info: metadata left out"},
        {"version metadata of another class",
         [](Snapshots& s, vellumcrest_object& o) {
             // This metadata is encrypted under the right object key, so it opens. What rules it
             // out is the class, which is not the one version_metadata_class names.
             vellumcrest_global_values other_class;
             o.versions()[0]->set_metadata(s.crypto, &other_class, s.object_key);
         },
         info_type::kVersionMetadata, "vellumcrest_object::get_info: metadata of version 1 left out"},
        {"local object key altered",
         [](Snapshots&, vellumcrest_object& o) { flip_first_byte(o.local_object_key()); }, kDecrypted,
         "vellumcrest_object::get_info: header, metadata and version metadata left out"},
        {"private data under another owner's key", [](Snapshots&, vellumcrest_object&) {},
         info_type::kPrivateData, "vellumcrest_object::get_info: private data left out",
         [](Snapshots& s) {
             // The record is sound but encrypted for bob, and ann's keys do not open it.
             vellumcrest_user_activity notes = activity("notes");
             return s.private_data(*s.bob, notes);
         }},
        {"private data of another class", [](Snapshots&, vellumcrest_object&) {}, info_type::kPrivateData,
         "vellumcrest_object::get_info: private data left out",
         [](Snapshots& s) {
             // Encrypted for ann, so it opens, and is left out for its class alone.
             vellumcrest_global_values other_class;
             return s.private_data(*s.ann, other_class);
         }},
    };
    Snapshots& s = shared_snapshots();
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh object for every case, so damages do not add up.
        std::unique_ptr<vellumcrest_object> object = s.busy_object();
        c.damage(s, *object);
        vellumcrest_user_activity notes = activity("notes");
        const vellumcrest_object_private_data record =
            c.private_data ? c.private_data(s) : s.private_data(*s.ann, notes);
        LogCapture log;
        info_type info;
        fill(s.crypto, *s.ann, *object, info_type::kAll, info, &record);

        // An exact comparison: a flag cleared beyond those expected fails as much as one wrongly
        // kept.
        EXPECT_EQ(info.presence_flags, info_type::kAll & ~c.left_out);
        EXPECT_TRUE(log.contains(c.log_line));
        const bool header_out = (c.left_out & info_type::kHeaderObject) != 0;
        const bool metadata_out = (c.left_out & info_type::kMetadataObject) != 0;
        const bool private_data_out = (c.left_out & info_type::kPrivateData) != 0;
        // A part and its flag must agree, so a caller that tests the flag does not meet a null
        // object for a part that was left out.
        EXPECT_EQ(info.header_object == nullptr, header_out);
        EXPECT_EQ(info.metadata_object == nullptr, metadata_out);
        EXPECT_EQ(info.private_data_object == nullptr, private_data_out);
        ASSERT_EQ(info.versions.GetSize(), 2);
        const bool version_metadata_out = (c.left_out & info_type::kVersionMetadata) != 0;
        EXPECT_EQ(info.versions[0]->metadata_object == nullptr, version_metadata_out);
        // Version 2 loses its metadata just when the object key fails. With metadata of another
        // class in version 1 the flag is cleared for the whole snapshot, yet the object of version
        // 2 is still filled.
        EXPECT_EQ(info.versions[1]->metadata_object == nullptr, (c.left_out & kDecrypted) == kDecrypted);
        // What needs no decryption is filled all the same.
        EXPECT_EQ(info.audits.GetSize(), 9);
        EXPECT_EQ(info.get_current_version_id(), 2u);
        EXPECT_EQ(info.get_lock_username(), "ann");
    }
}

namespace {

// Makes its own crypto manager and user instead of using the shared snapshots. No local object key
// is set up for them, so it suits flags that need no decryption.
void fill_plain(const vellumcrest_object& object, std::uint32_t flags, info_type& info)
{
    vellumcrest_crypto_manager crypto(0);
    const std::unique_ptr<vellumcrest_user> ann = make_user("ann");
    fill(crypto, *ann, object, flags, info);
}

// A snapshot holding every part but the flag's.
void fill_all_but(std::uint32_t flag, info_type& info)
{
    // Sets the flags and fills nothing. With every other bit set, a getter that fails must have
    // looked at its own flag and not at some neighbour's.
    info.presence_flags = info_type::kAll & ~flag;
}

} // namespace

// Asking for a part that was not filled, or taking a snapshot of an object whose own records
// contradict each other, ends the process, unlike the damaged parts above, which are left out.
// GoogleTest runs suites whose names end in DeathTest before the others.
TEST(ObjectInfoDeathTest, AbsentPartsAndBrokenObjectsAreProgramErrors)
{
    // Each entry names the case, the code that must end the process and the function expected in
    // the message.
    const FatalCase cases[] = {
        {"share list after share-list change information alone",
         [] {
             const auto object = make_object({{action::create}});
             info_type info;
             fill_plain(*object, info_type::kShareListChange, info);
             // kShareListChange fills the modifier and time but not the entries. Returning the
             // list here would look like an object shared with nobody.
             info.get_share_list();
         },
         "vellumcrest_object_info::get_share_list"},
        {"create time",
         [] {
             info_type info;
             fill_all_but(info_type::kCreation, info);
             info.get_create_time();
         },
         "vellumcrest_object_info::get_create_time"},
        {"lock user",
         [] {
             info_type info;
             fill_all_but(info_type::kLock, info);
             info.get_lock_username();
         },
         "vellumcrest_object_info::get_lock_username"},
        {"permissions",
         [] {
             info_type info;
             fill_all_but(info_type::kCurrentUserPermissions, info);
             info.get_current_user_permissions();
         },
         "vellumcrest_object_info::get_current_user_permissions"},
        {"header object",
         [] {
             info_type info;
             fill_all_but(info_type::kHeaderObject, info);
             info.get_header_object();
         },
         "vellumcrest_object_info::get_header_object"},
        {"metadata object",
         [] {
             info_type info;
             fill_all_but(info_type::kMetadataObject, info);
             info.get_metadata_object();
         },
         "vellumcrest_object_info::get_metadata_object"},
        {"versions",
         [] {
             info_type info;
             fill_all_but(info_type::kVersions, info);
             info.get_versions();
         },
         "vellumcrest_object_info::get_versions"},
        {"uploading, set by the engine client",
         [] {
             info_type info;
             fill_all_but(info_type::kVersionSummary, info);
             // The getter returns a reference, so the check has to come before the assignment;
             // otherwise a flag would be set in a summary that was never filled.
             info.get_is_uploading() = true;
         },
         "vellumcrest_object_info::get_is_uploading"},
        {"private data object",
         [] {
             info_type info;
             fill_all_but(info_type::kPrivateData, info);
             // Ends the process because the flag is absent. With the flag set, a null result is
             // allowed and means that no private data is kept.
             info.get_private_data_object();
         },
         "vellumcrest_object_info::get_private_data_object"},
        {"version metadata object",
         [] {
             // A version snapshot has no flags of its own. A new one holds no metadata object and
             // no signatures set, and its getters go by that.
             vellumcrest_object_version_info version;
             version.get_metadata_object();
         },
         "vellumcrest_object_version_info::get_metadata_object"},
        {"version metadata signature",
         [] {
             vellumcrest_object_version_info version;
             version.get_metadata_signature();
         },
         "vellumcrest_object_version_info::get_metadata_signature"},
        {"version datastream signature",
         [] {
             vellumcrest_object_version_info version;
             version.get_datastream_signature();
         },
         "vellumcrest_object_version_info::get_datastream_signature"},
        {"creation of an object whose first audit is no Create",
         [] {
             // The creator and create time are taken from the first audit, which here is a Lock,
             // so there is nothing to take them from.
             const auto object = make_object({{action::lock}});
             info_type info;
             fill_plain(*object, info_type::kCreation, info);
         },
         "vellumcrest_object::get_info"},
        {"summary of a complete version without its Create Version audit",
         [] {
             // The summary names the creator of the last complete version, found in its Create
             // Version audit. The object has a Create audit only, so the lookup for version 1
             // finds none.
             const auto object = make_object({{action::create}}, {{.id = 1, .size = 10, .synchronized = 10}});
             info_type info;
             fill_plain(*object, info_type::kVersionSummary, info);
         },
         "vellumcrest_object::get_info"},
        {"versions out of id order",
         [] {
             // The versions must stand in rising id order; 2 before 1 is refused and not sorted.
             const auto object = make_object({{action::create}}, {{.id = 2}, {.id = 1}});
             info_type info;
             fill_plain(*object, info_type::kVersions, info);
         },
         "vellumcrest_object::get_info"},
    };
    expect_fatal_cases(cases);
}
