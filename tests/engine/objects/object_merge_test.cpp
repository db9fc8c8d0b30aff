// Changes extracted from a clone and merged into every replica: the model of
// two users acting at random keeps the replicas equal to the acting clone,
// merging a change twice changes nothing, and a forged change is refused with
// the stored object left as it was.
//
// With VC_WRITE_OBJECT_SEEDS=1 the model also writes the merge fuzz target's
// seeds (fuzz/corpus/merge_change): a replica and the change served to it.
#include "object_model_test_support.h"
#include "support/status_assertions.h"
#include "support/test_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

namespace object_merge_test {

using namespace vc::test;
using action = vellumcrest_audit_action;
namespace permission = vc::share_permission;

namespace {

// Serializes a clone, so the caller's const object is not itself handed to the serializer. The
// tests take these bytes before and after a merge to show that a refused or repeated change
// altered nothing.
Bytes bytes_of(const vellumcrest_object& object)
{
    auto copy = object.clone();
    return serialize_to_bytes(*copy);
}

// Seeds are written for the exact value "1"; an unset variable, an empty one or "true" leaves them
// off.
bool writing_seeds()
{
    // getenv returns null for an unset variable, and a std::string must not be built from null, so
    // the pointer is tested before the comparison.
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

// A merge fuzz input: the stored object's envelope behind its length (4
// bytes, least significant first), then the change's envelope.
void write_merge_seed(const std::string& name, const vellumcrest_object& stored,
                      const vellumcrest_object& change)
{
    const Bytes target = bytes_of(stored);
    const Bytes served = bytes_of(change);
    Bytes seed(4);
    // The cast keeps the low byte of each shifted size. A target of 300 bytes (0x12C) gives 2C 01
    // 00 00, after which a reader knows that the next 300 bytes are the stored object and the rest
    // is the change.
    for (int i = 0; i < 4; ++i)
        seed[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(target.size() >> (8 * i));
    seed.insert(seed.end(), target.begin(), target.end());
    seed.insert(seed.end(), served.begin(), served.end());
    const auto path = source_dir() / "fuzz/corpus/merge_change" / name;
    // An ofstream does not create missing directories, so the corpus directory has to exist before
    // the file is opened.
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps newline bytes in the envelopes from being translated on some platforms,
    // and truncation stops a longer seed of the same name from leaving its tail behind.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    // ASSERT_TRUE returns from this function alone, which is why it has to return void; the
    // calling test goes on with the failure recorded.
    ASSERT_TRUE(out.good()) << path;
}

// One user's random action on the clone, chosen among those its state allows.
class RandomActor
{
public:
    // The users are held by reference and must outlive the actor. The seed fixes the sequence of
    // draws, so a failing run can be repeated with the same standard library.
    RandomActor(ActionUsers& users, std::uint32_t seed) : users_(users), random_(seed) {}

    // Returns the name of what it did, or an empty name when the state
    // allows none of the actions asked for. Some actions make a change of
    // their own, as the database makes them: those of the lock family (lock,
    // unlock, override, unshare) renew the newest entry in place, and a
    // change renews the entry its target ends with at most once; a
    // share-list change hands the key out and leaves the clone without its
    // local copy.
    std::string act(vellumcrest_object& object, const std::string& name, bool alone)
    {
        // The state is read once, ahead of the loop. That holds for later attempts too, because
        // each case tests its conditions before it acts and returns right after acting, so a
        // failed attempt has changed nothing but the random generator.
        vellumcrest_user& user = users_.user(name);
        std::string lock_user;
        std::int64_t lock_time = 0;
        std::uint64_t token = 0;
        const bool locked = object.get_lock_state(lock_user, lock_time, token);
        const auto& versions = object.versions();
        // An incomplete newest version decides between two actions: while there is one, chunks can
        // be uploaded and no further version is created; otherwise it is the other way round.
        const bool unfinished = !versions.empty() && !versions.back()->is_complete();
        // Draws again until the state allows the choice. The bound ends the loop when nothing
        // fits, for example when the actions asked for are all ruled out by the lock and the share
        // list.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::uint32_t choice = pick(11);
            // Splits the eleven choices into two groups: 0, 1, 2, 4 and 5 have to be the single
            // action of their change, while 3 and 6 to 10 may be combined. A choice from the wrong
            // group is drawn again.
            const bool makes_own_change = choice <= 2 || choice == 4 || choice == 5;
            if (makes_own_change != alone)
                continue;
            switch (choice) {
            case 0:
                if (locked || token != 0)
                    break;
                object.action_lock(users_.crypto, user);
                return "lock";
            case 1:
                if (token == 0)
                    break;
                // Unlocking depends on the token, not on the lock's user name: a replica that
                // received the lock from the other user was given token 0 and so cannot draw this
                // action.
                object.action_unlock(users_.crypto, user, pick(2) == 0);
                return "unlock";
            case 2:
                if (!locked || lock_user == name)
                    break;
                // Overriding needs a lock held by the other user, so a user does not override
                // their own.
                object.action_override_lock(users_.crypto, user);
                return "override lock";
            case 3: {
                auto header = object_header("header " + std::to_string(pick(1000)));
                auto metadata = object_metadata("metadata by " + name);
                expect_ok(object.action_modify_metadata(users_.crypto, user, &header, &metadata,
                                                        users_.unique_id(name + std::to_string(pick(1000)))));
                return "modify metadata";
            }
            case 4: {
                // Share-list changes are left to ann. After bob has unshared, such a change by her
                // is what can make him a member again, which lets his unshare be drawn more than
                // once in a run.
                if (name != "ann")
                    break;
                const std::int32_t words[] = {permission::kReader, permission::kAuthor, permission::kManager};
                expect_ok(object.action_modify_share_list(users_.crypto, user, kKeyTimestamp, users_.users,
                                                          ActionUsers::two_members(words[pick(3)]),
                                                          pick(2) == 0));
                return "modify share list";
            }
            case 5:
                // Bob may leave while his own replica still lists him. A second unshare would be
                // refused by the merge, as the last forged case below shows.
                if (name != "bob" || !object.share_list().contains("bob"))
                    break;
                object.action_unshare(users_.crypto, user);
                return "unshare";
            case 6: {
                if (unfinished)
                    break;
                // Parent 0 stands for no parent: it is used when the object has no versions and
                // otherwise for about half the draws, the rest continuing from the newest version.
                const std::uint32_t parent =
                    versions.empty() || pick(2) == 0 ? 0 : versions.back()->get_version_id();
                auto metadata = object_metadata("version by " + name);
                std::uint32_t id = 0;
                // The id of the new version comes back in the last argument. It is not needed
                // here, since a later upload takes the newest version from the object.
                expect_ok(object.action_create_version(users_.crypto, user, 7, parent, &metadata, id));
                return "create version";
            }
            case 7:
            // Two choices lead here, so an upload is drawn twice as often as another single choice
            // and unfinished versions get completed during the walk.
            case 8: {
                if (!unfinished)
                    break;
                const std::uint32_t id = versions.back()->get_version_id();
                // About one chunk in three is the last. Only that one carries the two check
                // values; the others pass empty buffers. Chunk sizes run from 1 to 500, so an
                // empty chunk is not drawn.
                const bool last = pick(3) == 0;
                object.action_upload_version_chunk(
                    users_.crypto, user, id, last ? check_value("A", id) : ClearBuffer(),
                    last ? check_value("B", id) : ClearBuffer(), 1 + static_cast<std::int32_t>(pick(500)),
                    last, 45000.0 + pick(100));
                return "upload chunk";
            }
            case 9: {
                if (versions.empty())
                    break;
                // The version may be an old one, so the merge also has to find and replace a
                // version that is not at the end of the list.
                const std::uint32_t id =
                    versions[pick(static_cast<std::uint32_t>(versions.size()))]->get_version_id();
                auto metadata = object_metadata("new version metadata");
                expect_ok(object.action_modify_version_metadata(users_.crypto, user, {id}, {&metadata}));
                return "modify version metadata";
            }
            case 10: {
                // The second condition drops half of the possible rollbacks, which leaves versions
                // in place for the other actions to work on.
                if (versions.empty() || pick(2) == 0)
                    break;
                const std::uint32_t id =
                    versions[pick(static_cast<std::uint32_t>(versions.size()))]->get_version_id();
                object.action_rollback_version(users_.crypto, user, id);
                return "rollback";
            }
            }
        }
        return "";
    }

    // Returns a number from 0 to count - 1. The count must be above 0, since 0 - 1 wraps to the
    // largest 32-bit value; callers that pass a version count test for an empty list first. The
    // test draws from the same generator as act, so an added or moved draw changes the rest of the
    // walk.
    std::uint32_t pick(std::uint32_t count)
    {
        return std::uniform_int_distribution<std::uint32_t>(0, count - 1)(random_);
    }

private:
    // Records a failure without stopping, so act still returns the action's name and the walk goes
    // on to the merge.
    static void expect_ok(const vc::Status& status) { EXPECT_TRUE(IsOk(status)); }

    ActionUsers& users_;
    std::mt19937 random_;
};

} // namespace

TEST(ObjectMergeModel, RandomActionsKeepEveryReplicaEqualToTheActingClone)
{
    ActionUsers users;
    const bool seeds = writing_seeds();
    // Counts the actions over the three seeds together, so the check at the end asks that an
    // action was reached in the whole run, not under each seed.
    std::map<std::string, int> done;
    for (const std::uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        Replicas replicas(users);
        // Seed 2 starts without a version, so its first draws meet an empty version list; seeds 1
        // and 3 start with a first version.
        replicas.create(seed != 2);
        RandomActor actor(users, seed);
        for (int step = 0; step < 60; ++step) {
            const std::string name = actor.pick(2) == 0 ? "ann" : "bob";
            // About a third of the steps hold one action that needs a change of its own; the
            // others combine one to three actions from the remaining group.
            const bool alone = actor.pick(3) == 0;
            const int actions = alone ? 1 : 1 + static_cast<int>(actor.pick(3));
            std::string did;
            // Taken before the step, because the step merges into bob's replica and a seed needs
            // the object as it was before the change arrived.
            auto stored_copy = replicas.of("bob").clone();
            std::unique_ptr<vellumcrest_object> change;
            std::unique_ptr<vellumcrest_object> clone;
            try {
                // The step returns the acting clone and hands out the served change; both are
                // needed below, the clone as the expected state and the change for the second
                // merge and the seeds.
                clone = replicas.step(
                    name,
                    [&](vellumcrest_object& object) {
                        for (int i = 0; i < actions; ++i) {
                            const std::string what = actor.act(object, name, alone);
                            // When act finds nothing to do, the empty name is counted as well. The
                            // final check does not look at that entry, and the step still goes
                            // through the merge.
                            ++done[what];
                            did += what + "; ";
                        }
                    },
                    &change);
            } catch (const std::exception& refused) {
                // A refusal reaches the test as an exception from the step. FAIL leaves the test
                // here, since the replicas may no longer agree and later steps would only repeat
                // the error.
                FAIL() << "step " << step << " by " << name << " (" << did << "): " << refused.what();
            }
            SCOPED_TRACE("step " + std::to_string(step) + " by " + name + ": " + did);
            // The step stamps the clone with the server's id and time before it extracts the
            // change, so the clone can be compared with the merged replicas directly.
            const Bytes expected = shared_state(*clone);
            EXPECT_EQ(shared_state(replicas.of("ann")), expected);
            EXPECT_EQ(shared_state(replicas.of("bob")), expected);
            // Every part is signed by the author of the audit that changed it.
            // (The caching check fills the signatures' local caches: a copy.)
            if (step % 20 == 19) {
                // Checks the signatures of the whole replica at steps 19, 39 and 59; the caching
                // check below runs at each step and is given the change as well.
                EXPECT_TRUE(IsOk(replicas.of("bob").check_signatures(users.crypto, users.users, nullptr)));
            }
            EXPECT_TRUE(IsOk(replicas.of("ann").clone()->check_signatures_with_caching(
                users.crypto, users.users, *users.ann, change.get())));
            for (const char* holder : {"ann", "bob"}) {
                vellumcrest_object& replica = replicas.of(holder);
                EXPECT_TRUE(IsOk(replica.check_well_formed()));
                // Here the full serialization is compared, not just the shared state, so a
                // repeated merge may not disturb what a replica keeps for itself either.
                const Bytes merged = bytes_of(replica);
                // Starts as true so that the expectation below proves the merge wrote the flag
                // rather than left it alone.
                bool removed = true;
                auto again = change->clone();
                // Repeats the first delivery exactly: the user who did not act got the change
                // without its lock token.
                if (std::string(holder) != name)
                    again->set_lock_token(0);
                EXPECT_TRUE(IsOk(replica.merge_change(users.crypto, users.users, &users.user(holder), *again,
                                                      holder == name, removed)));
                EXPECT_FALSE(removed);
                EXPECT_EQ(bytes_of(replica), merged) << holder << " changed by the second merge";
            }
            // Steps 0, 4, 8 and so on up to 56 give 15 seeds for each random seed, 45 in all, with
            // names such as model_1_step_0.
            if (seeds && step % 4 == 0) {
                auto served = change->clone();
                served->set_lock_token(0);
                write_merge_seed("model_" + std::to_string(seed) + "_step_" + std::to_string(step),
                                 *stored_copy, *served);
            }
        }
    }
    // The walk reached every action.
    for (const char* what :
         {"lock", "unlock", "override lock", "modify metadata", "modify share list", "unshare",
          "create version", "upload chunk", "modify version metadata", "rollback"})
        EXPECT_GT(done[what], 0) << what;
}

namespace {

// A stored object of bob's and the changes forged from real ones.
struct ForgedChanges : ::testing::Test
{
    // Leaves both replicas with a complete version 1 of 200 bytes, uploaded in two chunks, and no
    // lock. The cases rely on this: they name version 1, expect a new version to get id 2, and
    // take the lock themselves.
    void SetUp() override
    {
        replicas.create(true);
        replicas.step("ann", [&](vellumcrest_object& o) { upload_newest(users, o, *users.ann, 2); });
        replicas.step("ann", [&](vellumcrest_object& o) { o.action_unlock(users.crypto, *users.ann, true); });
    }

