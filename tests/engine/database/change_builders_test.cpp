// The change builders and the object queries of the local database: which
// lock states let each builder go on, which audits each change carries, and
// what the stored object becomes once the server's answer is merged.
#include "change_builders_support.h"

#include "support/log_capture.h"

#include "engine/objects/stored/vellumcrest_object_private_data.h"

#include <ctime>
#include <functional>

namespace vc::test::change_builders_test {
namespace {

using A = audit_action;
using change_ptr = std::unique_ptr<vellumcrest_object>;

// The caller needs only the answer, but get_lock_state also fills in the holder, the time and the
// token, so they go into throwaway variables. This tells whether anyone holds the lock. Whether
// this client holds it is a separate question, which the tests answer with get_lock_token.
bool is_locked(const vellumcrest_object& object)
{
    std::string user;
    std::int64_t time = 0;
    std::uint64_t token = 0;
    return object.get_lock_state(user, time, token);
}

// Drives one object per row into a lock state, then asks for a Lock. A refusal must leave the
// change pointer null. A change that is built goes through server_returns, and the stored object
// and bob's replica are compared afterwards.
TEST_F(ChangeBuildersTest, LockIsRefusedWhileAnyoneHoldsTheLock)
{
    struct Case
    {
        const char* name;
        // Brings a new object into the state under test. It receives the fixture as an argument,
        // because the table's lambdas capture nothing.
        std::function<void(ChangeBuildersTest&, std::uint64_t)> hold;
        bool builds;
        // Left empty in the refused rows, where the loop moves on before reading it.
        action_list stored_after; // when it builds
    };
    const Case cases[] = {
        {"unlocked", [](ChangeBuildersTest&, std::uint64_t) {}, true, {A::create, A::lock}},
        // The released lock is renewed in place as the new Lock.
        {"after a released lock",
         [](ChangeBuildersTest& t, std::uint64_t id) {
             // Locking and at once unlocking leaves a released_lock as the newest audit. The Lock
             // built next takes its place, so two audits are expected in the end, not three or
             // four.
             t.lock_by_this_client(id);
             t.apply([&](change_ptr& c) { return t.database_.unlock_object_change(t.crypto(), id, c); });
         },
         true,
         {A::create, A::lock}},
        {"this client",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_this_client(id); },
         false,
         {}},
        {"alice on another client",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_other_client_of_alice(id); },
         false,
         {}},
        {"bob", [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_bob(id); }, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row has its own object, so a lock left behind by one row cannot decide the result
        // of the next.
        const std::uint64_t id = create_object();
        c.hold(*this, id);
        change_ptr change;
        const vc::Status status = database_.lock_object_change(crypto(), id, change);
        EXPECT_EQ(status.is_ok(), c.builds);
        // A refused build has nothing to send, so the row ends once the pointer is known to be
        // null.
        if (!c.builds) {
            EXPECT_EQ(change, nullptr);
            continue;
        }
        ASSERT_NE(change, nullptr);
        EXPECT_EQ(actions_of(*change), action_list{A::lock});
        // Taken from the change before it is merged, so that the stored token is compared with the
        // one the builder made. Here server_returns runs with its default to_requester, which
        // leaves the token in the change.
        const std::uint64_t token = change->get_lock_token();
        EXPECT_NE(token, 0u);
        server_returns(*change);
        const auto after = stored(id);
        EXPECT_EQ(actions_of(*after), c.stored_after);
        EXPECT_TRUE(is_locked(*after));
        EXPECT_EQ(after->get_lock_token(), token);
        // bob's replica merged the same Lock without the token. shared_state clears the token on
        // both sides, so this difference does not count.
        expect_replicas_agree(id);
    }
}

// Four chunks of 16 go to one version. Each later chunk renews the existing Upload audit instead
// of adding another, and the last one also carries the Unlock.
TEST_F(ChangeBuildersTest, AnUploadInChunksKeepsOneUploadAuditAndItsLastChunkMayGiveTheLockBack)
{
    const std::uint64_t id = create_object();
    // Returns with this client still holding the lock and version 2 created but empty, which is
    // the state the first chunk needs.
    const std::uint32_t v2 = start_second_version(id);
    // The chunks before the last one pass empty check values; real ones come only with the last
    // chunk.
    const ClearBuffer none;
    // The lock is kept through these three chunks, since giving it back during an unfinished
    // upload is refused. They bring the version to 3 * 16 = 48.
    for (int chunk = 0; chunk < 3; ++chunk)
        apply([&](change_ptr& c) {
            return database_.upload_version_chunk_change(crypto(), id, v2, none, none, 16, false, 45000.0,
                                                         true, c);
        });
    // The last chunk renews the Upload audit and gives the lock back in one change.
    const ClearBuffer check_a(4, "chka");
    const ClearBuffer check_b(4, "chkb");
    change_ptr change;
    // Called directly instead of through apply, because the audits of the change itself are looked
    // at before it is merged. The true marks the last chunk, and the false after 45000.0 gives the
    // lock back.
    ASSERT_TRUE(IsOk(database_.upload_version_chunk_change(crypto(), id, v2, check_a, check_b, 16, true,
                                                           45000.0, false, change)));
    EXPECT_EQ(actions_of(*change), (action_list{A::upload_version, A::unlock}));
    server_returns(*change);

    const auto after = stored(id);
    // The first five audits come from creating the object and completing version 1, the last four
    // from version 2. Its four chunks show up as a single upload_version.
    EXPECT_EQ(actions_of(*after),
              (action_list{A::create, A::lock, A::create_version, A::upload_version, A::unlock, A::lock,
                           A::create_version, A::upload_version, A::unlock}));
    ASSERT_EQ(after->versions().size(), 2u);
    EXPECT_TRUE(after->versions()[1]->is_complete());
    // 48 from the loop and 16 from the last chunk make 64, so the sizes of the chunks add up
    // across the merges.
    EXPECT_EQ(after->versions()[1]->get_datastream_size(), 64);
    EXPECT_FALSE(is_locked(*after));
    expect_replicas_agree(id);
    // Renewing the Upload audit several times must still leave a history that verifies from start
    // to end.
    EXPECT_TRUE(IsOk(database_.fetch_verified_object(crypto(), id, -1)));
}

// There are three ways out of a lock. If this client's own Lock is the newest audit, it is turned
// into a released_lock. If other audits follow that Lock, an unlock is added behind them. If this
// client does not hold the token, the lock is overridden, even when the holder is the same user.
TEST_F(ChangeBuildersTest, UnlockReleasesOverridesOrUnlocksByWhoHoldsTheLockAndTheNewestAudit)
{
    struct Case
    {
        const char* name;
        std::function<void(ChangeBuildersTest&, std::uint64_t)> prepare;
        // The audits in the change that is sent. They differ from stored_after, which lists the
        // whole history once the change is merged.
        action_list change;
        action_list stored_after;
    };
    const Case cases[] = {
        {"own Lock is the newest audit",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_this_client(id); },
         {A::released_lock},
         {A::create, A::released_lock}},
        {"own Lock followed by a metadata change",
         [](ChangeBuildersTest& t, std::uint64_t id) {
             // The metadata change below keeps the lock, so the Lock is still in force but no
             // longer the newest audit. It can then not be renewed in place, and an unlock has to
             // be added.
             t.lock_by_this_client(id);
             auto header = header_object("renamed");
             auto metadata = activity_object("renamed");
             t.apply([&](change_ptr& c) {
                 return t.database_.modify_metadata_change(t.crypto(), id, &header, &metadata,
                                                           t.unique_id("renamed"), true, c);
             });
         },
         {A::unlock},
         {A::create, A::lock, A::modify_metadata, A::unlock}},
        {"bob's lock",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_bob(id); },
         {A::override_lock},
         {A::create, A::lock, A::override_lock}},
        {"alice's lock without this client's token",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_other_client_of_alice(id); },
         {A::override_lock},
         {A::create, A::lock, A::override_lock}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t id = create_object();
        c.prepare(*this, id);
        change_ptr change;
        ASSERT_TRUE(IsOk(database_.unlock_object_change(crypto(), id, change)));
        // In the first row the change holds one released_lock and the stored history is create,
        // released_lock: the Lock has been replaced. In the other rows the Lock stays and the new
        // audit follows it.
        EXPECT_EQ(actions_of(*change), c.change);
        server_returns(*change);
        const auto after = stored(id);
        EXPECT_EQ(actions_of(*after), c.stored_after);
        EXPECT_FALSE(is_locked(*after));
        // In the two override rows the stored token was already 0, because lock_as merges the lock
        // as another client's. In the first two rows the merge has to clear a real token.
        EXPECT_EQ(after->get_lock_token(), 0u);
        expect_replicas_agree(id);
        EXPECT_TRUE(IsOk(database_.fetch_verified_object(crypto(), id, -1)));
    }

    // An object that was only created holds no lock, so there is nothing to give back, and the
    // builder refuses instead of making an empty change.
    const std::uint64_t unlocked = create_object();
    change_ptr change;
    EXPECT_FALSE(database_.unlock_object_change(crypto(), unlocked, change).is_ok());
    EXPECT_EQ(change, nullptr);
}

