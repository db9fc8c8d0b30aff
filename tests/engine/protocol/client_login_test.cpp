// The login chain of the engine facade against a scripted office on
// loopback: the codes of a first login, version checks, names, the packet
// that switches encryption on, a failed connection, the byte-count rule, and
// hostile servers that end the session with a reason while the process
// lives.
#include "client_login_support.h"

#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "support/log_capture.h"

#include <filesystem>

namespace {

using namespace vc::test;
using Codes = std::vector<std::int32_t>;

// The whole event list is compared, so a missing, extra or reordered code fails the test as surely
// as a wrong one. Notifications are still blocked at the end, because nothing here has handled the
// summary and unblocked them.
TEST_F(ClientOnScriptedOffice, AFirstLoginReportsEveryStepInOrderAndParksAnEmptySummary)
{
    ASSERT_TRUE(first_login());
    EXPECT_EQ(codes(), (Codes{0x00, 0x04, 0x06, 0x08, 0x0a, 0x0c, 0x0d, 0x0e, 0x0f}));
    EXPECT_TRUE(office_->client_proof_valid);
    EXPECT_TRUE(client_.is_session_ready());
    EXPECT_TRUE(client_.are_notifications_blocked());
    front::Event done;
    // The b of the 0x0f event is the handle under which the summary is parked:
    // pop_notification_data needs it to hand the summary over. That makes the event itself
    // necessary, not just its code.
    ASSERT_TRUE(target_.wait_for(0x0f, &done));
    EXPECT_EQ(done.a, -1);
    std::unique_ptr<vellumcrest_client_notification_data> summary;
    ASSERT_TRUE(client_.pop_notification_data(done.b, summary));
    EXPECT_TRUE(summary->object_ids.empty());
    // With no objects brought by the login, the previous and the last known timestamp have nothing
    // to differ by.
    EXPECT_EQ(summary->previous_object_timestamp, summary->last_known_object_timestamp);
    std::unique_ptr<vellumcrest_user> current;
    ASSERT_TRUE(client_.get_current_user(current));
    EXPECT_EQ(current->get_username(), "alice");
    std::int32_t protocol = 0, minimum = 0, latest = 0;
    std::string comment, link, text;
    client_.get_server_info(protocol, minimum, latest, comment, link, text);
    EXPECT_EQ(protocol, 15);
    // The facade hands the minimum out as a signed number, while kClientVersion is compared
    // unsigned, hence the cast.
    EXPECT_EQ(static_cast<std::uint32_t>(minimum), vellumcrest_client::kClientVersion);
}

TEST_F(ClientOnScriptedOffice, ServerVersionsDecideWhetherTheLoginGoesOn)
{
    struct Case
    {
        const char* name;
        std::int32_t protocol;
        std::uint32_t minimum;
        std::uint32_t latest;
        Codes expected;
    };
    // The rows are written relative to the client's own version, so they keep their meaning when
    // that constant changes. A minimum of v - 1 is refused just like v + 1: the minimum has to
    // equal v. A latest of v + 1 with minimum v only adds the code 0x33, and the login goes on to
    // 0x06.
    constexpr std::uint32_t v = vellumcrest_client::kClientVersion;
    const Case cases[] = {
        {"minimum one below", 15, v - 1, v, {0x00, 0x04, 0x02, 0x03}},
        {"minimum one above", 15, v + 1, v + 1, {0x00, 0x04, 0x02, 0x03}},
        {"other protocol", 14, v, v, {0x00, 0x04, 0x02, 0x03}},
        {"newer client exists", 15, v, v + 1, {0x00, 0x04, 0x33, 0x06}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The event target is shared by all rows. Without this, the codes of the row before would
        // be counted into this one.
        target_.clear();
        ASSERT_TRUE(start());
        // The greeting has to be altered between start() and send_init(), or the client would
        // judge other versions than the row's.
        office_->greeting.protocol_version = c.protocol;
        office_->greeting.minimum_client_version = c.minimum;
        office_->greeting.latest_client_version = c.latest;
        ASSERT_TRUE(office_->send_init());
        // The last expected code tells how the row runs. 0x06 means that the client accepted the
        // versions and now waits for the office's answer; any other row ends by itself, and
        // answering it would find no client.
        if (c.expected.back() == 0x06) {
            ASSERT_TRUE(office_->answer_init());
            ASSERT_TRUE(target_.wait_for(0x06));
        } else {
            ASSERT_TRUE(wait_for_end());
        }
        EXPECT_EQ(codes(), c.expected);
        end();
    }
}

TEST_F(ClientOnScriptedOffice, NamesTravelLowerCasedAndTheKeyExchangeIsTheOnlyPlainPacket)
{
    // Both names carry capitals, and the office name a space as well, so the checks below show
    // that the case changes and the space stays.
    ASSERT_TRUE(start("Alice", "Head Office"));
    ASSERT_TRUE(office_->send_init());
    // The office reads msg_cr_init before it has a key, and msg_cr_login
    // only under the session key: a plain login packet would not unwrap.
    ASSERT_FALSE(office_->peer().codec().is_encrypted());
    ASSERT_TRUE(office_->answer_init());
    ASSERT_TRUE(office_->peer().codec().is_encrypted());
    ASSERT_TRUE(office_->answer_login());
    EXPECT_EQ(office_->last_login->user_name, "alice");
    EXPECT_EQ(office_->last_login->office_name, "head office");
    front::Event level;
    ASSERT_TRUE(target_.wait_for(0x06, &level));
    EXPECT_EQ(level.a, 0);
}

TEST_F(ClientOnScriptedOffice, AFailedConnectionReportsItAndClosesTheSession)
{
    std::int32_t port = 0;
    {
        // The listener is given a port and dies at the end of this block. The number is then one
        // that was just valid but on which this test no longer listens.
        vc::platform::TcpListener gone;
        port = gone.port();
    }
    ASSERT_TRUE(client_.open(0, "", 0, "", "", "127.0.0.1", port, 30, base(), false, "alice", "office",
                             ObfuscatedString(kLoginPassphrase)));
    // A refused connection can show in two ways, depending on when it is noticed: start_online()
    // fails at once, or it succeeds and the event thread reports the failure. Both are accepted.
    if (!client_.start_online()) {
        // Refused before the event thread ran: closed at once, no hook.
        EXPECT_EQ(client_.get_state(), vellumcrest_client::kClosed);
        return;
    }
    ASSERT_TRUE(wait_for_end());
    // The full events are compared here, not just the codes: the closing 0x03 carries 1 in its a
    // after a failed connection.
    EXPECT_EQ(target_.events(), (std::vector<front::Event>{{0x01, 0, 0}, {0x03, 1, 0}}));
    EXPECT_FALSE(client_.has_database());
}

TEST_F(ClientOnScriptedOffice, ByteCountsAboveOneKibTravelInKib)
{
    ASSERT_TRUE(start());
    // Once 0x00 has come, the office stays silent because no greeting is sent. After the clear,
    // the list holds just what the three direct calls below report.
    ASSERT_TRUE(target_.wait_for(0x00));
    target_.clear();
    // 1048576 bytes are above 1024, so they travel as 1048576 / 1024 = 1024 with the flag set.
    // Exactly 1024 bytes still travel as bytes, without the flag. 1025 bytes become 1, since the
    // division drops the rest.
    client_.on_client_total_bytes_sent(1048576, 500);
    client_.on_client_total_bytes_received(1024, 7);
    client_.on_client_total_bytes_received(1025, 1000);
    // The flag is the top bit of a, which leaves the lower 31 bits for the call's second argument.
    // As a signed number, 500 | kib is -2147483148.
    constexpr std::int32_t kib = static_cast<std::int32_t>(0x80000000u);
    EXPECT_EQ(target_.events(),
              (std::vector<front::Event>{{0x2e, 500 | kib, 1024}, {0x2f, 7, 1024}, {0x2f, 1000 | kib, 1}}));
}

TEST_F(ClientOnScriptedOffice, ARemoteDisconnectNoticeEndsTheSession)
{
    ASSERT_TRUE(first_login());
    // As the user interface does once it has handled 0x0f: a notice held back
    // behind the login summary would be dropped with the session.
    client_.unblock_notifications();
    msg_sn_remote_disconnect notice;
    ASSERT_TRUE(office_->send(notice));
    ASSERT_TRUE(wait_for_end());
    const Codes seen = codes();
    // Guards the iterator arithmetic below: end() - 2 is undefined on a shorter list.
    ASSERT_GE(seen.size(), 2u);
    // Just the last two codes are compared, as those of the whole login come before them.
    EXPECT_EQ(Codes(seen.end() - 2, seen.end()), (Codes{0x05, 0x03}));
    // A disconnect notice is a regular end of the session, so no reason is recorded, unlike the
    // ends that the hostile servers cause.
    EXPECT_EQ(client_.get_session_end_reason(), "");
}

TEST_F(ClientOnScriptedOffice, ServerRefusalsEndTheLoginWithTheirCode)
{
    struct Case
    {
        const char* name;
        // The exchange runs normally up to this step and is refused there. For 2, init is answered
        // with success, login with a refusal, and authenticate is not reached; the last codes are
        // then 0x09 and 0x03.
        int refused_step; // 1 init, 2 login, 3 authenticate
        std::int32_t code;
    };
    const Case cases[] = {{"init", 1, 0x07}, {"login", 2, 0x09}, {"authenticate", 3, 0x0b}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        target_.clear();
        ASSERT_TRUE(start());
        ASSERT_TRUE(office_->send_init());
        ASSERT_TRUE(office_->answer_init(c.refused_step != 1));
        if (c.refused_step >= 2) {
            ASSERT_TRUE(office_->answer_login(c.refused_step != 2));
        }
        if (c.refused_step >= 3) {
            ASSERT_TRUE(office_->answer_authenticate(77, false, false, false));
        }
        ASSERT_TRUE(wait_for_end());
        const Codes seen = codes();
        EXPECT_EQ(Codes(seen.end() - 2, seen.end()), (Codes{c.code, 0x03}));
        end();
    }
}

// What a hostile office does after the connection is up; the session ends
// with the reason, the process lives and the next login works.
struct Hostile
{
    const char* name;
    // A plain function pointer, so the lambdas capture nothing and work on the office alone. They
    // return void because the ASSERT macros need that. A failed ASSERT leaves just the lambda; the
    // test's loop still goes on to wait for the end.
    void (*act)(scripted_office& office);
    const char* reason;
};

// Goes past the message encoder, so bytes that form no message can be sent.
void send_bytes(scripted_office& office, std::vector<std::uint8_t> bytes)
{
    ASSERT_TRUE(office.peer().send_message(bytes));
}

const Hostile kHostile[] = {
    {"undecodable message",
     [](scripted_office& o) {
         send_bytes(o, {1, 2, 3, 4, 5, 6});
     },
     "invalid message format"},
    {"a client request's tag",
     [](scripted_office& o) {
         // The message itself is well formed, but it belongs to the other direction. The client
         // reports it with the same reason as garbage.
         msg_cr_login login;
         login.user_name = "alice";
         ASSERT_TRUE(o.send(login));
     },
     "invalid message format"},
    {"a response to nothing",
     [](scripted_office& o) {
         // No greeting has been sent, so the client has made no request that the id 1 could
         // answer.
         msg_sr_login response;
         response.request_id = 1;
         response.success = true;
         ASSERT_TRUE(o.send(response));
     },
     "invalid response from server"},
    {"a response of another id",
     [](scripted_office& o) {
         ASSERT_TRUE(o.send_init());
         auto init = o.receive<msg_cr_init>();
         ASSERT_NE(init, nullptr);
         msg_sr_init response;
         // One above the id the client used. Everything else about the response is right, so the
         // id alone decides.
         response.request_id = init->request_id + 1;
         response.success = true;
         // Still plain: the client has its key, so this does not even unwrap
         // unless encrypted; send it encrypted as a real server would.
         vellumcrest_crypto_manager::reference<vellumcrest_crypto_manager::symmetric_key_data> key;
         // The office derives the session key from the client's init message and switches its own
         // side on, as answer_init() would have done. Without this the response would fail at
         // unwrapping, and the id would not be looked at.
         ASSERT_TRUE(o.crypto().check_receive_shared_symmetric_key(init->session_key, o.transport_key(),
                                                                   o.greeting.server_key_data, key));
         ASSERT_TRUE(o.peer().codec().set_session_key(key));
         ASSERT_TRUE(o.send(response));
     },
     "invalid response from server"},
    {"a server key that is no point of the curve",
     [](scripted_office& o) {
         msg_sn_init bad = o.greeting;
         // The greeting around the key stays intact and decodes, so the reason names the key and
         // not the message format.
         const std::vector<std::uint8_t> junk(33, 0x5a);
         bad.server_key_data = ClearBuffer(static_cast<std::uint32_t>(junk.size()), junk.data());
         ASSERT_TRUE(o.send(bad));
     },
     "invalid server key"},
    {"init twice",
     [](scripted_office& o) {
         ASSERT_TRUE(o.send_init());
         ASSERT_TRUE(o.answer_init());
         // The second greeting equals the first. It is refused for its place after the key
         // exchange, not for its content.
         msg_sn_init again = o.greeting;
         ASSERT_TRUE(o.send(again));
     },
     "init message out of order"},
    {"a login answer after authentication",
     [](scripted_office& o) {
         ASSERT_TRUE(o.login(77));
         auto sync = o.receive<msg_cr_sync_users>();
         ASSERT_NE(sync, nullptr);
         msg_sr_authenticate late;
         // The id is that of the request the client is really waiting on, so the id check passes
         // and the type of the response is what fails.
         late.request_id = sync->request_id;
         late.success = true;
         ASSERT_TRUE(o.send(late));
     },
     "invalid response from server"},
    // A modified office may answer an upload chunk the client never sent.
    {"an upload-chunk answer to nothing",
     [](scripted_office& o) {
         ASSERT_TRUE(o.login(77));
         auto sync = o.receive<msg_cr_sync_users>();
         ASSERT_NE(sync, nullptr);
         msg_sr_upload_object_version_chunk forged;
         // Borrows the id of the pending synchronisation, so that again the type alone is wrong.
         forged.request_id = sync->request_id;
         forged.success = true;
         ASSERT_TRUE(o.send(forged));
     },
     "invalid response from server"},
    {"a wrong server proof",
     [](scripted_office& o) {
         ASSERT_TRUE(o.send_init());
         ASSERT_TRUE(o.answer_init());
         ASSERT_TRUE(o.answer_login());
         // The third argument makes the office send a wrong proof; the refusal tests pass false
         // there.
         ASSERT_TRUE(o.answer_authenticate(77, false, true));
     },
     "invalid challenge response"},
    {"a zero salt",
     [](scripted_office& o) {
         o.salt = ClearBuffer(32, std::vector<std::uint8_t>(32, 0).data());
         ASSERT_TRUE(o.send_init());
         ASSERT_TRUE(o.answer_init());
         ASSERT_TRUE(o.answer_login());
     },
     "invalid login parameters"},
    {"too few rounds",
     [](scripted_office& o) {
         // One below the smallest count allowed, which checks the edge itself. The row after this
         // one does the same just above the upper limit.
         o.round_count = vellumcrest_crypto_manager::kPassphraseMinimumRounds - 1;
         ASSERT_TRUE(o.send_init());
         ASSERT_TRUE(o.answer_init());
         ASSERT_TRUE(o.answer_login());
     },
     "invalid login parameters"},
    {"rounds above the ceiling",
     [](scripted_office& o) {
         o.round_count = static_cast<std::int32_t>(kTestRoundCeiling) + 1;
         ASSERT_TRUE(o.send_init());
         ASSERT_TRUE(o.answer_init());
         ASSERT_TRUE(o.answer_login());
     },
     "invalid login parameters"},
};

TEST_F(ClientOnScriptedOffice, HostileServersEndTheSessionWithTheirReasonAndTheNextLoginWorks)
{
    for (const Hostile& h : kHostile) {
        SCOPED_TRACE(h.name);
        target_.clear();
        // One capture for each row, so a reason logged by an earlier row cannot satisfy the check
        // below.
        LogCapture log;
        ASSERT_TRUE(start());
        h.act(*office_);
        ASSERT_TRUE(wait_for_end());
        EXPECT_EQ(client_.get_session_end_reason(), h.reason);
        EXPECT_TRUE(log.contains(std::string("vellumcrest_client::end_session: ") + h.reason));
        end();
    }
    // The same client object has been through every hostile row by now. A complete login shows
    // that none of them left it unusable, and that the last reason is forgotten.
    target_.clear();
    ASSERT_TRUE(first_login());
    EXPECT_EQ(client_.get_session_end_reason(), "");
}

// The office's reason for refusing the proof is kept for the person to see,
// as plain printable text of bounded length, and forgotten by the next login.
TEST_F(ClientOnScriptedOffice, ARefusedProofKeepsTheOfficesReasonPrintable)
{
    const std::string wait = "failed logins make this login wait: try again in 4 seconds";
    // Each byte that is not printable becomes one question mark and the rest stays: the escape row
    // holds three control bytes, so three marks appear and "[2J" survives as text. The space in
    // "\xc3 b" also ends the hex escape, which would otherwise take the b as a digit.
    const struct
    {
        const char* name;
        std::string sent;
        std::string kept;
    } cases[] = {
        {"the wait", wait, wait},
        {"no reason", "", ""},
        {"a line of its own", "wait\nAuthentication succeeded", "wait?Authentication succeeded"},
        {"an escape sequence", "\x1b[2J\x1b]0;title\x07x", "?[2J?]0;title?x"},
        {"bytes that are not UTF-8", "a\xff\xc3 b", "a?? b"},
        {"a long text", std::string(10000, 'w'),
         std::string(vellumcrest_client::kMaximumLoginRefusalLength, 'w')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        target_.clear();
        LogCapture log;
        ASSERT_TRUE(start());
        ASSERT_TRUE(office_->send_init());
        ASSERT_TRUE(office_->answer_init());
        ASSERT_TRUE(office_->answer_login());
        // The fifth argument is the reason the office sends with its refusal.
        ASSERT_TRUE(office_->answer_authenticate(77, false, false, false, c.sent));
        ASSERT_TRUE(wait_for_end());
        const Codes seen = codes();
        EXPECT_EQ(Codes(seen.end() - 2, seen.end()), (Codes{0x0b, 0x03}));
        EXPECT_EQ(client_.get_login_refusal(), c.kept);
        // The log gets the cleaned text too. For the row with a line break this means that the
        // office's words cannot begin a log line of their own.
        EXPECT_TRUE(log.contains("vellumcrest_client::handle_authenticate_response: " + c.kept));
        end();
    }
    target_.clear();
    ASSERT_TRUE(first_login());
    EXPECT_EQ(client_.get_login_refusal(), "");
}

TEST_F(ClientOnScriptedOffice, ATransportLevelOutOfRangeEndsTheSession)
{
    ASSERT_TRUE(start());
    // Set before the greeting goes out. The client ends the session on the greeting alone, so the
    // office answers nothing here.
    office_->greeting.transport_security_level = 3;
    ASSERT_TRUE(office_->send_init());
    ASSERT_TRUE(wait_for_end());
    EXPECT_EQ(client_.get_session_end_reason(), "invalid transport security level");
}

TEST_F(ClientOnScriptedOffice, AnotherMagicNumberMovesTheDatabaseAsideAndTheNextLoginRebuilds)
{
    // Leaves a database behind that belongs to the magic number 77; the login with 78 below then
    // meets it.
    ASSERT_TRUE(first_login(77));
    end();
    const std::filesystem::path folder = std::filesystem::path(base()) / "alice" / "office";
    ASSERT_TRUE(std::filesystem::exists(folder));
    target_.clear();

    LogCapture log;
    ASSERT_TRUE(start());
    ASSERT_TRUE(office_->login(78));
    ASSERT_TRUE(wait_for_end());
    const Codes seen = codes();
    // The login ends here instead of going on with an empty database: 0x32 reports the move and
    // 0x03 the end.
    EXPECT_EQ(Codes(seen.end() - 2, seen.end()), (Codes{0x32, 0x03}));
    const std::string moved = client_.get_moved_database_folder();
    ASSERT_FALSE(moved.empty());
    // The old data must still be there under the new name. The check after it shows that the whole
    // folder moved and was not copied.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(moved) / "vellumcrest.dat"));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_TRUE(
        log.contains("vellumcrest_client::move_database_aside: " + folder.string() + " moved to " + moved));
    end();

    target_.clear();
    // The number 78 is accepted this time, since no database of another number lies in the folder
    // any more.
    ASSERT_TRUE(first_login(78));
    EXPECT_TRUE(std::filesystem::exists(folder / "vellumcrest.dat"));
}

} // namespace
