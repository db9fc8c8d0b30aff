// Requests on keys and private data over socket-free sessions: private data
// (counter + 1, unseen by others), signatures on other users' key sets (made
// by the session's user, stored in the signed key sets), and the recovery
// exchanges: material only for an officer or agent and never the login
// digest, a disclosure by an agent, a recovery by the coordinator whose new
// pass phrase then logs the user in.
#include "engine/foundation/containers/vellumcrest_clone_owned.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "support/test_user_source.h"
#include "user_requests_fixture.h"

#include <functional>

namespace {

using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;

// Sends key and recovery requests through office sessions and checks each answer against the
// record the store then holds. A test changes a client-side copy of a user, wraps it in a request,
// passes it to ask and reads the result back through stored or a notice to another session. In the
// recovery tests a copy fetched with material is worked on locally and has no effect until it is
// sent back. The tests share alice_, bob_ and the store; olga_ and dave_ stay null until a test
// creates them, which must happen before users() is called for a source that should hold them.
class OfficeKeys : public vc::test::UserRequestsTest
{
protected:
    // Alice's signature on the user's current key set, as her client sends it.
    std::unique_ptr<vellumcrest_user_key_signature> signature_on(vellumcrest_user& user,
                                                                 vellumcrest_user& signer)
    {
        // The signer works on a clone, so whatever signing does to the key set stays out of the
        // caller's user. That lets a test sign bob_ several times from the same starting state.
        std::unique_ptr<vellumcrest_user> copy = user.clone();
        auto signature = std::make_unique<vellumcrest_user_key_signature>();
        signature->username = user.get_username();
        // Ties the signature to the key set that is current now; the office looks the set up by
        // this index and refuses one it does not know.
        signature->key_index = user.get_key_index();
        signature->signature = *signer.sign_user_key_set(*copy, keys_.crypto, true);
        return signature;
    }

    // The last_known value decides the form of a successful answer: the store's newest timestamp
    // gets back timestamps only, while 0 marks the client as stale and gets the whole record.
    std::unique_ptr<msg_sr_set_user_key_signatures>
    sign(connection& c, std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures,
         std::uint64_t last_known)
    {
        msg_cr_set_user_key_signatures request;
        request.last_known_user_timestamp = last_known;
        request.signatures = std::move(signatures);
        return ask<msg_sr_set_user_key_signatures>(c, request);
    }

    // Returns null for a missing answer, for a refusal and for an answer without a user alike. A
    // test that has to check the reason of a refusal must send the request itself and read
    // error_text.
    std::unique_ptr<vellumcrest_user> material(connection& c, const std::string& name)
    {
        msg_cr_get_user_key_recovery_material request;
        request.user_name = name;
        request.user_timestamp = 1;
        auto response = ask<msg_sr_get_user_key_recovery_material>(c, request);
        if (response == nullptr || !response->success)
            return nullptr;
        return std::move(response->user);
    }

    vc::test::TestUserSource users()
    {
        vc::test::TestUserSource source;
        for (const vellumcrest_user* user : {alice_.get(), bob_.get()})
            source.add(*user);
        // Goes over the addresses of the two pointers because a unique_ptr cannot be copied into
        // an initializer list. The null check leaves out users the running test has not created.
        for (const auto* user : {&olga_, &dave_})
            if (*user)
                source.add(**user);
        return source;
    }

    // Bob enrolled in account recovery with alice as his one agent, stored
    // as his client would have sent it; olga an officer who coordinates.
    void enrol_bob()
    {
        // Olga has to exist before users() runs, or the source used for the enrolment would not
        // hold her.
        olga_ = keyed_user("olga", "olga pass phrase", true, {});
        const vc::test::TestUserSource source = users();
        // Both counts are 1 for the single agent, so alice's disclosure alone is enough for the
        // recovery later. The two-agent test passes 2 and 2 instead.
        ASSERT_TRUE(IsOk(bob_->enroll_in_account_recovery(
            keys_.crypto, source, 1, 1, {"alice"}, static_cast<std::int64_t>(store_->newest_timestamp()))));
        // Written straight to the store, not through a session, so the enrolment is in place
        // before anyone joins and leaves no notice behind. The enrolment above changed only the
        // bob_ object.
        ASSERT_TRUE(IsOk(store_->put_user(*bob_)));
    }

