// Chat sessions: opening a chat (sorted names, key records, signature over a
// known digest), joining it as each participant, the trust a chat deserves,
// forged sessions from other clients, which are refused with the logged
// reason and never end the process, and messages under the chat key of the
// current crypto session only.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "object_test_support.h"
#include "support/chat_participants.h"
#include "support/fatal_cases.h"
#include "support/key_session.h"
#include "support/log_capture.h"
#include "support/status_assertions.h"
#include "support/test_users.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <functional>
#include <string>
#include <vector>

using namespace vc::test;

namespace {

using session_ptr = std::unique_ptr<vellumcrest_chat_session>;

// Gives the four-byte little-endian form that numbers have in the signed digest.
Bytes le32(std::int32_t value)
{
    Bytes bytes(4);
    vc::store_le32(bytes.data(), static_cast<std::uint32_t>(value));
    return bytes;
}

Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// Copies the buffer into a plain byte vector, so that it can be joined with others and compared
// with ==.
Bytes bytes_of(const ClearBuffer& buffer)
{
    return Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
}

// Hashes through OpenSSL directly, so the expected digest does not come from the crypto manager
// under test. The output starts at the largest digest size and is cut to the length actually
// written.
Bytes sha256(const Bytes& input)
{
    Bytes out(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), out.data(), &length, EVP_sha256(), nullptr);
    out.resize(length);
    return out;
}

// What another client receives: the session written and read back.
session_ptr received(vellumcrest_chat_session& session)
{
    // The copy holds only what is serialized. The opened chat key is not part of that, so a
    // received session has to call fetch_key before it can read or write messages.
    session_ptr read;
    EXPECT_TRUE(IsOk(read_envelope(serialize_to_bytes(session), read)));
    return read;
}

// Only status_text is compared after the trip; the user name is a fixed filler.
vellumcrest_user_activity message(const std::string& words)
{
    vellumcrest_user_activity sent;
    sent.username = "chat";
    sent.status_text = words;
    return sent;
}

// The message encrypted in one session and read in the other.
::testing::AssertionResult carries_message(vellumcrest_crypto_manager& crypto,
                                           const vellumcrest_chat_session& from,
                                           const vellumcrest_chat_session& to, const std::string& words)
{
    // The return value tells which side failed and with what reason, so a caller sees whether
    // sending, reading or the content went wrong.
    vellumcrest_user_activity sent = message(words);
    ClearBuffer encrypted;
    if (const vc::Status status = from.set_object_with_key(crypto, &sent, encrypted); !status)
        return ::testing::AssertionFailure() << "not sent: " << status.reason();
    std::unique_ptr<vellumcrest_serialized_object> read;
    if (const vc::Status status =
            to.get_object_with_key(crypto, encrypted, &vellumcrest_engine_serializer::object_builder,
                                   vellumcrest_user_activity::kClassTag, read);
        !status)
        return ::testing::AssertionFailure() << "not read: " << status.reason();
    // The cast relies on get_object_with_key having been given this class tag: it refuses a
    // message that holds another class.
    const auto& activity = static_cast<const vellumcrest_user_activity&>(*read);
    if (activity.status_text != words)
        return ::testing::AssertionFailure() << "read \"" << activity.status_text << "\"";
    return ::testing::AssertionSuccess();
}

class ChatSessionTest : public ::testing::Test
{
protected:
    // A chat opened by the named user with every participant at the time.
    session_ptr open_chat(const std::string& opener, std::int64_t key_time = ChatParticipants::kChatKeyTime)
    {
        // The names are passed out of order on purpose, so each chat opened here also depends on
        // set_shared_key sorting them.
        auto session = std::make_unique<vellumcrest_chat_session>();
        EXPECT_TRUE(IsOk(session->set_shared_key(crypto, people.user(opener), {"Carol", "bob", "alice"},
                                                 key_time, people.users)));
        return session;
    }

    // Members are built in the order they are declared. The crypto session has to come first,
    // because the reference and the participants' keys are made from it.
    KeySession key_session;
    vellumcrest_crypto_manager& crypto = key_session.crypto;
    ChatParticipants people{crypto};
};

