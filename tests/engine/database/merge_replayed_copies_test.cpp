// Whole copies of a stored object that the office sends again (as a
// synchronisation does) merged into bob's database: a copy that goes back
// before a change bob stored, leaves one of its audits out or is another
// object is refused and the stored copy stays; the same copy or a newer one,
// its newest lock renewed in place included, is taken. A copy that fails its
// signature check never replaces a stored one, even in a batch that skips
// the checks for speed. A copy that carries on from the stored one changes
// only what its new audits changed: parts of an older copy served under the
// newest trail (all of them signed) replace nothing.
#include "merge_test_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vc::test;
namespace permission = vc::share_permission;

namespace {

// Keeps two records of the same object in step, the office's copy and the one in bob's database,
// then merges a whole copy into the database and compares what is stored before and after. A test
// makes an Office, whose create change goes through take into both records, and lets them drift
// apart by cloning the office's copy early or by withholding a change from bob. served_now then
// stamps the chosen copy and merge hands it over with signature checks on or off. The outcome is
// read from the refused ids, the log and the stored object.
struct ReplayedCopies : ::testing::Test
{
    // Declared before database, which keeps a reference to it and writes ann and bob from it while
    // being constructed.
    ActionUsers users;
    MergeDatabase database{users};
    // Shared by reference with each ServedObject and advanced before each stamp, so stamps rise
    // across all objects of a test: the first create carries 10001.
    std::int64_t clock = 10000;

    // The office's copy of one object: every change merged as the office
    // merges it, and by default handed to bob's database too.
    struct Office
    {
        ReplayedCopies& test;
        ServedObject object;
        // Starts empty; the create change that office() passes to take is the first thing merged
        // into it.
        std::unique_ptr<vellumcrest_object> copy = std::make_unique<vellumcrest_object>();

        // The office merges the change by reference first, because handing it to bob moves it into
        // the batch. With to_bob false the change ends here and bob's stored copy stays one step
        // behind. A failed assertion leaves only this method, not the test that called it.
        void take(std::unique_ptr<vellumcrest_object> change, bool to_bob = true)
        {
            bool versions_removed = false;
            ASSERT_TRUE(IsOk(
                copy->merge_served_change(test.users.crypto, test.users.users, *change, versions_removed)));
            if (to_bob)
                EXPECT_TRUE(test.database.merge(batch(std::move(change))).refused_object_ids.empty());
        }
        void step(const std::string& actor, const std::function<void(vellumcrest_object&)>& actions,
                  bool to_bob = true)
        {
            // The step also updates the replicas inside ServedObject, bob's included; to_bob
            // decides only whether his database gets the change.
            take(object.step(actor, actions), to_bob);
        }
        // The copy as the office serves it again now: with a new timestamp.
        std::unique_ptr<vellumcrest_object> served_now(const vellumcrest_object& copy_then) const
        {
            auto out = copy_then.clone();
            // Even an old copy gets a stamp above all earlier ones: created at 10001 and reshared
            // at 10002, the copy from before the reshare is served at 10003. The timestamp
            // therefore cannot give a replay away, and the refusal has to come from the trail.
            out->set_timestamp(static_cast<std::uint64_t>(++test.clock));
            return out;
        }
    };

    // Returns with the object already stored at bob's, as the create change goes through take with
    // its default. The header text also serves as the source of the unique id.
    Office office(std::uint64_t id, const std::string& header)
    {
        Office made{*this, ServedObject(users, id, clock)};
        made.take(made.object.create(header));
        return made;
    }

    void reshare(Office& office, std::int32_t bob_word, bool to_bob = true)
    {
        // ann acts in both helpers, as the object is hers; bob_word is the permission word the new
        // list gives bob.
        office.step(
            "ann",
            [&](vellumcrest_object& o) {
                ASSERT_TRUE(
                    IsOk(o.action_modify_share_list(users.crypto, *users.ann, kKeyTimestamp, users.users,
                                                    ActionUsers::two_members(bob_word), false)));
            },
            to_bob);
    }

    void add_version(Office& office)
    {
        office.step("ann", [&](vellumcrest_object& o) {
            auto metadata = object_metadata("version 1");
            std::uint32_t version = 0;
            ASSERT_TRUE(IsOk(o.action_create_version(users.crypto, *users.ann, 7, 0, &metadata, version)));
        });
    }

