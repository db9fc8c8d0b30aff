// The audit-trail checks: every audit signed by the user it names, every
// signed part checked once against the author of the newest audit that
// changed it, and every fault refused with its reason without ending the
// process.
#include "signed_object_test_support.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

// Every refusal reason starts with the name of the function that was called, so the tests build
// the expected text from these.
constexpr const char* kCheck = "vellumcrest_object::check_signatures";
constexpr const char* kCachingCheck = "vellumcrest_object::check_signatures_with_caching";

// Both forms of the full check, the caching one with ann as the verifier.
struct CheckForm
{
    // The prefix expected in this form's refusal reasons.
    const char* function;
    bool caching;
};
// The plain form comes first on purpose where a test runs both on one object: a caching pass sets
// flags, and the plain pass skips flagged parts too, so the reverse order would leave it little to
// check.
const std::vector<CheckForm> kForms = {{kCheck, false}, {kCachingCheck, true}};

// Without a change the whole audit trail is checked; with one, the check is bounded to the audits
// from that change on.
vc::Status check(SignedObjects& s, vellumcrest_object& object, bool caching,
                 const vellumcrest_object* change = nullptr)
{
    return caching ? object.check_signatures_with_caching(s.crypto, s.users, *s.ann, change)
                   : object.check_signatures(s.crypto, s.users, change);
}

vc::Status check_share_list(SignedObjects& s, vellumcrest_object& object, bool caching)
{
    return caching ? object.check_share_list_signature_with_caching(s.crypto, s.users, *s.ann)
                   : object.check_share_list_signature(s.crypto, s.users);
}

// Every flag the caching check can set, in one text for comparisons.
std::string flags(const vellumcrest_object& object)
{
    // Each version adds its id and two digits, metadata first and datastream second: "v1 10" means
    // that version 1's metadata is verified and its datastream is not.
    std::string text = std::string("share list ") + (object.is_share_list_signature_verified() ? "1" : "0") +
                       ", header " + (object.is_header_signature_verified() ? "1" : "0");
    for (const auto& version : object.versions())
        text += ", v" + std::to_string(version->get_version_id()) + " " +
                (version->is_metadata_verified() ? "1" : "0") +
                (version->is_datastream_verified() ? "1" : "0");
    return text;
}

// A history with every kind of signed part: Create by ann, the share list
// changed by bob, the header by bob, version 1 by ann, version 2 (a delta of
// 1) created by bob and uploaded by ann, then a lock by bob.
std::unique_ptr<vellumcrest_object> full_history(SignedObjects& s)
{
    auto object = s.created("ann");
    s.modify_share_list(*object, "bob", 1);
    s.modify_metadata(*object, "bob");
    s.add_version(*object, "ann", "ann");
    s.add_version(*object, "bob", "ann", 1);
    // The lock changes no signed part, so the newest audit is one whose own signature is all there
    // is to check. Several tests rely on it being the last in the trail.
    s.audit(*object, vellumcrest_audit_action::lock, "bob");
    return object;
}

// The result is dereferenced unchecked, so the version must be present in the object.
vellumcrest_object_version& version(vellumcrest_object& object, std::uint32_t id)
{
    return *object.fetch_version(id, nullptr, false);
}

// Searches from the oldest audit on, so with several audits of one action the earliest is
// returned: for upload_version in full_history that is version 1's, not version 2's.
vellumcrest_object_audit& audit_of(vellumcrest_object& object, vellumcrest_audit_action action)
{
    for (const auto& audit : object.audits())
        if (audit->get_action_code() == static_cast<std::uint32_t>(action))
            return *audit;
    // The failure is recorded, and the oldest audit is returned only because a reference has to
    // refer to something. This needs a trail that is not empty.
    ADD_FAILURE() << "no audit of action " << static_cast<int>(action);
    return *object.audits().front();
}

} // namespace