TEST_F(ChatSessionTest, OpeningSortsNamesIgnoringCaseSharesPerParticipantAndSignsTheDigest)
{
    // Bob opens because he sorts into the middle: the open index is then 1, and the key records
    // have to skip a place between alice and Carol.
    const session_ptr opened = open_chat("bob");
    const session_ptr session = received(*opened);
    // Writing what was read gives the same bytes again, so the checks below on the copy hold for
    // the original too.
    EXPECT_EQ(serialize_to_bytes(*session), serialize_to_bytes(*opened));

    // A plain byte order would put "Carol" first, since capitals sort before small letters.
    EXPECT_EQ(session->participant_names(), (std::vector<std::string>{"alice", "bob", "Carol"}));
    EXPECT_EQ(session->get_open_index(), 1);
    EXPECT_EQ(session->get_open_username(), "bob");
    // Carol's key set valid at the chat's time is her first one.
    EXPECT_EQ(session->key_indexes(), (std::vector<std::int32_t>{0, 0, 0}));
    // There is one record for each participant except the opener, who made the chat key, so three
    // participants give two records in the order of the names.
    ASSERT_EQ(session->key_records().size(), 2u);
    const char* const members[] = {"alice", "Carol"};
    for (std::size_t i = 0; i < 2; ++i) {
        const vellumcrest_object_key& record = *session->key_records()[i];
        EXPECT_EQ(record.get_recipient_name(), members[i]);
        EXPECT_EQ(record.get_sharer_name(), "bob");
        EXPECT_EQ(record.get_recipient_key_index(), 0);
        EXPECT_EQ(record.get_sharer_key_index(), 0);
        EXPECT_NE(record.get_shared_key().wrapped_key.GetSize(), 0u);
    }
    // The letter case is ignored for sorting only; membership needs the exact spelling.
    EXPECT_TRUE(session->has_participant("Carol"));
    EXPECT_FALSE(session->has_participant("carol"));
    EXPECT_TRUE(IsOk(session->check_well_formed()));

    ClearBuffer digest;
    session->calculate_digest(crypto, 0, digest);
    // After the leading number, each name in sorted order is followed by its key index, and the
    // wrapped chat key comes last. A change to the order or the width of these parts would
    // invalidate the signatures of existing chats.
    EXPECT_EQ(bytes_of(digest),
              sha256(concat({le32(1), text("alice"), le32(0), text("bob"), le32(0), text("Carol"), le32(0),
                             bytes_of(session->wrapped_chat_key())})));
    EXPECT_EQ(session->signature().signer_user_name, "bob");
    EXPECT_EQ(session->signature().key_index, 0);
    EXPECT_TRUE(IsOk(session->verify_signature(people.users, crypto)));
    // The opener's own object can use the chat key at once, the received copy cannot.
    EXPECT_TRUE(opened->has_chat_key(crypto));
    EXPECT_FALSE(session->has_chat_key(crypto));
}

TEST_F(ChatSessionTest, AChatOfTheOpenerAloneHasNoKeyRecordsAndIsSigned)
{
    vellumcrest_chat_session opened;
    // By the late key time Carol's second key set counts as well, which is why index 1 is expected
    // below.
    ASSERT_TRUE(IsOk(opened.set_shared_key(crypto, *people.carol, {"Carol"}, ChatParticipants::kLateKeyTime,
                                           people.users)));
    const session_ptr session = received(opened);
    EXPECT_TRUE(session->key_records().empty());
    EXPECT_EQ(session->get_open_index(), 0);
    // The opener signs with its newest key set.
    EXPECT_EQ(session->key_indexes(), (std::vector<std::int32_t>{1}));
    EXPECT_NE(session->wrapped_chat_key().GetSize(), 0u);
    EXPECT_TRUE(IsOk(session->verify_signature(people.users, crypto)));
    // The opener's object serves as both ends, because no received copy of this chat could obtain
    // the key.
    EXPECT_TRUE(carries_message(crypto, opened, opened, "note to self"));
    // Nobody holds a key record to join with, the opener included.
    EXPECT_TRUE(IsRefused(session->fetch_key(crypto, people.users, *people.carol),
                          "vellumcrest_chat_session::get_shared_key: missing key"));
}

TEST_F(ChatSessionTest, EveryParticipantJoinsAChatOpenedByAnyOfThem)
{
    // With three participants this covers all six pairs of opener and joiner, so each position in
    // the sorted list is tried in both roles.
    for (const std::string& opener : people.names()) {
        const session_ptr opened = open_chat(opener);
        for (const std::string& member : people.names()) {
            if (member == opener)
                continue;
            SCOPED_TRACE(opener + " opened, " + member + " joins");
            // A new copy for each member, so that a key fetched by one cannot let the next one
            // pass.
            const session_ptr joined = received(*opened);
            ASSERT_TRUE(IsOk(joined->fetch_key(crypto, people.users, people.user(member))));
            // Both directions are tried: the joiner must hold the same chat key as the opener, not
            // merely one that can read.
            EXPECT_TRUE(carries_message(crypto, *opened, *joined, "from " + opener));
            EXPECT_TRUE(carries_message(crypto, *joined, *opened, "from " + member));
        }
    }
}

