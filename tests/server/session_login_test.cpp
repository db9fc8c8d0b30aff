// One connection's handshake and login round, driven by a scripted client
// straight into the socket-free session.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "office_session_harness.h"
#include "server/session/office_login_throttle.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using vc::office::received_message;
using vc::test::IsOk;
using vc::test::kAlicePassphrase;
using vc::test::office_test_client;
using OfficeSession = vc::test::OfficeSessionTest;

// A request of the tag with its fields at their defaults, owned records made
// empty (a message never writes a missing one).
std::unique_ptr<msg> default_request(std::uint32_t tag)
{
    // The object stays with the smart pointer only until release(); from there the raw pointer
    // owns it until the return wraps it again. The static_cast is unchecked, so the tag must be
    // that of a message class.
    std::unique_ptr<vellumcrest_serialized_object> object =
        vellumcrest_engine_serializer::object_builder(tag);
    auto* request = static_cast<msg*>(object.release());
    // dynamic_cast yields null for any other class, so each test passes over requests it does not
    // concern. A request with an owned record that is not listed here goes out with that record
    // missing, so a new class of that sort needs its own branch.
    if (auto* modify = dynamic_cast<msg_cr_modify_user*>(request))
        modify->user = std::make_unique<vellumcrest_user>();
    if (auto* owned = dynamic_cast<msg_cr_modify_user_private_data*>(request))
        owned->user = std::make_unique<vellumcrest_user>();
    if (auto* owned = dynamic_cast<msg_cr_disclose_user_key_recovery_material*>(request))
        owned->user = std::make_unique<vellumcrest_user>();
    if (auto* owned = dynamic_cast<msg_cr_recover_user_key*>(request))
        owned->user = std::make_unique<vellumcrest_user>();
    if (auto* manage = dynamic_cast<msg_cr_manage_users*>(request))
        manage->log_object = std::make_unique<vellumcrest_object>();
    if (auto* upload = dynamic_cast<msg_cr_upload_object_version_chunk*>(request))
        upload->change = std::make_unique<vellumcrest_object>();
    if (auto* chat = dynamic_cast<msg_cr_open_chat*>(request))
        chat->session = std::make_unique<vellumcrest_chat_session>();
    return std::unique_ptr<msg>(request);
}

TEST_F(OfficeSession, GreetingIsThePlainFirstPacketAndEverythingAfterTheKeyExchangeIsEncrypted)
{
    // The settings have to be in place before connect(): the greeting is already in the session's
    // output when connect() returns. The minimum version checked below is not set here and comes
    // from the fixture.
    settings_.greeting.latest_client_version = 0x0300013F;
    settings_.greeting.latest_client_comment = "newer build";
    settings_.greeting.keep_alive_seconds = 12;
    connection c = connect();

    // The first packet is an unencrypted package holding the greeting.
    const std::vector<std::uint8_t> first(c.session->output_data(),
                                          c.session->output_data() + c.session->output_size());
    // Only the unwrapping is checked here; the greeting's fields are compared below on the copy
    // the client parsed.
    ClearBuffer chunk;
    ASSERT_TRUE(
        IsOk(unwrap_unencrypted_package(first.data(), static_cast<std::uint32_t>(first.size()), chunk)));

    ASSERT_TRUE(c.client->handshake());
    const msg_sn_init& greeting = c.client->greeting();
    EXPECT_EQ(greeting.protocol_version, 15);
    EXPECT_EQ(greeting.minimum_client_version, 0x0300013Eu);
    EXPECT_EQ(greeting.latest_client_version, 0x0300013Fu);
    EXPECT_EQ(greeting.latest_client_comment, "newer build");
    EXPECT_EQ(greeting.keep_alive_interval, 12);
    EXPECT_EQ(greeting.transport_security_level, 0);
    EXPECT_GT(greeting.server_key_data.GetSize(), 0u);
    // msg_sr_init came under the session key as the server's second packet.
    EXPECT_TRUE(c.client->codec().is_encrypted());
    // The count includes the plain packet: one greeting and one encrypted msg_sr_init make 2.
    EXPECT_EQ(c.client->codec().receive_sequence(), 2u);

    // A login takes two client messages, a request and then a proof. With msg_cr_init before them
    // the server has received three.
    ASSERT_TRUE(c.client->login("office", "alice", kAlicePassphrase).server_proof_ok);
    ASSERT_EQ(c.received.size(), 3u);
    EXPECT_EQ(c.received[0].tag, 87u);
    EXPECT_FALSE(c.received[0].encrypted) << "msg_cr_init is the one plain client message";
    EXPECT_EQ(c.received[1].tag, 28u);
    EXPECT_TRUE(c.received[1].encrypted);
    EXPECT_TRUE(c.received[2].encrypted);
    EXPECT_TRUE(c.session->authenticated());
    EXPECT_EQ(c.session->user_name(), "alice");
}