    std::unique_ptr<vellumcrest_user> olga_;
    std::unique_ptr<vellumcrest_user> dave_;
};

TEST_F(OfficeKeys, PrivateDataCountsUpAndStaysWithTheUser)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    // Taken before the first change, so that both rounds compare with the same value and a
    // timestamp moved by either of them would show.
    const std::int64_t timestamp = stored("alice")->get_timestamp();
    for (std::uint32_t expected : {1u, 2u}) {
        vellumcrest_user_activity options;
        options.status_text = "options " + std::to_string(expected);
        msg_cr_modify_user_private_data request;
        // Each round clones the same unchanged alice_, so the 2 expected in the second round has
        // to come from the record the office stored in the first, not from a count kept by the
        // client.
        request.user = alice_->clone();
        request.user->set_private_data(keys_.crypto, &options);
        auto response = ask<msg_sr_modify_user_private_data>(alice, request);
        ASSERT_TRUE(response && response->success) << (response ? response->error_text : "");
        EXPECT_EQ(response->user_sync_counter, expected);
        std::unique_ptr<vellumcrest_user> after = stored("alice");
        EXPECT_EQ(after->get_private_data_number(), expected);
        EXPECT_EQ(after->get_timestamp(), timestamp) << "others need not see it";
        // Replacing the private data must not wipe the digest alice logs in with.
        EXPECT_TRUE(after->hashed_passphrase().is_set());
    }
    // Bob joined before both changes, so a notice about either would be waiting for him here.
    EXPECT_EQ(notice(bob), nullptr);

    // Alice's session sends bob's record. The refusal alone would not prove that nothing was
    // written, so bob's stored counter is checked to be still 0.
    msg_cr_modify_user_private_data other;
    other.user = bob_->clone();
    auto refused = ask<msg_sr_modify_user_private_data>(alice, other);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);
    EXPECT_EQ(stored("bob")->get_private_data_number(), 0u);
}

TEST_F(OfficeKeys, SignaturesGoIntoTheSignedKeySetsAndAStaleClientGetsTheRecordWhole)
{
    connection alice = joined();
    connection bob = joined("bob", kBobPassphrase);
    for (const bool stale : {false, true}) {
        SCOPED_TRACE(stale ? "stale" : "up to date");
        std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures;
        signatures.push_back(signature_on(*bob_, *alice_));
        // The newest timestamp is read before the request goes out, so the up-to-date client knows
        // of everything except the change it is about to cause.
        auto response = sign(alice, std::move(signatures), stale ? 0 : store_->newest_timestamp());
        ASSERT_TRUE(response);
        ASSERT_TRUE(response->success) << response->error_text;
        ASSERT_EQ(response->signature_timestamps.size(), 1u);
        std::unique_ptr<vellumcrest_user> signed_bob = stored("bob");
        // The signature is looked up by the signer's name inside the key set it covers, which
        // shows it was merged into bob's stored record and not merely accepted.
        EXPECT_NE(signed_bob->get_key_set(signed_bob->get_key_index()).get_signature("alice"), nullptr);
        if (stale) {
            // A 0 in place of the timestamp goes together with the full record in users: the stale
            // client cannot just move its timestamp forward, since it may lack earlier changes
            // too.
            EXPECT_EQ(response->signature_timestamps[0], 0u);
            ASSERT_EQ(response->users.size(), 1u);
            EXPECT_EQ(response->users[0]->get_username(), "bob");
            // The record goes to alice, not to bob himself, so it must come without his login
            // digest.
            EXPECT_FALSE(response->users[0]->hashed_passphrase().is_set());
        } else {
            EXPECT_EQ(response->signature_timestamps[0],
                      static_cast<std::uint64_t>(signed_bob->get_timestamp()));
            EXPECT_TRUE(response->users.empty());
        }
        // Reads one notice in each round; left in the queue, the notice of the first round would
        // be taken for that of the second.
        auto told = notice_as<msg_sn_modify_user>(bob);
        ASSERT_TRUE(told && told->user);
        EXPECT_EQ(told->user->get_username(), "bob");
    }
}

