/*
 * Checks the audit record of an object: the bytes it is written as, the digest taken over it, the
 * text it is shown with, and the signature over that digest. A signed audit is built by set, then
 * the share-list change, then sign, because set empties the change and drops the signature. The
 * signature tests share AuditUsers, which hands out audits signed by ann and read back from bytes.
 * Plain checks go by the author's key set; cached checks also keep a result under the verifier's
 * key and report through a flag whether the audit changed. Refusals are matched by status and log
 * line.
 */
#include "engine/crypto/key_set_test_support.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "object_test_support.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace object_audit_test {

using vc::test::Bytes;
using vc::test::concat;
using vc::test::IsOk;
using vc::test::IsRefused;
using vc::test::KeySetSession;

namespace {

// Gives the four bytes of the value, lowest first, as the digest input takes its numbers: 7
// becomes 07 00 00 00, and -1 passed as 0xFFFFFFFF becomes four FF bytes.
Bytes le32(std::uint32_t value)
{
    Bytes bytes(4);
    vc::store_le32(bytes.data(), value);
    return bytes;
}

// Copies the characters alone, with neither a length before them nor a zero after them. The digest
// takes names this way, so "ann" adds exactly three bytes.
Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// Copies the digest out of the ClearBuffer so that it can be compared with EXPECT_EQ. Digests are
// comparable only at the same level; a test that names none gets level 0.
Bytes digest_of(vellumcrest_object_audit& audit, vellumcrest_crypto_manager& crypto, std::int32_t level = 0)
{
    ClearBuffer digest;
    audit.calculate_hash(crypto, level, digest);
    return Bytes(digest.GetData(), digest.GetData() + digest.GetSize());
}

// An audit as it arrives from outside: written and read back.
std::unique_ptr<vellumcrest_object_audit> received(vellumcrest_object_audit& audit)
{
    std::unique_ptr<vellumcrest_object_audit> read;
    // EXPECT records a failure without leaving the function, so a null pointer can reach the
    // caller when reading fails.
    EXPECT_TRUE(IsOk(vc::test::read_object_bytes(vc::test::object_bytes(audit), read)));
    return read;
}

} // namespace

// Pins the written form byte by byte, so a field that moves, changes its width or starts with
// another default fails here.
TEST(ObjectAudit, ANewAuditConcernsNoVersionAndWritesItsFieldsInOrder)
{
    vellumcrest_object_audit audit;
    // -1 is written as the unsigned value 0xFFFFFFFF in groups of seven bits, low group first, the
    // top bit of a byte meaning that more follow. Four FF bytes carry 28 one bits and 0F carries
    // the last four.
    const Bytes minus_one = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    // The time has a fixed width: zero still takes eight bytes, where a zero action code takes
    // one.
    const Bytes zero_time(8, 0x00);
    // Used for both buffers inside the signature, which are written in full even when they hold
    // nothing. The cached key index of -1 stands between them.
    const Bytes empty_buffer = {0x59, 0x02, 0x00, 0x00};
    EXPECT_EQ(vc::test::object_bytes(audit),
              concat({{0x0A, 0x02},             // class tag 10, version 2
                      {0x01, 0x00},             // user name ""
                      {0x00},                   // action code 0
                      zero_time,                // time, 8 raw bytes
                      minus_one,                // version id -1
                      {0x00},                   // sequence number 0
                      {0x07, 0x02, 0x00, 0x00}, // empty share-list change: no additions, no removals
                      {0x1A, 0x02, 0x00},       // empty signature: not set,
                      {0x01, 0x00, 0x01, 0x00}, // no names,
                      minus_one,
                      {0x00},
                      zero_time, // key index -1, kind 0, time 0,
                      empty_buffer,
                      minus_one, // no signature bytes, no cache
                      empty_buffer}));
}