TEST_F(OfficeSession, EveryTransportLevelCompletesTheHandshake)
{
    // Each level gets a connection of its own, made after the setting changes, because the level
    // is announced in the greeting.
    for (std::int32_t level : {0, 1, 2}) {
        settings_.greeting.transport_security_level = level;
        connection c = connect();
        ASSERT_TRUE(c.client->handshake()) << level;
        EXPECT_EQ(c.client->greeting().transport_security_level, level);
    }
}

// One row of the login table. The accepted flag drives all the checks at once: the answer's
// success, the server's proof and the session's own state must agree with it.
struct LoginCase
{
    const char* label;
    const char* office;
    const char* user;
    const char* passphrase;
    bool accepted;
};

TEST_F(OfficeSession, LoginAcceptsOnlyAnEnabledUserWithTheRightPassphrase)
{
    // Every refused row expects the same text, "login failed", so the answer does not tell a wrong
    // pass phrase from an unknown name, a disabled user or another office.
    const LoginCase cases[] = {
        {"right pass phrase", "office", "alice", kAlicePassphrase, true},
        {"names folded", "OFFICE", "Alice", kAlicePassphrase, true},
        {"wrong pass phrase", "office", "alice", "not it", false},
        {"another user's pass phrase", "office", "alice", vc::test::kBobPassphrase, false},
        {"unknown user", "office", "mallory", kAlicePassphrase, false},
        {"disabled user", "office", "carol", "pass phrase", false},
        {"other office", "elsewhere", "alice", kAlicePassphrase, false},
    };
    for (const LoginCase& test : cases) {
        vc::test::LogCapture log;
        connection c = connect();
        ASSERT_TRUE(c.client->handshake()) << test.label;
        const office_test_client::login_result result =
            c.client->login(test.office, test.user, test.passphrase);
        // An answer is required first, since a session that said nothing would also show no
        // success and could be taken for a refusal.
        ASSERT_TRUE(result.answered) << test.label;
        EXPECT_EQ(result.success, test.accepted) << test.label;
        EXPECT_EQ(result.server_proof_ok, test.accepted) << test.label;
        // The session's state is checked apart from the answer: a refusal on the wire would be
        // worth little if the session still counted the user as logged in.
        EXPECT_EQ(c.session->authenticated(), test.accepted) << test.label;
        if (test.accepted) {
            EXPECT_EQ(result.magic_number, store_->magic_number()) << test.label;
            EXPECT_FALSE(result.other_session_dropped) << test.label;
        } else {
            EXPECT_EQ(result.error_text, "login failed") << test.label;
            EXPECT_FALSE(c.session->closing()) << test.label << ": one failure leaves the connection";
        }
    }
}

