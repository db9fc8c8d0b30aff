// Every fault switch, seen from the client side of one socket-free session:
// the bytes or fields the switch spoils, and that the rest of the exchange is
// what a well-behaved server would have sent.
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/protocol/messages/vellumcrest_messages_chat.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/protocol/transport/vellumcrest_unencrypted_package.h"
#include "office_session_harness.h"
#include "support/log_capture.h"
#include "support/office_chat_shape.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace {

using vc::office::office_fault;
using vc::test::kAlicePassphrase;
using vc::test::kBobPassphrase;
using vc::test::office_test_client;
using bytes = std::vector<std::uint8_t>;

using vc::test::IsOk;
using vc::test::IsRefused;

// Gives each case a connection whose server side has one fault switched on, and helpers that go
// just as far into the exchange as the case needs.
class OfficeFaults : public vc::test::OfficeSessionTest
{
public:
    // Through the registry, so that the connection can chat with others.
    connection with_fault(office_fault fault)
    {
        // Must be set before connect, since even the greeting can be the spoiled part. The setting
        // stays for later connections until it is changed.
        settings_.fault = fault;
        connection c = connect(&registry_);
        c.registry = &registry_;
        return c;
    }
    // Logs the faulty connection in as alice and bob in without the fault,
    // opens a chat of the two and sends one line from alice: what bob heard.
    std::unique_ptr<msg_sn_chat_message> relayed_line(connection& alice, const char* line)
    {
        EXPECT_TRUE(alice.client->handshake_and_login("office", "alice", kAlicePassphrase));
        // Switched off before bob connects, so his session behaves well. Alice's session already
        // exists and keeps its fault, so whatever is wrong in what bob hears comes from hers.
        settings_.fault = office_fault::none;
        connection bob = joined("bob", kBobPassphrase);
        msg_cr_open_chat open;
        open.request_id = alice.client->next_request_id();
        open.session = vc::test::unsigned_chat("alice", {"alice", "bob"});
        EXPECT_TRUE(alice.client->send(open));
        auto opened = alice.client->receive_as<msg_sr_open_chat>();
        EXPECT_TRUE(opened && opened->success);
        // Takes the open notice off bob's connection, so that the receive at the end finds the
        // chat line.
        EXPECT_TRUE(bob.client->receive_as<msg_sn_open_chat>());
        msg_cr_chat_message say;
        say.request_id = alice.client->next_request_id();
        // The checks above do not stop the function, so a missing answer must not be read; 0 is
        // sent instead and the answer to the line then fails its own check.
        say.chat_id = opened ? opened->chat_id : 0;
        say.message = ClearBuffer(line);
        EXPECT_TRUE(alice.client->send(say));
        auto answer = alice.client->receive_as<msg_sr_chat_message>();
        EXPECT_TRUE(answer && answer->success) << "the sender sees nothing wrong";
        return bob.client->receive_as<msg_sn_chat_message>();
    }
    // Copies what the session has waiting to be sent, without taking it away. The client can still
    // receive the same bytes afterwards, so a case can look at them first and then watch the
    // client react.
    bytes pending_output(connection& c)
    {
        return bytes(c.session->output_data(), c.session->output_data() + c.session->output_size());
    }
    // Sends only the first login request and returns the server's answer to it, without going on
    // to the proof. The caller picks the id, so that it can compare the one that comes back.
    std::unique_ptr<msg_sr_login> ask_login(connection& c, std::int32_t id)
    {
        msg_cr_login login;
        login.request_id = id;
        login.office_name = "office";
        login.user_name = "alice";
        EXPECT_TRUE(c.client->send(login));
        return c.client->receive_as<msg_sr_login>();
    }
};

// One switch and the check for it. The check receives a connection already made under the fault
// and decides itself how far to take the exchange.
struct FaultCase
{
    office_fault fault;
    std::function<void(OfficeFaults&, vc::test::OfficeSessionTest::connection&)> check;
};

