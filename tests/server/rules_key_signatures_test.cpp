// Alice's signature on bob's key set (41), as her client makes it and as a
// hostile client would change it: the office stores and tells only a
// signature made with her current valid key set over bob's key set; one
// whose bytes do not verify is refused, stored nowhere and told to nobody.
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "office_rules_fixture.h"

#include <functional>
#include <string>

namespace {

using vc::test::IsOk;
using Self = vc::test::ObjectRequestsTest;

// Each row makes one signature, honest or altered, which the test sends through alice's session as
// a signature on bob's key set. The answer, bob's stored record and the notices to bob and dave
// are then compared with the row's expected refusal. The rows reach the fixture's users and store,
// so they can also change alice's own record after she has signed.
struct KeySignatureRow
{
    const char* name;
    // The signature alice's client sends, made from the fixture's records.
    std::function<std::unique_ptr<vellumcrest_user_key_signature>(Self&)> made;
    // Otherwise a piece of the error text; it is searched for, so the words around it may differ.
    const char* refusal; // null: accepted
};

// The signer's signature on the signed user's current key set, as the
// signer's client sends it.
std::unique_ptr<vellumcrest_user_key_signature>
signed_by(Self& t, const std::string& signer, const std::string& signed_user, bool transitive = true)
{
    vellumcrest_user& target = t.user(signed_user);
    std::unique_ptr<vellumcrest_user> copy = target.clone();
    auto signature = std::make_unique<vellumcrest_user_key_signature>();
    signature->username = target.get_username();
    // The name and the index together say which key set the signature is for; the signature itself
    // is carried separately, so a row can change one without the other.
    signature->key_index = target.get_key_index();
    signature->signature = *t.user(signer).sign_user_key_set(*copy, t.keys_.crypto, transitive);
    return signature;
}

class KeySignatureRules : public vc::test::MembersTable<KeySignatureRow>
{
};

TEST_P(KeySignatureRules, OnlyASignatureThatVerifiesUnderTheSignersCurrentKeySetIsStored)
{
    const KeySignatureRow& row = GetParam();
    // The row runs before the timestamp is read and the notices are drained, so what it stores
    // itself is not mistaken for an effect of the request.
    std::unique_ptr<vellumcrest_user_key_signature> signature = row.made(*this);
    const std::int64_t before = stored("bob")->get_timestamp();
    while (has_notice(bob) || has_notice(dave)) {
    }

    msg_cr_set_user_key_signatures request;
    request.last_known_user_timestamp = store_->newest_timestamp();
    request.signatures.push_back(std::move(signature));
    auto response = ask_fresh<msg_sr_set_user_key_signatures>(alice, request);
    ASSERT_NE(response, nullptr);
    const std::unique_ptr<vellumcrest_user> bob_now = stored("bob");
    // The search gives an index, and a negative one means that bob's current key set carries no
    // signature of alice.
    const bool stored_signature =
        bob_now->get_key_set(bob_now->get_key_index()).find_signature("alice", nullptr) >= 0;
    if (row.refusal == nullptr) {
        ASSERT_TRUE(response->success) << response->error_text;
        EXPECT_TRUE(stored_signature);
        EXPECT_NE(notice_as<msg_sn_modify_user>(dave), nullptr);
        return;
    }
    EXPECT_FALSE(response->success);
    EXPECT_NE(response->error_text.find(row.refusal), std::string::npos) << response->error_text;
    EXPECT_FALSE(stored_signature);
    // An unchanged timestamp shows that the refused request did not write bob's record anew, even
    // without the signature.
    EXPECT_EQ(bob_now->get_timestamp(), before);
    EXPECT_FALSE(has_notice(bob));
    EXPECT_FALSE(has_notice(dave)) << "nobody told";
}

const KeySignatureRow kKeySignatures[] = {
    {"AsMade", [](Self& t) { return signed_by(t, "alice", "bob"); }, nullptr},
    {"PlainSignatureAsMade", [](Self& t) { return signed_by(t, "alice", "bob", false); }, nullptr},
    {"BytesFlipped",
     [](Self& t) {
         auto s = signed_by(t, "alice", "bob");
         // Flips one bit of the middle byte, for instance byte 32 of 64: the length stays right
         // and only the content is wrong.
         s->signature.signature[s->signature.signature.GetSize() / 2] ^= 0x01;
         return s;
     },
     "does not verify"},
    {"PlainSignatureClaimedTransitive",
     [](Self& t) {
         auto s = signed_by(t, "alice", "bob", false);
         // The same plain signature is accepted in the second row, so the refusal here comes from
         // the changed kind alone.
         s->signature.kind = vellumcrest_user::kTransitiveKeySignature;
         return s;
     },
     "does not verify"},
    {"TimeMoved",
     [](Self& t) {
         auto s = signed_by(t, "alice", "bob");
         s->signature.time += 3600;
         return s;
     },
     "does not verify"},
    {"MadeOverAnotherKeySetAndRenamed",
     [](Self& t) {
         auto s = signed_by(t, "alice", "dave");
         // A genuine signature by alice, but over dave's key set; only the name beside it says
         // bob.
         s->username = "bob";
         return s;
     },
     "does not verify"},
    {"AnotherSignersSignatureRenamed",
     [](Self& t) {
         auto s = signed_by(t, "dave", "bob");
         // Dave's signature on bob's key set is genuine too; under alice's name it is checked
         // against her key and fails.
         s->signature.signer_user_name = "alice";
         return s;
     },
     "does not verify"},
    {"MadeWithAnOlderKeySet",
     [](Self& t) {
         auto s = signed_by(t, "alice", "bob");
         // Made after the signing, so the signature itself is sound but belongs to a key set that
         // is no longer alice's current one.
         t.user("alice").make_key_set(t.keys_.crypto, -1);
         EXPECT_TRUE(IsOk(t.store_->put_user(t.user("alice"))));
         return s;
     },
     "not made with the current valid key set of alice"},
    {"SignerWhoseSigningKeyIsLost",
     [](Self& t) {
         auto s = signed_by(t, "alice", "bob");
         std::unique_ptr<vellumcrest_user> recovered = t.stored("alice");
         // The key set stays the current one but is marked as having lost its signing key, which
         // is enough for the office to refuse an otherwise unaltered signature.
         recovered->get_key_set(recovered->get_key_index()).signing_key_lost = true;
         EXPECT_TRUE(IsOk(t.store_->put_user(*recovered)));
         return s;
     },
     "not made with the current valid key set of alice"},
};
INSTANTIATE_TEST_SUITE_P(Rows, KeySignatureRules, ::testing::ValuesIn(kKeySignatures),
                         vc::test::row_name<KeySignatureRow>);

} // namespace
