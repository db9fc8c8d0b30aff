// Reads arbitrary bytes as a chat session the way sessions from other clients
// are read (the try-form of the serializer) and runs what a client runs on
// one: the trust level, the signature check and joining as each of three
// users with real keys, alice, bob and Carol (a user source and a trust
// source hold them). Nothing may crash or end the process; a session the
// shape check refuses must be refused by the signature check and be
// Untrusted; a chat joined must carry a message. The same runs on a copy
// re-signed by its opener when the opener is one of the three, whose
// signature must then verify, so that mutations of the key records and the
// wrapped chat key reach the key opening behind the signature.
//
// Input: a first byte with the low bit set is taken as a whole envelope as it
// stands; otherwise the rest of the input is wrapped in an envelope with a
// correct checksum, so that mutations reach the session's reader.
#include "engine/foundation/serialization/vellumcrest_engine_serializer.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "engine/objects/chat/vellumcrest_chat_session.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "fatal_input_capture.h"
#include "support/chat_participants.h"
#include "support/key_session.h"
#include "support/serializable_test_objects.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct Fixture
{
    vc::test::KeySession session;
    vellumcrest_crypto_manager& crypto = session.crypto;
    vc::test::ChatParticipants people{crypto};
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

std::unique_ptr<vellumcrest_chat_session> read_session(const std::uint8_t* data, std::size_t size)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!try_serialize_object_from_array(static_cast<std::uint32_t>(size), data,
                                         &vellumcrest_engine_serializer::object_builder,
                                         vellumcrest_chat_session::kClassTag, object))
        return nullptr;
    auto* session = dynamic_cast<vellumcrest_chat_session*>(object.get());
    require(session != nullptr);
    object.release();
    return std::unique_ptr<vellumcrest_chat_session>(session);
}

// A chat joined must carry a message through its own key.
void require_message_round_trip(Fixture& f, const vellumcrest_chat_session& session)
{
    require(session.has_chat_key(f.crypto));
    vellumcrest_user_activity sent;
    sent.status_text = "fuzz message";
    ClearBuffer encrypted;
    require(static_cast<bool>(session.set_object_with_key(f.crypto, &sent, encrypted)));
    std::unique_ptr<vellumcrest_serialized_object> read;
    require(static_cast<bool>(session.get_object_with_key(f.crypto, encrypted,
                                                          &vellumcrest_engine_serializer::object_builder,
                                                          vellumcrest_user_activity::kClassTag, read)));
    require(static_cast<const vellumcrest_user_activity&>(*read).status_text == sent.status_text);
}

// Everything a client runs on a received session.
void run_checks(Fixture& f, vellumcrest_chat_session& session)
{
    const bool well_formed = static_cast<bool>(session.check_well_formed());
    const std::int32_t trust = session.get_trust_level(f.people.trust);
    require(trust == kTrustUntrusted || trust == kTrustIndirect || trust == kTrustFull);
    const bool verified = static_cast<bool>(session.verify_signature(f.people.users, f.crypto));
    if (!well_formed)
        require(trust == kTrustUntrusted && !verified);
    if (session.get_open_index() != vellumcrest_chat_session::kNoOpenIndex)
        (void)session.get_open_username();
    for (vellumcrest_user* user : f.people.all()) {
        (void)session.has_participant(user->get_username());
        const bool joined = static_cast<bool>(session.fetch_key(f.crypto, f.people.users, *user));
        if (joined) {
            require(verified);
            require_message_round_trip(f, session);
        }
    }
}

vellumcrest_user* our_opener(Fixture& f, const vellumcrest_chat_session& session)
{
    if (!session.check_well_formed())
        return nullptr;
    const std::string name = session.get_open_username();
    for (vellumcrest_user* user : f.people.all())
        if (user->get_username() == name)
            return user;
    return nullptr;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size == 0 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    const std::vector<std::uint8_t> input = vc::test::enveloped_unless_flagged(data, size);
    auto session = read_session(input.data(), input.size());
    if (!session)
        return 0;
    run_checks(f, *session);

    vellumcrest_user* opener = our_opener(f, *session);
    if (opener == nullptr)
        return 0;
    auto resigned = read_session(input.data(), input.size());
    require(resigned != nullptr);
    resigned->sign(f.crypto, *opener);
    const std::int32_t opener_key_index =
        resigned->key_indexes()[static_cast<std::size_t>(resigned->get_open_index())];
    if (opener_key_index == opener->get_key_index())
        require(static_cast<bool>(resigned->verify_signature(f.people.users, f.crypto)));
    run_checks(f, *resigned);
    return 0;
}