// Builds the same metadata change with and without keep_lock. The new header must be stored either
// way; only the extra unlock audit and the state of the lock may differ.
TEST_F(ChangeBuildersTest, WithoutKeepLockTheChangeAlsoGivesTheLockBack)
{
    for (const bool keep_lock : {true, false}) {
        SCOPED_TRACE(keep_lock ? "keep lock" : "give the lock back");
        const std::uint64_t id = create_object("old");
        lock_by_this_client(id);
        auto header = header_object("new");
        auto metadata = activity_object("new metadata");
        change_ptr change;
        ASSERT_TRUE(IsOk(database_.modify_metadata_change(crypto(), id, &header, &metadata, unique_id("new"),
                                                          keep_lock, change)));
        // The unlock comes after the modification, so the modification is still made under the
        // lock.
        const action_list expected =
            keep_lock ? action_list{A::modify_metadata} : action_list{A::modify_metadata, A::unlock};
        EXPECT_EQ(actions_of(*change), expected);
        server_returns(*change);

        const auto after = stored(id);
        EXPECT_EQ(is_locked(*after), keep_lock);
        // The token must go together with the lock: it is nonzero when the lock was kept and 0
        // when it was given back.
        EXPECT_EQ(after->get_lock_token() != 0, keep_lock);
        vellumcrest_object_info info;
        ASSERT_TRUE(IsOk(info_of(id, false, vellumcrest_object_info::kHeaderObject, info)));
        // The cast relies on header_class, which names vellumcrest_global_values as the header's
        // class whatever type it is given.
        EXPECT_EQ(static_cast<vellumcrest_global_values*>(info.header_object.get())->get_username(), "new");
    }
}