TEST_F(ChatSessionTest, TheWeakestParticipantGivesTheChatsTrustAndANewerKeyIsUntrusted)
{
    // The trust source knows alice and Carol as fully trusted throughout, so bob's level or the
    // key time decides each result. In the first case everyone is fully trusted, and the result is
    // still untrusted because the chat uses Carol's older key set.
    struct Case
    {
        const char* what;
        std::int64_t key_time;
        std::int32_t bob_level; // alice and Carol Fully trusted
        bool bob_known;
        std::int32_t expected;
    } cases[] = {
        {"Carol has a key set newer than the chat's", ChatParticipants::kChatKeyTime, kTrustFull, true,
         kTrustUntrusted},
        {"every newest key, every one trusted", ChatParticipants::kLateKeyTime, kTrustFull, true, kTrustFull},
        {"one indirectly trusted", ChatParticipants::kLateKeyTime, kTrustIndirect, true, kTrustIndirect},
        {"one untrusted", ChatParticipants::kLateKeyTime, kTrustUntrusted, true, kTrustUntrusted},
        {"one unknown to the trust source", ChatParticipants::kLateKeyTime, kTrustFull, false,
         kTrustUntrusted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Bob's level is set anew in each round, so no case depends on the one before. The removal
        // has to follow it, or the unknown user would be known again.
        people.trust.add(*people.bob, c.bob_level);
        if (!c.bob_known)
            people.trust.remove("bob");
        const session_ptr opened = open_chat("alice", c.key_time);
        EXPECT_EQ(received(*opened)->get_trust_level(people.trust), c.expected);
    }

    // The last case removed bob from the trust source, so the level alone would be untrusted here
    // anyway. The unchanged snapshot count and the log line are what show that the shape check
    // decided.
    const session_ptr forged = received(*open_chat("alice", ChatParticipants::kLateKeyTime));
    forged->key_indexes().pop_back();
    LogCapture log;
    // Taken after the session is opened and read back, so that only get_trust_level can raise the
    // count.
    const int snapshots = people.trust.snapshots;
    EXPECT_EQ(forged->get_trust_level(people.trust), kTrustUntrusted);
    EXPECT_EQ(people.trust.snapshots, snapshots) << "a malformed session is judged before any lookup";
    EXPECT_TRUE(
        log.contains("vellumcrest_chat_session::get_trust_level: malformed chat session is untrusted"));
}

TEST_F(ChatSessionTest, ForgedSessionsAreRefusedWithTheLoggedReasonAndNobodyJoins)
{
    // The two prefixes name the stage that refuses. Shape errors come from check_well_formed,
    // which verify_signature runs first; the others pass the shape check and fail on the signer,
    // the key index or the signature.
    const std::string check = "vellumcrest_chat_session::check_well_formed: ";
    const std::string verify = "vellumcrest_chat_session::verify_signature: ";
    struct Case
    {
        const char* what;
        // Each forger changes a received copy. It also gets the participants, since one case has
        // to sign with another user's keys.
        std::function<void(vellumcrest_chat_session&, ChatParticipants&)> forge;
        std::string reason;
    } cases[] = {
        {"open index past the list", [](auto& s, auto&) { s.set_open_index(3); },
         check + "invalid open index"},
        {"open index of a new session", [](auto& s, auto&) { s.set_open_index(-1); },
         check + "invalid open index"},
        {"one key index fewer than names", [](auto& s, auto&) { s.key_indexes().pop_back(); },
         check + "key indexes do not match the participants"},
        {"one key record fewer", [](auto& s, auto&) { s.key_records().pop_back(); },
         check + "key records do not match the participants"},
        {"a key record for the opener as well",
         [](auto& s, auto&) { s.key_records().push_back(std::make_unique<vellumcrest_object_key>()); },
         check + "key records do not match the participants"},
        {"a key record missing from its place", [](auto& s, auto&) { s.key_records()[0].reset(); },
         check + "missing key record"},
        {"a key record for a non-participant",
         [](auto& s, auto&) { s.key_records()[1]->set_recipient_name("mallory"); },
         check + "key record of another participant"},
        {"a key record from another sharer",
         [](auto& s, auto&) { s.key_records()[0]->set_sharer_name("Carol"); },
         check + "key record of another participant"},
        {"a key record for another key index",
         [](auto& s, auto&) { s.key_records()[1]->set_recipient_key_index(1); },
         check + "key record of another key index"},
        {"a participant twice",
         [](auto& s, auto&) {
             // The key record is renamed along with the name. Otherwise the mismatch between the
             // two would be a second error, and the case would not isolate the duplicate name.
             s.participant_names()[2] = "bob";
             s.key_records()[1]->set_recipient_name("bob");
         },
         check + "invalid participant name"},
        {"altered wrapped chat key", [](auto& s, auto&) { s.wrapped_chat_key()[0] ^= 0x01; },
         verify + "invalid signature"},
        {"a participant renamed with its key record",
         [](auto& s, auto&) {
             // With name and record changed alike the shape is consistent, so only the signature
             // can reveal the new name.
             s.participant_names()[2] = "Dave";
             s.key_records()[1]->set_recipient_name("Dave");
         },
         verify + "invalid signature"},
        {"Carol's newest key index claimed",
         [](auto& s, auto&) {
             // The index is changed in both places, again to pass the shape check. Carol really
             // has a key set 1, so it is the signed digest that protects the choice of key set.
             s.key_indexes()[2] = 1;
             s.key_records()[1]->set_recipient_key_index(1);
         },
         verify + "invalid signature"},
        {"signed by a participant other than the opener", [](auto& s, auto& p) { s.sign(p.crypto, *p.bob); },
         verify + "invalid username"},
        {"signed with another key index", [](auto& s, auto&) { s.signature().key_index = 1; },
         verify + "invalid open user key index"},
        {"opener and signature on a key set the opener lacks",
         [](auto& s, auto&) {
             // The opener's index, the sharer index of every record and the signature all agree on
             // 7. All comparisons between them succeed, and the refusal comes only when the
             // opener's key set 7 is looked up.
             s.key_indexes()[0] = 7;
             for (auto& record : s.key_records())
                 record->set_sharer_key_index(7);
             s.signature().key_index = 7;
         },
         verify + "invalid key index"},
        {"no signature", [](auto& s, auto&) { s.signature().clear(); },
         verify + "invalid open user key index"},
    };
    const session_ptr opened = open_chat("alice");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from its own copy of the one good chat, so forgeries do not add up.
        const session_ptr session = received(*opened);
        c.forge(*session, people);
        // The forged session is written and read once more, so the refusal is tested on what
        // another client would receive. Reading itself accepts these sessions; judging them is
        // left to verify_signature.
        const session_ptr forged = received(*session);
        LogCapture log;
        // Counted before the call, so that a shape error can be shown to cost no user lookup.
        const int fetches = people.users.fetches;
        EXPECT_TRUE(IsRefused(forged->verify_signature(people.users, crypto), c.reason));
        EXPECT_TRUE(log.contains(c.reason));
        if (c.reason.starts_with(check)) {
            EXPECT_EQ(people.users.fetches, fetches) << "the shape is checked before anyone is looked up";
        }
        // fetch_key gives one general reason whatever verify_signature found; the exact cause is
        // returned and logged by verify_signature.
        for (const char* member : {"bob", "Carol"}) {
            EXPECT_TRUE(IsRefused(forged->fetch_key(crypto, people.users, people.user(member)),
                                  "vellumcrest_chat_session::get_shared_key: invalid signature"));
        }
        EXPECT_FALSE(forged->has_chat_key(crypto));
    }

    // The session is untouched here. Only the opener is missing from the user source, so there is
    // no public key to check the signature with.
    TestUserSource without_opener;
    without_opener.add(*people.bob);
    without_opener.add(*people.carol);
    EXPECT_TRUE(
        IsRefused(received(*opened)->verify_signature(without_opener, crypto), verify + "user not found"));
}

