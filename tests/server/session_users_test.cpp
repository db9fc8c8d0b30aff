// Requests on the user's own record over socket-free sessions: modify user
// (alone and with office data) and the change of status text, with what the
// other logged-in users are told.
#include "engine/objects/keys/vellumcrest_office_data.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_office.h"
#include "support/log_capture.h"
#include "user_requests_fixture.h"

#include <cstring>
#include <functional>

namespace {

using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;

// Sends changes to the user's own record, office data and status text through logged-in sessions,
// and checks the answer, what the store then holds and what other sessions are told. A test
// changes a copy of a live record such as alice_ or bob_, sends it through ask, and reads the
// result back with stored() or office_hash(). Sessions that are to receive a notice must be joined
// before the request is sent. The live records stand for what the clients hold, so a test that
// goes on after an accepted change has to bring them up to date itself.
class OfficeUsers : public vc::test::UserRequestsTest
{
protected:
    // Takes the record over from the caller, so whatever is needed for later comparison must be
    // read or cloned before the call. The answer may be null, and callers check it before use.
    std::unique_ptr<msg_sr_modify_user> modify(connection& c, std::unique_ptr<vellumcrest_user> user)
    {
        msg_cr_modify_user request;
        request.user = std::move(user);
        return ask<msg_sr_modify_user>(c, request);
    }

