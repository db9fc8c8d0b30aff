// Requests on shared objects over socket-free sessions: creation, changes
// with their permission and lock checks, private data and deletion, with
// what the other members are told.
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "object_requests_fixture.h"
#include "support/office_objects.h"

#include <functional>
#include <string>

namespace session_objects_test {

namespace {

using vc::test::alice_manages_with;
using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;
using vc::test::kDavePassphrase;
namespace permission = vc::share_permission;
using Self = vc::test::ObjectRequestsTest;

// Three users in three sessions. The base is constructed before these members, so its store and
// keys exist when joined() runs, and the sessions join in the order in which they are declared.
class OfficeObjects : public vc::test::ObjectRequestsTest
{
protected:
    connection alice = joined("alice", kAlicePassphrase);
    connection bob = joined("bob", kBobPassphrase);
    connection dave = joined("dave", kDavePassphrase);
};

// This helper and those below without a name argument have the signature of Self::action, so they
// can stand in the step tables and be passed to change_by. They act on a client's copy of the
// object; the office sees only the change taken from that copy.
void lock(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_lock(t.keys_.crypto, u);
}
void unlock(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    // A token that the copy already holds is kept. Copies that come from the office carry 0, as
    // the creation test checks, and so need one set here.
    if (o.get_lock_token() == 0)
        o.set_lock_token(1); // as the client that took the lock holds it
    o.action_unlock(t.keys_.crypto, u, false);
}
void override_lock(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_override_lock(t.keys_.crypto, u);
}
// The name also yields the unique id. "renamed" gives new header, metadata and unique id, while ""
// rewrites header and metadata and leaves a document created without a unique id as it was in that
// respect.
void rename(Self& t, vellumcrest_object& o, vellumcrest_user& u, const std::string& name)
{
    vc::test::front::Header header("header of " + name);
    vc::test::front::Metadata metadata("metadata of " + name);
    EXPECT_TRUE(IsOk(o.action_modify_metadata(t.keys_.crypto, u, &header, &metadata,
                                              Self::unique_id(t.keys_.crypto, name))));
}

// Works on version 1, so a step list has to add a version first.
void roll_back(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_rollback_version(t.keys_.crypto, u, 1);
}
void leave(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_unshare(t.keys_.crypto, u);
}
// The whole first version declared uploaded and complete, as a chunk's
// change would, but sent without any bytes.
void declare_uploaded(Self& t, vellumcrest_object& o, vellumcrest_user& u)
{
    o.action_upload_version_chunk(t.keys_.crypto, u, 1, ClearBuffer("check A"), ClearBuffer("check B"), 4096,
                                  true, 45000.0);
}

TEST_F(OfficeObjects, CreationStampsEachObjectAndTellsOnlyItsReaders)
{
    std::vector<std::unique_ptr<vellumcrest_object>> objects;
    // The arguments of alice_manages_with are bob's rights and then dave's, and -1 keeps a user
    // off the list. The first document is therefore shared with bob alone and the second with dave
    // alone, which the notices below rely on.
    objects.push_back(new_document("alice", alice_manages_with(permission::kReader), "first"));
    objects.push_back(new_document("alice", alice_manages_with(-1, permission::kAuthor), "second", true));
    msg_cr_create_objects request;
    request.objects = std::move(objects);
    request.skip_unique_id_check = {false, false};
    request.private_data.resize(2);
    // The object id is 0 because the document has none before the office creates it. The record
    // belongs to the second object by its index in the request, and the office must fill in the
    // new id; entry 0 stays null.
    request.private_data[1] = vc::test::make_office_private_data(keys_.crypto, *alice_, 0, 0, "mine");
    auto response = ask<msg_sr_create_objects>(alice, request);
    ASSERT_TRUE(response && response->success) << response->error_text;

    ASSERT_EQ(response->object_ids.size(), 2u);
    ASSERT_EQ(response->object_timestamps.size(), 2u);
    ASSERT_EQ(response->private_data_timestamps.size(), 2u);
    EXPECT_EQ(response->private_data_timestamps[0], 0u); // null entry: no timestamp, its index kept
    EXPECT_GT(response->private_data_timestamps[1], response->object_timestamps[1]);
    EXPECT_NE(response->object_ids[0], response->object_ids[1]);
    EXPECT_NE(response->audit_time.value, 0);
    // This value follows the objects only. The private data got a later timestamp than the second
    // object, yet the answer names the object's.
    EXPECT_EQ(response->last_known_object_timestamp, response->object_timestamps[1]);
    for (std::size_t i = 0; i < 2; ++i) {
        std::unique_ptr<vellumcrest_object> stored;
        ASSERT_TRUE(IsOk(store_->find_object(response->object_ids[i], stored)));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->get_timestamp(), response->object_timestamps[i]);
        EXPECT_EQ(stored->get_lock_token(), 0u);
        // The times in the audits come from the office: whatever the client wrote, each stored
        // audit carries the one time that the answer reports.
        for (const auto& audit : stored->audits())
            EXPECT_EQ(audit->get_time(), response->audit_time.value);
    }
    std::vector<std::unique_ptr<vellumcrest_object_private_data>> mine;
    ASSERT_TRUE(IsOk(store_->private_data_after(0, "alice", 0, mine)));
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0]->get_object_id(), response->object_ids[1]);

    // Each reader gets one notice with only the objects shared with him, although both were
    // created in one request. Alice gets none, since her answer already tells her the result.
    auto to_bob = notice_as<msg_sn_create_objects>(bob);
    ASSERT_NE(to_bob, nullptr);
    EXPECT_EQ(to_bob->user_name, "alice");
    ASSERT_EQ(to_bob->objects.size(), 1u);
    EXPECT_EQ(to_bob->objects[0]->get_object_id(), response->object_ids[0]);
    auto to_dave = notice_as<msg_sn_create_objects>(dave);
    ASSERT_NE(to_dave, nullptr);
    ASSERT_EQ(to_dave->objects.size(), 1u);
    EXPECT_EQ(to_dave->objects[0]->get_object_id(), response->object_ids[1]);
    EXPECT_FALSE(has_notice(bob));
    EXPECT_FALSE(has_notice(alice));
    // The reader's client opens the key the creator shared.
    EXPECT_NE(client_copy("bob", response->object_ids[0]), nullptr);
}