TEST(ObjectSignatureChecks, HistoriesSignedByTheirAuthorsPass)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<vellumcrest_object>(SignedObjects&)> build;
        // The text that flags() must give after the caching check.
        const char* flags_after_caching;
    };
    const std::vector<Case> cases = {
        {"one Create: audit, share list and header all by the creator",
         [](SignedObjects& s) { return s.created("bob"); }, "share list 1, header 1"},
        // Bob's audit checks the header against bob; ann's Create then must
        // not test bob's header signature against ann.
        {"Create by ann, Modify Metadata by bob",
         [](SignedObjects& s) {
             auto object = s.created("ann");
             s.modify_metadata(*object, "bob");
             return object;
         },
         "share list 1, header 1"},
        {"every kind of signed part", full_history, "share list 1, header 1, v1 11, v2 11"},
        {"version metadata changed by another user",
         [](SignedObjects& s) {
             auto object = s.created("ann");
             s.add_version(*object, "ann", "ann");
             // Three steps belong together: the metadata changes, bob signs it, and an audit names
             // bob as its author. Without his signature ann's would no longer match the content;
             // without the audit the newest author would still be ann and bob's signature would be
             // refused.
             s.set_version_metadata(version(*object, 1), "renamed by bob");
             version(*object, 1).sign_metadata(s.crypto, *s.bob);
             s.audit(*object, vellumcrest_audit_action::modify_version_metadata, "bob", 1);
             return object;
         },
         "share list 1, header 1, v1 11"},
        // Version 2 was removed by the rollback: its audits are still
        // checked (their own signatures), its signatures no longer exist.
        {"versions removed by a rollback",
         [](SignedObjects& s) {
             auto object = s.created("ann");
             s.add_version(*object, "ann", "ann");
             s.add_version(*object, "bob", "bob", 1);
             s.add_version(*object, "bob", "bob", 2);
             // Keeps version 1 and drops 2 and 3. The one rollback audit names version 2, the
             // lowest one dropped, and has to account for both.
             object->versions().resize(1);
             s.audit(*object, vellumcrest_audit_action::rollback_version, "ann", 2);
             return object;
         },
         "share list 1, header 1, v1 11"},
        {"an incomplete upload has no datastream signature yet",
         [](SignedObjects& s) {
             auto object = s.created("ann");
             vellumcrest_object_version& added = s.add_version(*object, "ann", "ann");
             // The expected "v1 10" shows that the metadata is still verified while the datastream
             // is passed over without a refusal.
             added.set_complete(false);
             return object;
         },
         "share list 1, header 1, v1 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignedObjects s;
        auto object = c.build(s);
        // The plain checks run before the caching one, while no flag is set yet. Afterwards they
        // would skip the flagged parts and prove nothing about them.
        const std::string before = flags(*object);
        EXPECT_TRUE(IsOk(check(s, *object, false)));
        EXPECT_EQ(flags(*object), before) << "the plain check leaves the flags as they were";
        EXPECT_TRUE(IsOk(check_share_list(s, *object, false)));
        EXPECT_TRUE(IsOk(check(s, *object, true)));
        EXPECT_EQ(flags(*object), c.flags_after_caching);
    }
}

