// The combined and united share lists of several stored objects: only lists
// whose signatures check are taken, an object that is not stored ends the
// walk, and verifications are remembered in the stored objects while the
// current user's key may be used.
#include "office_test_support.h"

#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"

#include <gtest/gtest.h>

#include <functional>

namespace office_share_views_test {

using namespace vc::test;

namespace {

using action = vellumcrest_audit_action;
using Bytes = std::vector<std::uint8_t>;

// Builds objects whose share list and audits are really signed, so that a test can break one link
// at a time. The share list has to be signed by the author of the audit that last made or changed
// it, and each audit by its own author.
class OfficeShareViews : public OfficeDatabaseTest
{
protected:
    // Appends an audit by the author, signed by the signer (the author
    // unless a forgery is wanted).
    void add_audit(vellumcrest_object& object, action what, const std::string& author,
                   const std::string& signer = {})
    {
        auto audit = std::make_unique<vellumcrest_object_audit>();
        // The audit takes the object's next sequence number and the counter goes up afterwards, so
        // audits added in a row are numbered without gaps or repeats.
        audit->set(what, author, vellumcrest_object_audit::kNoVersion, object.get_next_audit_sequence());
        // Signed once its fields are set. With author bob and signer alice the audit names bob but
        // carries alice's signature, which is the forgery used below.
        audit->sign(crypto(), person(signer.empty() ? author : signer));
        object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
        object.audits().push_back(std::move(audit));
    }

    // An object the creator made with these members, signed as the actions
    // sign it, then locked by alice.
    std::unique_ptr<vellumcrest_object> created(std::uint64_t id, const std::string& creator,
                                                const share_entries& members)
    {
        auto object = std::make_unique<vellumcrest_object>();
        object->set_object_id(id);
        object->set_object_type(1);
        object->share_list() = make_share_list(1, members);
        // The creator signs the list and is also the author of the create audit, which is how the
        // check knows whose signature to expect.
        object->sign_share_list(crypto(), person(creator));
        add_audit(*object, action::create, creator);
        // Puts a later audit after the create one, so the audit that made the list is not simply
        // the last.
        add_audit(*object, action::lock, kUser);
        return object;
    }

    void store_created(std::uint64_t id, const std::string& creator, const share_entries& members)
    {
        store_object(*created(id, creator, members));
    }

    vc::Status combined(const std::vector<std::uint64_t>& ids, vellumcrest_object_share_list& out)
    {
        return database_.get_combined_share_list(crypto(), -1, ids, out);
    }
    vc::Status united(const std::vector<std::uint64_t>& ids, vellumcrest_object_share_list& out)
    {
        return database_.get_united_share_list(crypto(), -1, ids, out);
    }