struct CreateCase
{
    const char* label;
    // A function instead of ready objects, because making them needs the fixture's keys and they
    // are moved into the request.
    std::function<std::vector<std::unique_ptr<vellumcrest_object>>(Self&)> objects;
    // Needs one flag per object. A list of another length is itself refused, so a new case that is
    // about something else must keep the two in step.
    std::vector<bool> skip;
    const char* refusal; // null: created
};

// Makes one document per name, with the name as its unique id. Equal names therefore collide, and
// empty ones stand for no unique id.
std::vector<std::unique_ptr<vellumcrest_object>> documents(Self& t, std::vector<std::string> names,
                                                           const std::string& author = "alice")
{
    std::vector<std::unique_ptr<vellumcrest_object>> out;
    for (const auto& name : names)
        out.push_back(t.new_document(author, alice_manages_with(permission::kAuthor), name));
    return out;
}

TEST_F(OfficeObjects, CreationRefusesWhatTheOfficeMustNotStore)
{
    // Stores the unique id that the first two cases collide with. Bob's notice of it is taken out
    // next, so that a notice found later can only come from a case.
    ASSERT_NE(stored_document(alice, alice_manages_with(permission::kAuthor), "taken"), 0u);
    ASSERT_NE(notice_as<msg_sn_create_objects>(bob), nullptr);
    const CreateCase cases[] = {
        {"a unique id in use", [](Self& t) { return documents(t, {"taken"}); }, {false}, "duplicate id"},
        {"a unique id in use, check skipped",
         [](Self& t) { return documents(t, {"taken"}); },
         {true},
         nullptr},
        {"a unique id twice in the request",
         [](Self& t) {
             // Neither twin is stored yet, so a comparison with the store alone would let both
             // pass; the request has to be checked against itself as well.
             return documents(t, {"twin", "twin"});
         },
         {false, false},
         "duplicate id"},
        {"objects without a unique id",
         [](Self& t) {
             return documents(t, {"", ""});
         },
         {false, false},
         nullptr},
        {"made by another user",
         [](Self& t) { return documents(t, {"bobs"}, "bob"); },
         {false},
         "not made by alice"},
        {"an object with an id",
         [](Self& t) {
             auto out = documents(t, {"with id"});
             out[0]->set_object_id(99);
             return out;
         },
         {false},
         "with an id"},
        {"fewer unique-id flags than objects",
         [](Self& t) {
             return documents(t, {"a", "b"});
         },
         {false},
         "unique-id flags"},
        {"a change instead of a creation",
         [](Self& t) {
             auto out = documents(t, {"changed"});
             // The first audit of a new object is its Create. Without it the object looks like a
             // change to something that exists already.
             out[0]->audits().erase(out[0]->audits().begin());
             return out;
         },
         {false},
         "without its Create"},
        {"no objects",
         [](Self&) { return std::vector<std::unique_ptr<vellumcrest_object>>{}; },
         {},
         "no objects"},
    };
    // The cases run on one store, and accepted ones leave their documents there. A new case should
    // use names of its own unless it means to collide.
    for (const CreateCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::uint64_t before = store_->newest_timestamp();
        msg_cr_create_objects request;
        request.objects = c.objects(*this);
        request.skip_unique_id_check = c.skip;
        // Sized to match the objects, with null entries for no private data, so that a wrong count
        // here does not become the reason for a refusal.
        request.private_data.resize(request.objects.size());
        auto response = ask<msg_sr_create_objects>(alice, request);
        ASSERT_NE(response, nullptr);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(response->success) << response->error_text;
            // has_notice takes a waiting notice out of the queue, and so the empty loop ends once
            // the queue is empty. Left there, the notice would make the next refused case fail.
            while (has_notice(bob)) {
            }
            continue;
        }
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(c.refusal), std::string::npos) << response->error_text;
        // An unchanged newest timestamp shows that the refusal stored nothing, not even part of
        // the request.
        EXPECT_EQ(store_->newest_timestamp(), before);
        EXPECT_FALSE(has_notice(bob));
    }
}