// One way to spoil a valid signature, with a fragment that must occur in the error text. The
// fragment ties the refusal to the intended rule, so a request refused for another reason fails
// the test.
struct SignatureCase
{
    const char* label;
    std::function<void(vellumcrest_user_key_signature&)> spoil;
    const char* refusal;
};

TEST_F(OfficeKeys, SignaturesAreRefusedTogetherUnlessAllAreTheSessionUsersOnKnownKeySets)
{
    // Each entry changes a single field of a signature that is otherwise good. The first one
    // alters only the signer's name, which the office compares with the user of the session.
    const SignatureCase cases[] = {
        {"made by another user", [](auto& s) { s.signature.signer_user_name = "bob"; }, "not made by alice"},
        {"unknown user", [](auto& s) { s.username = "mallory"; }, "no user mallory"},
        {"no such key set", [](auto& s) { s.key_index = 7; }, "no key set 7"},
        {"own key set", [](auto& s) { s.username = "alice"; }, "own key set"},
    };
    connection alice = joined();
    for (const SignatureCase& test : cases) {
        SCOPED_TRACE(test.label);
        const std::int64_t before = stored("bob")->get_timestamp();
        std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures;
        signatures.push_back(signature_on(*bob_, *alice_)); // a good one first: all or nothing
        signatures.push_back(signature_on(*bob_, *alice_));
        // Only the last signature is spoiled. An office that stored them one by one would already
        // have written the good one before it met the bad one.
        test.spoil(*signatures.back());
        auto response = sign(alice, std::move(signatures), store_->newest_timestamp());
        ASSERT_TRUE(response);
        EXPECT_FALSE(response->success);
        EXPECT_NE(response->error_text.find(test.refusal), std::string::npos) << response->error_text;
        // An unchanged timestamp on bob's record shows that the good signature was not stored
        // either.
        EXPECT_EQ(stored("bob")->get_timestamp(), before);
    }
    // A request without any signature is refused as well, not answered as a success with nothing
    // to do.
    auto empty = sign(alice, {}, 0);
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->success);
}

TEST_F(OfficeKeys, RecoveryMaterialGoesToOfficersAndAgentsAndNeverHoldsTheLoginDigest)
{
    enrol_bob();
    connection alice = joined();
    std::unique_ptr<vellumcrest_user> got = material(alice, "bob");
    ASSERT_TRUE(got);
    EXPECT_TRUE(got->is_enrolled_in_account_recovery());
    // Alice needs the enrolment to help bob, but nothing that concerns his pass phrase: the
    // digest, the key derived for it and the history must all be empty.
    EXPECT_FALSE(got->hashed_passphrase().is_set());
    EXPECT_FALSE(got->passphrase_key().is_valid());
    EXPECT_EQ(got->passphrase_history().GetSize(), 0u);

    connection bob = joined("bob", kBobPassphrase);
    EXPECT_EQ(material(bob, "alice"), nullptr) << "bob is neither officer nor agent of alice";
    // An unknown name gives no material either; the helper returns the same null as for the
    // refusal above.
    EXPECT_EQ(material(alice, "mallory"), nullptr);
}