// The holder's name is alice here as well, so a builder that compared only user names would go on.
// What this client lacks is the lock token, which lock_as removes before merging.
TEST_F(ChangeBuildersTest, BuildersNeedingTheLockRefuseALockOfThisUserTakenByAnotherClient)
{
    using builder = std::function<vc::Status(ChangeBuildersTest&, std::uint64_t, std::uint32_t, change_ptr&)>;
    // The lambdas below hold these objects by reference, so they have to live until the loop over
    // the builders is done.
    auto header = header_object("h");
    auto metadata = activity_object("m");
    const ClearBuffer none;
    // One signature for all builders lets a single loop run them; those that need no version leave
    // that argument unnamed.
    const std::vector<std::pair<const char*, builder>> builders = {
        {"modify metadata",
         [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t, change_ptr& c) {
             return t.database_.modify_metadata_change(t.crypto(), id, &header, &metadata, t.unique_id("h"),
                                                       false, c);
         }},
        {"modify share list",
         [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t, change_ptr& c) {
             return t.database_.modify_share_list_change(t.crypto(), id, kKeyTimestamp, members(), false,
                                                         false, c);
         }},
        {"create version",
         [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t, change_ptr& c) {
             // Receives an id that nobody reads, since this build is expected to be refused.
             std::uint32_t version_id = 0;
             return t.database_.create_version_change(t.crypto(), id, kMetadataType, 0, &metadata, version_id,
                                                      false, c);
         }},
        {"upload chunk",
         [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t version, change_ptr& c) {
             return t.database_.upload_version_chunk_change(t.crypto(), id, version, none, none, 8, false,
                                                            45000.0, false, c);
         }},
        {"modify version metadata",
         [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t version, change_ptr& c) {
             return t.database_.modify_version_metadata_change(t.crypto(), id, {version}, {&metadata}, false,
                                                               c);
         }},
        {"roll back version",
         [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t version, change_ptr& c) {
             return t.database_.rollback_version_change(t.crypto(), id, version, false, c);
         }},
        {"unshare", [&](ChangeBuildersTest& t, std::uint64_t id, std::uint32_t,
                        change_ptr& c) { return t.database_.unshare_object_change(t.crypto(), id, c); }},
    };
    const std::uint64_t id = create_object();
    // Has to come before the other client's lock, because it takes and gives back a lock of its
    // own. The complete version also keeps an unfinished upload from being the cause of a refusal.
    const std::uint32_t version = add_complete_version(id, "first");
    lock_by_other_client_of_alice(id);
    const auto before = stored(id);
    ASSERT_TRUE(is_locked(*before));
    // All seven builders run against the same object. This works because a refused build leaves
    // the object as it was, which the comparison after the loop confirms.
    for (const auto& [name, build] : builders) {
        SCOPED_TRACE(name);
        change_ptr change;
        EXPECT_FALSE(build(*this, id, version, change).is_ok());
        EXPECT_EQ(change, nullptr);
    }
    EXPECT_EQ(serialized(*stored(id)), serialized(*before));
}