struct ChangeStep
{
    const char* who;
    Self::action act;
    const char* refusal; // null: accepted
};

// The steps run in order on one document, which alice makes for the case with these rights for
// bob. Locks and versions carry over from step to step but not from case to case.
struct ChangeCase
{
    const char* label;
    std::int32_t bob_permissions;
    std::vector<ChangeStep> steps;
};

TEST_F(OfficeObjects, ChangesFollowPermissionBitsAndLockState)
{
    const Self::action rename_it = [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        rename(t, o, u, "renamed");
    };
    // New notes or tasks: the metadata changes, the unique id (here none) stays.
    const Self::action keep_name = [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        rename(t, o, u, "");
    };
    // The refusals tell two conditions apart: a missing right gives "not permitted", a missing
    // lock "needs the lock of bob". So bob must hold the lock first in a case about a right that
    // is used under a lock, or the wrong check might answer. In the override case bob locks, alice
    // overrides and alice then locks: the override only frees the object, and its user still has
    // to take the lock.
    const ChangeCase cases[] = {
        {"a lock, then a second lock",
         permission::kAuthor,
         {{"bob", lock, nullptr}, {"alice", lock, "locked by bob"}}},
        {"a lock without the lock bit", permission::kReader, {{"bob", lock, "not permitted"}}},
        {"an override with its bit",
         permission::kAuthor,
         {{"bob", lock, nullptr}, {"alice", override_lock, nullptr}, {"alice", lock, nullptr}}},
        {"an override without its bit",
         permission::kAuthor,
         {{"alice", lock, nullptr}, {"bob", override_lock, "not permitted"}}},
        {"an override of an unlocked object", permission::kManager, {{"bob", override_lock, "not locked"}}},
        {"an unlock of another's lock",
         permission::kAuthor,
         {{"alice", lock, nullptr}, {"bob", unlock, "needs the lock of bob"}}},
        {"a metadata change under the own lock",
         permission::kManager,
         {{"bob", lock, nullptr}, {"bob", rename_it, nullptr}, {"bob", unlock, nullptr}}},
        {"a metadata change without a lock",
         permission::kManager,
         {{"bob", rename_it, "needs the lock of bob"}}},
        {"a metadata change without its bit",
         permission::kAuthor,
         {{"bob", lock, nullptr}, {"bob", rename_it, "not permitted"}}},
        {"an author's metadata change that keeps the unique id",
         permission::kAuthor,
         {{"bob", lock, nullptr}, {"bob", keep_name, nullptr}, {"bob", rename_it, "not permitted"}}},
        {"a metadata change that keeps the unique id, without edit properties",
         permission::kReader | permission::kLock,
         {{"bob", lock, nullptr}, {"bob", keep_name, "not permitted"}}},
        {"a member not on the list", permission::kAuthor, {{"dave", lock, "not a member"}}},
        {"versions and their metadata by an author",
         permission::kAuthor,
         {{"bob", lock, nullptr},
          {"bob", add_version, nullptr},
          {"bob", describe_version, nullptr},
          {"bob", roll_back, "not permitted"}}},
        {"a roll-back with its bit",
         permission::kManager,
         {{"bob", lock, nullptr}, {"bob", add_version, nullptr}, {"bob", roll_back, nullptr}}},
        {"a version without a lock", permission::kAuthor, {{"bob", add_version, "needs the lock of bob"}}},
        {"version metadata without edit properties",
         permission::kReader | permission::kLock | permission::kCreateVersion,
         {{"bob", lock, nullptr}, {"bob", add_version, nullptr}, {"bob", describe_version, "not permitted"}}},
        {"a reader leaves the list",
         permission::kReader,
         {{"bob", leave, nullptr}, {"bob", lock, "not a member"}}},
        {"version content declared without its bytes",
         permission::kAuthor,
         {{"bob", lock, nullptr},
          {"bob", add_version, nullptr},
          {"bob", declare_uploaded, "an Upload Version without its chunk"}}},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The documents have no unique id, so they do not collide across cases, and keep_name can
        // leave theirs unchanged.
        const std::uint64_t id = stored_document(alice, alice_manages_with(c.bob_permissions), "");
        while (has_notice(bob)) {
        }
        for (const ChangeStep& step : c.steps) {
            SCOPED_TRACE(step.who);
            connection& from = std::string(step.who) == "alice" ? alice
                               : std::string(step.who) == "bob" ? bob
                                                                : dave;
            // This branch knows only refusals: step.refusal goes straight to find, which must not
            // get a null pointer. An accepted step for dave would need a path of its own.
            if (std::string(step.who) == "dave") {
                // Dave cannot open the key: he sends a lock on a copy of the stored object.
                std::unique_ptr<vellumcrest_object> stored;
                ASSERT_TRUE(IsOk(store_->find_object(id, stored)));
                // The sequence number of the last stored audit marks where the change begins:
                // get_change then returns only what the action adds after it.
                const std::uint32_t base = stored->audits().back()->get_sequence_number();
                stored->set_object_id(id);
                step.act(*this, *stored, *dave_);
                auto response = modify_one(from, stored->get_change(base));
                ASSERT_NE(response, nullptr);
                EXPECT_FALSE(response->success);
                EXPECT_NE(response->error_text.find(step.refusal), std::string::npos) << response->error_text;
                continue;
            }
            const std::uint64_t before = store_->newest_timestamp();
            // The change is made anew for each step, so it builds on the object as the previous
            // step left it. One prepared in advance would be refused as changed meanwhile.
            auto response = modify_one(from, change_by(step.who, id, step.act));
            ASSERT_NE(response, nullptr);
            if (step.refusal == nullptr) {
                ASSERT_TRUE(response->success) << response->error_text;
                ASSERT_EQ(response->object_timestamps.size(), 1u);
                EXPECT_EQ(response->object_timestamps[0], store_->newest_timestamp());
                EXPECT_EQ(response->last_known_object_timestamp, response->object_timestamps[0]);
                continue;
            }
            EXPECT_FALSE(response->success);
            EXPECT_NE(response->error_text.find(step.refusal), std::string::npos) << response->error_text;
            EXPECT_EQ(store_->newest_timestamp(), before);
        }
        // Each pass takes one notice from the first session that has any, and the loop ends when a
        // single pass finds all three empty.
        while (has_notice(alice) || has_notice(bob) || has_notice(dave)) {
        }
    }
}

