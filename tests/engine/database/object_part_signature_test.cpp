// The fresh check of one signed part of a stored object: each part the
// snapshot shows is found as the snapshot numbers it and verified under its
// signer; a part that is not stored, a signature other than the one shown,
// an unknown signer or altered data refuse, never fatal, and nothing stored
// changes.
#include "office_test_support.h"

#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/snapshots/vellumcrest_object_signature_part.h"
#include "engine/objects/versions/vellumcrest_object_version.h"
#include "support/log_capture.h"
#include "support/serializable_test_objects.h"

#include <gtest/gtest.h>

#include <string>

using namespace vc::test;

namespace {

using audit_action = vellumcrest_audit_action;
using signed_part = vellumcrest_object_signature_part;
// Stores one object with its parts signed and asks the database to check a single part against the
// signature a snapshot shows for it. signed_object builds the object in memory, with add_audit
// writing its trail, and store_object puts it in the database. shown translates a snapshot's
// numbering into the matching signature and verifies runs the check. The first test expects each
// listed part to pass and the stored bytes to stay equal; the second feeds wrong parts,
// signatures, signers and data and looks for the reason in the log.
constexpr std::uint64_t kSignedObjectId = 41;

class ObjectPartSignature : public OfficeDatabaseTest
{
protected:
    // Appends to the end of the trail, so the order of calls fixes each audit's position. Without
    // a version id the audit concerns the object as a whole.
    void add_audit(vellumcrest_object& object, audit_action what, const std::string& author,
                   std::int32_t version_id = vellumcrest_object_audit::kNoVersion)
    {
        auto audit = std::make_unique<vellumcrest_object_audit>();
        audit->set(what, author, version_id, object.get_next_audit_sequence());
        // Signed only once its fields are set, since a later change to signed data would break the
        // signature.
        audit->sign(crypto(), person(author));
        // Moves on after the audit took the current number, so the next call gets a fresh one.
        object.set_next_audit_sequence(object.get_next_audit_sequence() + 1);
        object.audits().push_back(std::move(audit));
    }

    // Made by olga, locked by alice and released, then version 1 made and
    // uploaded by bob: every part signed as the actions sign it.
    std::unique_ptr<vellumcrest_object> signed_object(const std::string& share_list_signer = "olga")
    {
        // Each part is filled in before it is signed. The signer of the share list can be chosen,
        // so that a test can have it signed by someone the database does not hold.
        auto object = std::make_unique<vellumcrest_object>();
        object->set_object_id(kSignedObjectId);
        object->set_object_type(1);
        object->share_list() = make_share_list(1, {{kUser, 4095}, {"olga", 4095}, {"bob", 499}});
        object->sign_share_list(crypto(), person(share_list_signer));
        object->encrypted_header() = ClearBuffer("the header");
        object->encrypted_metadata() = ClearBuffer("the metadata");
        // One signature for header, metadata and unique id together, so changing any of them later
        // breaks the same part.
        object->sign_header_metadata_unique_id(crypto(), person("olga"));
        add_audit(*object, audit_action::create, "olga");
        add_audit(*object, audit_action::lock, kUser);
        // Stored at position 2, after create at 0 and lock at 1. Snapshots leave it out, which
        // shifts the two version audits that follow.
        add_audit(*object, audit_action::released_lock, kUser);

        auto version = std::make_unique<vellumcrest_object_version>();
        version->set_version_id(1);
        version->set_create_time(45000.5);
        version->sign_metadata(crypto(), person("bob"));
        version->set_datastream_size(10);
        version->set_complete(true);
        version->set_datastream_check_a(ClearBuffer("check A"));
        version->set_datastream_check_b(ClearBuffer("check B"));
        // Comes after the size, the completion flag and both check values, so the datastream is
        // signed in its uploaded state.
        version->sign_datastream(crypto(), nullptr, person("bob"));
        object->versions().push_back(std::move(version));
        // Version 1 is taken, so the next one would be 2.
        object->set_next_version_id(2);
        add_audit(*object, audit_action::create_version, "bob", 1);
        add_audit(*object, audit_action::upload_version, "bob", 1);
        return object;
    }

    // The signature a snapshot of the stored object shows for the part.
    static const vellumcrest_digital_signature& shown(const vellumcrest_object& object,
                                                      const vellumcrest_object_signed_part& part)
    {
        switch (part.part) {
        case signed_part::header_metadata_unique_id:
            return object.header_signature();
        case signed_part::share_list:
            return object.share_list_signature();
        case signed_part::audit: {
            // Positions as the snapshot counts them: the released lock is not shown.
            const std::size_t stored = part.number < 2 ? part.number : part.number + 1;
            // Numbers 0 and 1 map to themselves, 2 becomes 3 and 3 becomes 4, the last of the five
            // stored audits. A higher number makes at() throw.
            return object.audits().at(stored)->get_signature();
        }
        case signed_part::version_metadata:
            // Taken by position, although part.number holds the version id: the object has a
            // single version, with id 1 at position 0.
            return object.versions().at(0)->get_metadata_signature();
        case signed_part::version_datastream:
            return object.versions().at(0)->get_datastream_signature();
        }
        // Reached only for a value outside the enumerators, so that each path returns a signature.
        return object.header_signature();
    }