TEST_F(OfficeSession, AMadeUpLoginIsTheSameForTheSameNameAndLooksLikeAStoredOne)
{
    // Performs only the first login step and returns the server's challenge without sending a
    // proof, so no failed proof is recorded. The checks inside are EXPECT because ASSERT returns
    // without a value, which a lambda returning an answer does not allow; a null answer is caught
    // by the ASSERT after the four calls.
    const auto challenge_for = [this](const char* user) {
        connection c = connect();
        EXPECT_TRUE(c.client->handshake());
        msg_cr_login login;
        login.request_id = 5;
        login.office_name = "office";
        login.user_name = user;
        EXPECT_TRUE(c.client->send(login));
        std::unique_ptr<msg_sr_login> answer = c.client->receive_as<msg_sr_login>();
        // Success is expected for the unknown names too: the first step accepts them like a stored
        // user, and the refusal comes only at the proof.
        EXPECT_TRUE(answer && answer->success);
        return answer;
    };
    // The four challenges come from four connections, so equal salts for "mallory" and "Mallory"
    // mean the salt follows from the folded name and not from anything kept per connection. A salt
    // that changed between tries would give away that the name is made up.
    const auto first = challenge_for("mallory");
    const auto again = challenge_for("Mallory");
    const auto other = challenge_for("trudy");
    const auto real = challenge_for("alice");
    ASSERT_TRUE(first && again && other && real);
    EXPECT_EQ(first->passphrase_salt, again->passphrase_salt);
    EXPECT_EQ(first->passphrase_round_count, again->passphrase_round_count);
    EXPECT_NE(first->server_challenge, again->server_challenge) << "challenges are fresh";
    // One salt shared by all unknown names would mark them just as clearly, so different names
    // must give different salts.
    EXPECT_NE(first->passphrase_salt, other->passphrase_salt);
    // Against a stored user only the length can be compared, as the salts themselves differ from
    // name to name.
    EXPECT_EQ(first->passphrase_salt.GetSize(), real->passphrase_salt.GetSize());
    EXPECT_EQ(first->server_challenge.GetSize(), 32u);
    // A client accepts the made-up parameters and hashes with them.
    EXPECT_TRUE(IsOk(keys_.crypto.check_passphrase_hash_parameters(first->passphrase_salt,
                                                                   first->passphrase_round_count, "test")));
}

TEST_F(OfficeSession, RepeatedFailedProofsEndTheConnection)
{
    settings_.failed_proof_limit = 3;
    vc::test::LogCapture log;
    connection c = connect();
    ASSERT_TRUE(c.client->handshake());
    // All three attempts run on the same connection, because the limit counts failures of one
    // session. closing() must be false after attempts 1 and 2 and true after 3, so a limit that is
    // off by one either way fails.
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const office_test_client::login_result result = c.client->login("office", "alice", "wrong");
        ASSERT_TRUE(result.answered) << attempt;
        EXPECT_FALSE(result.success);
        EXPECT_EQ(c.session->closing(), attempt == 3) << attempt;
    }
    EXPECT_EQ(c.session->close_reason(), "office_session::handle_authenticate: too many failed proofs");
    EXPECT_TRUE(log.contains("office_session::handle_authenticate: too many failed proofs"));
    // After the third failure even the right pass phrase is not heard.
    EXPECT_FALSE(c.client->login("office", "alice", kAlicePassphrase).answered);
}

// A host that counts failed logins in one table for every connection, on a
// clock the test moves, with the peer address the test names.
class throttling_host final : public vc::office::office_session_host
{
public:
    // The clock captures this, so a test that adds to now moves the throttle's time at once. The
    // captured address also means that a host must stay where it was built and not be copied.
    explicit throttling_host(vc::office::login_throttle_limits limits)
        : throttle(limits, [this] { return now; })
    {}
    bool on_user_authenticated(vc::office::office_session&, const std::string&) override { return false; }
    // Each session gets a pointer to the same table, which is what carries failures from one
    // connection to the next. The host keeps ownership and so has to outlive its connections.
    vc::office::office_login_throttle* login_throttle() override { return &throttle; }
    std::string peer_address() const override { return peer; }

    // Members are built in the order of declaration, so now is set before the throttle receives
    // the clock that reads it. Keep it above throttle.
    vc::office::office_login_throttle::clock_type::time_point now{};
    std::string peer = "192.0.2.1";
    vc::office::office_login_throttle throttle;
};