TEST(ObjectAudit, EveryFieldRoundTripsAndACopyIsDeep)
{
    // The session owns the key sets that key_set hands out by reference, so it has to outlive
    // them.
    KeySetSession s;
    vellumcrest_key_set& keys = s.key_set("ann", 0, -1);
    vellumcrest_object_audit audit;
    audit.set(vellumcrest_audit_action::modify_share_list, "ann", 3, 17);
    // All eight bytes differ, so a time read back with bytes swapped or cut off would not compare
    // equal.
    audit.set_time(0x0102030405060708);
    audit.get_share_list_change().add(1, "bob");
    audit.get_share_list_change().remove(499, "cy");
    // Signing comes last: the signature is made over the digest, which takes in the action and the
    // share-list change recorded above.
    audit.sign(s.crypto, {"ann", "office", 0, 0, keys.get_signing_key(s.crypto, s.signing_master)});

    const auto read = received(audit);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->get_username(), "ann");
    EXPECT_EQ(read->get_action_code(), 7u);
    EXPECT_EQ(read->get_time(), 0x0102030405060708);
    EXPECT_EQ(read->get_version_id(), 3);
    EXPECT_EQ(read->get_sequence_number(), 17u);
    EXPECT_EQ(read->get_share_list_change().get_addition_count(), 1);
    EXPECT_EQ(read->get_share_list_change().get_removal_count(), 1);
    EXPECT_TRUE(read->get_signature().is_set);
    // Comparing the written bytes also covers what the getters above leave out, such as the names,
    // permissions and signature bytes.
    EXPECT_EQ(vc::test::object_bytes(*read), vc::test::object_bytes(audit));

    // The original is overwritten after the copy is made. Since set empties the change and drops
    // the signature, a copy that shared either with the original would lose it too. The audit read
    // back earlier still holds the old state and serves as the yardstick.
    vellumcrest_object_audit copy;
    audit.copy(copy);
    audit.set(vellumcrest_audit_action::lock, "zed", 4, 18);
    EXPECT_EQ(vc::test::object_bytes(copy), vc::test::object_bytes(*read));
}

// Reusing an audit for another action must not carry over a change or a signature that belonged to
// the action before. The time is the one value set leaves alone, so 99 is still there afterwards.
TEST(ObjectAudit, SetRecordsANewActionAndDropsTheOldChangeAndSignature)
{
    KeySetSession s;
    vellumcrest_key_set& keys = s.key_set("ann", 0, -1);
    vellumcrest_object_audit audit;
    audit.set_time(99);
    audit.get_share_list_change().add(1, "bob");
    audit.sign(s.crypto, {"ann", "office", 0, 0, keys.get_signing_key(s.crypto, s.signing_master)});

    audit.set(vellumcrest_audit_action::create_version, "ann", 2, 5);
    EXPECT_EQ(audit.get_action_code(), 9u);
    EXPECT_EQ(audit.get_username(), "ann");
    EXPECT_EQ(audit.get_version_id(), 2);
    EXPECT_EQ(audit.get_sequence_number(), 5u);
    EXPECT_EQ(audit.get_time(), 99);
    EXPECT_TRUE(audit.get_share_list_change().is_empty());
    EXPECT_FALSE(audit.get_signature().is_set);
}

// The action text comes from the code alone. The version text is empty for -1 and otherwise the
// number in decimal.
TEST(ObjectAudit, DescriptionShowsTheActionTextAndTheVersionIdWhenThereIsOne)
{
    // Codes without a text give an empty string instead of failing: 0, 4, 13 and the largest
    // 32-bit value. An audit read from outside may carry such a code.
    const struct
    {
        std::uint32_t code;
        const char* text;
    } actions[] = {
        {0, ""},
        {1, "Create"},
        {2, "Lock"},
        {3, "Unlock"},
        {4, ""},
        {5, "Override Lock"},
        {6, "Modify Metadata"},
        {7, "Modify Share List"},
        {8, "Modify Unshare List"},
        {9, "Create Version"},
        {10, "Upload Version"},
        {11, "Modify Version Metadata"},
        {12, "Rollback Version"},
        {13, ""},
        {0xFFFFFFFF, ""},
    };
    for (const auto& action : actions) {
        SCOPED_TRACE(action.code);
        EXPECT_EQ(get_audit_action_text(action.code), action.text);
    }

    // Only -1 means no version. 0 and -2 are shown as numbers, so a test for "negative" or "not
    // positive" in place of "equal to -1" would fail here.
    const struct
    {
        std::int32_t version_id;
        const char* text;
    } versions[] = {{-1, ""}, {0, "0"}, {3, "3"}, {-2, "-2"}, {2147483647, "2147483647"}};
    for (const auto& version : versions) {
        SCOPED_TRACE(version.version_id);
        vellumcrest_object_audit audit;
        audit.set(vellumcrest_audit_action::rollback_version, "ann", version.version_id, 1);
        audit.set_time(1234);
        const auto description = audit.describe();
        EXPECT_EQ(description.action_text, "Rollback Version");
        EXPECT_EQ(description.action_code, 12u);
        EXPECT_EQ(description.version_text, version.text);
        EXPECT_EQ(description.time, 1234);
        EXPECT_EQ(description.user_name, "ann");
    }

    // Code 4 is a real action that has no text of its own. The description still carries the code,
    // so a caller can tell it from an unknown one.
    vellumcrest_object_audit released;
    released.set(vellumcrest_audit_action::released_lock, "ann", -1, 1);
    EXPECT_EQ(released.describe().action_text, "");
    EXPECT_EQ(released.describe().action_code, 4u);
}