TEST_F(OfficeKeys, AnAgentDisclosesAndTheCoordinatorRecoversAndTheNewPassphraseLogsIn)
{
    enrol_bob();
    // Built after the enrolment, so the source holds both olga and bob's enrolled record.
    const vc::test::TestUserSource source = users();
    const auto time = static_cast<std::int64_t>(store_->newest_timestamp());

    // Refused first: a disclosure by someone who is not an agent, one that
    // changes the enrolment, and a recovery by someone who is not the coordinator.
    connection olga = joined("olga", "olga pass phrase");
    // Olga may read the material as an officer although she is no agent. This copy, fetched before
    // any disclosure, also serves for the early recovery below, which is why the request takes a
    // clone.
    std::unique_ptr<vellumcrest_user> by_olga = material(olga, "bob");
    ASSERT_TRUE(by_olga);
    msg_cr_disclose_user_key_recovery_material not_agent;
    not_agent.user = by_olga->clone();
    auto refused = ask<msg_sr_disclose_user_key_recovery_material>(olga, not_agent);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->error_text.find("not a recovery agent"), std::string::npos) << refused->error_text;

    connection alice = joined();
    std::unique_ptr<vellumcrest_user> target = material(alice, "bob");
    ASSERT_TRUE(target);
    msg_cr_disclose_user_key_recovery_material changed_threshold;
    changed_threshold.user = target->clone();
    // Raises the threshold from 1 to 2 in a clone only. An agent may add disclosures but not alter
    // the enrolment, and target has to stay unaltered for the real disclosure later.
    changed_threshold.user->master_keys().account_recovery.threshold = 2;
    refused = ask<msg_sr_disclose_user_key_recovery_material>(alice, changed_threshold);
    ASSERT_TRUE(refused);
    EXPECT_NE(refused->error_text.find("only the disclosures"), std::string::npos) << refused->error_text;

    // Nobody has disclosed anything to olga yet, so the office does not accept her as coordinator.
    // The same request succeeds once alice's disclosure names her.
    msg_cr_recover_user_key early;
    early.user = by_olga->clone();
    auto not_yet = ask<msg_sr_recover_user_key>(olga, early);
    ASSERT_TRUE(not_yet);
    EXPECT_NE(not_yet->error_text.find("not the recovery coordinator"), std::string::npos)
        << not_yet->error_text;

    // Alice discloses her split to olga.
    ASSERT_TRUE(
        IsOk(target->disclose_account_recovery_splits(*alice_, keys_.crypto, source, {"olga"}, time, -1)));
    // The disclosure so far exists only in alice's copy; this request carries it to the office.
    msg_cr_disclose_user_key_recovery_material disclose;
    disclose.user = std::move(target);
    auto disclosed = ask<msg_sr_disclose_user_key_recovery_material>(alice, disclose);
    ASSERT_TRUE(disclosed);
    ASSERT_TRUE(disclosed->success) << disclosed->error_text;
    EXPECT_EQ(static_cast<std::uint64_t>(stored("bob")->get_timestamp()), disclosed->user_timestamp);
    EXPECT_TRUE(stored("bob")->hashed_passphrase().is_set()) << "a disclosure leaves the pass phrase";
    auto told = notice_as<msg_sn_modify_user>(olga);
    ASSERT_TRUE(told && told->user);
    EXPECT_TRUE(told->user->master_keys().is_set()) << "olga, an officer for bob, reads his enrolment";
    EXPECT_FALSE(told->user->hashed_passphrase().is_set());

    // Olga recovers bob's key under a new pass phrase.
    std::unique_ptr<vellumcrest_user> recovering = material(olga, "bob");
    // Fetched anew, because by_olga dates from before alice's disclosure and lacks the share that
    // olga needs.
    ASSERT_TRUE(recovering);
    vellumcrest_account_recovery_outcome outcome;
    ASSERT_TRUE(IsOk(recovering->recover_encryption_master_key_by_account_recovery(
        keys_.crypto, *olga_, ObfuscatedString("bob anew"), outcome)));
    msg_cr_recover_user_key recover;
    recover.user = std::move(recovering);
    auto recovered = ask<msg_sr_recover_user_key>(olga, recover);
    ASSERT_TRUE(recovered);
    ASSERT_TRUE(recovered->success) << recovered->error_text;
    // The recovery brings back the encryption master key only, so the old key set, index 0, is
    // marked as having lost its signing key.
    EXPECT_TRUE(stored("bob")->get_key_set(0).signing_key_lost);

    connection old_phrase = connect();
    // The handshake is checked apart from the login, so the failure expected next can only come
    // from the old pass phrase.
    ASSERT_TRUE(old_phrase.client->handshake());
    EXPECT_FALSE(old_phrase.client->login("office", "bob", kBobPassphrase).success);
    connection new_phrase = connect();
    EXPECT_TRUE(new_phrase.client->handshake_and_login("office", "bob", "bob anew"));
}

struct SecondDisclosureCase
{
    const char* label;
    // What dave's client does to alice's split in the copy it sends.
    std::function<void(vellumcrest_account_recovery_data&)> alice_split;
};