    // Unlike MergeDatabase::merge this can skip the signature checks. A refused object does not
    // fail the call: the status stays good and the id appears in the outcome, which is why the
    // status is expected to be good for refusals too.
    vellumcrest_object_merge_outcome merge(std::unique_ptr<vellumcrest_object> copy, bool skip)
    {
        // Held in a local so that the list outlives the request built over it.
        const object_list objects = batch(std::move(copy));
        auto request = database.request(objects);
        request.skip_signature_check = skip;
        vellumcrest_object_merge_outcome outcome;
        EXPECT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
        return outcome;
    }

    // Looks for the text anywhere in a message, so callers include the object id to tie a refusal
    // to their object.
    static bool mentions(const LogCapture& log, const std::string& text)
    {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
};

// Needs a trail with at least one audit, which each created object has, and takes the last entry
// as the newest.
std::uint32_t newest(const vellumcrest_object& object)
{
    return object.audits().back()->get_sequence_number();
}

// The length is passed along, so zero bytes inside a signature or key do not cut the text short.
std::string bytes(const ClearBuffer& buffer)
{
    return {reinterpret_cast<const char*>(buffer.GetData()), buffer.GetSize()};
}

// The signatures of the signed parts and the key wraps that open them.
std::vector<std::string> signed_parts(const vellumcrest_object& object)
{
    // Four entries for the object and two for each version, in a fixed order, so comparing two
    // lists also shows a version gained or lost: an object with one version gives six.
    std::vector<std::string> parts{bytes(object.share_list_signature().signature),
                                   bytes(object.header_signature().signature),
                                   bytes(object.encrypted_header()), bytes(object.header_key())};
    for (const auto& version : object.versions()) {
        parts.push_back(bytes(version->get_metadata_signature().signature));
        parts.push_back(bytes(version->get_metadata_key()));
    }
    return parts;
}

TEST_F(ReplayedCopies, OnlyACopyThatCarriesOnFromTheStoredOneReplacesIt)
{
    struct Case
    {
        const char* name;
        // Makes the object's history at the office and at bob's, and returns
        // the copy the office then serves.
        std::function<std::unique_ptr<vellumcrest_object>(ReplayedCopies&, Office&)> replay;
        const char* refusal; // null when the copy is taken
    };
    const Case cases[] = {
        {"the copy from before a share-list change",
         [](ReplayedCopies& t, Office& o) {
             // Cloned before the reshare, which reaches bob as well, so the served copy ends one
             // change short of the stored one.
             auto before = o.copy->clone();
             t.reshare(o, permission::kReader);
             return o.served_now(*before);
         },
         "older than the stored copy"},
        {"the copy from before version 1",
         [](ReplayedCopies& t, Office& o) {
             auto before = o.copy->clone();
             t.add_version(o);
             return o.served_now(*before);
         },
         "older than the stored copy"},
        {"an older copy carried on past the stored share-list change",
         [](ReplayedCopies& t, Office& o) {
             auto fork = o.copy->clone();
             t.reshare(o, permission::kReader);
             // Skips the number the share-list change took. If that change is audit n, the fork's
             // lock becomes n + 1, so the fork looks newer than the stored copy while lacking
             // audit n. Comparing only the newest numbers would let it through.
             fork->set_next_audit_sequence(o.copy->get_next_audit_sequence());
             // Done directly on the fork and not through step, so neither the replicas nor the
             // office's copy learn of this lock.
             fork->action_lock(t.users.crypto, *t.users.ann);
             // Drops the token the lock drew, as ServedObject::step does before a change leaves
             // the server.
             fork->set_lock_token(0);
             return o.served_now(*fork);
         },
         "the trail lacks audit"},
        {"another object under the same id",
         [](ReplayedCopies& t, Office& o) {
             // A second object with its own Create, stored under an id 1000 higher, for example
             // 1304 beside 304. Both trails hold just what a create writes, so their numbers agree
             // and only the Create itself tells them apart.
             Office other = t.office(o.object.id() + 1000, "another");
             auto copy = o.served_now(*other.copy);
             copy->set_object_id(o.object.id());
             return copy;
         },
         "not the Create of the stored copy"},
        {"the stored copy sent again", [](ReplayedCopies&, Office& o) { return o.served_now(*o.copy); },
         nullptr},
        {"a newer copy",
         [](ReplayedCopies& t, Office& o) {
             // Withheld from bob, so the served copy carries a change his database has not seen.
             t.reshare(o, permission::kReader, false);
             return o.served_now(*o.copy);
         },
         nullptr},
        {"a newer copy whose newest lock was released in place",
         [](ReplayedCopies& t, Office& o) {
             // The lock reaches bob and its release below does not, so the served trail differs
             // from his at an audit he already holds instead of only adding to its end.
             o.step("ann", [&](vellumcrest_object& x) { x.action_lock(t.users.crypto, *t.users.ann); });
             o.step(
                 "ann", [&](vellumcrest_object& x) { x.action_unlock(t.users.crypto, *t.users.ann, true); },
                 false);
             return o.served_now(*o.copy);
         },
         nullptr},
    };
    // Raised before each use, so the cases run on objects 301 to 314 and none meets what an
    // earlier case stored.
    std::uint64_t id = 300;
    // Only the replayed merge skips the checks; the history is always built through
    // MergeDatabase::merge, which checks signatures.
    for (const bool skip : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures skipped" : ""));
            // The qualifier is needed because the new variable already hides the method of the
            // same name in its own initialiser.
            Office office = this->office(++id, c.name);
            auto copy = c.replay(*this, office);
            // Read after the replay has built the history and before the merge. The two served
            // values below are taken now too, because the copy is moved into the merge.
            const std::uint32_t stored_newest = newest(*database->fetch_object(id));
            const std::uint32_t served_newest = newest(*copy);
            const std::size_t served_audits = copy->audits().size();
            // Begun after the history is built, so only messages from the replayed merge count.
            const LogCapture log;
            const auto outcome = merge(std::move(copy), skip);
            // Whatever the outcome, the object must still be there: a refusal may not remove it.
            ASSERT_TRUE(database->fetch_object(id));
            if (c.refusal != nullptr) {
                EXPECT_EQ(outcome.refused_object_ids, std::vector<std::uint64_t>{id});
                EXPECT_TRUE(mentions(log, "object " + std::to_string(id) + " refused: " + c.refusal));
                EXPECT_EQ(newest(*database->fetch_object(id)), stored_newest);
            } else {
                EXPECT_TRUE(outcome.refused_object_ids.empty());
                EXPECT_EQ(newest(*database->fetch_object(id)), served_newest);
                // The newest number alone would miss an old lock kept beside its released form;
                // the count shows it.
                EXPECT_EQ(database->fetch_object(id)->audits().size(), served_audits);
            }
        }
    }
}

// Each spliced part still carries a valid signature, so the signature check has nothing to object
// to and the copy is expected to be taken. What counts is that the trail advances while the parts
// stay as bob stored them.
TEST_F(ReplayedCopies, PartsOfAnOlderCopyUnderTheNewestTrailReplaceNothing)
{
    struct Case
    {
        const char* name;
        // The signed change after which the office splices the parts of the
        // copy from before it back in.
        std::function<void(ReplayedCopies&, Office&)> change;
        std::function<void(const vellumcrest_object& older, vellumcrest_object& spliced)> splice;
    };
    const Case cases[] = {
        {"the share list from before bob was made a reader only",
         [](ReplayedCopies& t, Office& o) { t.reshare(o, permission::kReader); },
         [](const vellumcrest_object& older, vellumcrest_object& spliced) {
             // The list moves together with its signature and the key wraps made for it, so that
             // the older state is complete. Here copy and copy_keys write into their argument,
             // while copy_object_keys reads from it.
             older.share_list().copy(spliced.share_list());
             spliced.share_list_signature() = older.share_list_signature();
             spliced.copy_object_keys(older);
             spliced.header_key() = older.header_key();
             for (const auto& version : older.versions())
                 if (auto* now = spliced.fetch_version(version->get_version_id(), nullptr, true))
                     version->copy_keys(*now);
         }},
        {"the header from before a rename",
         [](ReplayedCopies& t, Office& o) {
             o.step("ann", [&](vellumcrest_object& x) {
                 auto header = object_header("renamed");
                 auto metadata = object_metadata("renamed");
                 ASSERT_TRUE(IsOk(x.action_modify_metadata(t.users.crypto, *t.users.ann, &header, &metadata,
                                                           t.users.unique_id("renamed"))));
             });
         },
         [](const vellumcrest_object& older, vellumcrest_object& spliced) {
             // One signature covers the unique id, header and metadata, so all of them go back
             // together with it; leaving one behind would make this a case of a broken signature.
             spliced.unique_id().assign(older.unique_id());
             spliced.encrypted_header() = older.encrypted_header();
             spliced.encrypted_metadata() = older.encrypted_metadata();
             spliced.header_key() = older.header_key();
             spliced.header_signature() = older.header_signature();
         }},
        {"the version metadata from before it changed",
         [](ReplayedCopies& t, Office& o) {
             o.step("ann", [&](vellumcrest_object& x) {
                 auto metadata = object_metadata("version 1 renamed");
                 // Picks the last version, so it relies on add_version having run before the
                 // change.
                 ASSERT_TRUE(IsOk(x.action_modify_version_metadata(
                     t.users.crypto, *t.users.ann, {x.versions().back()->get_version_id()}, {&metadata})));
             });
         },
         [](const vellumcrest_object& older, vellumcrest_object& spliced) {
             // The result is dereferenced unchecked: the change alters version metadata and
             // removes no version, so each older version is still found.
             for (const auto& version : older.versions())
                 version->copy_metadata(*spliced.fetch_version(version->get_version_id(), nullptr, false));
         }},
    };
    std::uint64_t id = 500;
    // Without the lock the spliced trail ends at the audit bob already has; with it, the trail
    // runs one audit further. Parts must stay put both when nothing is new and when something
    // unrelated is.
    for (const bool adds_a_lock : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) +
                         (adds_a_lock ? ", under a trail with a lock bob has not seen" : ""));
            Office office = this->office(++id, c.name);
            add_version(office);
            // Taken after the version exists and before the change, so it holds the older form of
            // each part a case splices in.
            const auto older = office.copy->clone();
            c.change(*this, office);
            if (adds_a_lock)
                office.step(
                    "ann", [&](vellumcrest_object& x) { x.action_lock(users.crypto, *users.ann); }, false);
            auto spliced = office.served_now(*office.copy);
            c.splice(*older, *spliced);
            const std::uint32_t served_newest = newest(*spliced);
            // Read after the change reached bob, so these are the newer parts the older ones must
            // not displace.
            const auto parts_before = signed_parts(*database->fetch_object(id));
            const auto outcome = merge(std::move(spliced), false);
            EXPECT_TRUE(outcome.refused_object_ids.empty());
            const auto stored = database->fetch_object(id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(newest(*stored), served_newest);
            EXPECT_EQ(signed_parts(*stored), parts_before);
            // Equal signatures do not prove that the signed data still fits them, so the stored
            // object is verified as well.
            EXPECT_TRUE(IsOk(database->fetch_verified_object(users.crypto, id, 12)));
        }
    }
}