// A reader's unshare may only mark the reader's own entry removed: forged
// ones are refused with the reason, store nothing and tell nobody; the honest
// one then goes through.
TEST_F(OfficeObjects, AnUnshareChangesOnlyTheLeaversOwnEntry)
{
    const std::uint64_t id =
        stored_document(alice, alice_manages_with(permission::kReader, permission::kAuthor));
    const struct
    {
        const char* label;
        // Runs on the share list of an otherwise honest change, after bob's client has made it, so
        // the forged entry is the one thing wrong.
        std::function<void(vellumcrest_object_share_list&)> forge;
        const char* refusal;
    } cases[] = {
        {"another member's word cleared",
         [](vellumcrest_object_share_list& l) { l.set_share("alice", permission::kReader); },
         "an unshare changes the entry of \"alice\", who did not leave"},
        {"another member dropped", [](vellumcrest_object_share_list& l) { l.remove("dave"); },
         "an unshare drops \"dave\" from the share list"},
        {"a member added",
         [](vellumcrest_object_share_list& l) { l.set_share("carol", permission::kManager); },
         "an unshare adds \"carol\" to the share list"},
        {"the leaver's own rights raised",
         [](vellumcrest_object_share_list& l) {
             // The entry is marked removed, as an honest one would be, but the rights beside the
             // mark are a manager's and not a reader's. The next case leaves out the mark, so bob
             // would still be a member.
             l.set_share("bob", permission::kManager | permission::kRemoved);
         },
         "an unshare changes the rights of \"bob\""},
        {"the leaver staying with more rights",
         [](vellumcrest_object_share_list& l) { l.set_share("bob", permission::kManager); },
         "\"bob\" left the share list but is a member again"},
    };
    std::unique_ptr<vellumcrest_object> stored;
    ASSERT_TRUE(IsOk(store_->find_object(id, stored)));
    // A copy of its own, because stored is loaded again in each case. No forged change may alter
    // the list, so this one copy serves all cases and the honest unshare at the end.
    const auto list_before = stored->share_list().clone();
    while (has_notice(alice) || has_notice(bob) || has_notice(dave)) {
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::uint64_t before = store_->newest_timestamp();
        auto change = change_by("bob", id, leave);
        c.forge(change->share_list());
        auto response = modify_one(bob, std::move(change));
        ASSERT_NE(response, nullptr);
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(c.refusal), std::string::npos) << response->error_text;
        EXPECT_EQ(store_->newest_timestamp(), before);
        ASSERT_TRUE(IsOk(store_->find_object(id, stored)));
        EXPECT_TRUE(stored->share_list().is_equal(*list_before));
        EXPECT_FALSE(has_notice(alice));
        EXPECT_FALSE(has_notice(dave));
    }

    auto response = modify_one(bob, change_by("bob", id, leave));
    ASSERT_TRUE(response && response->success) << response->error_text;
    ASSERT_TRUE(IsOk(store_->find_object(id, stored)));
    // The expected list is the old one with the same unshare applied to it, so the comparison
    // covers the entries of alice and dave as well as bob's.
    const auto expected = list_before->clone();
    expected->unshare("bob");
    EXPECT_TRUE(stored->share_list().is_equal(*expected));
    EXPECT_NE(notice_as<msg_sn_modify_objects>(alice), nullptr);
    EXPECT_NE(notice_as<msg_sn_modify_objects>(dave), nullptr);
}

