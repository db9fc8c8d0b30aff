// Every fault switch of the stand-in office ends only the session, with a
// reason the user interface can show; the next login works.
#include "end_to_end_support.h"

#include <map>
#include <string>

namespace {

using namespace vc::test;
using vc::office::office_fault;

// What the session's end says for each switch: the engine's reason, else
// the transport's.
const std::map<office_fault, std::string> kReasons = {
    {office_fault::bad_checksum, "unwrap_unencrypted_package: invalid package checksum"},
    {office_fault::bad_hmac,
     "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: invalid hmac"},
    {office_fault::replay, "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: invalid hmac"},
    {office_fault::reorder, "vellumcrest_crypto_manager::unwrap_package: can't unwrap package: invalid hmac"},
    {office_fault::size_8193, "client_event_thread: buffer overflow"},
    {office_fault::size_2, "client_event_thread: invalid packet size"},
    {office_fault::malformed_message, "invalid message format"},
    {office_fault::wrong_tag, "invalid response from server"},
    {office_fault::wrong_request_id, "invalid response from server"},
    {office_fault::unsolicited_response, "invalid response from server"},
    {office_fault::wrong_proof, "invalid challenge response"},
    {office_fault::weak_salt, "invalid login parameters"},
    {office_fault::weak_rounds, "invalid login parameters"},
    {office_fault::out_of_step, "the local database is out of step with the server"},
    {office_fault::other_magic_number, "the local database belongs to another office database"},
    // The server drops the client it keeps silent to.
    {office_fault::silence, "client_event_thread: connection closed by peer"},
    {office_fault::partial_flood, "message_queue::receive: too many partial messages"},
    {office_fault::length_mismatch, "message_queue::receive: message length mismatch"},
};

std::string end_reason(vellumcrest_client& client)
{
    const std::string engine = client.get_session_end_reason();
    return engine.empty() ? client.get_close_reason() : engine;
}

TEST_F(EndToEnd, EveryFaultSwitchEndsOnlyTheSessionWithItsReason)
{
    // Short keep-alive: a silent server is noticed within a second.
    vc::office::office_session_settings settings = server_->settings();
    settings.greeting.keep_alive_seconds = 1;
    ASSERT_TRUE(IsOk(server_->set_settings(settings)));
    put_objects(1);

    // One data folder throughout: a database from an earlier login, as a
    // user's machine has.
    Engine& alice = engine();
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.end();
    for (const vc::office::office_fault_entry& entry : vc::office::office_faults()) {
        if (!vc::office::office_fault_ends_session(entry.fault))
            continue; // spoils only what other clients are relayed
        SCOPED_TRACE(std::string(entry.name));
        set_fault(entry.fault);
        ASSERT_TRUE(alice.start(port(), "alice"));
        ASSERT_TRUE(alice.wait_for_end());
        const auto expected = kReasons.find(entry.fault);
        ASSERT_NE(expected, kReasons.end()) << "a new switch needs its reason here";
        EXPECT_EQ(end_reason(alice.client), expected->second);
        const bool foreign =
            entry.fault == office_fault::out_of_step || entry.fault == office_fault::other_magic_number;
        EXPECT_EQ(!alice.client.get_moved_database_folder().empty(), foreign);

        set_fault(office_fault::none);
        ASSERT_TRUE(alice.login(port(), "alice"));
        alice.end();
    }
}

} // namespace