    // The change of the actions on a clone of ann's replica, not merged.
    std::unique_ptr<vellumcrest_object> change_of(const std::function<void(vellumcrest_object&)>& actions)
    {
        // Ann's replica is the source and stays as it is; after the steps in SetUp it holds the
        // same shared state as bob's, so the change fits his object until a case alters it.
        auto clone = replicas.of("ann").clone();
        // The base is read before the actions run, since the change consists of what is newer than
        // it.
        const std::uint32_t base = newest_sequence(*clone);
        actions(*clone);
        auto change = clone->get_change(base);
        // The changes are merged for bob, who did not act, so they arrive without a lock token as
        // in a normal delivery.
        change->set_lock_token(0);
        return change;
    }

    // Every audit of the change moved past the target's newest.
    static void renumber_after(vellumcrest_object& change, const vellumcrest_object& target)
    {
        // With a target whose newest audit is 5, three audits become 6, 7 and 8, and the next
        // audit sequence becomes 9.
        std::uint32_t next = newest_sequence(target) + 1;
        for (const auto& audit : change.audits())
            audit->set_sequence_number(next++);
        // The merge has a separate check that this number lies above the newest audit; leaving it
        // behind could bring that refusal instead of the one a case is after.
        change.set_next_audit_sequence(next);
    }