// Builds the digest input by hand and hashes it through the crypto manager, so the expected value
// does not come from the audit's own code. A change to this layout would make signatures already
// stored fail their check.
TEST(ObjectAudit, DigestIsTheCurveHashOfCodeNameVersionSequenceAndChange)
{
    KeySetSession s;
    vellumcrest_object_audit audit;
    audit.set(vellumcrest_audit_action::modify_share_list, "ann", -1, 6);
    // Set to a value that appears nowhere in the expected input, since the time is not hashed.
    audit.set_time(777);
    // 0x80000001 without its top bit is 1, the permission value expected after "bob" below.
    audit.get_share_list_change().add(static_cast<std::int32_t>(0x80000001u), "bob"); // removed bit dropped
    audit.get_share_list_change().remove(4095, "cy");

    // Additions come first, then the marker 0xFFFFFFFF, then removals, each entry as name and
    // permissions. The first 0xFFFFFFFF is the version id -1, the second the marker. The whole
    // comes to 32 bytes: 4+3+4+4 for the audit, 3+4 for bob, 4 for the marker and 2+4 for cy.
    const Bytes covered = concat({le32(7), text("ann"), le32(0xFFFFFFFF), le32(6), text("bob"), le32(1),
                                  le32(0xFFFFFFFF), text("cy"), le32(4095)});
    // The input is the same at the three levels; the level goes to initialize_hash and
    // calculate_hash alike, so both sides hash in the same way.
    for (std::int32_t level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::hash_context_data> hash;
        s.crypto.initialize_hash(level, hash);
        s.crypto.hash_chunk(hash, covered.data(), static_cast<std::uint32_t>(covered.size()));
        ClearBuffer expected;
        s.crypto.finalize_hash(hash, expected);
        EXPECT_EQ(digest_of(audit, s.crypto, level), vc::test::to_vector(expected));
    }
}

