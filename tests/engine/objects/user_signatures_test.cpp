// Signatures on key sets: made by one user on another's current key set,
// checked with a cache of verifications under the local user's key, and the
// owner's self-signature with its proof of the private key. Every failure is
// a refusal carrying the line it logged.
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_users.h"
#include "user_test_support.h"

#include <gtest/gtest.h>

namespace user_signatures_test {

using namespace vc::test;

namespace {

// The self-signature check runs the general check inside it, so one bad signature can log a line
// under each of the first two names. The tests use these names to tell which function refused.
constexpr const char* kVerify = "vellumcrest_user::verify_user_key_set_signature_with_caching";
constexpr const char* kSelf = "vellumcrest_user::verify_key_set_self_signature_with_caching";
constexpr const char* kEncryptionTest = "vellumcrest_user::verify_key_set_self_signature_encryption_test";

// Builds the exact text of a refusal, such as
// "vellumcrest_user::verify_key_set_self_signature_with_caching: signing key lost", which serves
// both for the returned status and for the captured log.
std::string line(const char* function, const char* reason)
{
    return std::string(function) + ": " + reason;
}

// Alice with one key set, Bob with two; both unlocked in the session.
struct Office
{
    // The session must stay first: the reference below binds to it, and both users are made
    // through that reference.
    KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    std::unique_ptr<vellumcrest_user> alice = make_user_with_keys(crypto, "alice", "alice pass phrase");
    // With two key sets bob's current one is index 1, while alice's is 0. The differing indexes
    // let the tests tell a signer's index from a verifier's or a signed key set's.
    std::unique_ptr<vellumcrest_user> bob = make_user_with_keys(crypto, "bob", "bob pass phrase", 2);
};

// Returns a reference into the user's own record, so a change made through it alters that record.
// The signer must have signed this key set, because the result of the lookup is dereferenced
// unchecked.
vellumcrest_digital_signature& signature_on(vellumcrest_user& user, std::int32_t key_index,
                                            const char* signer)
{
    return *user.get_key_set(key_index).get_signature(signer);
}

} // namespace

TEST(UserSignatures, ASignatureOnAnotherUsersKeySetVerifiesAndIsThenCached)
{
    Office o;
    // The last argument chooses the kind: false gives kKeySignature, true gives
    // kTransitiveKeySignature.
    const auto returned = o.alice->sign_user_key_set(*o.bob, o.crypto, false);
    ASSERT_NE(returned, nullptr);
    EXPECT_EQ(returned->signer_user_name, "alice");
    EXPECT_EQ(returned->signer_office_name, "office");
    // This is the index of alice's key set that signed, not of bob's that was signed.
    EXPECT_EQ(returned->key_index, 0);
    EXPECT_EQ(returned->kind, vellumcrest_user::kKeySignature);

    // Added to Bob's current key set, kept sorted by signer.
    const vellumcrest_key_set& current = o.bob->get_key_set(1);
    // Bob's key set already carried his self-signature, so alice's makes two.
    ASSERT_EQ(current.signatures.size(), 2u);
    EXPECT_EQ(current.signatures[0]->signer_user_name, "alice");
    EXPECT_EQ(current.signatures[1]->signer_user_name, "bob");
    // The caller gets an object of its own, so changing the returned signature does not touch the
    // one stored in bob's record.
    EXPECT_NE(current.signatures[0].get(), returned.get());
    EXPECT_EQ(o.bob->get_key_set(0).signatures.size(), 1u) << "older key sets are not signed";

    // Taken by mutable reference because a successful check writes its cache into the signature.
    vellumcrest_digital_signature& stored = signature_on(*o.bob, 1, "alice");
    bool changed = false;
    EXPECT_TRUE(IsOk(vellumcrest_user::verify_user_key_set_signature_with_caching(
        o.crypto, *o.alice, *o.bob, stored, 1, *o.alice, changed)));
    EXPECT_TRUE(changed);
    // The cache is kept under the verifier's key. Alice verifies here with her key set 0, hence 0,
    // though the signed key set is 1.
    EXPECT_EQ(stored.cached_key_index, 0);
    EXPECT_TRUE(IsOk(vellumcrest_user::verify_user_key_set_signature_with_caching(
        o.crypto, *o.alice, *o.bob, stored, 1, *o.alice, changed)));
    EXPECT_FALSE(changed) << "the second check uses the cache";

    const auto transitive = o.bob->sign_user_key_set(*o.alice, o.crypto, true);
    EXPECT_EQ(transitive->kind, vellumcrest_user::kTransitiveKeySignature);
    // Bob signs with his current key set, index 1, and alice's single key set receives the
    // signature.
    EXPECT_EQ(transitive->key_index, 1);
}

TEST(UserSignatures, SignaturesThatDoNotFitAreRefusedWithTheReasonLogged)
{
    Office o;
    (void)o.alice->sign_user_key_set(*o.bob, o.crypto, true);
    // Carol has proper keys of her own, so the name that differs from the signature's signer is
    // the reason for the refusal.
    auto carol = make_user_with_keys(o.crypto, "carol", "carol pass phrase");
    // Alice's keys in a record that claims no curve.
    UserLayout layout;
    layout.username = "alice";
    layout.key_sets.push_back(std::make_unique<vellumcrest_key_set>(o.alice->get_key_set(0)));
    const auto alice_without_curve = read_user(layout);
    ASSERT_NE(alice_without_curve, nullptr);

    struct Case
    {
        const char* what;
        const vellumcrest_user* signer;
        std::int32_t signed_key_index;
        void (*change)(vellumcrest_digital_signature&);
        const char* reason;
    };
    // Each row spoils one thing in a genuine signature by alice on bob's key set 1. Bob has key
    // sets 0 and 1, so 2 is out of range for the signed one; alice has only 0, so 1 is out of
    // range for the signer. The time and kind are covered by the signature, so changing either
    // after signing breaks it.
    const Case cases[] = {
        {"signer of another name", carol.get(), 1, [](vellumcrest_digital_signature&) {}, "invalid username"},
        {"signed key set out of range", o.alice.get(), 2, [](vellumcrest_digital_signature&) {},
         "invalid key index"},
        {"signer key set out of range", o.alice.get(), 1,
         [](vellumcrest_digital_signature& s) { s.key_index = 1; }, "invalid key index"},
        {"cache under a key the verifier lacks", o.alice.get(), 1,
         [](vellumcrest_digital_signature& s) { s.cached_key_index = 4; }, "invalid key index"},
        {"signer without a curve", alice_without_curve.get(), 1, [](vellumcrest_digital_signature&) {},
         "invalid security level"},
        {"another key set of the signed user", o.alice.get(), 0, [](vellumcrest_digital_signature&) {},
         "invalid signature"},
        {"a changed time", o.alice.get(), 1, [](vellumcrest_digital_signature& s) { s.time += 1; },
         "invalid signature"},
        {"a changed kind", o.alice.get(), 1, [](vellumcrest_digital_signature& s) { s.kind = 1; },
         "invalid signature"},
        {"a cache that is not the verifier's", o.alice.get(), 1,
         [](vellumcrest_digital_signature& s) {
             // Index 0 exists for alice, so the index check passes and the cached value itself is
             // what fails. The signature underneath is still genuine, yet the call refuses and
             // does not fall back to checking it again.
             s.cached_key_index = 0;
             s.cached_mac = ClearBuffer("not a mac");
         },
         "invalid signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy is changed, so bob's stored signature stays genuine for the next row.
        vellumcrest_digital_signature signature = signature_on(*o.bob, 1, "alice");
        c.change(signature);
        LogCapture log;
        // Starts as true so that the check below proves a refusal sets it to false and does not
        // just leave it alone.
        bool changed = true;
        EXPECT_TRUE(
            IsRefused(vellumcrest_user::verify_user_key_set_signature_with_caching(
                          o.crypto, *c.signer, *o.bob, signature, c.signed_key_index, *o.alice, changed),
                      line(kVerify, c.reason)));
        EXPECT_TRUE(log.contains(line(kVerify, c.reason)));
        EXPECT_FALSE(changed);
    }
}

TEST(UserSignatures, TheOwnersSelfSignatureVerifiesAndProvesThePrivateKey)
{
    Office o;
    bool changed = false;
    EXPECT_TRUE(IsOk(o.bob->verify_key_set_self_signature_with_caching(o.crypto, changed)));
    EXPECT_TRUE(changed);
    // Bob is signer, owner and verifier at once, so the cache lies under his own current key set,
    // index 1.
    EXPECT_EQ(signature_on(*o.bob, 1, "bob").cached_key_index, 1);
    EXPECT_TRUE(IsOk(o.bob->verify_key_set_self_signature_with_caching(o.crypto, changed)));
    EXPECT_FALSE(changed);
    // This check uses the private key and does not stop at the signature, so it needs a user whose
    // keys are unlocked, as alice's are in this session.
    EXPECT_TRUE(IsOk(o.alice->verify_key_set_self_signature_encryption_test(o.crypto)));
}

TEST(UserSignatures, SelfSignaturesThatDoNotHoldAreRefusedWithTheReasonLogged)
{
    Office o;
    struct Case
    {
        const char* what;
        void (*change)(vellumcrest_user& bob, const vellumcrest_user& alice);
        // The refusal returned by the self-signature check. also_logged, when not empty, is a
        // second line expected from the general check that it calls.
        std::string reason;
        std::string also_logged;
    };
    // Bob's clone carries just his self-signature, so signatures[0] is that one. Moving its time
    // by 1 makes the general check fail and log first under its own name, after which the
    // self-signature check refuses under its name.
    const Case cases[] = {
        {"no key sets", nullptr, line(kSelf, "invalid key index"), ""},
        {"no self-signature",
         [](vellumcrest_user& bob, const vellumcrest_user&) { bob.get_key_set(1).signatures.clear(); },
         line(kSelf, "invalid signature"), ""},
        {"a self-signature that does not verify",
         [](vellumcrest_user& bob, const vellumcrest_user&) { bob.get_key_set(1).signatures[0]->time += 1; },
         line(kSelf, "invalid signature"), line(kVerify, "invalid signature")},
        {"a lost signing key",
         [](vellumcrest_user& bob, const vellumcrest_user&) { bob.get_key_set(1).signing_key_lost = true; },
         line(kSelf, "signing key lost"), ""},
        {"another user's public key",
         [](vellumcrest_user& bob, const vellumcrest_user& alice) {
             bob.get_key_set(1).signing_public_key = alice.get_signing_public_key(0);
         },
         line(kSelf, "invalid signature"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A null change marks the row without key sets, which takes a plain user in place of a
        // clone. The other rows each spoil a new clone, leaving the office's bob as he was.
        auto bob = c.change ? o.bob->clone() : make_user("bob");
        if (c.change)
            c.change(*bob, *o.alice);
        LogCapture log;
        bool changed = true;
        EXPECT_TRUE(IsRefused(bob->verify_key_set_self_signature_with_caching(o.crypto, changed), c.reason));
        EXPECT_FALSE(changed);
        EXPECT_TRUE(log.contains(c.reason));
        if (!c.also_logged.empty()) {
            EXPECT_TRUE(log.contains(c.also_logged));
        }
    }
}

// Bob keeps his private key but shows alice's public key. Hers is a genuine key, so what is caught
// is that the two do not belong together, and not that either is malformed.
TEST(UserSignatures, TheEncryptionTestFailsForAPublicKeyThatIsNotThePrivateKeys)
{
    Office o;
    auto bob = o.bob->clone();
    bob->get_key_set(1).signing_public_key = o.alice->get_signing_public_key(0);
    LogCapture log;
    EXPECT_TRUE(IsRefused(bob->verify_key_set_self_signature_encryption_test(o.crypto),
                          line(kEncryptionTest, "invalid private key")));
    EXPECT_TRUE(log.contains(line(kEncryptionTest, "invalid private key")));
}

} // namespace user_signatures_test