// Guesses spread over new connections gain nothing: after a failed proof
// the next one for that name, and from that address, waits a growing time
// and is refused unchecked until then; the right pass phrase, once the
// wait is over, logs in.
TEST_F(OfficeSession, FailedLoginsSlowTheNextProofForTheNameAndTheAddressAcrossConnections)
{
    using std::chrono::milliseconds;
    // In order: the first wait, the longest wait, the most entries a table may hold, and the
    // failures that cost nothing for a name and for an address. With both allowances at 0 the very
    // first failure starts a wait.
    throttling_host host({milliseconds(1000), milliseconds(8000), 64, 0, 0});
    vc::test::LogCapture log;
    // Each attempt opens a new connection and drops it on return, so the session's own count of
    // failed proofs starts again every time. Whatever slows the next attempt must come from the
    // host's throttle.
    const auto attempt = [&](const char* user, const char* passphrase) {
        connection c = connect(&host);
        EXPECT_TRUE(c.client->handshake());
        const office_test_client::login_result result = c.client->login("office", user, passphrase);
        EXPECT_TRUE(result.answered);
        return result.success;
    };
    // Each failure doubles the wait, up to its longest.
    for (const long long wait : {1000, 2000, 4000, 8000, 8000}) {
        SCOPED_TRACE(wait);
        EXPECT_FALSE(attempt("alice", "guess"));
        EXPECT_EQ(host.throttle.wait_before("alice", host.peer), milliseconds(wait));
        // First round: the guess at 0 sets a wait of 1000 ms, the right pass phrase at 999 is
        // refused unchecked, and at 1000 the next guess is checked. The refused proof must not
        // count as a failure, or the next wait would be 4000 instead of 2000.
        host.now += milliseconds(wait - 1);
        EXPECT_FALSE(attempt("alice", kAlicePassphrase)) << "a proof before the wait is over is not checked";
        host.now += milliseconds(1);
    }
    EXPECT_TRUE(log.contains("office_session::handle_authenticate: login of alice from 192.0.2.1 refused; "
                             "the next proof waits 8000 ms"));
    EXPECT_TRUE(log.contains_prefix(
        "office_session::handle_authenticate: login of alice from 192.0.2.1 refused unchecked: 1 ms left"));

    // The address waits for every name it tries; another address for
    // another name does not.
    EXPECT_FALSE(attempt("bob", "guess"));
    EXPECT_FALSE(attempt("mallory", "guess")) << "the address waits";
    // peer is a plain field that peer_address() reads, so the change takes effect for connections
    // made from here on.
    host.peer = "192.0.2.2";
    EXPECT_TRUE(attempt("alice", kAlicePassphrase)) << "alice's wait is over; this address has none";
    EXPECT_EQ(host.throttle.wait_before("alice", host.peer), milliseconds(0)) << "a login forgets the name";
}

// A person who mistypes and types the pass phrase again at once is let in:
// the first failures of a name, and more of an address that many users
// share, cost no wait; the next one does.
TEST_F(OfficeSession, AFewFailedLoginsCostNoWaitAndTheNextOneDoes)
{
    using std::chrono::milliseconds;
    // Here two failures of a name and three of an address are free. The clock never moves in this
    // test, so a wait once started would not run out.
    throttling_host host({milliseconds(1000), milliseconds(8000), 64, 2, 3});
    const auto attempt = [&](const char* user, const char* passphrase) {
        connection c = connect(&host);
        EXPECT_TRUE(c.client->handshake());
        const office_test_client::login_result result = c.client->login("office", user, passphrase);
        EXPECT_TRUE(result.answered);
        return result.success;
    };
    EXPECT_FALSE(attempt("alice", "mistyped"));
    // The login clears alice's count but not the address's; that one mistype is still counted when
    // bob is checked below.
    EXPECT_TRUE(attempt("alice", kAlicePassphrase)) << "one mistype costs no wait";

    EXPECT_FALSE(attempt("alice", "guess"));
    EXPECT_FALSE(attempt("alice", "guess"));
    // Asking with an address that has no failures leaves only the name's share of the wait.
    EXPECT_EQ(host.throttle.wait_before("alice", "elsewhere"), milliseconds(0)) << "two free failures";
    EXPECT_FALSE(attempt("alice", "guess"));
    EXPECT_EQ(host.throttle.wait_before("alice", "elsewhere"), milliseconds(1000)) << "the third one waits";

    // The address had 1 + 3 failures: its allowance of 3 is spent.
    EXPECT_EQ(host.throttle.wait_before("bob", host.peer), milliseconds(1000));
    host.peer = "192.0.2.9";
    // Bob's first failure at a new address gives counts of 1 and 1, within the allowances of 2 and
    // 3, so no wait follows.
    EXPECT_FALSE(attempt("bob", "guess"));
    EXPECT_EQ(host.throttle.wait_before("bob", host.peer), milliseconds(0))
        << "another address, another name";
}