    // Office data with a policy, signed by the signer's newest key set.
    vellumcrest_office_data policy(vellumcrest_user& signer, const char* text)
    {
        vellumcrest_office_data data;
        // The length comes from strlen, so the terminating zero is not part of the policy: "first
        // policy" gives 12 bytes. The policy is set before signing so that the signature is made
        // with it in place.
        data.set_policy(0, ClearBuffer(std::strlen(text), text));
        data.sign(keys_.crypto, signer);
        return data;
    }
    // Reads the hash from the store on every call. A request with office data has to quote this
    // value, and comparing two calls shows whether the office data changed between them. A failed
    // read marks the test as failed but still returns the buffer.
    ClearBuffer office_hash()
    {
        vellumcrest_office_data data;
        ClearBuffer hash;
        EXPECT_TRUE(IsOk(store_->get_office_data(data, hash)));
        return hash;
    }
};

// One change alice's client tries on her own record. The record is made by a function and not
// stored ready-made, because accepted cases replace alice_ and each later case must start from her
// state at that moment.
struct OwnChangeCase
{
    const char* label;
    // The record alice's client sends, made from her live record.
    std::function<std::unique_ptr<vellumcrest_user>(vc::test::UserRequestsTest&)> record;
    // Part of the expected error text, looked up with find, so the office's message may say more
    // around it.
    const char* refusal; // null: accepted
};

// Applies the change to a clone, so a case that is refused leaves the live alice_ as it was.
std::unique_ptr<vellumcrest_user> alice_with(vc::test::UserRequestsTest& t,
                                             const std::function<void(vellumcrest_user&)>& change)
{
    std::unique_ptr<vellumcrest_user> user = t.alice_->clone();
    change(*user);
    return user;
}

// Alice as a record made anew: the same names and office fields, the given
// security level, no key sets.
std::unique_ptr<vellumcrest_user> alice_anew(vc::test::UserRequestsTest& t, std::int32_t level)
{
    auto user = vc::test::make_office_user(t.keys_.crypto, "alice", kAlicePassphrase);
    user->set_security_officer(true);
    // The level decides which rule refuses the record. With 1 the answer is "set once", although
    // the key sets are missing too; with 0 the level passes and the missing key set is what gets
    // refused.
    user->set_security_level(level);
    return user;
}

// The user's own signature on its key set, as if another signer had made it.
std::unique_ptr<vellumcrest_digital_signature> relabelled(const vellumcrest_user& user,
                                                          std::int32_t key_index, const std::string& signer)
{
    // Copies the signature and changes only the signer's name, so the bytes stay those made with
    // the user's own key. The key set must carry a signature under the user's exact name, since
    // the result of get_signature is dereferenced unchecked.
    auto forged = std::make_unique<vellumcrest_digital_signature>(
        *user.get_key_set(key_index).get_signature(user.get_username()));
    forged->signer_user_name = signer;
    return forged;
}

// Each key set's signatures, in its order: the signer and the signature's
// bytes in hexadecimal.
std::vector<std::vector<std::string>> key_set_signers(const vellumcrest_user& user)
{
    std::vector<std::vector<std::string>> signers;
    for (std::int32_t i = 0; i < user.get_key_set_count(); ++i) {
        // An entry is added even for a key set without signatures, so that index i here is always
        // key set i of the record.
        signers.emplace_back();
        for (const auto& signature : user.get_key_set(i).signatures) {
            std::string text = signature->signer_user_name + " ";
            for (std::size_t b = 0; b < signature->signature.GetSize(); ++b) {
                const unsigned byte = signature->signature.GetData()[b];
                // High half of the byte first, then the low half: 0x3a becomes "3a". Two digits
                // per byte keep texts of different signatures from coinciding.
                text += "0123456789abcdef"[byte >> 4];
                text += "0123456789abcdef"[byte & 0x0f];
            }
            signers.back().push_back(text);
        }
    }
    return signers;
}

TEST_F(OfficeUsers, AUserChangesOnlyTheOwnRecordAndNotWhatTheOfficeDecides)
{
    // The cases run in order on one connection, and accepted ones carry over into the next. Those
    // that add a key set expect it to be key set 1, which holds because every one before the last
    // is refused. An accepted new key set placed earlier would shift the index that the refusal
    // texts and get_key_set(1) rely on.
    const OwnChangeCase cases[] = {
        {"contact data",
         [](auto& t) { return alice_with(t, [](auto& u) { u.set_full_name("Alice Smith"); }); }, nullptr},
        {"another user's record",
         [](auto& t) { return alice_with(t, [](auto& u) { u.set_username("bob"); }); }, "not the user's own"},
        {"the name in capitals",
         [](auto& t) { return alice_with(t, [](auto& u) { u.set_username("Alice"); }); },
         "not the user's own"},
        {"another office",
         [](auto& t) { return alice_with(t, [](auto& u) { u.set_officename("elsewhere"); }); },
         "not the user's own"},
        {"enabled", [](auto& t) { return alice_with(t, [](auto& u) { u.set_enabled(false); }); },
         "the office's"},
        {"officer", [](auto& t) { return alice_with(t, [](auto& u) { u.set_security_officer(false); }); },
         "the office's"},
        {"section", [](auto& t) { return alice_with(t, [](auto& u) { u.set_section_path({"sales"}); }); },
         "the office's"},
        {"section path beyond its levels",
         [](auto& t) { return alice_with(t, [](auto& u) {
                           // The first level is empty and only the second is filled, so the
                           // office's comparison must not stop at the first level.
                           u.set_section_path({"", "sales"});
                       }); },
         "the office's"},
        {"security level changed", [](auto& t) { return alice_anew(t, 1); }, "set once"},
        {"key set dropped", [](auto& t) { return alice_anew(t, 0); }, "do not continue"},
        {"new key set stamped by the client",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 // Any stamp the client puts on a new key set is refused, even a plausible one
                 // just after the record's own timestamp. The last case sends a new key set
                 // without setting one and is accepted.
                 u.get_key_set(1).timestamp = u.get_timestamp() + 1;
             });
         },
         "do not continue"},
        {"no hashed pass phrase",
         [](auto& t) {
             return alice_with(t, [](auto& u) { u.hashed_passphrase() = vellumcrest_hashed_passphrase(); });
         },
         "no hashed pass phrase"},
        // Signatures reach a stored key set only through the key-signature
        // request: what the record carries on one is not taken.
        {"her own signature relabelled as bob's on her stored key set",
         [](auto& t) {
             return alice_with(t, [](auto& u) { u.get_key_set(0).add_signature(relabelled(u, 0, "bob")); });
         },
         nullptr},
        {"bob's signature the office never got",
         [](auto& t) {
             return alice_with(
                 t, [&](auto& u) { static_cast<void>(t.bob_->sign_user_key_set(u, t.keys_.crypto, true)); });
         },
         nullptr},
        {"a record from before bob signed her key set",
         [](auto& t) {
             // Bob's signature is written straight into the store, past the live alice_, so the
             // office holds one that alice's client did not bring. Her change is accepted and must
             // leave that signature in place.
             std::unique_ptr<vellumcrest_user> signed_alice = t.stored("alice");
             static_cast<void>(t.bob_->sign_user_key_set(*signed_alice, t.keys_.crypto, true));
             EXPECT_TRUE(IsOk(t.store_->put_user(*signed_alice)));
             return alice_with(t, [](auto&) {});
         },
         nullptr},
        {"new key set with her signature relabelled as bob's",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 // On a stored key set the same relabelling is ignored and the change accepted.
                 // Here the key set is new, so its signatures are taken from the record and must
                 // verify.
                 u.get_key_set(u.get_key_index()).add_signature(relabelled(u, u.get_key_index(), "bob"));
             });
         },
         "the signature on key set 1 of alice"},
        {"new key set whose own signature does not verify",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 vellumcrest_digital_signature* own = u.get_key_set(u.get_key_index()).get_signature("alice");
                 // Flips the lowest bit of the middle byte, in place on the record's own
                 // signature. Length and signer's name stay right, so only the verification can
                 // refuse it.
                 own->signature[own->signature.GetSize() / 2] ^= 0x01;
             });
         },
         "does not verify"},
        // A signature covers the names and index of a key set, not its place
        // in the record: bob's key set with his genuine signature, added as
        // alice's newest, would read as "bob signed alice's key set".
        {"new key set that is bob's with his own signature",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 vellumcrest_key_set& added = u.get_key_set(u.get_key_index());
                 const vellumcrest_key_set& his = t.bob_->get_key_set(0);
                 added = his;
                 // The copy brings the stamp of bob's stored key set along. A stamped new key set
                 // is refused for that alone, so it is cleared to let the check of names and index
                 // decide.
                 added.timestamp = 0;
                 added.signatures.clear();
                 added.add_signature(
                     std::make_unique<vellumcrest_digital_signature>(*his.get_signature("bob")));
             });
         },
         "key set 1 is not alice's key set 1"},
        // Every member's program looks the signer up by the name as it
        // stands: a signature under another spelling verifies for none.
        {"new key set with her own signature under her name in capitals",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 vellumcrest_key_set& added = u.get_key_set(u.get_key_index());
                 // The relabelled copy must be made before the signatures are cleared, because it
                 // is taken from the signature that the clearing removes.
                 std::unique_ptr<vellumcrest_digital_signature> own =
                     relabelled(u, u.get_key_index(), "ALICE");
                 added.signatures.clear();
                 added.add_signature(std::move(own));
             });
         },
         "a signature on key set 1 under another spelling of its signer's name"},
        {"new key set naming another index, unsigned",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 u.get_key_set(u.get_key_index()).key_index = 0;
                 // Without signatures there is nothing to verify, so the refusal must come from
                 // comparing the key set's own index with its place in the record.
                 u.get_key_set(u.get_key_index()).signatures.clear();
             });
         },
         "key set 1 is not alice's key set 1"},
        {"new key set naming another office, unsigned",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 u.get_key_set(u.get_key_index()).office_name = "elsewhere";
                 u.get_key_set(u.get_key_index()).signatures.clear();
             });
         },
         "key set 1 is not alice's key set 1"},
        // A record the office cannot read is answered, and the connection
        // goes on with the next case.
        {"new key set that is not set",
         [](auto& t) {
             return alice_with(t, [&](auto& u) {
                 u.make_key_set(t.keys_.crypto, -1);
                 u.get_key_set(u.get_key_index()).is_set = false;
             });
         },
         "invalid message format"},
        {"new key set",
         [](auto& t) { return alice_with(t, [&](auto& u) { u.make_key_set(t.keys_.crypto, -1); }); },
         nullptr},
    };
    // Both sessions stay open for all cases. Bob's notices must be used up in each accepted case,
    // or a leftover would show up in the next one, where a refused change expects none.
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    for (const OwnChangeCase& test : cases) {
        SCOPED_TRACE(test.label);
        const std::int64_t before = stored("alice")->get_timestamp();
        std::unique_ptr<vellumcrest_user> sent = test.record(*this);
        // Read after the record is made, because one case stores a signature of bob's while making
        // it, and that signature must count as already there.
        const std::vector<std::vector<std::string>> signers_before = key_set_signers(*stored("alice"));
        const std::string full_name = sent->get_full_name();
        const std::int32_t key_sets = sent->get_key_set_count();
        // Becomes the live alice_ only if the office accepts the change; after a refusal it is
        // dropped.
        std::unique_ptr<vellumcrest_user> kept = sent->clone();
        auto response = modify(alice, std::move(sent));
        ASSERT_TRUE(response);
        std::unique_ptr<vellumcrest_user> after = stored("alice");
        if (test.refusal != nullptr) {
            EXPECT_FALSE(response->success);
            EXPECT_NE(response->error_text.find(test.refusal), std::string::npos) << response->error_text;
            // An unchanged timestamp shows that the refused record was not written, not even in
            // part.
            EXPECT_EQ(after->get_timestamp(), before);
            EXPECT_EQ(notice(bob), nullptr);
            continue;
        }
        EXPECT_TRUE(response->success) << response->error_text;
        EXPECT_GT(static_cast<std::int64_t>(response->user_timestamp), before);
        EXPECT_EQ(after->get_timestamp(), static_cast<std::int64_t>(response->user_timestamp));
        EXPECT_EQ(after->get_full_name(), full_name);
        ASSERT_EQ(after->get_key_set_count(), key_sets);
        // Covers only the key sets stored before the request. In the last case that is key set 0,
        // while the new key set 1 is left out because its signatures rightly come from the record.
        for (std::size_t i = 0; i < signers_before.size(); ++i)
            EXPECT_EQ(key_set_signers(*after)[i], signers_before[i]) << "the stored signatures stay";
        EXPECT_EQ(after->get_key_timestamp(key_sets - 1) != 0, true) << "the office stamps new key sets";
        auto told = notice_as<msg_sn_modify_user>(bob);
        ASSERT_TRUE(told && told->user);
        EXPECT_EQ(told->user->get_username(), "alice");
        EXPECT_EQ(told->user->get_full_name(), full_name);
        EXPECT_FALSE(told->user->hashed_passphrase().is_set()) << "others get the public form";
        EXPECT_EQ(notice(alice), nullptr) << "the sender is not told";
        // The client's record takes the office's timestamp, as its merge does.
        kept->set_timestamp(static_cast<std::int64_t>(response->user_timestamp));
        // The next case starts from what was accepted: after the first one, alice_ is "Alice
        // Smith", and later accepted cases expect that name to be stored.
        alice_ = std::move(kept);
    }
}