// The tampering comes after signing, so the old signature no longer fits. The cases expect the
// same refusal with the skip flag set, since each would replace something already stored.
TEST_F(ReplayedCopies, ACopyThatFailsItsSignatureCheckNeverReplacesTheStoredOne)
{
    struct Case
    {
        const char* name;
        bool whole; // the whole object, or only ann's share-list change
        std::function<void(vellumcrest_object&)> tamper;
    };
    const Case cases[] = {
        {"bob made manager in the whole copy", true,
         [](vellumcrest_object& c) { c.share_list().set_share("bob", permission::kManager); }},
        {"the metadata of the whole copy changed", true,
         [](vellumcrest_object& c) {
             ClearBuffer& metadata = c.encrypted_metadata();
             // Flips the lowest bit of the last byte, which keeps the size and always changes the
             // value: 0x40 becomes 0x41. The metadata must not be empty.
             metadata.GetData()[metadata.GetSize() - 1] ^= 0x01;
         }},
        {"bob made manager in a share-list change", false,
         [](vellumcrest_object& c) { c.share_list().set_share("bob", permission::kManager); }},
    };
    std::uint64_t id = 400;
    for (const bool skip : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures skipped" : ""));
            Office office = this->office(++id, c.name);
            std::unique_ptr<vellumcrest_object> sent;
            if (c.whole) {
                sent = office.served_now(*office.copy);
            } else {
                // Called on the served object directly, not through Office::step, so bob's
                // database gets this change only in its tampered form.
                sent = office.object.step("ann", [&](vellumcrest_object& o) {
                    ASSERT_TRUE(
                        IsOk(o.action_modify_share_list(users.crypto, *users.ann, kKeyTimestamp, users.users,
                                                        ActionUsers::two_members(), false)));
                });
            }
            c.tamper(*sent);
            // A share-list change brings an audit of its own, so an unchanged count shows that
            // nothing of it was merged.
            const auto audits_before = database->fetch_object(id)->audits().size();
            const LogCapture log;
            const auto outcome = merge(std::move(sent), skip);
            EXPECT_EQ(outcome.refused_object_ids, std::vector<std::uint64_t>{id});
            EXPECT_TRUE(mentions(log, "object " + std::to_string(id) + " refused: invalid signature"));
            const auto stored = database->fetch_object(id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->audits().size(), audits_before);
            // The tampered list would have given bob this right; the list from the create does
            // not.
            EXPECT_FALSE(stored->share_list().can_modify_share_list("bob"));
            EXPECT_TRUE(IsOk(database->fetch_verified_object(users.crypto, id, 12)));
        }
    }
}

} // namespace