TEST(ObjectSignatureChecks, EachFaultIsRefusedWithItsReasonAndNothingEnds)
{
    struct Fault
    {
        const char* name;
        // Applied to a full_history object that has already passed the plain check.
        std::function<void(SignedObjects&, vellumcrest_object&)> apply;
        const char* detail;
    };
    const std::vector<Fault> faults = {
        {"audit field (sequence number) changed after signing",
         [](SignedObjects&, vellumcrest_object& o) {
             // The audit is altered but not signed again, so its signature no longer covers what
             // it says.
             vellumcrest_object_audit& audit = audit_of(o, vellumcrest_audit_action::modify_metadata);
             audit.set_sequence_number(audit.get_sequence_number() + 100);
         },
         "invalid signature"},
        {"audit field (share-list change) changed after signing",
         [](SignedObjects&, vellumcrest_object& o) {
             audit_of(o, vellumcrest_audit_action::modify_share_list).get_share_list_change().add(1, "eve");
         },
         "invalid signature"},
        {"header byte",
         [](SignedObjects&, vellumcrest_object& o) { o.encrypted_header().GetData()[2] ^= 0x40; },
         "invalid signature"},
        {"metadata byte",
         [](SignedObjects&, vellumcrest_object& o) { o.encrypted_metadata().GetData()[0] ^= 0x01; },
         "invalid signature"},
        {"unique id made null", [](SignedObjects&, vellumcrest_object& o) { o.unique_id().reset(); },
         "invalid signature"},
        {"share-list word",
         [](SignedObjects&, vellumcrest_object& o) { o.share_list().set_share("bob", 4095); },
         "invalid signature"},
        {"version metadata",
         [](SignedObjects& s, vellumcrest_object& o) { s.set_version_metadata(version(o, 1), "swapped"); },
         "invalid signature"},
        {"check B",
         [](SignedObjects&, vellumcrest_object& o) {
             version(o, 2).set_datastream_check_b(ClearBuffer("B"));
         },
         "invalid signature"},
        // Version 1 signed anew stays valid itself, but version 2's
        // signature covers the parent's signature it was made over.
        {"the parent's signature",
         [](SignedObjects& s, vellumcrest_object& o) {
             // Ann is the right signer for version 1, and the null parent fits a version that has
             // none. Only the signature itself is new, and version 2 was signed over the old one.
             version(o, 1).sign_datastream(s.crypto, nullptr, *s.ann);
         },
         "invalid signature"},
        {"header signed by someone other than its newest author",
         [](SignedObjects& s, vellumcrest_object& o) { o.sign_header_metadata_unique_id(s.crypto, *s.ann); },
         "invalid signature"},
        {"signer name of the share list signature",
         [](SignedObjects&, vellumcrest_object& o) { o.share_list_signature().signer_user_name = "ann"; },
         "invalid signature"},
        {"key index beyond the signer's key sets",
         [](SignedObjects&, vellumcrest_object& o) { o.header_signature().key_index = 3; },
         "invalid signature"},
        {"an audit by an author the source does not hold",
         [](SignedObjects& s, vellumcrest_object& o) {
             // The audit gets a signature like any other, but its author cannot be fetched from
             // the user source. The reason is therefore the missing user and not the signature.
             s.audit(o, vellumcrest_audit_action::unlock, "carol");
         },
         "user not found"},
        {"an audit naming another user than its signer",
         [](SignedObjects& s, vellumcrest_object& o) {
             // A genuine unlock by bob precedes the forged one, which takes the next free sequence
             // number. The forged audit thus fits the trail, and the only thing wrong is that it
             // names ann while bob signed it.
             s.audit(o, vellumcrest_audit_action::unlock, "bob");
             auto forged = std::make_unique<vellumcrest_object_audit>();
             forged->set(vellumcrest_audit_action::unlock, "ann", -1, o.get_next_audit_sequence());
             forged->sign(s.crypto, *s.bob);
             o.audits().push_back(std::move(forged));
         },
         "invalid signature"},
        {"the Create audit missing from the whole trail",
         [](SignedObjects&, vellumcrest_object& o) { o.audits().erase(o.audits().begin()); },
         "missing audit"},
        {"the upload audit of a version a rollback removed",
         [](SignedObjects& s, vellumcrest_object& o) {
             // Version 3 is added, taken out again and covered by a rollback audit, which alone
             // would be accepted. The fault is only in the step after that.
             s.add_version(o, "bob", "bob", 2);
             o.versions().pop_back();
             s.audit(o, vellumcrest_audit_action::rollback_version, "ann", 3);
             // The rollback audit is the last in the trail, so the second from the end is bob's
             // upload audit for version 3. Its own signature must still be checked although the
             // version is gone.
             vellumcrest_object_audit& upload = **(o.audits().end() - 2);
             upload.set_sequence_number(upload.get_sequence_number() + 100);
         },
         "invalid signature"},
        {"no audits at all", [](SignedObjects&, vellumcrest_object& o) { o.audits().clear(); },
         "missing audit"},
        {"a version neither present nor rolled back",
         [](SignedObjects&, vellumcrest_object& o) { o.versions().pop_back(); }, "invalid version id"},
        {"a delta version whose parent is gone",
         [](SignedObjects&, vellumcrest_object& o) { o.versions().erase(o.versions().begin()); },
         "invalid version id"},
    };
    SignedObjects s;
    for (const Fault& fault : faults) {
        for (const CheckForm& form : kForms) {
            SCOPED_TRACE(std::string(fault.name) + " / " + form.function);
            // Built anew for each fault and each form, so faults do not add up and no flags carry
            // over; only the session with its users is shared.
            auto object = full_history(s);
            // Shows that the later refusal is caused by the fault. The plain form is needed here:
            // a caching pass would flag the parts, and a fault in a flagged part would go unseen.
            ASSERT_TRUE(IsOk(check(s, *object, false)));
            fault.apply(s, *object);
            LogCapture log;
            // For example "vellumcrest_object::check_signatures: invalid signature".
            const std::string reason = std::string(form.function) + ": " + fault.detail;
            EXPECT_TRUE(IsRefused(check(s, *object, form.caching), reason));
            const auto lines = log.messages();
            // Looks for a whole line equal to the reason, not for a line that merely contains it.
            EXPECT_NE(std::find(lines.begin(), lines.end(), reason), lines.end()) << "the reason is logged";
        }
    }
}