// The new pass phrase is set on a clone and sent as an ordinary change of the record. Two logins
// then show the effect: the old phrase fails and the new one works.
TEST_F(OfficeUsers, ANewHashedPassphraseBecomesTheLoginDigest)
{
    connection alice = joined();
    std::unique_ptr<vellumcrest_user> sent = alice_->clone();
    ASSERT_TRUE(IsOk(sent->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString("alice's new one"))));
    sent->set_protected_passphrase(ObfuscatedString("alice's new one"));
    auto response = modify(alice, std::move(sent));
    ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");

    connection old_phrase = connect();
    // The handshake is checked separately from the login, so the failure that follows can only
    // come from the refused pass phrase.
    ASSERT_TRUE(old_phrase.client->handshake());
    EXPECT_FALSE(old_phrase.client->login("office", "alice", kAlicePassphrase).success);
    connection new_phrase = connect();
    EXPECT_TRUE(new_phrase.client->handshake_and_login("office", "alice", "alice's new one"));
}

// The policy is signed with a key set that the office first sees in the same message, so the
// office has to take the user's record into account when it checks the office data. The case also
// shows that an unset security level may be set once by the user, here to 0.
TEST_F(OfficeUsers, AnOfficersFirstChangeSetsLevelKeySetAndPolicyTogether)
{
    // Olga, an officer at office level, still without security level and keys.
    auto olga = vc::test::make_office_user(keys_.crypto, "olga", "olga pass phrase");
    olga->set_security_officer(true);
    ASSERT_TRUE(IsOk(store_->put_user(*olga)));
    connection o = joined("olga", "olga pass phrase");
    connection bob = joined("bob", kBobPassphrase);

    olga->set_security_level(0);
    // The key set must exist before policy() is called, since that signs with it, and before the
    // clone is taken, so that the record sent contains the key that verifies the policy.
    olga->make_key_set(keys_.crypto, -1);
    msg_cr_modify_user request;
    request.user = olga->clone();
    request.office_data_included = true;
    request.office_data = policy(*olga, "first policy");
    request.office_data_hash = office_hash();
    auto response = ask<msg_sr_modify_user>(o, request);
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->success) << response->error_text;
    EXPECT_EQ(stored("olga")->get_security_level(), 0);

    vellumcrest_office_data now;
    ClearBuffer hash;
    ASSERT_TRUE(IsOk(store_->get_office_data(now, hash)));
    EXPECT_TRUE(now.is_present());
    EXPECT_EQ(now.get_signature().signer_user_name, "olga");
    // The notice of olga's record is read before that of the policy, so bob has the key set by the
    // time he gets the data signed with it.
    auto user_notice = notice_as<msg_sn_modify_user>(bob);
    ASSERT_TRUE(user_notice && user_notice->user);
    EXPECT_EQ(user_notice->user->get_security_level(), 0);
    auto policy_notice = notice_as<msg_sn_set_office_data>(bob);
    ASSERT_TRUE(policy_notice);
    ClearBuffer told_hash;
    // The hash is worked out anew from the record bob was sent. Its match with the stored one
    // shows that he got the same office data the office now holds.
    policy_notice->record.calculate_hash(keys_.crypto, told_hash);
    EXPECT_EQ(told_hash, hash);
}