TEST_F(OfficeKeys, AnAgentsDisclosureKeepsTheOtherAgentsDisclosures)
{
    // Bob enrolled with alice and dave as agents, both needed; olga coordinates.
    olga_ = keyed_user("olga", "olga pass phrase", true, {});
    // Like olga, dave must be created before users() is called, since the enrolment names him as
    // an agent.
    dave_ = keyed_user("dave", "dave pass phrase", false, {});
    {
        const vc::test::TestUserSource source = users();
        ASSERT_TRUE(
            IsOk(bob_->enroll_in_account_recovery(keys_.crypto, source, 2, 2, {"alice", "dave"},
                                                  static_cast<std::int64_t>(store_->newest_timestamp()))));
        ASSERT_TRUE(IsOk(store_->put_user(*bob_)));
    }
    const vc::test::TestUserSource source = users();
    const auto time = static_cast<std::int64_t>(store_->newest_timestamp());
    connection alice = joined();
    connection dave = joined("dave", "dave pass phrase");
    // Dave fetches bob's record before alice discloses.
    std::unique_ptr<vellumcrest_user> daves_copy = material(dave, "bob");
    // This copy does not know of alice's disclosure. Every case below clones it, so each starts
    // from the same outdated state.
    ASSERT_TRUE(daves_copy);

    std::unique_ptr<vellumcrest_user> alices_copy = material(alice, "bob");
    ASSERT_TRUE(alices_copy);
    ASSERT_TRUE(IsOk(
        alices_copy->disclose_account_recovery_splits(*alice_, keys_.crypto, source, {"olga"}, time, -1)));
    msg_cr_disclose_user_key_recovery_material first;
    first.user = std::move(alices_copy);
    auto disclosed = ask<msg_sr_disclose_user_key_recovery_material>(alice, first);
    ASSERT_TRUE(disclosed && disclosed->success) << (disclosed ? disclosed->error_text : "");
    // Copied by value, since the record returned by stored is a temporary that is gone after this
    // statement. The copy is the reference for all cases.
    const vellumcrest_master_key_split alices_split =
        *stored("bob")->master_keys().account_recovery.find_split("alice");
    ASSERT_EQ(alices_split.disclosures.size(), 1u);

    const SecondDisclosureCase cases[] = {
        {"a copy from before alice's disclosure", [](auto&) {}},
        {"alice's disclosures dropped", [](auto& data) { data.find_split("alice")->disclosures.clear(); }},
        {"a disclosure planted in alice's split",
         [](auto& data) {
             // Gives alice's split a copy of dave's disclosure. The split then holds one entry,
             // just as the stored one does, so a count cannot reveal the swap; the comparison of
             // the encrypted shares below can.
             data.find_split("alice")->disclosures = vc::clone_owned(data.find_split("dave")->disclosures);
         }},
    };
    for (const SecondDisclosureCase& test : cases) {
        SCOPED_TRACE(test.label);
        std::unique_ptr<vellumcrest_user> sent = daves_copy->clone();
        ASSERT_TRUE(
            IsOk(sent->disclose_account_recovery_splits(*dave_, keys_.crypto, source, {"olga"}, time, -1)));
        // Runs after dave's own disclosure, because the last case copies that disclosure from his
        // split.
        test.alice_split(sent->master_keys().account_recovery);
        msg_cr_disclose_user_key_recovery_material second;
        second.user = std::move(sent);
        // Empties dave's queue of notices from alice's disclosure and from earlier rounds, so that
        // none of them stands before the answer.
        while (notice(dave) != nullptr) {
        }
        // The office does not refuse these copies, unlike one with a changed threshold: it takes
        // dave's disclosure and keeps its own stored version of alice's split.
        auto answer = ask<msg_sr_disclose_user_key_recovery_material>(dave, second);
        ASSERT_TRUE(answer && answer->success) << (answer ? answer->error_text : "");
        const std::unique_ptr<vellumcrest_user> bob_now = stored("bob");
        const vellumcrest_account_recovery_data& now = bob_now->master_keys().account_recovery;
        const vellumcrest_master_key_split* alice_now = now.find_split("alice");
        ASSERT_NE(alice_now, nullptr);
        ASSERT_EQ(alice_now->disclosures.size(), 1u) << "alice's disclosure stays as she made it";
        EXPECT_EQ(alice_now->disclosures[0]->encrypted_share, alices_split.disclosures[0]->encrypted_share);
        EXPECT_NE(now.find_split("dave")->find_disclosure("olga"), nullptr);
        EXPECT_TRUE(now.count_disclosures());
    }

    // Both disclosures together let olga recover bob's key.
    connection olga = joined("olga", "olga pass phrase");
    std::unique_ptr<vellumcrest_user> recovering = material(olga, "bob");
    // Two shares are needed here, so the recovery below works only if the stored record still
    // holds alice's disclosure beside dave's.
    ASSERT_TRUE(recovering);
    vellumcrest_account_recovery_outcome outcome;
    ASSERT_TRUE(IsOk(recovering->recover_encryption_master_key_by_account_recovery(
        keys_.crypto, *olga_, ObfuscatedString("bob anew"), outcome)));
    msg_cr_recover_user_key recover;
    recover.user = std::move(recovering);
    auto recovered = ask<msg_sr_recover_user_key>(olga, recover);
    ASSERT_TRUE(recovered && recovered->success) << (recovered ? recovered->error_text : "");
    connection new_phrase = connect();
    EXPECT_TRUE(new_phrase.client->handshake_and_login("office", "bob", "bob anew"));
}

} // namespace