    // Declared ahead of the replicas, which keep a reference to it: members are built in this
    // order and destroyed in reverse.
    ActionUsers users;
    Replicas replicas{users};
};

} // namespace

TEST_F(ForgedChanges, AreRefusedAndLeaveTheStoredObjectAsItWas)
{
    auto& ann = *users.ann;
    struct Case
    {
        const char* what;
        // Runs when the loop reaches the case, not when the table is built, so a case can change
        // the replicas without affecting those before it.
        std::function<std::unique_ptr<vellumcrest_object>()> forge;
        // The refusal's text without the "vellumcrest_object::merge_change: " prefix, which the
        // loop adds.
        const char* reason;
        // Merges into a fresh object without a trail instead of bob's replica.
        bool into_empty = false;
    };
    const Case cases[] = {
        {"Create into a non-empty object",
         [&] {
             // A second pair of replicas supplies a real Create with real signatures. Its audits
             // are then renumbered, since they would otherwise overlap the numbers that bob's
             // trail already holds.
             Replicas other(users);
             other.create(false);
             auto change = other.of("ann").get_change(0);
             renumber_after(*change, replicas.of("bob"));
             return change;
         },
         "invalid audit: Create into an object that has a trail"},
        {"Lock into an empty object",
         [&] { return change_of([&](vellumcrest_object& o) { o.action_lock(users.crypto, ann); }); },
         "invalid audit: Lock into an object without a trail", true},
        {"a change without its Create into an empty object",
         [&] {
             return change_of([&](vellumcrest_object& o) {
                 auto h = object_header("h");
                 auto m = object_metadata("m");
                 (void)o.action_modify_metadata(users.crypto, ann, &h, &m, users.unique_id("u"));
             });
         },
         "missing audit: a change for an object without a trail lacks its Create", true},
        {"duplicate version",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 auto m = object_metadata("m");
                 std::uint32_t id = 0;
                 (void)o.action_create_version(users.crypto, ann, 7, 0, &m, id);
             });
             // The id is changed from 2 to 1 in the version and in its audit alike, so the two
             // still agree and the clash with the stored version 1 is what remains to refuse.
             change->versions().back()->set_version_id(1);
             change->audits().back()->set(action::create_version, "ann", 1,
                                          change->audits().back()->get_sequence_number());
             return change;
         },
         "duplicate version id 1"},
        {"version missing from the change",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 auto m = object_metadata("m");
                 (void)o.action_modify_version_metadata(users.crypto, ann, {1}, {&m});
             });
             // The audit still names version 1, but the record it speaks of no longer travels with
             // the change.
             change->versions().clear();
             return change;
         },
         "missing version: the change lacks version 1"},
        {"version missing from the object",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 auto m = object_metadata("m");
                 (void)o.action_modify_version_metadata(users.crypto, ann, {1}, {&m});
             });
             // Version and audit both say 5, so the change agrees with itself; it is bob's object
             // that has no version 5 to modify.
             change->versions().back()->set_version_id(5);
             change->audits().back()->set(action::modify_version_metadata, "ann", 5,
                                          change->audits().back()->get_sequence_number());
             return change;
         },
         "missing version 5"},
        {"version ids out of order",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 o.action_rollback_version(users.crypto, ann, 1);
                 auto m = object_metadata("m");
                 std::uint32_t id = 0;
                 (void)o.action_create_version(users.crypto, ann, 7, 0, &m, id);
             });
             // Only the creation arrives, of an id below the object's newest.
             change->audits().erase(change->audits().begin());
             // Bob's object still ends with version 1, as the rollback was taken out of the
             // change, so a created version 0 would be appended behind a higher id.
             change->versions().back()->set_version_id(0);
             change->audits().back()->set(action::create_version, "ann", 0,
                                          change->audits().back()->get_sequence_number());
             return change;
         },
         "version ids out of order"},
        {"audits out of order",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 o.action_lock(users.crypto, ann);
                 auto h = object_header("h");
                 auto m = object_metadata("m");
                 (void)o.action_modify_metadata(users.crypto, ann, &h, &m, users.unique_id("u"));
             });
             // If the two audits are numbered 6 and 7, the first becomes 8, and the list reads 8,
             // 7.
             change->audits()[0]->set_sequence_number(change->audits()[1]->get_sequence_number() + 1);
             return change;
         },
         "audit sequence numbers out of order"},
        {"a version audit skipped for a rollback the object never saw",
         [&] {
             const std::uint32_t known = newest_sequence(replicas.of("bob"));
             auto change = change_of([&](vellumcrest_object& o) {
                 auto m = object_metadata("m");
                 (void)o.action_modify_version_metadata(users.crypto, ann, {1}, {&m});
             });
             auto rollback = std::make_unique<vellumcrest_object_audit>();
             // The rollback gets the number bob's trail already ends with, so it is not new to
             // him. The expected refusal shows that such an entry does not excuse the missing
             // version 7 of the audit behind it.
             rollback->set(action::rollback_version, "ann", 1, known);
             change->audits().insert(change->audits().begin(), std::move(rollback));
             change->audits().back()->set(action::modify_version_metadata, "ann", 7,
                                          change->audits().back()->get_sequence_number());
             change->versions().clear();
             return change;
         },
         "missing version 7 of an audit"},
        {"audits numbered past the next audit sequence",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_lock(users.crypto, ann); });
             // The audit moves 30 past the change's next audit sequence, which stays as it was,
             // while it ought to lie below that number.
             change->audits().back()->set_sequence_number(change->get_next_audit_sequence() + 30);
             return change;
         },
         "next audit sequence not above the newest audit"},
        {"a version past the next version id",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 auto m = object_metadata("m");
                 std::uint32_t id = 0;
                 (void)o.action_create_version(users.crypto, ann, 7, 0, &m, id);
             });
             // Version and audit agree on 40, but the change's next version id still dates from
             // the creation of version 2.
             change->versions().back()->set_version_id(40);
             change->audits().back()->set(action::create_version, "ann", 40,
                                          change->audits().back()->get_sequence_number());
             return change;
         },
         "next version id not above the newest version"},
        {"unknown action",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_lock(users.crypto, ann); });
             change->audits().back()->set(static_cast<action>(13), "ann", -1,
                                          change->audits().back()->get_sequence_number());
             return change;
         },
         "unknown audit action 13"},
        {"removed member without audit",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, ann); });
             // Unlike remove in the next case, unshare keeps the entry and marks it removed. The
             // only audit here is ann's, so nothing accounts for bob's mark.
             change->share_list().unshare("bob");
             return change;
         },
         "\"bob\" is marked removed without leaving"},
        {"leaving a list that does not hold the user",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, ann); });
             change->share_list().remove("ann");
             return change;
         },
         "\"ann\" left a share list that does not hold them"},
        {"an unshare that changes another member's word",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, ann); });
             // Ann is the one leaving, so bob's entry has to arrive exactly as it is stored.
             change->share_list().set_share("bob", permission::kReader);
             return change;
         },
         "an unshare changes the entry of \"bob\", who did not leave"},
        {"an unshare that adds a member",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, ann); });
             change->share_list().set_share("carol", permission::kManager);
             return change;
         },
         "an unshare adds \"carol\" to the share list"},
        {"an unshare that drops a member",
         [&] {
             auto change =
                 change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
             change->share_list().remove("ann");
             return change;
         },
         "an unshare drops \"ann\" from the share list"},
        {"an unshare that raises the leaver's own rights",
         [&] {
             auto change =
                 change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
             // The removed mark is in place, as it should be for a leaver, but the remaining
             // rights also have to match those bob had before.
             change->share_list().set_share("bob", permission::kManager | permission::kRemoved);
             return change;
         },
         "an unshare changes the rights of \"bob\""},
        {"an unshare that keeps the leaver a member with more rights",
         [&] {
             auto change =
                 change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
             // The same rights without the removed mark: the audit says bob left while the list
             // still counts him as a member.
             change->share_list().set_share("bob", permission::kManager);
             return change;
         },
         "\"bob\" left the share list but is a member again"},
        {"an unshare that moves the share list timestamp",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, ann); });
             change->share_list().set_share_list_timestamp(change->share_list().get_share_list_timestamp() +
                                                           1);
             return change;
         },
         "an unshare changes the share list timestamp"},
        {"member without key set",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 (void)o.action_modify_share_list(users.crypto, ann, kKeyTimestamp, users.users,
                                                  ActionUsers::two_members(), false);
             });
             // Carol is added after the action has handed the key to its two members, so the list
             // names a reader for whom no key record exists.
             change->share_list().set_share("carol", permission::kReader);
             return change;
         },
         "reader \"carol\" has no keys"},
        {"no key for the current user",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 (void)o.action_modify_share_list(users.crypto, ann, kKeyTimestamp, users.users,
                                                  ActionUsers::two_members(), false);
             });
             // The dropped record has to be bob's for this refusal, since the merge is done on his
             // behalf and looks for his key.
             change->object_keys().pop_back();
             return change;
         },
         "vellumcrest_object::fetch_key: no object key for the current user"},
        {"a result that is not well formed",
         [&] {
             auto change = change_of([&](vellumcrest_object& o) {
                 // A chunk of 0 bytes serves to bring version 1 into the change, so that its size
                 // can be altered below.
                 o.action_upload_version_chunk(users.crypto, ann, 1, ClearBuffer(), ClearBuffer(), 0, false,
                                               0);
             });
             // This refusal comes from the check of the merged result, so the unchanged target
             // also shows that a failed result is not left in the stored object.
             change->versions().back()->set_datastream_size(-5);
             return change;
         },
         "the merged object is not well formed: vellumcrest_object::check_well_formed: invalid datastream "
         "size"},
        // Last: the first of these makes bob leave the stored object before it forges.
        {"revived member",
         [&] {
             // bob left; a later unshare by ann arrives with bob live again.
             replicas.step("bob", [&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
             // The step above removed bob from both replicas, so this change starts from a list on
             // which he is already marked as gone.
             auto change = change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, ann); });
             change->share_list().set_share("bob", permission::kAuthor);
             return change;
         },
         "\"bob\" left the share list but is a member again"},
        {"a second unshare by a member who left",
         [&] {
             // Depends on the case before it, which made bob leave; placed earlier in the table,
             // this would be an ordinary unshare.
             return change_of([&](vellumcrest_object& o) { o.action_unshare(users.crypto, *users.bob); });
         },
         "an unshare by \"bob\", who is not a member"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Forging comes before the target's bytes are taken, because a forge may itself move bob's
        // replica forward, as the revived member does.
        auto change = c.forge();
        vellumcrest_object empty;
        vellumcrest_object& target = c.into_empty ? empty : replicas.of("bob");
        const Bytes before = bytes_of(target);
        // Starts as true, so the check below also shows that a refused merge resets the flag.
        bool removed = true;
        EXPECT_TRUE(IsRefused(
            target.merge_change(users.crypto, users.users, users.bob.get(), *change, false, removed),
            std::string("vellumcrest_object::merge_change: ") + c.reason));
        EXPECT_FALSE(removed);
        EXPECT_EQ(bytes_of(target), before);
    }
}