TEST_F(OfficeFaults, EachSwitchSpoilsWhatItNames)
{
    using connection = vc::test::OfficeSessionTest::connection;
    const FaultCase cases[] = {
        {office_fault::bad_checksum,
         [](OfficeFaults& t, connection& c) {
             // The greeting is already waiting once the connection is made, and it is the first
             // thing to be spoiled.
             const bytes first = t.pending_output(c);
             ClearBuffer chunk;
             // Unwrapping the bytes directly shows which check refuses them; the handshake below
             // shows only that the client gives up.
             EXPECT_TRUE(IsRefused(
                 unwrap_unencrypted_package(first.data(), static_cast<std::uint32_t>(first.size()), chunk),
                 "unwrap_unencrypted_package: invalid package checksum"));
             EXPECT_FALSE(c.client->handshake());
         }},
        {office_fault::bad_hmac,
         [](OfficeFaults&, connection& c) {
             // The failure has to be in the codec and not in a later step, and the sequence tells
             // which message was refused.
             EXPECT_FALSE(c.client->handshake());
             EXPECT_TRUE(c.client->codec().failed());
             EXPECT_EQ(c.client->codec().receive_sequence(), 2u)
                 << "the greeting passed, msg_sr_init did not";
         }},
        {office_fault::replay,
         [](OfficeFaults&, connection& c) {
             EXPECT_TRUE(c.client->handshake()) << "the first copy is sound";
             // The second copy is still waiting after the handshake. Its bytes are the same as
             // those accepted before, so only the sequence can give it away.
             EXPECT_EQ(c.client->receive(), nullptr);
             EXPECT_TRUE(c.client->codec().failed());
         }},
        {office_fault::reorder,
         [](OfficeFaults&, connection& c) {
             EXPECT_FALSE(c.client->handshake());
             EXPECT_TRUE(c.client->codec().failed());
             // The same sequence as in the bad_hmac case: the client got past the greeting and
             // stopped at the message that came out of its place.
             EXPECT_EQ(c.client->codec().receive_sequence(), 2u);
         }},
        {office_fault::size_8193,
         [](OfficeFaults& t, connection& c) {
             const bytes first = t.pending_output(c);
             // Only the size field is sent, with nothing after it. The assertion also keeps
             // load_le32 inside the buffer.
             ASSERT_EQ(first.size(), 4u);
             // 8193 is 0x2001, so the four bytes are 01 20 00 00 in little-endian order.
             EXPECT_EQ(vc::load_le32(first.data()), 8193u);
             EXPECT_FALSE(c.client->handshake());
         }},
        {office_fault::size_2,
         [](OfficeFaults& t, connection& c) {
             const bytes first = t.pending_output(c);
             ASSERT_EQ(first.size(), 4u);
             // The other end of the range: the bytes are 02 00 00 00.
             EXPECT_EQ(vc::load_le32(first.data()), 2u);
         }},
        {office_fault::malformed_message,
         [](OfficeFaults&, connection& c) {
             // The login must go through, because this fault spoils a later answer. The
             // synchronisation request after it is what draws that answer.
             ASSERT_TRUE(c.client->handshake_and_login("office", "alice", kAlicePassphrase));
             msg_cr_sync_users sync;
             ASSERT_TRUE(c.client->send(sync));
             EXPECT_EQ(c.client->receive(), nullptr);
             EXPECT_FALSE(c.client->codec().failed()) << "the packets are sound, the message is not";
         }},
        {office_fault::wrong_tag,
         [](OfficeFaults&, connection& c) {
             ASSERT_TRUE(c.client->handshake());
             msg_cr_login login;
             login.request_id = 9;
             ASSERT_TRUE(c.client->send(login));
             // Received as a plain msg, because asking for msg_sr_login would give nothing when
             // the tag is another one.
             std::unique_ptr<msg> answer = c.client->receive();
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->get_class_tag(), 31u);
             // The id is still the one sent, so the tag is the only thing wrong.
             EXPECT_EQ(answer->request_id, 9);
         }},
        {office_fault::wrong_request_id,
         [](OfficeFaults& t, connection& c) {
             ASSERT_TRUE(c.client->handshake());
             auto answer = t.ask_login(c, 9);
             ASSERT_TRUE(answer);
             // Asked with 9 and answered with 10: the id comes back one too high.
             EXPECT_EQ(answer->request_id, 10);
         }},
        {office_fault::unsolicited_response,
         [](OfficeFaults&, connection& c) {
             ASSERT_TRUE(c.client->handshake_and_login("office", "alice", kAlicePassphrase));
             msg_cr_sync_object_private_data request;
             request.request_id = 4;
             ASSERT_TRUE(c.client->send(request));
             // One request, two answers of the same type. The second has no request of its own
             // left to belong to.
             for (int copy = 0; copy < 2; ++copy) {
                 auto answer = c.client->receive_as<msg_sr_sync_object_private_data>();
                 ASSERT_TRUE(answer) << copy;
                 EXPECT_TRUE(answer->complete);
             }
         }},
        {office_fault::wrong_proof,
         [](OfficeFaults&, connection& c) {
             ASSERT_TRUE(c.client->handshake());
             const office_test_client::login_result result =
                 c.client->login("office", "alice", kAlicePassphrase);
             // The two results are separate: the server reports a successful login, and only the
             // client's check of the server's proof shows that something is wrong.
             EXPECT_TRUE(result.success);
             EXPECT_FALSE(result.server_proof_ok);
         }},
        {office_fault::weak_salt,
         [](OfficeFaults& t, connection& c) {
             ASSERT_TRUE(c.client->handshake());
             auto answer = t.ask_login(c, 1);
             ASSERT_TRUE(answer);
             // The salt keeps a length of 32 and holds nothing but zero bytes. The parameter check
             // below must refuse it before a passphrase is hashed with it.
             EXPECT_EQ(answer->passphrase_salt, ClearBuffer(32, bytes(32, 0).data()));
             EXPECT_TRUE(IsRefused(t.keys_.crypto.check_passphrase_hash_parameters(
                 answer->passphrase_salt, answer->passphrase_round_count, "test")));
         }},
        {office_fault::weak_rounds,
         [](OfficeFaults& t, connection& c) {
             ASSERT_TRUE(c.client->handshake());
             auto answer = t.ask_login(c, 1);
             ASSERT_TRUE(answer);
             // One below the minimum is the closest count that must still be refused, so this also
             // guards the edge of the check.
             EXPECT_EQ(answer->passphrase_round_count,
                       vellumcrest_crypto_manager::kPassphraseMinimumRounds - 1);
             EXPECT_TRUE(IsRefused(t.keys_.crypto.check_passphrase_hash_parameters(
                 answer->passphrase_salt, answer->passphrase_round_count, "test")));
         }},
        {office_fault::out_of_step,
         [](OfficeFaults&, connection& c) {
             ASSERT_TRUE(c.client->handshake_and_login("office", "alice", kAlicePassphrase));
             msg_cr_sync_users sync;
             ASSERT_TRUE(c.client->send(sync));
             auto answer = c.client->receive_as<msg_sr_sync_users>();
             ASSERT_TRUE(answer);
             // The answer is otherwise readable; the flag alone carries the fault.
             EXPECT_TRUE(answer->database_out_of_step);
         }},
        {office_fault::other_magic_number,
         [](OfficeFaults& t, connection& c) {
             ASSERT_TRUE(c.client->handshake());
             const office_test_client::login_result result =
                 c.client->login("office", "alice", kAlicePassphrase);
             // The proof is good, so the server is the right one and only its magic number differs
             // from the store's.
             EXPECT_TRUE(result.server_proof_ok);
             EXPECT_NE(result.magic_number, t.store_->magic_number());
         }},
        {office_fault::silence,
         [](OfficeFaults&, connection& c) {
             // Read on its own first, so that the failed handshake below can only be due to what
             // should have followed.
             EXPECT_TRUE(c.client->receive_as<msg_sn_init>()) << "the greeting still comes";
             EXPECT_FALSE(c.client->handshake()) << "nothing after it";
             // A probe asked for directly must not produce output either: the silence covers what
             // the session starts by itself, not just its answers.
             c.session->send_probe();
             EXPECT_EQ(c.session->output_size(), 0u);
         }},
        {office_fault::partial_flood,
         [](OfficeFaults&, connection& c) {
             // No handshake is needed, since the flood is the first thing the client meets.
             EXPECT_EQ(c.client->receive(), nullptr);
             EXPECT_TRUE(c.client->codec().failed());
             // The reason is searched for its key word, because a codec that failed for some other
             // cause would pass the check above.
             EXPECT_NE(c.client->codec().close_reason().find("partial"), std::string::npos)
                 << c.client->codec().close_reason();
         }},
        {office_fault::length_mismatch,
         [](OfficeFaults&, connection& c) {
             EXPECT_EQ(c.client->receive(), nullptr);
             EXPECT_TRUE(c.client->codec().failed());
             // The word must be length here and partial in the case before, which keeps the two
             // faults apart.
             EXPECT_NE(c.client->codec().close_reason().find("length"), std::string::npos)
                 << c.client->codec().close_reason();
         }},
        {office_fault::forged_chat_line,
         [](OfficeFaults& t, connection& c) {
             auto heard = t.relayed_line(c, "sealed line");
             ASSERT_TRUE(heard);
             EXPECT_EQ(heard->sender, "alice");
             ClearBuffer forged("sealed line");
             // Flips the lowest bit of the last byte. The size and the other bytes stay as alice
             // sent them, so bob sees a line that looks whole but is not hers.
             forged[forged.GetSize() - 1] ^= 0x01;
             EXPECT_EQ(heard->message, forged);
         }},
        {office_fault::chat_line_from_stranger,
         [](OfficeFaults& t, connection& c) {
             auto heard = t.relayed_line(c, "sealed line");
             ASSERT_TRUE(heard);
             // The line itself arrives unchanged and only the sender's name is spoiled, the
             // reverse of the forged line.
             EXPECT_EQ(heard->sender, "stranger-to-alice");
             EXPECT_EQ(heard->message, ClearBuffer("sealed line"));
         }},
        // Spoils nothing before an upload chunk (session_versions_test.cpp).
        {office_fault::lost_upload_answer,
         [](OfficeFaults&, connection& c) {
             EXPECT_TRUE(c.client->handshake_and_login("office", "alice", kAlicePassphrase));
             // Login works and the session stays open, which is as much as can be seen of this
             // switch without an upload.
             EXPECT_FALSE(c.session->closing());
         }},
        // The object bob took away from alice comes whole, where a deletion
        // would have come.
        {office_fault::taken_away_sent_whole,
         [](OfficeFaults& t, connection& c) {
             // Alice keeps an entry with the removed bit set beside her reader bit, and bob
             // manages the object.
             auto object = vc::test::make_office_object(
                 {{"alice", vc::share_permission::kReader | vc::share_permission::kRemoved},
                  {"bob", vc::share_permission::kManager}});
             ASSERT_TRUE(IsOk(t.store_->put_object(*object)));
             ASSERT_TRUE(c.client->handshake_and_login("office", "alice", kAlicePassphrase));
             msg_cr_sync_objects list;
             list.request_id = c.client->next_request_id();
             ASSERT_TRUE(c.client->send(list));
             auto listed = c.client->receive_as<msg_sr_sync_objects>();
             ASSERT_TRUE(listed);
             // The listing names the object even though alice has lost it, since a client must
             // hear of the change in order to drop its copy.
             ASSERT_EQ(listed->changed_object_ids, std::vector<std::uint64_t>{object->get_object_id()});
             msg_cr_get_changed_objects get;
             get.request_id = c.client->next_request_id();
             // One timestamp for the one object in the listing.
             get.audit_timestamps.assign(1, 0);
             ASSERT_TRUE(c.client->send(get));
             auto batch = c.client->receive_as<msg_sr_get_changed_objects>();
             ASSERT_TRUE(batch);
             EXPECT_TRUE(batch->deleted_object_ids.empty());
             ASSERT_EQ(batch->objects.size(), 1u);
             EXPECT_EQ(batch->objects[0]->get_object_id(), object->get_object_id());
             // The share list that arrives denies alice the read, so the client has what it needs
             // to notice the fault.
             EXPECT_FALSE(batch->objects[0]->share_list().can_read("alice"));
         }},
    };
    // Collects the switches that were run, for the comparison with the full list below.
    std::set<office_fault> covered;
    for (const FaultCase& test : cases) {
        SCOPED_TRACE(std::string(vc::office::office_fault_name(test.fault)));
        vc::test::LogCapture log;
        // Each case gets its own connection. It is declared after the log and so is destroyed
        // before it, which keeps lines written at the end of the session inside the capture.
        connection c = with_fault(test.fault);
        // A failed ASSERT inside a check ends only that check, and the loop goes on with the next
        // switch.
        test.check(*this, c);
        covered.insert(test.fault);
    }
    // Goes by the program's own list, so a switch added there without a case here fails this test.
    // The names are also looked up in both directions, from name to switch and back.
    for (const vc::office::office_fault_entry& entry : vc::office::office_faults()) {
        EXPECT_TRUE(covered.count(entry.fault)) << entry.name << " has no case";
        EXPECT_EQ(vc::office::find_office_fault(entry.name), entry.fault);
        EXPECT_EQ(vc::office::office_fault_name(entry.fault), entry.name);
    }
    // office_fault::none is the absence of a fault and not a switch, so its name must not be
    // found.
    EXPECT_FALSE(vc::office::find_office_fault("none"));
}

} // namespace