    // Some logged refusal of the check ends with the reason.
    static bool refused_with(const LogCapture& log, const std::string& reason)
    {
        const std::string prefix = "vellumcrest_database::verify_object_part_signature: ";
        // Searching backwards from position 0 can match only at the start, so a reason logged by
        // some other function does not count.
        for (const std::string& message : log.messages())
            if (message.rfind(prefix, 0) == 0 && message.find(reason) != std::string::npos)
                return true;
        return false;
    }

    // Tied to the one stored object; a case with another object id has to call the database
    // itself.
    bool verifies(const vellumcrest_object_signed_part& part, const vellumcrest_digital_signature& signature)
    {
        return static_cast<bool>(
            database_.verify_object_part_signature(crypto(), kSignedObjectId, part, signature));
    }
};

TEST_F(ObjectPartSignature, EveryPartTheSnapshotShowsVerifiesAsItIsNumbered)
{
    const std::unique_ptr<vellumcrest_object> object = signed_object();
    store_object(*object);
    // Taken from the stored object, not the one in memory, so the comparison at the end is between
    // two reads of the database.
    const std::vector<std::uint8_t> before = object_bytes(*database_.fetch_object(kSignedObjectId)->clone());
    // Audits run from 0 to 3, one fewer than are stored. Versions are numbered by their id, and
    // the parts an object has once use 0.
    const vellumcrest_object_signed_part parts[] = {
        {signed_part::header_metadata_unique_id, 0},
        {signed_part::share_list, 0},
        {signed_part::audit, 0},
        {signed_part::audit, 1},
        {signed_part::audit, 2},
        {signed_part::audit, 3},
        {signed_part::version_metadata, 1},
        {signed_part::version_datastream, 1},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(part.part) << " " << part.number);
        EXPECT_TRUE(verifies(part, shown(*object, part)));
    }
    EXPECT_EQ(object_bytes(*database_.fetch_object(kSignedObjectId)->clone()), before)
        << "nothing stored changes";
}

TEST_F(ObjectPartSignature, APartThatDoesNotVerifyOrIsNotTheOneShownIsRefusedNeverFatal)
{
    LogCapture log;
    const std::unique_ptr<vellumcrest_object> object = signed_object();
    const vellumcrest_digital_signature& header = object->header_signature();
    const vellumcrest_digital_signature& share_list = object->share_list_signature();
    // Left as constructed and not signed, to stand for a snapshot that shows no signature.
    vellumcrest_digital_signature unsigned_signature;
    struct Case
    {
        const char* what;
        std::uint64_t object_id;
        vellumcrest_object_signed_part part;
        // Points into object or at the local above, both of which outlive the cases.
        const vellumcrest_digital_signature* shown;
        const char* reason;
    };
    // Audit 4 is past the end even though five are stored, because the released lock is not
    // counted. The cases for missing parts pass the header's signature, but the expected reason is
    // the missing part and not a mismatch, so the part is looked up before signatures are
    // compared.
    const Case cases[] = {
        {"another object", 99, {signed_part::share_list, 0}, &share_list, "object 99 is not stored"},
        {"a version not stored",
         kSignedObjectId,
         {signed_part::version_metadata, 9},
         &header,
         "has no such part"},
        {"an audit past the end", kSignedObjectId, {signed_part::audit, 4}, &header, "has no such part"},
        {"another part's signature",
         kSignedObjectId,
         {signed_part::header_metadata_unique_id, 0},
         &share_list,
         "is not the one shown"},
        {"nothing shown",
         kSignedObjectId,
         {signed_part::share_list, 0},
         &unsigned_signature,
         "is not the one shown"},
    };
    store_object(*object);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Asks for a refusal in particular and not just any failure, which separates it from a
        // fatal error.
        EXPECT_TRUE(
            IsRefused(database_.verify_object_part_signature(crypto(), c.object_id, c.part, *c.shown)));
        EXPECT_TRUE(refused_with(log, c.reason));
    }

    // Signed by a user the database does not hold, and data altered after signing.
    const std::unique_ptr<vellumcrest_object> by_stranger = signed_object("mallory");
    // Stored under the same id, so it takes the place of the object used by the cases above.
    store_object(*by_stranger);
    // The signature shown is the stored one, so the check gets past that comparison and fails on
    // finding the signer.
    EXPECT_FALSE(verifies({signed_part::share_list, 0}, by_stranger->share_list_signature()));
    EXPECT_TRUE(refused_with(log, "user not found"));

    const std::unique_ptr<vellumcrest_object> altered = signed_object();
    // Replaced after signing, so the signature is still the one shown and its signer is known;
    // only the data no longer fits.
    altered->encrypted_header() = ClearBuffer("another header");
    store_object(*altered);
    EXPECT_FALSE(verifies({signed_part::header_metadata_unique_id, 0}, altered->header_signature()));
    // The altered header does not affect the share list: the check judges the requested part
    // alone, not the whole object.
    EXPECT_TRUE(verifies({signed_part::share_list, 0}, altered->share_list_signature()));
}

} // namespace