// A proof refused unchecked during a wait may be right: the answer says to
// wait and for how long, never that the login failed.
TEST_F(OfficeSession, AProofRefusedUncheckedSaysHowLongToWait)
{
    throttling_host host({std::chrono::milliseconds(1000), std::chrono::milliseconds(8000), 64, 0, 0});
    {
        connection guesser = connect(&host);
        ASSERT_TRUE(guesser.client->handshake());
        EXPECT_FALSE(guesser.client->login("office", "alice", "guess").success);
    }
    // The new address has no failures of its own, so the wait alice meets is that of her name
    // alone.
    host.peer = "203.0.113.5";
    // Half of the 1000 ms is gone and 500 ms are left, which the answer gives as a whole second.
    // Rounding down would say 0 seconds and invite a try that is refused again.
    host.now += std::chrono::milliseconds(500);
    connection alice = connect(&host);
    ASSERT_TRUE(alice.client->handshake());
    const office_test_client::login_result result = alice.client->login("office", "alice", kAlicePassphrase);
    ASSERT_TRUE(result.answered);
    // The pass phrase is the right one, so this refusal is due only to the wait.
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.error_text, "failed logins make this login wait: try again in 1 second");
}

// A name no user can have (here past 255 bytes) fails as any other but
// takes no room in the table of failed logins: peers that never log in
// cannot fill it with long keys.
TEST_F(OfficeSession, ANameNoUserCanHaveTakesNoRoomInTheTableOfFailedLogins)
{
    throttling_host host({std::chrono::milliseconds(1000), std::chrono::milliseconds(8000), 64, 0, 0});
    connection guesser = connect(&host);
    ASSERT_TRUE(guesser.client->handshake());
    EXPECT_FALSE(guesser.client->login("office", std::string(60000, 'a'), "guess").success);
    EXPECT_EQ(host.throttle.tracked_users(), 0u);
    // "someone" has never failed, so the 1000 ms come from the address.
    EXPECT_EQ(host.throttle.wait_before("someone", host.peer), std::chrono::milliseconds(1000))
        << "the address still counts the failure";
}

// On a clock the test moves: a guesser that rests whenever its wait is at
// its longest guesses no more in an hour than one that guesses whenever it
// may.
TEST(OfficeLoginThrottle, RestingDoesNotBuyMoreGuessesThanTheLongestDelayAllows)
{
    using std::chrono::milliseconds;
    using clock_type = vc::office::office_login_throttle::clock_type;
    const vc::office::login_throttle_limits limits{milliseconds(1000), milliseconds(60000), 4096, 0, 0};
    // Plays one hour of guessing against a fresh throttle and returns the number of guesses. Each
    // pass either moves the clock past the current wait or records a failure, which starts a new
    // wait because no failures are free; so the loop always reaches the end.
    const auto guesses_in = [&](bool rest) {
        clock_type::time_point now{};
        vc::office::office_login_throttle throttle(limits, [&] { return now; });
        const clock_type::time_point end = now + std::chrono::hours(1);
        int guesses = 0;
        while (now < end) {
            const milliseconds wait = throttle.wait_before("alice", "198.51.100.1");
            if (wait.count() > 0) {
                now += wait;
                continue;
            }
            // failed() returns the wait it has just set, which tells the guesser when the longest
            // delay is reached.
            const milliseconds next = throttle.failed("alice", "198.51.100.1");
            ++guesses;
            // The resting guesser sits out the 60 s wait and 60 s more. If the throttle forgot the
            // name in that time, the waits would start again at 1 s and several quick guesses
            // would follow each rest, more than the eager one gets.
            if (rest && next == limits.longest_delay)
                now += next + limits.longest_delay;
        }
        return guesses;
    };
    const int eager = guesses_in(false);
    const int resting = guesses_in(true);
    EXPECT_LE(resting, eager) << "eager " << eager << " guesses an hour, resting " << resting;
}