TEST_F(ChatSessionTest, KeyRecordsThatDoNotOpenAreRefused)
{
    const session_ptr opened = open_chat("alice");
    // Records re-signed by the opener, so that only the keys are wrong.
    struct Case
    {
        const char* what;
        std::function<void(vellumcrest_chat_session&)> forge;
        // The first two cases fail at the member's own record. In the third that record opens, and
        // the failure comes one step later, when the chat key is unwrapped.
        std::string reason;
    } cases[] = {
        {"bob's shared key altered",
         [](auto& s) { s.key_records()[0]->get_shared_key().wrapped_key[0] ^= 0x01; },
         "key record does not open"},
        {"bob's record holds Carol's shared key",
         [](auto& s) { s.key_records()[0]->get_shared_key() = s.key_records()[1]->get_shared_key(); },
         "key record does not open"},
        {"wrapped chat key altered", [](auto& s) { s.wrapped_chat_key()[0] ^= 0x01; },
         "chat key does not open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const session_ptr session = received(*opened);
        c.forge(*session);
        // Without the new signature fetch_key would stop at "invalid signature" and never try the
        // keys; the assertion below makes sure that the signature holds.
        session->sign(crypto, *people.alice);
        ASSERT_TRUE(IsOk(session->verify_signature(people.users, crypto)));
        EXPECT_TRUE(IsRefused(session->fetch_key(crypto, people.users, *people.bob),
                              "vellumcrest_chat_session::get_shared_key: " + c.reason));
        // A failed fetch must leave no key behind, or the session would look joined.
        EXPECT_FALSE(session->has_chat_key(crypto));
    }
    // A user who is no participant has no key record.
    auto dave = make_user_with_keys(crypto, "Dave", kSeedPassphrase);
    // Dave has keys of his own and the session is unaltered, so the missing record is the only
    // obstacle.
    EXPECT_TRUE(IsRefused(received(*opened)->fetch_key(crypto, people.users, *dave),
                          "vellumcrest_chat_session::get_shared_key: missing key"));
}

TEST_F(ChatSessionTest, AfterANewCryptoSessionMessagesAreRefusedUntilTheKeyIsFetchedAgain)
{
    const session_ptr opened = open_chat("alice");
    const session_ptr joined = received(*opened);
    // Both objects hold a working key at this point, which the message proves; the refusals below
    // therefore come from the change of crypto session alone.
    ASSERT_TRUE(IsOk(joined->fetch_key(crypto, people.users, *people.carol)));
    ASSERT_TRUE(carries_message(crypto, *opened, *joined, "before"));

    // The chat objects live on, but the keys they fetched belonged to the session closed here.
    crypto.close_session();
    crypto.initialize_session();
    vellumcrest_user_activity sent = message("after");
    ClearBuffer encrypted;
    // Opener and joiner are affected alike, and sending is refused, not treated as misuse.
    for (const vellumcrest_chat_session* session : {opened.get(), joined.get()}) {
        EXPECT_FALSE(session->has_chat_key(crypto));
        EXPECT_TRUE(
            IsRefused(session->set_object_with_key(crypto, &sent, encrypted),
                      "vellumcrest_chat_session::set_object_with_key: no chat key in this crypto session"));
    }

    // The users' own keys were lost with the old crypto session too. They have to be opened again
    // first, because fetch_key needs them to open the key record.
    people.reopen_keys(*people.carol);
    people.reopen_keys(*people.bob);
    ASSERT_TRUE(IsOk(joined->fetch_key(crypto, people.users, *people.carol)));
    // The opener has no key record and cannot fetch the key again, so bob joins from a copy to
    // give Carol a partner.
    const session_ptr rejoined = received(*opened);
    ASSERT_TRUE(IsOk(rejoined->fetch_key(crypto, people.users, *people.bob)));
    EXPECT_TRUE(carries_message(crypto, *joined, *rejoined, "after"));
}

TEST_F(ChatSessionTest, MessagesThatDoNotDecryptOrReadAreRefused)
{
    const session_ptr opened = open_chat("Carol");
    const session_ptr joined = received(*opened);
    ASSERT_TRUE(IsOk(joined->fetch_key(crypto, people.users, *people.alice)));
    vellumcrest_user_activity sent = message("hello");
    ClearBuffer encrypted;
    ASSERT_TRUE(IsOk(opened->set_object_with_key(crypto, &sent, encrypted)));

    // The alteration is made on a copy, because the intact message is still needed by the other
    // cases.
    ClearBuffer altered = encrypted;
    altered[altered.GetSize() - 1] ^= 0x01;
    // This chat has the same participants but was opened separately, so it has another chat key.
    const session_ptr stranger = open_chat("bob");
    const session_ptr never_joined = received(*opened);
    struct Case
    {
        const char* what;
        // The table holds references, so the sessions and buffers above have to outlive it.
        const vellumcrest_chat_session& reader;
        const ClearBuffer& bytes;
        std::uint32_t class_tag;
        // The reasons mark three stages: no key to try, a message that does not decrypt, and one
        // that decrypts but holds another class than the one asked for.
        std::string reason;
    } cases[] = {
        {"altered message", *joined, altered, vellumcrest_user_activity::kClassTag,
         "message does not decrypt"},
        {"another chat's key", *stranger, encrypted, vellumcrest_user_activity::kClassTag,
         "message does not decrypt"},
        {"another class", *joined, encrypted, vellumcrest_chat_session::kClassTag, "message does not read"},
        {"a chat never joined", *never_joined, encrypted, vellumcrest_user_activity::kClassTag,
         "no chat key in this crypto session"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<vellumcrest_serialized_object> read;
        LogCapture log;
        EXPECT_TRUE(IsRefused(c.reader.get_object_with_key(crypto, c.bytes,
                                                           &vellumcrest_engine_serializer::object_builder,
                                                           c.class_tag, read),
                              "vellumcrest_chat_session::get_object_with_key: " + c.reason));
        // The output stays null on each refusal, so a caller cannot pick up a partly read object.
        EXPECT_EQ(read, nullptr);
        EXPECT_TRUE(log.contains("vellumcrest_chat_session::get_object_with_key: " + c.reason));
    }
}

TEST_F(ChatSessionTest, AParticipantWithoutAKeyAtTheTimeOrUnknownLeavesTheSessionUnopened)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        // One unit before the first key time nobody has a valid key set yet, while the names in
        // that case are all known.
        std::int64_t key_time;
        std::string reason;
    } cases[] = {
        {"no key set stamped yet", {"alice", "bob"}, ChatParticipants::kFirstKeyTime - 1, "missing key"},
        {"a name the users lack", {"alice", "mallory"}, ChatParticipants::kChatKeyTime, "user not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        vellumcrest_chat_session session;
        // Missing keys and unknown names depend on data from outside, so they are refused; the
        // errors of the calling code are fatal in the death test below.
        EXPECT_TRUE(
            IsRefused(session.set_shared_key(crypto, *people.alice, c.names, c.key_time, people.users),
                      "vellumcrest_chat_session::set_shared_key: " + c.reason));
        // A refused call leaves the session as new, with no names, index or key that could be
        // mistaken for an open chat.
        EXPECT_EQ(session.get_open_index(), vellumcrest_chat_session::kNoOpenIndex);
        EXPECT_TRUE(session.participant_names().empty());
        EXPECT_FALSE(session.has_chat_key(crypto));
    }
}

// Each misuse builds what it needs in the child process.
void open_as(const std::vector<std::string>& names, bool with_key_record)
{
    KeySession session;
    ChatParticipants people(session.crypto);
    vellumcrest_chat_session chat;
    // An empty record is enough, since it is the presence of any record that makes the session
    // unfit for opening.
    if (with_key_record)
        chat.key_records().push_back(std::make_unique<vellumcrest_object_key>());
    (void)chat.set_shared_key(session.crypto, *people.alice, names, ChatParticipants::kChatKeyTime,
                              people.users);
}

TEST(ChatSessionDeathTest, TheProgramsOwnMisuseIsFatal)
{
    static const FatalCase cases[] = {
        {"the current user is no participant",
         [] {
             // open_as always opens as alice, so a list without her leaves the current user out.
             open_as({"bob", "Carol"}, false);
         },
         "vellumcrest_chat_session::set_shared_key"},
        {"no participants", [] { open_as({}, false); }, "vellumcrest_chat_session::set_shared_key"},
        {"a participant twice",
         [] {
             open_as({"alice", "bob", "bob"}, false);
         },
         "vellumcrest_chat_session::set_shared_key"},
        {"a session that already holds key records",
         [] {
             // The names are valid here, which leaves the record added beforehand as the only
             // error.
             open_as({"alice", "bob"}, true);
         },
         "vellumcrest_chat_session::set_shared_key"},
        {"the opener of a new session", [] { (void)vellumcrest_chat_session().get_open_username(); },
         "vellumcrest_chat_session::get_open_username"},
        {"no message to send",
         [] {
             // A new session has no chat key either, which alone would only be refused. The fatal
             // end therefore shows that the null object is checked before the key.
             KeySession session;
             ClearBuffer out;
             (void)vellumcrest_chat_session().set_object_with_key(session.crypto, nullptr, out);
         },
         "vellumcrest_chat_session::set_object_with_key"},
    };
    // Each case carries the name of the operation expected in the fatal line, so a case that dies
    // in another function does not pass.
    expect_fatal_cases(cases);
}

} // namespace