struct OfficeDataCase
{
    const char* label;
    const char* user;
    bool stale_hash;
    bool signed_by_other;
    const char* refusal; // null: accepted
};

TEST_F(OfficeUsers, ModifyUserWithOfficeDataNeedsAnOfficeOfficerTheOwnSignatureAndTheStoredHash)
{
    // Each refused case breaks one condition and meets the others: bob, for instance, signs with
    // his own key and quotes the right hash, and is refused only for not being an officer.
    const OfficeDataCase cases[] = {
        {"stale hash", "alice", true, false, "changed meanwhile"},
        {"not an officer", "bob", false, false, "not a security officer"},
        {"signed by another user", "alice", false, true, "office data:"},
        {"officer, own signature, stored hash", "alice", false, false, nullptr},
    };
    for (const OfficeDataCase& test : cases) {
        SCOPED_TRACE(test.label);
        const bool as_alice = std::string(test.user) == "alice";
        connection c = as_alice ? joined() : joined("bob", kBobPassphrase);
        vellumcrest_user& self = as_alice ? *alice_ : *bob_;
        ClearBuffer before = office_hash();
        msg_cr_modify_user request;
        request.user = self.clone();
        request.office_data_included = true;
        // The label serves as policy text, so each case sends a different policy and the accepted
        // one is bound to change the office hash.
        request.office_data = policy(test.signed_by_other ? (as_alice ? *bob_ : *alice_) : self, test.label);
        // The three bytes "old" stand for a hash the client read before someone else's change; the
        // refusal must leave the stored office data as it was.
        request.office_data_hash = test.stale_hash ? ClearBuffer(3, "old") : before;
        auto response = ask<msg_sr_modify_user>(c, request);
        ASSERT_TRUE(response);
        if (test.refusal != nullptr) {
            EXPECT_FALSE(response->success);
            EXPECT_NE(response->error_text.find(test.refusal), std::string::npos) << response->error_text;
            EXPECT_EQ(office_hash(), before);
        } else {
            EXPECT_TRUE(response->success) << response->error_text;
            EXPECT_NE(office_hash(), before);
        }
    }
}