TEST(ObjectSignatureChecks, TheAuditTimeIsNotSignedAndMayBeSetByTheServer)
{
    SignedObjects s;
    auto object = full_history(s);
    // The audits are already signed at this point, so this passes only as long as the time stays
    // outside the signed data.
    object->set_audit_timestamps(1700000000);
    EXPECT_TRUE(IsOk(check(s, *object, false)));
}

TEST(ObjectSignatureChecks, EachPartIsCheckedOnceAgainstItsNewestAuthor)
{
    // Bob changed the share list after ann created the object: checking the
    // share list against ann at the Create would refuse bob's signature.
    SignedObjects s;
    // From oldest to newest the share list's authors are ann, bob and ann again, so its signature
    // must be ann's.
    auto object = s.created("ann");
    s.modify_share_list(*object, "bob", 1);
    s.modify_share_list(*object, "ann", 3);
    for (const CheckForm& form : kForms)
        EXPECT_TRUE(IsOk(check(s, *object, form.caching))) << form.function;

    // The newest changer is who counts: an older changer's valid signature
    // over the same list does not stand in for it.
    object->sign_share_list(s.crypto, *s.bob);
    // The caching pass above flagged the share list as verified, and flagged parts are skipped.
    // Both refusals therefore also depend on sign_share_list clearing that flag.
    for (const CheckForm& form : kForms)
        EXPECT_TRUE(
            IsRefused(check(s, *object, form.caching), std::string(form.function) + ": invalid signature"));
}

TEST(ObjectSignatureChecks, ASecondCachingPassVerifiesOnlyTheAudits)
{
    SignedObjects s;
    auto object = full_history(s);
    ASSERT_TRUE(IsOk(check(s, *object, true)));
    // Taken as the cost of one pass, to be compared with the total after three passes.
    const int fetches_per_pass = s.users.fetches;

    // Signed parts changed under the flags are not looked at again while the
    // record stays in memory (a merge that replaces a part clears its flag)...
    object->encrypted_header().GetData()[0] ^= 0x01;
    // Each of these changes would be refused on an object without flags; they pass here only
    // because the first caching pass flagged the parts.
    object->share_list().set_share("bob", 7);
    s.set_version_metadata(version(*object, 1), "not checked again");
    version(*object, 2).set_datastream_check_b(ClearBuffer("not checked again"));
    EXPECT_TRUE(IsOk(check(s, *object, true)));
    EXPECT_TRUE(IsOk(check(s, *object, false))) << "the plain pass skips flagged parts as well";
    // ... while every audit is verified again, its author looked up again.
    EXPECT_EQ(s.users.fetches, 3 * fetches_per_pass);
    // Audits have no flag to hide behind, so a changed sequence number is found even on an object
    // whose parts are all verified.
    audit_of(*object, vellumcrest_audit_action::upload_version).set_sequence_number(99);
    EXPECT_TRUE(IsRefused(check(s, *object, true), std::string(kCachingCheck) + ": invalid signature"));
}

TEST(ObjectSignatureChecks, ThePlainPassRemembersNothingAfterItEnds)
{
    SignedObjects s;
    auto object = full_history(s);
    // If this pass set the header's flag, the altered header byte would be skipped below and the
    // second check would wrongly succeed.
    ASSERT_TRUE(IsOk(check(s, *object, false)));
    object->encrypted_header().GetData()[0] ^= 0x01;
    EXPECT_TRUE(IsRefused(check(s, *object, false), std::string(kCheck) + ": invalid signature"));
}

TEST(ObjectSignatureChecks, AuthorsAreLookedUpOncePerRunOfTheSameName)
{
    SignedObjects s;
    // The five audits form three runs when read from the newest: unlock by ann, two by bob, two by
    // ann. Only the author of the preceding audit is kept, so ann is fetched twice; remembering
    // every name would give 2 fetches.
    auto object = s.created("ann");                            // ann
    s.modify_metadata(*object, "ann");                         // ann
    s.modify_share_list(*object, "bob", 1);                    // bob
    s.audit(*object, vellumcrest_audit_action::lock, "bob");   // bob
    s.audit(*object, vellumcrest_audit_action::unlock, "ann"); // ann
    ASSERT_TRUE(IsOk(check(s, *object, false)));
    EXPECT_EQ(s.users.fetches, 3); // ann, bob, ann (newest first)
}