// Each case makes one alteration to a fresh copy of the same audit and tells whether the digest
// has to move. The time must stay out, because the server fills it in after the author has signed.
TEST(ObjectAudit, DigestCoversEveryFieldButTheTimeAndTheSignature)
{
    KeySetSession s;
    vellumcrest_key_set& keys = s.key_set("ann", 0, -1);
    // Returns a new audit on every call, so one case's alteration cannot leak into the next.
    const auto base = [] {
        vellumcrest_object_audit audit;
        audit.set(vellumcrest_audit_action::lock, "ann", 2, 6);
        audit.get_share_list_change().add(1, "bob");
        return audit;
    };
    vellumcrest_object_audit reference = base();
    const Bytes reference_digest = digest_of(reference, s.crypto);

    // set empties the change: these record the reference's change again.
    const auto recorded = [](vellumcrest_audit_action action, const char* name, std::int32_t version_id,
                             std::uint32_t sequence_number) {
        // Captures by value because the returned function runs after recorded has returned. The
        // name is kept as a pointer, which is sound for the string literals passed here but would
        // not be for a temporary string.
        return [=](vellumcrest_object_audit& a) {
            a.set(action, name, version_id, sequence_number);
            a.get_share_list_change().add(1, "bob");
        };
    };
    const struct
    {
        const char* what;
        std::function<void(vellumcrest_object_audit&)> change;
        bool covered;
    } cases[] = {
        {"time", [](vellumcrest_object_audit& a) { a.set_time(123456789); }, false},
        {"signature",
         [&](vellumcrest_object_audit& a) {
             // Were the digest to change by signing, a checker computing it again from the signed
             // audit would get another value than the signer did.
             a.sign(s.crypto, {"ann", "office", 0, 0, keys.get_signing_key(s.crypto, s.signing_master)});
         },
         false},
        {"action code", recorded(vellumcrest_audit_action::unlock, "ann", 2, 6), true},
        {"user name", recorded(vellumcrest_audit_action::lock, "anne", 2, 6), true},
        {"version id", recorded(vellumcrest_audit_action::lock, "ann", 3, 6), true},
        {"sequence number", recorded(vellumcrest_audit_action::lock, "ann", 2, 7), true},
        {"another addition", [](vellumcrest_object_audit& a) { a.get_share_list_change().add(1, "cy"); },
         true},
        {"the addition as a removal",
         [](vellumcrest_object_audit& a) {
             // Name and permissions stay the same and only the side of the marker changes: "bob",
             // 1, marker becomes marker, "bob", 1. Without the marker in the input, granting and
             // taking away would hash alike.
             a.get_share_list_change().remove_all();
             a.get_share_list_change().remove(1, "bob");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        vellumcrest_object_audit changed = base();
        c.change(changed);
        if (c.covered)
            EXPECT_NE(digest_of(changed, s.crypto), reference_digest);
        else
            EXPECT_EQ(digest_of(changed, s.crypto), reference_digest);
    }
}

namespace {

// Two users under the session's master keys: ann signs with the newer of her
// two key sets, bob checks with caching under his newest key set.
struct AuditUsers
{
    // Has to stay the first member: members are initialised in the order of declaration, and the
    // references below are obtained from it.
    KeySetSession s;
    vellumcrest_key_set& ann_old = s.key_set("ann", 0, -1);
    vellumcrest_key_set& ann_new = s.key_set("ann", 1, -1);
    vellumcrest_key_set& bob_old = s.key_set("bob", 0, -1);
    vellumcrest_key_set& bob_new = s.key_set("bob", 1, -1);
    const std::string ann = "ann";
    const std::string office = "office";
    // The position in the vector is the key index, so the older set comes first and ann_new sits
    // at 1, the index named when signing.
    std::vector<const vellumcrest_key_set*> ann_key_sets{&ann_old, &ann_new};
    std::vector<vellumcrest_key_set*> bob_key_sets{&bob_old, &bob_new};

    // Security level 0 is the one these signatures verify at; a check at level 1 is refused as an
    // invalid signature.
    vellumcrest_audit_author author() const { return {ann, 0, ann_key_sets}; }
    vellumcrest_audit_verifier verifier() const { return {bob_key_sets, s.encryption_master}; }

    // An audit that ann signed, as it comes back from the server with the
    // server's time filled in (the time is not signed).
    std::unique_ptr<vellumcrest_object_audit> signed_audit()
    {
        vellumcrest_object_audit audit;
        audit.set(vellumcrest_audit_action::modify_share_list, ann, -1, 3);
        audit.get_share_list_change().add(1, "bob");
        // The index 1 and the signing key must belong to the same key set, since a checker picks
        // the public key by the index alone.
        audit.sign(s.crypto, {ann, office, 0, 1, ann_new.get_signing_key(s.crypto, s.signing_master)});
        auto read = received(audit);
        // Set after signing and reading back. The signature still holds because the digest leaves
        // the time out.
        read->set_time(1700000000);
        return read;
    }
};

} // namespace

TEST(ObjectAuditSignature, TheAuthorsKeySetOfTheNamedIndexVerifiesTheAudit)
{
    AuditUsers users;
    const auto audit = users.signed_audit();
    const vellumcrest_digital_signature& signature = audit->get_signature();
    EXPECT_EQ(signature.signer_user_name, "ann");
    EXPECT_EQ(signature.signer_office_name, "office");
    EXPECT_EQ(signature.key_index, 1);
    EXPECT_EQ(signature.kind, 0);
    // sign is given no time, so a value other than zero shows that it stamps the signature itself.
    EXPECT_NE(signature.time, 0);

    // Starts at a value no key set has, so the 1 below must have been written by the call.
    std::int32_t key_index = -5;
    EXPECT_TRUE(IsOk(audit->verify_signature(users.s.crypto, users.author(), key_index)));
    EXPECT_EQ(key_index, 1);
}

// Every refusal carries one reason, returned in the status and written to the log in the same
// words.
TEST(ObjectAuditSignature, AFailedCheckIsRefusedWithTheLoggedReason)
{
    AuditUsers users;
    // The name is compared even though the key sets would fit. A key list too short for index 1
    // and a null entry at index 1 give the same reason. A wrong key, an altered change and another
    // level all end in "invalid signature", while level -1 has a reason of its own.
    const struct
    {
        const char* what;
        std::string author;
        std::int32_t security_level;
        std::vector<const vellumcrest_key_set*> key_sets;
        bool changed_after_signing;
        const char* reason;
    } cases[] = {
        {"another author", "bob", 0, users.ann_key_sets, false, "invalid username"},
        {"author without the key index", "ann", 0, {&users.ann_old}, false, "invalid key index"},
        {"no key set at the key index", "ann", 0, {&users.ann_old, nullptr}, false, "invalid key index"},
        {"another key at the key index",
         "ann",
         0,
         {&users.ann_old, &users.bob_new},
         false,
         "invalid signature"},
        {"share-list change altered after signing", "ann", 0, users.ann_key_sets, true, "invalid signature"},
        {"another security level", "ann", 1, users.ann_key_sets, false, "invalid signature"},
        {"no security level", "ann", -1, users.ann_key_sets, false, "invalid security level"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto audit = users.signed_audit();
        // Adding to the change keeps the signature in place, unlike set, so the check runs and
        // finds a digest that no longer matches.
        if (c.changed_after_signing)
            audit->get_share_list_change().add(1, "cy");
        const std::string expected = std::string("vellumcrest_object_audit::verify_signature: ") + c.reason;
        // Must exist before the call, so that it catches the line logged during it.
        vc::test::LogCapture log;
        std::int32_t key_index = -5;
        EXPECT_TRUE(IsRefused(
            audit->verify_signature(users.s.crypto, {c.author, c.security_level, c.key_sets}, key_index),
            expected));
        EXPECT_TRUE(log.contains(expected));
        // The key index named by the signature is reported on refusal too, whichever check failed.
        EXPECT_EQ(key_index, 1);
    }
}

// The first check uses ann's public key and leaves a cache under bob's key; later checks are
// settled by that cache.
TEST(ObjectAuditSignature, ACachedCheckIsMadeUnderTheVerifiersNewestKeyAndThenNeedsOnlyTheMac)
{
    AuditUsers users;
    const auto audit = users.signed_audit();
    std::int32_t key_index = -5;
    bool changed = false;
    EXPECT_TRUE(IsOk(audit->verify_signature_with_caching(users.s.crypto, users.author(), users.verifier(),
                                                          key_index, changed)));
    EXPECT_EQ(key_index, 1);
    EXPECT_TRUE(changed);
    EXPECT_EQ(audit->get_signature().cached_key_index, 1); // bob's newest

    // Stored and read again, the cache alone proves the signature: ann's
    // public key is not consulted any more.
    const auto stored = received(*audit);
    ASSERT_NE(stored, nullptr);
    // Index 1 exists here but holds a key that is not ann's. A check by public key would therefore
    // fail as an invalid signature, not for a lacking index, and the plain check further down
    // confirms that it does fail.
    const std::vector<const vellumcrest_key_set*> wrong_keys{&users.ann_old, &users.bob_old};
    const vellumcrest_audit_author author_with_wrong_key{users.ann, 0, wrong_keys};
    EXPECT_TRUE(IsOk(stored->verify_signature_with_caching(users.s.crypto, author_with_wrong_key,
                                                           users.verifier(), key_index, changed)));
    // The flag was still true from the first call, so false shows that the call writes it even
    // when there is nothing new to store.
    EXPECT_FALSE(changed);
    EXPECT_TRUE(IsRefused(stored->verify_signature(users.s.crypto, author_with_wrong_key, key_index)));

    // A cache names the verifier's key it was made under, even when the
    // verifier has a newer one by now.
    vellumcrest_key_set& bob_newest = users.s.key_set("bob", 2, -1);
    // The cache names index 1, which still leads to bob_new although index 2 is now the newest.
    // The flag stays false: the cache is not made again under the new key.
    std::vector<vellumcrest_key_set*> grown{&users.bob_old, &users.bob_new, &bob_newest};
    EXPECT_TRUE(IsOk(stored->verify_signature_with_caching(
        users.s.crypto, users.author(), {grown, users.s.encryption_master}, key_index, changed)));
    EXPECT_FALSE(changed);
}

TEST(ObjectAuditSignature, AFailedCachedCheckIsRefusedWithTheLoggedReasonAndCachesNothing)
{
    AuditUsers users;
    // A second key set for bob under the same index 1, used to offer a verifier whose index fits
    // the cache but whose key does not.
    vellumcrest_key_set& bob_other = users.s.key_set("bob", 1, -1);
    // An audit whose signature bob already cached under his key index 1.
    const auto cached = [&] {
        auto audit = users.signed_audit();
        std::int32_t key_index = -1;
        bool changed = false;
        EXPECT_TRUE(IsOk(audit->verify_signature_with_caching(users.s.crypto, users.author(),
                                                              users.verifier(), key_index, changed)));
        // Passing through bytes shows that the cache is stored with the audit and does not live in
        // memory alone.
        return received(*audit);
    };
    // In both already cached cases ann's key sets are the right ones, yet the check is refused. A
    // cache that names a lacking index, or does not fit the key there, is not quietly replaced by
    // a check with the public key.
    const struct
    {
        const char* what;
        bool already_cached;
        std::string author;
        std::vector<const vellumcrest_key_set*> author_key_sets;
        std::vector<vellumcrest_key_set*> verifier_key_sets;
        const char* reason;
    } cases[] = {
        {"another author", false, "bob", users.ann_key_sets, users.bob_key_sets, "invalid username"},
        {"author without the key index",
         false,
         "ann",
         {&users.ann_old},
         users.bob_key_sets,
         "invalid key index"},
        {"verifier without key sets", false, "ann", users.ann_key_sets, {}, "invalid key index"},
        {"cache under a key index the verifier lacks",
         true,
         "ann",
         users.ann_key_sets,
         {&users.bob_old},
         "invalid key index"},
        {"another key at the key index",
         false,
         "ann",
         {&users.ann_old, &users.bob_new},
         users.bob_key_sets,
         "invalid signature"},
        {"cache made under another key",
         true,
         "ann",
         users.ann_key_sets,
         {&users.bob_old, &bob_other},
         "invalid signature"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto audit = c.already_cached ? cached() : users.signed_audit();
        ASSERT_NE(audit, nullptr);
        // Taken before the check. The written form holds the cache and its key index, so equal
        // bytes afterwards prove that a refused check left neither behind.
        const Bytes before = vc::test::object_bytes(*audit);
        const std::string expected =
            std::string("vellumcrest_object_audit::verify_signature_with_caching: ") + c.reason;
        vc::test::LogCapture log;
        std::int32_t key_index = -5;
        // Starts as true, so that the false expected below has to come from the call.
        bool changed = true;
        EXPECT_TRUE(IsRefused(audit->verify_signature_with_caching(
                                  users.s.crypto, {c.author, 0, c.author_key_sets},
                                  {c.verifier_key_sets, users.s.encryption_master}, key_index, changed),
                              expected));
        EXPECT_TRUE(log.contains(expected));
        EXPECT_FALSE(changed);
        EXPECT_EQ(vc::test::object_bytes(*audit), before);
    }
}

// Runs the overloads that take user records, where the key sets, level and keys are found through
// the users instead of being passed one by one.
TEST(ObjectAuditSignature, UserRecordsSignAndCheckThroughTheirOwnKeys)
{
    vc::test::KeySession session;
    // Two key sets are made for ann, so signing with the newest gives key index 1. With one set it
    // would be 0 and could not be told from a default.
    const auto ann = vc::test::make_user_with_keys(session.crypto, "ann", "ann's pass phrase", 2);
    const auto bob = vc::test::make_user_with_keys(session.crypto, "bob", "bob's pass phrase");

    vellumcrest_object_audit audit;
    audit.set(vellumcrest_audit_action::create_version, "ann", 3, 7);
    audit.sign(session.crypto, *ann);
    EXPECT_EQ(audit.get_signature().key_index, 1);

    std::int32_t key_index = -1;
    EXPECT_TRUE(IsOk(audit.verify_signature(session.crypto, *ann, key_index)));
    EXPECT_EQ(key_index, 1);
    // bob has a key set of his own, but the name in the signature is ann's, and that is the reason
    // given.
    EXPECT_TRUE(IsRefused(audit.verify_signature(session.crypto, *bob, key_index),
                          "vellumcrest_object_audit::verify_signature: invalid username"));

    bool changed = false;
    EXPECT_TRUE(IsOk(audit.verify_signature_with_caching(session.crypto, *ann, *bob, key_index, changed)));
    EXPECT_TRUE(changed);
    // Cleared so that the last expectation sees what the second check does and not what the first
    // one left.
    changed = false;
    EXPECT_TRUE(IsOk(audit.verify_signature_with_caching(session.crypto, *ann, *bob, key_index, changed)));
    EXPECT_FALSE(changed);
}

} // namespace object_audit_test