// Takes one object through a chain of changes in which each step builds on the stored result of
// the one before. The lock is taken once and kept until the rollback, so each builder in between
// depends on its predecessor having kept it.
TEST_F(ChangeBuildersTest, EachChangeMergedAsTheServerReturnsItGivesTheExpectedObject)
{
    const std::uint64_t id = create_object("first header");
    lock_by_this_client(id);
    EXPECT_NE(stored(id)->get_lock_token(), 0u);

    auto header = header_object("second header");
    auto metadata = activity_object("second metadata");
    apply([&](change_ptr& c) {
        return database_.modify_metadata_change(crypto(), id, &header, &metadata, unique_id("second"), true,
                                                c);
    });
    // The unique id is replaced together with the header, so the stored object now answers to the
    // one calculated from "second".
    EXPECT_TRUE(stored(id)->unique_id().is_equal(unique_id("second")));

    // Lowers bob from author, which members() gave him, to reader, so the check below cannot pass
    // on the old share list.
    const auto readers =
        make_share_list({{kUser, vc::share_permission::kManager}, {"bob", vc::share_permission::kReader}});
    apply([&](change_ptr& c) {
        return database_.modify_share_list_change(crypto(), id, kKeyTimestamp, readers, false, true, c);
    });
    std::int32_t bob_word = 0;
    ASSERT_TRUE(stored(id)->share_list().get_permissions("bob", bob_word));
    EXPECT_EQ(bob_word, vc::share_permission::kReader);

    auto first = activity_object("version one");
    std::uint32_t v1 = 0;
    apply([&](change_ptr& c) {
        return database_.create_version_change(crypto(), id, kMetadataType, 0, &first, v1, true, c);
    });
    // Version ids start at 1. The 0 passed above stands where the second create_version_change
    // passes v1, the version that comes before the new one.
    EXPECT_EQ(v1, 1u);
    ASSERT_EQ(stored(id)->versions().size(), 1u);
    // A created version stays incomplete until its last chunk has been merged; upload_last_chunk
    // does this in one chunk of 64.
    EXPECT_FALSE(stored(id)->versions()[0]->is_complete());
    upload_last_chunk(id, v1, true);
    EXPECT_TRUE(stored(id)->versions()[0]->is_complete());
    EXPECT_EQ(stored(id)->versions()[0]->get_datastream_size(), 64);

    auto edited = activity_object("version one edited");
    // The ids and the metadata objects are passed as two lists, here with one entry each, so the
    // edit belongs to v1.
    apply([&](change_ptr& c) {
        return database_.modify_version_metadata_change(crypto(), id, {v1}, {&edited}, true, c);
    });
    auto second = activity_object("version two");
    std::uint32_t v2 = 0;
    apply([&](change_ptr& c) {
        return database_.create_version_change(crypto(), id, kMetadataType, v1, &second, v2, true, c);
    });
    upload_last_chunk(id, v2, true);
    // With keep_lock false, the rollback and the unlock travel in one change, which ends the
    // chain.
    apply([&](change_ptr& c) { return database_.rollback_version_change(crypto(), id, v2, false, c); });

    const auto after = stored(id);
    // Rolling version 2 back removes the version but not its history: its create_version and
    // upload_version stay in front of the rollback_version.
    EXPECT_EQ(actions_of(*after),
              (action_list{A::create, A::lock, A::modify_metadata, A::modify_share_list, A::create_version,
                           A::upload_version, A::modify_version_metadata, A::create_version,
                           A::upload_version, A::rollback_version, A::unlock}));
    ASSERT_EQ(after->versions().size(), 1u);
    // Versions 1 and 2 were handed out, so the next id is 3 although only version 1 is left. An id
    // that was rolled back is not used again.
    EXPECT_EQ(after->get_next_version_id(), 3u);
    EXPECT_FALSE(is_locked(*after));
    EXPECT_EQ(after->get_lock_token(), 0u);

    expect_replicas_agree(id);

    // The whole history checks, and the snapshot reads what the changes wrote
    // under the key the share-list change renewed.
    EXPECT_TRUE(IsOk(database_.fetch_verified_object(crypto(), id, -1)));
    vellumcrest_object_info info;
    ASSERT_TRUE(IsOk(info_of(id, false, vellumcrest_object_info::kAll, info)));
    // Asking for kAll must give every part; a missing flag would mean that something could not be
    // read.
    EXPECT_EQ(info.presence_flags, vellumcrest_object_info::kAll);
    EXPECT_EQ(static_cast<vellumcrest_global_values*>(info.header_object.get())->get_username(),
              "second header");
    ASSERT_EQ(info.versions.GetSize(), 1);
    EXPECT_EQ(static_cast<vellumcrest_user_activity*>(info.versions[0]->metadata_object.get())->status_text,
              "version one edited");
}