// A flood of made-up names and addresses cannot grow the table past its limit.
TEST_F(OfficeSession, TheTableOfFailedLoginsStaysWithinItsLimit)
{
    using std::chrono::milliseconds;
    vc::office::office_login_throttle::clock_type::time_point now{};
    // The limit of 16 applies to names and to addresses separately, as the two counts below show.
    vc::office::office_login_throttle throttle({milliseconds(1000), milliseconds(60000), 16, 0, 0},
                                               [&] { return now; });
    for (int i = 0; i < 1000; ++i) {
        throttle.failed("name" + std::to_string(i), "198.51.100." + std::to_string(i));
        // At 10 ms a step, about 100 failures fall within one wait of 1000 ms, far more than 16.
        // Removing entries whose wait is over is therefore not enough; the table also has to give
        // up some that still wait.
        now += milliseconds(10);
    }
    EXPECT_LE(throttle.tracked_users(), 16u);
    EXPECT_LE(throttle.tracked_peers(), 16u);
    // The last failure was at 9990 ms and the clock stands at 10000, so about 990 ms of its wait
    // are left.
    EXPECT_GT(throttle.wait_before("name999", "elsewhere").count(), 0) << "the newest failure is kept";
}

// Requests out of the login order: each is answered with a refusal and the
// connection ends.
TEST_F(OfficeSession, RequestsOutOfTheLoginOrderEndTheConnection)
{
    struct OrderCase
    {
        const char* label;
        int steps; // 0: before the key exchange, 1: after it, 2: after msg_sr_login
        // A function and not a ready message, since the rows of an initialised const table cannot
        // give up a unique_ptr; each call makes a new request.
        std::function<std::unique_ptr<msg>()> request;
    };
    const OrderCase cases[] = {
        {"login before the key exchange", 0, [] { return std::make_unique<msg_cr_login>(); }},
        {"sync before login", 1, [] { return std::make_unique<msg_cr_sync_users>(); }},
        {"proof before login", 1, [] { return std::make_unique<msg_cr_authenticate>(); }},
        {"second key exchange", 1, [] { return std::make_unique<msg_cr_init>(); }},
        {"sync instead of the proof", 2, [] { return std::make_unique<msg_cr_sync_users>(); }},
    };
    for (const OrderCase& test : cases) {
        vc::test::LogCapture log;
        connection c = connect();
        if (test.steps >= 1) {
            ASSERT_TRUE(c.client->handshake()) << test.label;
        } else {
            // The greeting has to be read even when the key exchange is left out, or the receive()
            // after the request would return it in place of the refusal.
            ASSERT_TRUE(c.client->receive_as<msg_sn_init>()) << test.label;
        }
        // Stops halfway through a login: the challenge has been read and the session now expects
        // the proof.
        if (test.steps >= 2) {
            msg_cr_login login;
            login.office_name = "office";
            login.user_name = "alice";
            ASSERT_TRUE(c.client->send(login));
            ASSERT_TRUE(c.client->receive_as<msg_sr_login>()) << test.label;
        }
        std::unique_ptr<msg> request = test.request();
        request->request_id = 77;
        ASSERT_TRUE(c.client->send(*request)) << test.label;
        // closing() is already true while the refusal has yet to be read, so the session must
        // still deliver its queued output after deciding to close.
        EXPECT_TRUE(c.session->closing()) << test.label;
        EXPECT_NE(c.session->close_reason().find("out of the login order"), std::string::npos)
            << test.label << ": " << c.session->close_reason();
        std::unique_ptr<msg> answer = c.client->receive();
        ASSERT_TRUE(answer) << test.label;
        // A response's tag is its request's tag plus one, for example 29 for a request of 28.
        EXPECT_EQ(answer->get_class_tag(), request->get_class_tag() + 1) << test.label;
        EXPECT_EQ(answer->request_id, 77) << test.label;
        EXPECT_FALSE(static_cast<msg_response&>(*answer).success) << test.label;
    }
}