TEST(ObjectSignatureChecks, AChangeBoundsTheCheckToItsOwnAudits)
{
    SignedObjects s;
    auto object = full_history(s);
    // An old audit that no longer verifies lies below the change.
    object->audits().front()->set_sequence_number(0);
    auto change = std::make_unique<vellumcrest_object>();
    // The change holds a copy of the newest audit only. Matching it in the object ends the check
    // there, so the broken Create audit at the bottom is not reached.
    const vellumcrest_object_audit& lock = *object->audits().back();
    auto copy = std::make_unique<vellumcrest_object_audit>();
    lock.copy(*copy);
    change->audits().push_back(std::move(copy));

    for (const CheckForm& form : kForms) {
        SCOPED_TRACE(form.function);
        EXPECT_TRUE(IsOk(check(s, *object, form.caching, change.get())));
        // The same object without the change is checked down to the Create audit and refused,
        // which shows that the bound alone made the call before it succeed.
        EXPECT_TRUE(
            IsRefused(check(s, *object, form.caching), std::string(form.function) + ": invalid signature"));
        // A change whose first audit the object does not hold checks the
        // whole trail.
        auto unknown = std::make_unique<vellumcrest_object>();
        auto stray = std::make_unique<vellumcrest_object_audit>();
        // No audit in the object has sequence number 1000, so this change gives no place to stop
        // and the broken Create audit is reached again.
        stray->set(vellumcrest_audit_action::lock, "bob", -1, 1000);
        unknown->audits().push_back(std::move(stray));
        EXPECT_TRUE(IsRefused(check(s, *object, form.caching, unknown.get()),
                              std::string(form.function) + ": invalid signature"));
    }
}

// Read from the newest, full_history gives the lock, the version audits, bob's header change and
// then his share-list change, where this check stops. Audits passed on the way must verify, ann's
// Create below is not read, and the share list is tested against bob.
TEST(ObjectSignatureChecks, TheShareListCheckStopsAtTheNewestShareListChange)
{
    struct Case
    {
        const char* name;
        std::function<void(SignedObjects&, vellumcrest_object&)> apply;
        const char* detail; // empty: accepted
    };
    const std::vector<Case> cases = {
        {"untouched", [](SignedObjects&, vellumcrest_object&) {}, ""},
        {"a header fault is none of its business",
         [](SignedObjects&, vellumcrest_object& o) { o.encrypted_header().GetData()[0] ^= 0x01; }, ""},
        {"audits below the share-list change are not read",
         [](SignedObjects&, vellumcrest_object& o) { o.audits().front()->set_sequence_number(0); }, ""},
        {"an audit above it that does not verify",
         [](SignedObjects&, vellumcrest_object& o) { o.audits().back()->set_sequence_number(0); },
         "invalid signature"},
        {"share list signed by the Create's author, not the newest changer's",
         [](SignedObjects& s, vellumcrest_object& o) { o.sign_share_list(s.crypto, *s.ann); },
         "invalid signature"},
        {"share-list word", [](SignedObjects&, vellumcrest_object& o) { o.share_list().set_share("ann", 1); },
         "invalid signature"},
        {"an audit by an unknown author",
         [](SignedObjects& s, vellumcrest_object& o) { s.audit(o, vellumcrest_audit_action::lock, "carol"); },
         "user not found"},
        {"no Create or Modify Share List audit",
         [](SignedObjects&, vellumcrest_object& o) {
             // Codes 1 and 7 are the two actions the case name mentions. With both gone, no audit
             // says who must have signed the share list, and the search runs out of audits.
             std::erase_if(o.audits(), [](const auto& audit) {
                 return audit->get_action_code() == 1 || audit->get_action_code() == 7;
             });
         },
         "missing audit"},
    };
    for (const Case& c : cases) {
        for (const bool caching : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (caching ? " (caching)" : ""));
            // A session and object for each form, so the flags set by one cannot influence the
            // other.
            SignedObjects s;
            auto object = full_history(s);
            c.apply(s, *object);
            const vc::Status status = check_share_list(s, *object, caching);
            if (*c.detail == '\0') {
                EXPECT_TRUE(IsOk(status));
                // Only the caching form may leave the share list flagged, hence the comparison
                // with caching itself.
                EXPECT_EQ(object->is_share_list_signature_verified(), caching);
                // The header stays unflagged in both forms, even though bob's header audit is
                // passed on the way down.
                EXPECT_FALSE(object->is_header_signature_verified());
            } else {
                // The share-list checks report under their own names, so the prefixes in kForms do
                // not apply here.
                const std::string function =
                    caching ? "vellumcrest_object::check_share_list_signature_with_caching"
                            : "vellumcrest_object::check_share_list_signature";
                EXPECT_TRUE(IsRefused(status, function + ": " + c.detail));
            }
        }
    }
}