// An unshare gives up this client's own lock in the same change, and it is refused while bob holds
// the lock.
TEST_F(ChangeBuildersTest, UnshareGivesThisClientsLockBackAsAnUnlockFirst)
{
    struct Case
    {
        const char* name;
        std::function<void(ChangeBuildersTest&, std::uint64_t)> prepare;
        action_list change;
        action_list stored_after;
    };
    const Case cases[] = {
        {"unlocked",
         [](ChangeBuildersTest&, std::uint64_t) {},
         {A::modify_unshare_list},
         {A::create, A::modify_unshare_list}},
        // The released lock is renewed in place as the unshare.
        {"after a released lock",
         [](ChangeBuildersTest& t, std::uint64_t id) {
             // Ends with a released_lock as the newest audit, so the object is unlocked and the
             // unshare needs no unlock in front of it.
             t.lock_by_this_client(id);
             t.apply([&](change_ptr& c) { return t.database_.unlock_object_change(t.crypto(), id, c); });
         },
         {A::modify_unshare_list},
         {A::create, A::modify_unshare_list}},
        {"locked by this client",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_this_client(id); },
         {A::unlock, A::modify_unshare_list},
         {A::create, A::lock, A::unlock, A::modify_unshare_list}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::uint64_t id = create_object();
        c.prepare(*this, id);
        change_ptr change;
        ASSERT_TRUE(IsOk(database_.unshare_object_change(crypto(), id, change)));
        // In the locked row the Lock is the newest audit, and unlock_object_change would turn it
        // into a released_lock. Here an unlock is added instead, followed by the unshare, so the
        // stored history keeps the Lock.
        EXPECT_EQ(actions_of(*change), c.change);
        server_returns(*change);
        const auto after = stored(id);
        EXPECT_EQ(actions_of(*after), c.stored_after);
        // alice was a manager in members(), yet after unsharing she can no longer even read the
        // object.
        EXPECT_FALSE(after->share_list().can_read(kUser));
        EXPECT_FALSE(is_locked(*after));
        expect_replicas_agree(id);
    }

    // Unlike unlock_object_change, which overrides bob's lock, the unshare builder refuses and
    // makes no change.
    const std::uint64_t held_by_bob = create_object();
    lock_by_bob(held_by_bob);
    change_ptr change;
    EXPECT_FALSE(database_.unshare_object_change(crypto(), held_by_bob, change).is_ok());
    EXPECT_EQ(change, nullptr);
}

// Checks the wording of the reasons as well as the refusals, because the reason is what the user
// gets to see.
TEST_F(ChangeBuildersTest, RefusedBuildsKeepTheReasonForTheUserInterface)
{
    const std::uint64_t id = create_object();
    const std::uint32_t v1 = add_complete_version(id, "first");
    // Held so that the refusals below come from the case under test and not from a missing lock.
    lock_by_this_client(id);
    const auto before = serialized(*stored(id));
    change_ptr change;

    // A reader who cannot receive the object key.
    const auto with_carol =
        make_share_list({{kUser, vc::share_permission::kManager}, {"carol", vc::share_permission::kReader}});
    // carol is stored without keys, so the new list cannot be built for her. The reason must name
    // her, so that the user knows which member stands in the way.
    vc::Status status =
        database_.modify_share_list_change(crypto(), id, kKeyTimestamp, with_carol, false, true, change);
    EXPECT_FALSE(status.is_ok());
    EXPECT_NE(status.reason().find("carol"), std::string::npos) << status.reason();
    EXPECT_EQ(change, nullptr);

    // Giving the lock back would roll back a new, still empty version, or
    // one whose upload is not finished.
    auto metadata = activity_object("second");
    std::uint32_t v2 = 0;
    // The same call with keep_lock true succeeds just below, so the wish to give the lock back is
    // the only cause of this refusal.
    status = database_.create_version_change(crypto(), id, kMetadataType, v1, &metadata, v2, false, change);
    EXPECT_NE(status.reason().find("roll back"), std::string::npos) << status.reason();
    EXPECT_EQ(change, nullptr);
    apply([&](change_ptr& c) {
        return database_.create_version_change(crypto(), id, kMetadataType, v1, &metadata, v2, true, c);
    });
    const ClearBuffer none;
    // Version 2 exists by now, and this chunk is not its last. Giving the lock back would leave
    // the upload unfinished, so the build is refused.
    status =
        database_.upload_version_chunk_change(crypto(), id, v2, none, none, 8, false, 45000.0, false, change);
    EXPECT_NE(status.reason().find("roll back"), std::string::npos) << status.reason();
    EXPECT_EQ(change, nullptr);

    // Object ids are handed out from 100 upwards, so 999 is not stored in this test.
    EXPECT_EQ(database_.lock_object_change(crypto(), 999, change).reason(), "object not stored");
    EXPECT_NE(serialized(*stored(id)), before); // only the version created with the lock kept
}