TEST_F(OfficeObjects, ARequestChangesSeveralObjectsAndOneObjectTwice)
{
    const std::uint64_t ids[] = {stored_document(alice, alice_manages_with(permission::kAuthor)),
                                 stored_document(alice, alice_manages_with(permission::kAuthor)),
                                 stored_document(alice, alice_manages_with(permission::kAuthor))};
    std::vector<std::unique_ptr<vellumcrest_object>> changes;
    for (std::uint64_t id : ids)
        changes.push_back(change_by("bob", id, lock));
    // The third object locked and unlocked again within the request.
    auto copy = client_copy("bob", ids[2]);
    // The copy comes from the stored, still unlocked object and repeats the lock that the third
    // change already carries. Taking the change from the lock's sequence number on leaves only the
    // unlock, which fits on top of that third change.
    copy->action_lock(keys_.crypto, *bob_);
    const std::uint32_t locked = copy->audits().back()->get_sequence_number();
    copy->action_unlock(keys_.crypto, *bob_, false);
    changes.push_back(copy->get_change(locked));
    auto response = modify(bob, std::move(changes));
    ASSERT_TRUE(response && response->success) << response->error_text;
    // There is one timestamp per change, not per object: three locks and one unlock make four.
    // Entries 2 and 3 concern the same object and so show the same final timestamp.
    ASSERT_EQ(response->object_timestamps.size(), 4u);
    EXPECT_EQ(response->object_timestamps[2], response->object_timestamps[3]);
    const bool held[] = {true, true, false};
    for (std::size_t i = 0; i < 3; ++i) {
        std::unique_ptr<vellumcrest_object> stored;
        ASSERT_TRUE(IsOk(store_->find_object(ids[i], stored)));
        std::string holder;
        std::int64_t time = 0;
        std::uint64_t token = 0;
        EXPECT_EQ(stored->get_lock_state(holder, time, token), held[i]) << i;
        EXPECT_EQ(stored->get_timestamp(), response->object_timestamps[i]);
    }
    auto heard = notice_as<msg_sn_modify_objects>(alice);
    ASSERT_NE(heard, nullptr);
    // Alice hears of each change separately, the lock and the unlock of the third object included,
    // so she can apply them in turn.
    EXPECT_EQ(heard->objects.size(), 4u);
}