TEST_F(OfficeUsers, AStatusTextGoesToTheOthersAndIntoTheActivities)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    msg_cr_change_user_status request;
    request.status_text = "in a meeting";
    auto response = ask<msg_sr_change_user_status>(alice, request);
    ASSERT_TRUE(response);
    EXPECT_TRUE(response->success);
    auto told = notice_as<msg_sn_user_activity>(bob);
    ASSERT_TRUE(told && told->activity);
    EXPECT_EQ(told->activity->username, "alice");
    EXPECT_EQ(told->activity->status_text, "in a meeting");
    EXPECT_EQ(notice(alice), nullptr);

    std::vector<std::unique_ptr<vellumcrest_user_activity>> activities;
    ASSERT_TRUE(IsOk(store_->activities(activities)));
    ASSERT_EQ(activities.size(), 2u) << "alice's and bob's, both online";
    EXPECT_EQ(activities[0]->username, "alice");
    EXPECT_EQ(activities[0]->status_text, "in a meeting");
    // Bob has set no status text, so his stays empty: alice's text must not spread to the other
    // activities.
    EXPECT_EQ(activities[1]->status_text, "");

    // A session that has ended is no longer told.
    {
        // A second session for bob, which ends with the block while his first one stays open. The
        // next status change must still be answered although one of the sessions is gone.
        connection gone = joined("bob", kBobPassphrase);
    }
    request.status_text = "back";
    ASSERT_TRUE(ask<msg_sr_change_user_status>(alice, request));
}

} // namespace