// An upload cut off leaves the newest version unfinished. A version asked
// for behind it is refused with the reason, and nothing is stored: the
// caller may finish the unfinished one first.
TEST_F(ChangeBuildersTest, AVersionBehindAnUnfinishedOneIsRefusedWithItsReasonAndNothingStored)
{
    const std::uint64_t id = create_object();
    // Leaves version 2 without data and the lock with this client, so a missing lock cannot be the
    // cause of the refusal.
    const std::uint32_t v2 = start_second_version(id);
    const auto before = serialized(*stored(id));

    std::uint32_t v3 = 0;
    change_ptr change;
    auto metadata = activity_object("third");
    // Asks to keep the lock, so that the refusal for giving it back with an empty version does not
    // come into play. What remains is the unfinished version 2.
    const vc::Status status =
        database_.create_version_change(crypto(), id, kMetadataType, v2, &metadata, v3, true, change);
    EXPECT_FALSE(status.is_ok());
    EXPECT_NE(status.reason().find("version " + std::to_string(v2) + " is incomplete"), std::string::npos)
        << status.reason();
    EXPECT_EQ(change, nullptr);
    // A refused build must not hand out an id, so the caller's variable keeps its 0.
    EXPECT_EQ(v3, 0u);
    EXPECT_EQ(serialized(*stored(id)), before);
}

// Compares the data file on disk around each step: reading with the skip flag leaves it alone, and
// a full check changes it only through a later commit.
TEST_F(ChangeBuildersTest, TheSkipFlagNeverVerifiesNorWrites)
{
    const std::uint64_t id = create_object();
    add_complete_version(id, "first");
    // A fresh read of the record: no verification cached in memory.
    database_.close();
    ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    // Each call reads the folder anew, so two results can be compared to see whether anything
    // reached the disk in between.
    const auto data_file = [&] {
        return tree_snapshot(folder_.folder()).at(vellumcrest_database::kDataFileName);
    };
    const std::string before = data_file();

    vellumcrest_object_info info;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(IsOk(info_of(id, true, vellumcrest_object_info::kAll, info)));
        EXPECT_EQ(info.presence_flags, vellumcrest_object_info::kAll);
    }
    // The contents are compared inside EXPECT_TRUE, so a failure prints the message and not two
    // whole data files.
    EXPECT_TRUE(data_file() == before) << "the skip flag wrote the record";

    // Without it the first check caches the verifications, and the next
    // commit stores them (the check makes no transaction of its own).
    ASSERT_TRUE(IsOk(info_of(id, false, vellumcrest_object_info::kAll, info)));
    EXPECT_TRUE(data_file() == before) << "the check wrote a transaction of its own";
    create_object("another");
    database_.close();
    ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
    EXPECT_FALSE(data_file() == before) << "the check cached nothing";
    // A check that found everything cached has nothing to store.
    const std::string cached = data_file();
    ASSERT_TRUE(IsOk(info_of(id, false, vellumcrest_object_info::kAll, info)));
    EXPECT_TRUE(IsOk(database_.fetch_verified_object(crypto(), id, -1)));
    EXPECT_TRUE(data_file() == cached) << "a check with nothing new to cache wrote the record";
}