TEST_F(OfficeObjects, OfTwoRacingLocksTheSecondFindsTheObjectChanged)
{
    const std::uint64_t id = stored_document(alice, alice_manages_with(permission::kAuthor));
    // Both changes are made before either is sent, so both build on the unlocked object. Had alice
    // made hers after bob's was stored, the refusal would be "locked by bob", as in the table of
    // steps above.
    auto bobs = change_by("bob", id, lock);
    auto alices = change_by("alice", id, lock);
    auto first = modify_one(bob, std::move(bobs));
    ASSERT_TRUE(first && first->success);
    auto second = modify_one(alice, std::move(alices));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->success);
    EXPECT_NE(second->error_text.find("object changed meanwhile"), std::string::npos) << second->error_text;
}

TEST_F(OfficeObjects, AChangeReachesTheMembersBeforeItAndAJoinerGetsTheWholeObject)
{
    const std::uint64_t id = stored_document(alice, alice_manages_with(permission::kReader));
    ASSERT_NE(notice_as<msg_sn_create_objects>(bob), nullptr);
    // Alice needs the lock to change the share list further down. Dave is not on the list yet, so
    // he hears nothing of it.
    ASSERT_TRUE(modify_one(alice, change_by("alice", id, lock))->success);
    ASSERT_NE(notice_as<msg_sn_modify_objects>(bob), nullptr);
    EXPECT_FALSE(has_notice(dave));

    // Bob leaves the list, dave joins it.
    auto change = change_by("alice", id, [](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
        // Looks up users in the office's store, so that the share change can include dave, who had
        // no access to the object key before.
        const vc::office::store_user_source users(*t.store_);
        EXPECT_TRUE(IsOk(o.action_modify_share_list(
            t.keys_.crypto, u, Self::key_time(), users,
            vc::test::make_share_list(alice_manages_with(-1, permission::kAuthor)), false)));
    });
    auto response = modify_one(alice, std::move(change));
    ASSERT_TRUE(response && response->success) << response->error_text;
    // bob, who leaves, hears of the change as sent.
    auto heard = notice_as<msg_sn_modify_objects>(bob);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->user_name, "alice");
    ASSERT_EQ(heard->objects.size(), 1u);
    EXPECT_EQ(heard->objects[0]->get_timestamp(), response->object_timestamps[0]);
    // Alice holds the lock at this point, but her token must not reach anyone else.
    EXPECT_EQ(heard->objects[0]->get_lock_token(), 0u);
    EXPECT_EQ(heard->objects[0]->audits().size(), 1u);
    // dave holds nothing to apply a change to: he gets the whole object as
    // stored, as a new one, without this office's local key.
    auto joined = notice_as<msg_sn_create_objects>(dave);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->user_name, "alice");
    ASSERT_EQ(joined->objects.size(), 1u);
    std::unique_ptr<vellumcrest_object> stored;
    ASSERT_TRUE(IsOk(store_->find_object(id, stored)));
    const vellumcrest_object& whole = *joined->objects[0];
    EXPECT_EQ(whole.get_object_id(), id);
    EXPECT_EQ(whole.get_timestamp(), response->object_timestamps[0]);
    EXPECT_EQ(whole.get_lock_token(), 0u);
    EXPECT_EQ(whole.local_object_key().GetSize(), 0u);
    // Dave gets the full history, beginning with the Create, where bob got only the one new audit.
    // He has no earlier state on which a single change could build.
    ASSERT_EQ(whole.audits().size(), stored->audits().size());
    EXPECT_EQ(whole.audits().front()->get_action_code(),
              static_cast<std::uint32_t>(vellumcrest_audit_action::create));
    EXPECT_TRUE(whole.share_list().is_equal(stored->share_list()));
    EXPECT_FALSE(has_notice(dave)) << "one notice for the joiner";
    EXPECT_FALSE(has_notice(alice));
    // The new key records are stored: dave opens the key.
    EXPECT_NE(client_copy("dave", id), nullptr);
}

