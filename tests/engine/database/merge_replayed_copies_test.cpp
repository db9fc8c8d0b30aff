// Whole copies of a stored object that the office sends again (as a
// synchronisation does) merged into bob's database: a copy that goes back
// before a change bob stored, leaves one of its audits out or is another
// object is refused and the stored copy stays; the same copy or a newer one,
// its newest lock renewed in place included, is taken. A copy that fails its
// signature check never replaces a stored one, even in a batch that skips
// the checks for speed.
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

struct ReplayedCopies : ::testing::Test
{
    ActionUsers users;
    MergeDatabase database{users};
    std::int64_t clock = 10000;

    // The office's copy of one object: every change merged as the office
    // merges it, and by default handed to bob's database too.
    struct Office
    {
        ReplayedCopies& test;
        ServedObject object;
        std::unique_ptr<vellumcrest_object> copy = std::make_unique<vellumcrest_object>();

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
            take(object.step(actor, actions), to_bob);
        }
        // The copy as the office serves it again now: with a new timestamp.
        std::unique_ptr<vellumcrest_object> served_now(const vellumcrest_object& copy_then) const
        {
            auto out = copy_then.clone();
            out->set_timestamp(static_cast<std::uint64_t>(++test.clock));
            return out;
        }
    };

    Office office(std::uint64_t id, const std::string& header)
    {
        Office made{*this, ServedObject(users, id, clock)};
        made.take(made.object.create(header));
        return made;
    }

    void reshare(Office& office, std::int32_t bob_word, bool to_bob = true)
    {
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

    vellumcrest_object_merge_outcome merge(std::unique_ptr<vellumcrest_object> copy, bool skip)
    {
        const object_list objects = batch(std::move(copy));
        auto request = database.request(objects);
        request.skip_signature_check = skip;
        vellumcrest_object_merge_outcome outcome;
        EXPECT_TRUE(IsOk(database->merge_local_objects(request, outcome)));
        return outcome;
    }

    static bool mentions(const LogCapture& log, const std::string& text)
    {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& m) { return m.find(text) != std::string::npos; });
    }
};

std::uint32_t newest(const vellumcrest_object& object)
{
    return object.audits().back()->get_sequence_number();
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
             fork->set_next_audit_sequence(o.copy->get_next_audit_sequence());
             fork->action_lock(t.users.crypto, *t.users.ann);
             fork->set_lock_token(0);
             return o.served_now(*fork);
         },
         "the trail lacks audit"},
        {"another object under the same id",
         [](ReplayedCopies& t, Office& o) {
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
             t.reshare(o, permission::kReader, false);
             return o.served_now(*o.copy);
         },
         nullptr},
        {"a newer copy whose newest lock was released in place",
         [](ReplayedCopies& t, Office& o) {
             o.step("ann", [&](vellumcrest_object& x) { x.action_lock(t.users.crypto, *t.users.ann); });
             o.step(
                 "ann", [&](vellumcrest_object& x) { x.action_unlock(t.users.crypto, *t.users.ann, true); },
                 false);
             return o.served_now(*o.copy);
         },
         nullptr},
    };
    std::uint64_t id = 300;
    for (const bool skip : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (skip ? ", signatures skipped" : ""));
            Office office = this->office(++id, c.name);
            auto copy = c.replay(*this, office);
            const std::uint32_t stored_newest = newest(*database->fetch_object(id));
            const std::uint32_t served_newest = newest(*copy);
            const LogCapture log;
            const auto outcome = merge(std::move(copy), skip);
            ASSERT_TRUE(database->fetch_object(id));
            if (c.refusal != nullptr) {
                EXPECT_EQ(outcome.refused_object_ids, std::vector<std::uint64_t>{id});
                EXPECT_TRUE(mentions(log, "object " + std::to_string(id) + " refused: " + c.refusal));
                EXPECT_EQ(newest(*database->fetch_object(id)), stored_newest);
            } else {
                EXPECT_TRUE(outcome.refused_object_ids.empty());
                EXPECT_EQ(newest(*database->fetch_object(id)), served_newest);
            }
        }
    }
}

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
                sent = office.object.step("ann", [&](vellumcrest_object& o) {
                    ASSERT_TRUE(
                        IsOk(o.action_modify_share_list(users.crypto, *users.ann, kKeyTimestamp, users.users,
                                                        ActionUsers::two_members(), false)));
                });
            }
            c.tamper(*sent);
            const auto audits_before = database->fetch_object(id)->audits().size();
            const LogCapture log;
            const auto outcome = merge(std::move(sent), skip);
            EXPECT_EQ(outcome.refused_object_ids, std::vector<std::uint64_t>{id});
            EXPECT_TRUE(mentions(log, "object " + std::to_string(id) + " refused: invalid signature"));
            const auto stored = database->fetch_object(id);
            ASSERT_TRUE(stored);
            EXPECT_EQ(stored->audits().size(), audits_before);
            EXPECT_FALSE(stored->share_list().can_modify_share_list("bob"));
            EXPECT_TRUE(IsOk(database->fetch_verified_object(users.crypto, id, 12)));
        }
    }
}

} // namespace