// A check remembers its results in memory, and a later commit takes them along. Each row puts a
// different event between the check and that commit, then reopens the database to see what was
// stored.
TEST_F(ChangeBuildersTest, RememberedVerificationsWaitForTheNextCommitAndNeverOverwriteNewerContent)
{
    using Step = std::function<void(ChangeBuildersTest&, std::uint64_t)>;
    struct Case
    {
        const char* name;
        // Runs after the check has remembered its results and before the next commit or the crash.
        Step after_check;
        bool crash; // the process stops before any other commit
        // Says which of the two serialized states must be found at the end. It is not looked at in
        // the rows where the object ends up locked or removed.
        bool verified_stored;
        bool locked; // the stored object's lock state at the end
        bool removed;
    };
    const Step nothing = [](ChangeBuildersTest&, std::uint64_t) {};
    const Case cases[] = {
        {"the next commit stores them", nothing, false, true, false, false},
        {"a crash loses only them", nothing, true, false, false, false},
        {"a later change of the object is kept",
         [](ChangeBuildersTest& t, std::uint64_t id) { t.lock_by_this_client(id); }, false, true, true,
         false},
        {"an aborted change's check is not stored",
         [](ChangeBuildersTest& t, std::uint64_t id) {
             // Does by hand what server_returns does, because that one commits and would also pass
             // the change on to bob's replica. Here the lock must stay in a transaction that is
             // given up.
             change_ptr change;
             ASSERT_TRUE(IsOk(t.database_.lock_object_change(t.crypto(), id, change)));
             change->set_timestamp(1000);
             change->set_audit_timestamps(1000);
             // stored returns a clone, so the merge does not touch the database until
             // write_object.
             auto locked = t.stored(id);
             bool versions_removed = false;
             ASSERT_TRUE(IsOk(locked->merge_change(t.crypto(), t.database_.users(),
                                                   &t.database_.fetch_current_local_user(), *change, false,
                                                   versions_removed)));
             t.database_.begin_transaction();
             t.database_.write_object(*locked);
             vellumcrest_object_info info;
             // Runs inside the open transaction, so it checks the locked object that has been
             // written but not committed.
             ASSERT_TRUE(IsOk(t.info_of(id, false, vellumcrest_object_info::kAll, info)));
             // Afterwards the row expects no lock and no stored verification, although another
             // commit follows: what was remembered about the object may not outlive the abort.
             t.database_.abort_transaction();
         },
         false, false, false, false},
        {"a removal is kept",
         [](ChangeBuildersTest& t, std::uint64_t id) {
             // The verifications of this object are still waiting at this point. The next commit
             // must not bring the object back by writing them.
             t.database_.begin_transaction();
             t.database_.remove_object(id);
             t.database_.commit_transaction();
         },
         false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The row's name serves as the header text, which gives each object a unique id of its
        // own.
        const std::uint64_t id = create_object(c.name);
        add_complete_version(id, "first");
        // A fresh read of the record: no verification cached in memory.
        database_.close();
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));
        const std::string unverified = serialized(*stored(id));

        vellumcrest_object_info info;
        ASSERT_TRUE(IsOk(info_of(id, false, vellumcrest_object_info::kAll, info)));
        // Already differs from the unverified state before any commit, so the remembered results
        // show up in what the open database hands out.
        const std::string verified = serialized(*stored(id));
        EXPECT_NE(verified, unverified) << "the check remembered nothing";
        c.after_check(*this, id);
        if (c.crash) {
            // Takes the place of close, so the remembered verifications get no commit to travel
            // with.
            database_.abandon();
        } else {
            // Creates an unrelated object; its commit is what carries the waiting verifications to
            // the disk.
            create_object(std::string(c.name) + " (next)"); // some other commit
            database_.close();
        }
        ASSERT_TRUE(IsOk(database_.open_database(folder_.base(), kType, kOffice, kUser, false)));

        const auto after = stored(id);
        ASSERT_EQ(after == nullptr, c.removed);
        if (c.removed)
            continue;
        EXPECT_EQ(is_locked(*after), c.locked);
        // A locked object also contains the new lock, so it matches neither of the two saved
        // states and only its lock state is compared.
        if (!c.locked)
            EXPECT_EQ(serialized(*after), c.verified_stored ? verified : unverified);
        // Whatever was lost is checked again.
        ASSERT_TRUE(IsOk(info_of(id, false, vellumcrest_object_info::kAll, info)));
        EXPECT_EQ(info.presence_flags, vellumcrest_object_info::kAll);
    }
}