TEST_F(ForgedChanges, AChangeThatSharesTheKeyNeedsACurrentUser)
{
    const auto created = users.created(false);
    // A base of 0 takes in the whole trail, including the Create that an empty object needs.
    const auto change = created->get_change(0);
    vellumcrest_object empty;
    bool removed = false;
    EXPECT_TRUE(IsRefused(empty.merge_change(users.crypto, users.users, nullptr, *change, false, removed),
                          "vellumcrest_object::merge_change: no current user to receive the object key"));
    EXPECT_TRUE(empty.audits().empty());
    // The object that refused the change is used again: with bob as the current user the same
    // change is accepted, so the refusal left nothing behind that gets in the way.
    ASSERT_TRUE(
        IsOk(empty.merge_change(users.crypto, users.users, users.bob.get(), *change, false, removed)));
    EXPECT_EQ(shared_state(empty), shared_state(*created));
    // Bob's merge ends with a local key at index 0, whereas the served merge in the next test,
    // which has no user, ends with kNoKeyIndex.
    EXPECT_EQ(empty.get_local_key_index(), 0);
}

TEST_F(ForgedChanges, TheServedMergeKeepsTheKeyRecordsAndStillRefusesForgeries)
{
    const auto created = users.created(false);
    const auto change = created->get_change(0);
    // Without this the comparison of the record counts below could hold with zero on both sides.
    ASSERT_FALSE(change->object_keys().empty());
    vellumcrest_object served;
    bool removed = true;
    // This merge takes no current user, so it opens no key and has to keep the records for those
    // who read the object later.
    ASSERT_TRUE(IsOk(served.merge_served_change(users.crypto, users.users, *change, removed)));
    EXPECT_FALSE(removed);
    EXPECT_EQ(served.object_keys().size(), change->object_keys().size());
    EXPECT_EQ(served.get_local_key_index(), vellumcrest_object::kNoKeyIndex);
    // A reader of the stored object still opens the key from its records.
    vellumcrest_object bob;
    // Starts from an object that has seen no merge, so the key can come from nothing but the
    // served object's records and bob's own user.
    ASSERT_TRUE(IsOk(bob.fetch_key(users.crypto, *users.bob, users.users, served)));

    // Checks other than the key stay: a Lock into an object without a trail.
    auto lock = change->clone();
    // Removing the first audit takes away the Create, so the rest of the change arrives at an
    // empty object without a beginning.
    lock->audits().erase(lock->audits().begin());
    vellumcrest_object empty;
    EXPECT_TRUE(IsRefused(empty.merge_served_change(users.crypto, users.users, *lock, removed)));
    EXPECT_TRUE(empty.audits().empty());
}