namespace {

TEST_F(OfficeKeys, AnOfficerResetsAPassphraseWithTheAnswersAndOnlyTheCoordinatorMay)
{
    // Bob enrols with his own record and distributes the other half to
    // alice, the officer for him.
    const std::vector<ObfuscatedString> questions = {ObfuscatedString("First pet?")};
    const std::vector<ObfuscatedString> answers = {ObfuscatedString("Rex")};
    // This and the distribution below change only the bob_ object; the office learns of both
    // through the modify request that bob's own session sends.
    bob_->master_keys().split_encryption_master_key_for_password_reset(keys_.crypto, questions, answers);
    const vc::test::TestUserSource source = users();
    ASSERT_TRUE(IsOk(bob_->distribute_password_reset_data(
        keys_.crypto, source, "alice", static_cast<std::int64_t>(store_->newest_timestamp()))));
    connection bob = joined("bob", kBobPassphrase);
    msg_cr_modify_user enrol;
    enrol.user = bob_->clone();
    auto enrolled = ask<msg_sr_modify_user>(bob, enrol);
    ASSERT_TRUE(enrolled && enrolled->success) << (enrolled ? enrolled->error_text : "");

    // Alice joins only now, so the notice of bob's enrolment does not wait in her queue.
    connection alice = joined();
    EXPECT_EQ(notice(alice), nullptr) << "alice logged in after the change";
    std::unique_ptr<vellumcrest_user> target = material(alice, "bob");
    ASSERT_TRUE(target);
    // Alice's own keys and bob's answers both go into this step, which sets the new pass phrase in
    // her copy. The stored record keeps the old one until her recover request is accepted.
    ASSERT_TRUE(IsOk(target->recover_encryption_master_key_by_password_reset(
        keys_.crypto, *alice_, ObfuscatedString("bob reset"), questions, answers)));

    // Bob himself is not his coordinator.
    msg_cr_recover_user_key by_bob;
    // Bob sends the very record that alice sends next with success, so the refusal depends on
    // whose session asks, not on the content.
    by_bob.user = target->clone();
    auto refused = ask<msg_sr_recover_user_key>(bob, by_bob);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->success);

    msg_cr_recover_user_key recover;
    recover.user = std::move(target);
    auto recovered = ask<msg_sr_recover_user_key>(alice, recover);
    ASSERT_TRUE(recovered);
    ASSERT_TRUE(recovered->success) << recovered->error_text;
    // Bob's session, opened under the old pass phrase, is still there and is told of the change to
    // his record.
    EXPECT_TRUE(notice_as<msg_sn_modify_user>(bob));
    connection again = connect();
    EXPECT_TRUE(again.client->handshake_and_login("office", "bob", "bob reset"));
}

} // namespace