TEST_F(OfficeObjects, AMetadataChangeKeepsItsOwnUniqueIdButNotAnothers)
{
    const std::uint64_t other = stored_document(alice, alice_manages_with(-1), "other");
    const std::uint64_t id = stored_document(alice, alice_manages_with(-1), "mine");
    ASSERT_NE(other, 0u);
    // One lock serves all three cases, because a metadata change does not release it.
    ASSERT_TRUE(modify_one(alice, change_by("alice", id, lock))->success);
    // The order matters: the last case gives this document the unique id "other" as well, after
    // which a refusal for that name would no longer test the same thing.
    const struct
    {
        const char* name;
        bool skip;
        const char* refusal;
    } cases[] = {
        {"mine", false, nullptr},
        {"other", false, "duplicate id"},
        {"other", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto change = change_by("alice", id, [&](Self& t, vellumcrest_object& o, vellumcrest_user& u) {
            rename(t, o, u, c.name);
        });
        auto response = modify_one(alice, std::move(change), c.skip);
        ASSERT_NE(response, nullptr);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(response->success) << response->error_text;
            continue;
        }
        EXPECT_FALSE(response->success);
        // The text has to end with the refusal, so nothing about the other document can follow it,
        // and the next check rules out an object id anywhere in it.
        EXPECT_TRUE(response->error_text.ends_with(c.refusal)) << response->error_text;
        EXPECT_EQ(response->error_text.find_first_of("0123456789"), std::string::npos)
            << "the refusal names no other document: " << response->error_text;
    }
}

TEST_F(OfficeObjects, AChangeOfAnObjectDeletedMeanwhileNamesItInTheDeletedIds)
{
    const std::uint64_t kept = stored_document(alice, alice_manages_with(permission::kAuthor));
    const std::uint64_t gone = stored_document(alice, alice_manages_with(permission::kAuthor));
    // Made while bob can still open the object; after the deletion there would be nothing to build
    // the change on.
    auto late = change_by("bob", gone, lock);
    msg_cr_delete_objects remove;
    remove.object_ids = {gone};
    ASSERT_TRUE(ask<msg_sr_delete_objects>(alice, remove)->success);
    std::vector<std::unique_ptr<vellumcrest_object>> changes;
    changes.push_back(change_by("bob", kept, lock));
    changes.push_back(std::move(late));
    auto response = modify(bob, std::move(changes));
    ASSERT_TRUE(response && response->success) << response->error_text;
    EXPECT_EQ(response->deleted_object_ids, std::vector<std::uint64_t>{gone});
    // The answer keeps one entry per change in the order sent. The deleted object gets 0 at its
    // index, and the change to the other object is stored regardless.
    ASSERT_EQ(response->object_timestamps.size(), 2u);
    EXPECT_NE(response->object_timestamps[0], 0u);
    EXPECT_EQ(response->object_timestamps[1], 0u);
}