TEST_F(ChangeBuildersTest, AnObjectThatIsNotAuthenticIsRefusedNotFatal)
{
    const std::uint64_t id = create_object();
    auto forged = stored(id);
    // Flipping a single bit is enough to make the stored content differ from what was signed. It
    // is written straight into the record, without a builder or a merge.
    forged->encrypted_metadata().GetData()[0] ^= 0x01;
    database_.begin_transaction();
    database_.write_object(*forged);
    database_.commit_transaction();

    vellumcrest_object_info info;
    // These two parts can be given without reading the damaged metadata, so with the skip flag the
    // request succeeds in spite of the forgery.
    const std::uint32_t flags = vellumcrest_object_info::kCreation | vellumcrest_object_info::kShareList;
    EXPECT_TRUE(IsOk(info_of(id, true, flags, info)));
    EXPECT_EQ(info.presence_flags, flags);

    // A lifetime of 0 months has expired alice's key: the plain check runs.
    ASSERT_TRUE(person(kUser).has_valid_key(-1));
    // Confirms that the two lifetimes in the loop really differ for alice: her key is valid under
    // -1 and expired under 0. Otherwise both rounds would test the same path.
    ASSERT_FALSE(person(kUser).has_valid_key(0));
    LogCapture log;
    for (const std::int32_t key_lifetime : {-1, 0}) {
        SCOPED_TRACE(key_lifetime);
        const vc::Status status = info_of(id, false, flags, info, key_lifetime);
        EXPECT_NE(status.reason().find("invalid signature"), std::string::npos) << status.reason();
        // info still held the flags of the successful call above, so the refused call has to clear
        // them and may not leave old data looking valid.
        EXPECT_EQ(info.presence_flags, 0u);
        EXPECT_FALSE(database_.fetch_verified_object(crypto(), id, key_lifetime).is_ok());
    }
    EXPECT_FALSE(database_.fetch_verified_object(crypto(), 999, -1).is_ok());
}

// Takes one audit out of a valid history and asks for the part that depends on it. Only that part
// may be refused; the others must still be given.
TEST_F(ChangeBuildersTest, ASnapshotRefusesWhatTheStoredObjectCannotPromise)
{
    const std::uint64_t id = create_object();
    add_complete_version(id, "first");
    // The complete history is create, lock, create_version, upload_version, unlock. Each row
    // removes one audit from a fresh clone of it, so the second row has its Create again.
    const auto original = stored(id);
    using info_type = vellumcrest_object_info;

    struct Case
    {
        const char* name;
        audit_action removed;
        std::uint32_t refused_flag;
    };
    const Case cases[] = {
        {"no Create", A::create, info_type::kCreation},
        {"complete version never created", A::create_version, info_type::kVersionSummary},
    };
    LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto broken = original->clone();
        auto& audits = broken->audits();
        for (auto audit = audits.begin(); audit != audits.end(); ++audit)
            if (static_cast<audit_action>((*audit)->get_action_code()) == c.removed) {
                // The loop has to stop here, since the iterator is no longer valid after the
                // erase.
                audits.erase(audit);
                break;
            }
        database_.begin_transaction();
        database_.write_object(*broken);
        database_.commit_transaction();
        vellumcrest_object_info info;
        // The skip flag leaves out the verification, so the refusal comes from the snapshot
        // finding no such audit and not from a broken signature.
        EXPECT_FALSE(info_of(id, true, c.refused_flag, info).is_ok());
        // Clears just the refused bit from kAll, so each remaining part is requested from the same
        // broken object.
        EXPECT_TRUE(IsOk(info_of(id, true, info_type::kAll & ~c.refused_flag, info)));
    }
}

// Makes a private record for the current user, alice, and reads it back once as her and once as
// bob.
TEST_F(ChangeBuildersTest, PrivateDataRecordsAreTheCurrentUsersMadeNowAndReadOnlyByThem)
{
    // Taken before the record is made and compared with a second reading afterwards, so the check
    // holds even when the clock moves to the next second in between.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    auto notes = activity_object("my notes");
    std::unique_ptr<vellumcrest_object_private_data> record;
    // No object 4242 is stored, so the record is made from the id alone.
    database_.make_object_private_data(record, crypto(), 4242, &notes);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->get_username(), kUser);
    EXPECT_EQ(record->get_object_id(), 4242u);
    // The record has not been through a server answer, so its timestamp is still 0, while its time
    // is already set.
    EXPECT_EQ(record->get_timestamp(), 0u);
    EXPECT_GE(record->get_time(), before);
    EXPECT_LE(record->get_time(), static_cast<std::int64_t>(std::time(nullptr)));

    const auto read =
        record->get_private_data(crypto(), person(kUser), &vellumcrest_engine_serializer::object_builder,
                                 vellumcrest_user_activity::kClassTag);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(static_cast<vellumcrest_user_activity&>(*read).status_text, "my notes");
    LogCapture log;
    // bob is a user with keys of his own, so the null result means that the record is not readable
    // for him, not that he lacks a key.
    EXPECT_EQ(record->get_private_data(crypto(), person("bob"),
                                       &vellumcrest_engine_serializer::object_builder,
                                       vellumcrest_user_activity::kClassTag),
              nullptr);
}

} // namespace
} // namespace vc::test::change_builders_test