    // The stored record's bytes, cached verifications included.
    Bytes stored_bytes(std::uint64_t id)
    {
        const auto object = database_.fetch_object(id);
        EXPECT_TRUE(object);
        // The bytes are taken from a clone, so that looking at the stored object does not change
        // it; an object that is not found gives empty bytes.
        return object ? object_bytes(*object->clone()) : Bytes{};
    }
};

} // namespace

TEST_F(OfficeShareViews, OneObjectGivesItsListAndTwoMarkWhatDiffers)
{
    store_created(1, "olga", {{"alice", 4095}, {"bob", 1}});
    store_created(2, "bob", {{"alice", 499}, {"bob", 4095}, {"olga", 1}});
    store_created(3, "olga", {{"alice", 4095}, {"sam", 1}});

    // The leftover entry must vanish: the result replaces what the caller's list held before.
    vellumcrest_object_share_list out = make_share_list(9, {{"leftover", 1}});
    ASSERT_TRUE(IsOk(combined({1}, out)));
    EXPECT_EQ(describe(out), "alice 4095, bob 1") << "no markers";

    // For objects 1 and 2 alice has 4095 and 499, so the combined list shows 499 with marker 29
    // for differing rights, and the united list shows 4095. Olga is only in the second list and
    // gets marker 30 for a member missing somewhere. Bob gets both markers over all three objects,
    // with 1 and 4095 in the first two and no entry in the third.
    const struct
    {
        std::vector<std::uint64_t> ids;
        const char* combined;
        const char* united;
    } cases[] = {
        {{1, 2}, "alice 499+29, bob 1+29, olga 1+30", "alice 4095, bob 4095, olga 1"},
        {{1, 3}, "alice 4095, bob 1+30, sam 1+30", "alice 4095, bob 1, sam 1"},
        {{1, 2, 3}, "alice 499+29, bob 1+29+30, olga 1+30, sam 1+30", "alice 4095, bob 4095, olga 1, sam 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.combined);
        ASSERT_TRUE(IsOk(combined(c.ids, out)));
        EXPECT_EQ(describe(out), c.combined);
        ASSERT_TRUE(IsOk(united(c.ids, out)));
        EXPECT_EQ(describe(out), c.united);
    }
}

TEST_F(OfficeShareViews, AnObjectThatIsNotStoredEndsTheWalkWithTheListsBeforeIt)
{
    store_created(1, "olga", {{"alice", 4095}, {"bob", 1}});
    store_created(2, "bob", {{"alice", 499}, {"olga", 1}});
    vellumcrest_object_share_list out;
    // Object 2 comes after the gap and must not be read: it would lower alice to 499 and add olga.
    EXPECT_TRUE(IsRefused(combined({1, 99, 2}, out)));
    EXPECT_EQ(describe(out), "alice 4095, bob 1");
    // Here the gap comes first, so the result is empty. It also clears what the call before left
    // in `out`.
    EXPECT_TRUE(IsRefused(united({99, 1}, out)));
    EXPECT_EQ(describe(out), "");
}

TEST_F(OfficeShareViews, AListWhoseSignaturesDoNotCheckIsRefusedNeverFatal)
{
    const share_entries members = {{"alice", 4095}, {"bob", 1}};
    // Each case starts from a sound object 2 and breaks one thing. In the third, bob's audit makes
    // him the expected signer of a list that olga signed. In the last, only the lock audit
    // remains, so nothing says who made the list.
    const struct
    {
        const char* what;
        std::function<std::unique_ptr<vellumcrest_object>()> make;
        const char* reason;
    } cases[] = {
        {"the list changed after signing",
         [&] {
             auto object = created(2, "olga", members);
             object->share_list().set_share("bob", 4095);
             return object;
         },
         "invalid signature"},
        {"the list signed by another than the creator",
         [&] {
             auto object = created(2, "olga", members);
             object->sign_share_list(crypto(), person("bob"));
             return object;
         },
         "invalid signature"},
        {"a newer change of the list its author did not sign",
         [&] {
             auto object = created(2, "olga", members);
             add_audit(*object, action::modify_share_list, "bob");
             return object;
         },
         "invalid signature"},
        {"an audit signed by another than its author",
         [&] {
             auto object = created(2, "olga", members);
             add_audit(*object, action::unlock, "bob", "alice");
             return object;
         },
         "invalid signature"},
        {"an author the database does not hold", [&] { return created(2, "mallory", members); },
         "user not found"},
        {"no audit that made the list",
         [&] {
             auto object = created(2, "olga", members);
             object->audits().erase(object->audits().begin());
             return object;
         },
         "missing audit"},
    };
    // Object 1 is sound, so both walks have already taken a good list when they come to object 2.
    store_created(1, "olga", members);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces object 2 from the case before.
        store_object(*c.make());
        const Bytes before = stored_bytes(2);
        for (const bool as_union : {false, true}) {
            vellumcrest_object_share_list out;
            LogCapture log;
            const vc::Status status = as_union ? united({1, 2}, out) : combined({1, 2}, out);
            ASSERT_TRUE(IsRefused(status));
            // Only the end is compared, as the reason may begin with the names of the calls it
            // passed through.
            EXPECT_TRUE(status.reason().ends_with(c.reason)) << status.reason();
            EXPECT_TRUE(log.contains(status.reason()));
            // Unlike a walk that ends at an object that is not stored, a failed check also drops
            // the lists already taken, here that of object 1.
            EXPECT_EQ(out.get_entry_count(), 0) << "nothing of a refused walk is shown";
        }
        EXPECT_EQ(stored_bytes(2), before) << "the refused object is not stored again";
    }
}

TEST_F(OfficeShareViews, VerificationsAreRememberedInTheStoredObjectsWhileTheCurrentKeyIsValid)
{
    store_created(1, "olga", {{"alice", 4095}, {"bob", 1}});
    // Taken before any walk, so the difference seen below can only come from the walk itself.
    const Bytes unverified = stored_bytes(1);
    vellumcrest_object_share_list out;
    ASSERT_TRUE(IsOk(combined({1}, out)));
    const Bytes verified = stored_bytes(1);
    EXPECT_NE(verified, unverified) << "the cached verifications are stored";
    // The second walk finds the verifications already cached and must leave the stored bytes as
    // they are.
    ASSERT_TRUE(IsOk(combined({1}, out)));
    EXPECT_EQ(stored_bytes(1), verified) << "nothing new to store";

    // Without a usable key of its own the user checks without caching.
    store_created(2, "olga", {{"alice", 4095}, {"bob", 1}});
    // Object 2 is new and has no cached verifications yet, so a walk that stored them would change
    // these bytes.
    const Bytes second = stored_bytes(2);
    // Marks the current user's own signing key as lost. The lists are signed by olga and still
    // check, so the walk succeeds, but its results are no longer written into the stored object.
    database_.fetch_current_local_user().get_key_set(0).signing_key_lost = true;
    ASSERT_TRUE(IsOk(combined({2}, out)));
    EXPECT_EQ(stored_bytes(2), second);
}

} // namespace office_share_views_test