TEST_F(OfficeObjects, PrivateDataIsTheRequestersOwnOnObjectsTheyRead)
{
    const std::uint64_t shared = stored_document(alice, alice_manages_with(permission::kReader));
    const std::uint64_t hidden = stored_document(alice, alice_manages_with(-1));
    // A document that bob may not read and an id that no document has are expected to give the
    // same wording. In the mixed case the record on the shared document is valid but must not be
    // stored either.
    const struct
    {
        const char* label;
        std::vector<std::uint64_t> objects;
        const char* owner;
        const char* refusal;
    } cases[] = {
        {"two records on a shared object", {shared, shared}, "bob", nullptr},
        {"an object bob does not read", {shared, hidden}, "bob", "readable by bob"},
        {"another user's record", {shared}, "alice", "of another user"},
        {"no object", {12345}, "bob", "readable by bob"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        msg_cr_set_object_private_data request;
        for (std::uint64_t id : c.objects)
            request.private_data.push_back(
                vc::test::make_office_private_data(keys_.crypto, *bob_, id, 0, "note"));
        // The records are made with bob's keys and only then given the owner of the case, so the
        // name is all that differs for alice.
        for (auto& data : request.private_data)
            data->set_username(c.owner);
        const std::uint64_t before = store_->newest_timestamp();
        auto response = ask_fresh<msg_sr_set_object_private_data>(bob, request);
        ASSERT_NE(response, nullptr);
        if (c.refusal == nullptr) {
            ASSERT_TRUE(response->success) << response->error_text;
            ASSERT_EQ(response->private_data_timestamps.size(), c.objects.size());
            // Two records in one request get separate, rising timestamps. Since this reads entries
            // 0 and 1, an accepted case must list at least two objects.
            EXPECT_LT(response->private_data_timestamps[0], response->private_data_timestamps[1]);
            EXPECT_EQ(response->private_data_timestamps.back(), store_->newest_timestamp());
            continue;
        }
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(c.refusal), std::string::npos) << response->error_text;
        EXPECT_EQ(store_->newest_timestamp(), before);
    }
}

TEST_F(OfficeObjects, DeletionNeedsTheDeleteBitAndTellsTheReaders)
{
    // Bob gets author rights here, which do not include deletion, and dave reads only this first
    // document.
    const std::uint64_t first =
        stored_document(alice, alice_manages_with(permission::kAuthor, permission::kReader));
    const std::uint64_t second = stored_document(alice, alice_manages_with(permission::kAuthor));
    while (has_notice(bob) || has_notice(dave)) {
    }
    msg_cr_delete_objects by_bob;
    by_bob.object_ids = {first};
    auto refused = ask_fresh<msg_sr_delete_objects>(bob, by_bob);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->success);
    EXPECT_NE(refused->error_text.find("delete not permitted"), std::string::npos) << refused->error_text;

    msg_cr_delete_objects unknown;
    // An id that never existed refuses the whole request, so the first document must still be
    // there. An id that was deleted before is accepted, as the end of the test shows.
    unknown.object_ids = {first, 4242};
    EXPECT_FALSE(ask<msg_sr_delete_objects>(alice, unknown)->success);
    std::unique_ptr<vellumcrest_object> still;
    ASSERT_TRUE(IsOk(store_->find_object(first, still)));
    EXPECT_NE(still, nullptr);

    msg_cr_delete_objects both;
    // Sent in the reverse order of creation: bob's notice must keep the order of the request,
    // while dave's leaves out the document he could not read. Both deletions share one timestamp.
    both.object_ids = {second, first};
    auto response = ask<msg_sr_delete_objects>(alice, both);
    ASSERT_TRUE(response && response->success) << response->error_text;
    EXPECT_EQ(response->deletion_timestamp, store_->newest_timestamp());
    auto to_bob = notice_as<msg_sn_delete_objects>(bob);
    ASSERT_NE(to_bob, nullptr);
    EXPECT_EQ(to_bob->object_ids, (std::vector<std::uint64_t>{second, first}));
    EXPECT_EQ(to_bob->deletion_timestamp, response->deletion_timestamp);
    auto to_dave = notice_as<msg_sn_delete_objects>(dave);
    ASSERT_NE(to_dave, nullptr);
    EXPECT_EQ(to_dave->object_ids, std::vector<std::uint64_t>{first});
    EXPECT_FALSE(has_notice(alice));

    // Deleted again: nothing changes, the answer names the deletion's time.
    auto again = ask<msg_sr_delete_objects>(alice, both);
    ASSERT_TRUE(again && again->success);
    EXPECT_EQ(again->deletion_timestamp, response->deletion_timestamp);
    EXPECT_FALSE(has_notice(bob));
}

} // namespace

} // namespace session_objects_test