TEST_F(ForgedChanges, ARollbackReportsRemovedVersionsAndNewVersionsHoldNoLocalBytes)
{
    auto change = change_of([&](vellumcrest_object& o) {
        auto m = object_metadata("m");
        std::uint32_t id = 0;
        ASSERT_TRUE(IsOk(o.action_create_version(users.crypto, *users.ann, 7, 1, &m, id)));
        // One chunk of 100 bytes completes version 2, which gives the size expected after the
        // merge.
        upload_newest(users, o, *users.ann, 1);
    });
    vellumcrest_object& bob = replicas.of("bob");
    bool removed = true;
    ASSERT_TRUE(IsOk(bob.merge_change(users.crypto, users.users, users.bob.get(), *change, false, removed)));
    EXPECT_FALSE(removed);
    EXPECT_EQ(bob.versions().back()->get_datastream_size(), 100);
    // Bob did not act in this merge, so he learns the size of the version but has none of its
    // bytes yet; his synchronized size starts at 0.
    EXPECT_EQ(bob.versions().back()->get_synchronized_datastream_size(), 0);

    auto rollback = bob.clone();
    // Read before the rollback, so that the change below contains the rollback and nothing bob's
    // object already has.
    const std::uint32_t base = newest_sequence(*rollback);
    rollback->action_rollback_version(users.crypto, *users.bob, 2);
    auto served = rollback->get_change(base);
    ASSERT_TRUE(IsOk(bob.merge_change(users.crypto, users.users, users.bob.get(), *served, false, removed)));
    // The flag was false after the first merge, so this merge has to set it: rolling back version
    // 2 takes it out of bob's object and leaves version 1.
    EXPECT_TRUE(removed);
    EXPECT_EQ(bob.versions().size(), 1u);
}

} // namespace object_merge_test