TEST_F(OfficeSession, EveryOtherRequestAfterLoginIsRefusedAsNotSupportedOrForItsContentAndTheConnectionGoesOn)
{
    connection c = logged_in();
    // These tags are left out of the sweep. Among them are the login (28) and the key exchange
    // (87), which after a login would end the connection.
    const std::uint32_t handled[] = {28, 30, 33, 49, 51, 53, 87};
    // Served, but a request with default fields is refused for its content
    // (81 alone is valid: an empty status text).
    const std::uint32_t served[] = {36, 39, 41, 43, 46, 55, 57, 60, 63, 66, 68, 81, 84, 91, 93, 95};
    std::int32_t id = 100;
    // Going through the catalogue covers a request added later without a change here: it must
    // answer "not supported" until its tag is put in one of the two lists.
    for (const msg_catalogue_entry& entry : msg_catalogue()) {
        if (entry.kind != msg_kind::request ||
            std::find(std::begin(handled), std::end(handled), entry.tag) != std::end(handled))
            continue;
        std::unique_ptr<msg> request = default_request(entry.tag);
        // A new id for each request, starting at 101, ties every answer to its own request on the
        // one shared connection.
        request->request_id = ++id;
        ASSERT_TRUE(c.client->send(*request)) << entry.class_name;
        std::unique_ptr<msg> answer = c.client->receive();
        ASSERT_TRUE(answer) << entry.class_name;
        EXPECT_EQ(answer->get_class_tag(), entry.tag + 1) << entry.class_name;
        EXPECT_EQ(answer->request_id, id) << entry.class_name;
        const auto& response = static_cast<msg_response&>(*answer);
        // The two groups differ in the error text: unserved tags give exactly "not supported",
        // while served ones must give something else, and of those only 81 succeeds.
        if (std::find(std::begin(served), std::end(served), entry.tag) == std::end(served)) {
            EXPECT_EQ(response.error_text, "not supported") << entry.class_name;
        } else {
            EXPECT_EQ(response.success, entry.tag == 81) << entry.class_name;
            EXPECT_NE(response.error_text, "not supported") << entry.class_name;
        }
        EXPECT_FALSE(c.session->closing()) << entry.class_name;
    }
}

TEST_F(OfficeSession, AUserDisabledAfterLoginIsRefusedEveryRequestAndNobodyIsTold)
{
    // Every request of a logged-in user: the users', the office's, the
    // objects', the versions', the synchronisation's and the chats'.
    const std::uint32_t requests[] = {33, 36, 39, 41, 43, 46, 49, 51, 53, 55, 57, 60,
                                      63, 66, 68, 72, 75, 78, 81, 84, 91, 93, 95};
    // Alice has to be logged in before she is disabled, as a disabled user's login is refused. Bob
    // is there to show whether others receive anything.
    connection alice = joined();
    connection bob = joined("bob", vc::test::kBobPassphrase);
    std::unique_ptr<vellumcrest_user> disabled;
    // The change goes straight into the store and not through a session, so alice's session can
    // only notice it by looking the user up again when a request arrives.
    ASSERT_TRUE(IsOk(store_->find_user("alice", disabled)));
    disabled->set_enabled(false);
    ASSERT_TRUE(IsOk(store_->put_user_keeping_timestamp(*disabled)));
    // Read after the store was changed, so that any later rise can only come from one of alice's
    // requests.
    const std::uint64_t newest = store_->newest_timestamp();
    std::int32_t id = 200;
    for (const std::uint32_t tag : requests) {
        // The entry is used without a null check, so each tag in the list has to be in the
        // catalogue.
        const char* name = find_msg_entry(tag)->class_name;
        std::unique_ptr<msg> request = default_request(tag);
        request->request_id = ++id;
        ASSERT_TRUE(alice.client->send(*request)) << name;
        std::unique_ptr<msg> answer = alice.client->receive();
        ASSERT_TRUE(answer) << name;
        EXPECT_EQ(answer->get_class_tag(), tag + 1) << name;
        EXPECT_EQ(answer->request_id, id) << name;
        const auto& response = static_cast<msg_response&>(*answer);
        EXPECT_FALSE(response.success) << name;
        EXPECT_NE(response.error_text.find("alice is no longer an enabled user"), std::string::npos)
            << name << ": " << response.error_text;
        EXPECT_FALSE(alice.session->closing()) << name;
    }
    // An unchanged newest timestamp shows that none of the refused requests stored anything under
    // a new one.
    EXPECT_EQ(store_->newest_timestamp(), newest);
    EXPECT_EQ(bob.client->receive(std::chrono::milliseconds(0)), nullptr) << "nobody is told";
}

TEST_F(OfficeSession, ALoginRequestAfterAuthenticationEndsTheConnection)
{
    connection c = logged_in();
    msg_cr_login again;
    again.office_name = "office";
    // The second login names another user, so a session that took it over would show "bob" in the
    // last check.
    again.user_name = "bob";
    ASSERT_TRUE(c.client->send(again));
    EXPECT_TRUE(c.session->closing());
    EXPECT_EQ(c.session->user_name(), "alice");
}

} // namespace
