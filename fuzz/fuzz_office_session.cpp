// Client bytes into one office session after a handshake taken as done with a
// known session key (the session's test mode), over an office in memory with
// a few users (alice an office-level security officer), objects, a tombstone and private data, and one
// document whose first version bob has locked and is uploading (add_open_version). Nothing a
// client sends may end the process, and everything the session sends back must be sound packets holding
// messages a client can read that are responses or notifications. The input format is in
// tests/support/office_session_fuzz_input.h.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/foundation/utilities/vellumcrest_little_endian.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/stored/vellumcrest_object_private_data.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_activity.h"
#include "engine/protocol/messages/vellumcrest_messages_login.h"
#include "engine/protocol/messages/vellumcrest_msg_catalogue.h"
#include "fatal_input_capture.h"
#include "server/session/office_session.h"
#include "server/store/office_store.h"
#include "support/derived_key.h"
#include "support/key_session.h"
#include "support/office_session_fuzz_input.h"
#include "support/share_list_samples.h"

#include <cstdlib>
#include <string>
#include <utility>

namespace {

namespace input = vc::test::office_session_fuzz;
namespace permission = vc::share_permission;
using vc::office::office_session;
using vc::office::office_store;

class capture final : public msg_sink
{
public:
    void send_message(const std::uint8_t* data, std::uint32_t length) override
    {
        bytes.assign(data, data + length);
    }
    std::vector<std::uint8_t> bytes;
};

// Object 6: alice manages it, bob is an author who holds its lock and has
// opened version 1, which holds no bytes yet (audits 1 to 3, unsigned: the
// office does not check audit signatures). Chunk seeds continue it.
void add_open_version(office_store& store)
{
    vellumcrest_object object;
    vc::test::make_share_list(1, {{"alice", permission::kManager}, {"bob", permission::kAuthor}})
        .copy(object.share_list());
    const std::pair<vellumcrest_audit_action, const char*> trail[] = {
        {vellumcrest_audit_action::create, "alice"},
        {vellumcrest_audit_action::lock, "bob"},
        {vellumcrest_audit_action::create_version, "bob"},
    };
    std::uint32_t sequence = 0;
    for (const auto& [action, who] : trail) {
        auto audit = std::make_unique<vellumcrest_object_audit>();
        audit->set(action, who, action == vellumcrest_audit_action::create_version ? 1 : 0, ++sequence);
        object.audits().push_back(std::move(audit));
    }
    object.set_next_audit_sequence(sequence + 1);
    auto version = std::make_unique<vellumcrest_object_version>();
    version->set_version_id(1);
    version->set_datastream_offset(0);
    version->set_datastream_size(0);
    object.versions().push_back(std::move(version));
    object.set_next_version_id(2);
    if (!store.put_object(object) || object.get_object_id() != input::kOpenVersionObject)
        std::abort();
}

struct Fixture
{
    vc::test::KeySession keys;
    vellumcrest_crypto_manager& crypto = keys.crypto;
    std::unique_ptr<office_store> store;
    vc::office::office_session_keyed_start start;

    Fixture()
    {
        if (!office_store::create_in_memory(input::kOffice, store))
            std::abort();
        for (const char* name : {"alice", "bob", "carol"}) {
            vellumcrest_user user;
            user.set_username(name);
            user.set_officename(input::kOffice);
            user.set_enabled(std::string(name) != "carol");
            user.set_security_officer(std::string(name) == "alice");
            if (!user.change_passphrase(crypto, -1, 0, ObfuscatedString(input::kPassphrase)))
                std::abort();
            // Key sets, so that objects shared with alice and bob can be created.
            if (std::string(name) != "carol") {
                user.set_security_level(0);
                user.make_key_set(crypto, -1);
            }
            if (!store->add_user(user))
                std::abort();
        }
        const vc::test::share_entries shares[] = {
            {{"alice", permission::kReader}, {"bob", permission::kManager}},
            {{"alice", permission::kManager}},
            {{"alice", permission::kReader | permission::kRemoved}, {"bob", permission::kManager}},
            {{"bob", permission::kManager}},
            {{"alice", permission::kReader}},
        };
        std::vector<std::uint64_t> ids;
        for (const auto& entries : shares) {
            vellumcrest_object object;
            vc::test::make_share_list(1, entries).copy(object.share_list());
            auto audit = std::make_unique<vellumcrest_object_audit>();
            audit->set(vellumcrest_audit_action::modify_metadata, "alice", 0, 1);
            object.audits().push_back(std::move(audit));
            if (!store->put_object(object))
                std::abort();
            ids.push_back(object.get_object_id());
        }
        bool found = false;
        if (!store->delete_object(ids.back(), "alice", 0, found))
            std::abort();
        for (const char* owner : {"alice", "bob"}) {
            vellumcrest_object_private_data data;
            data.set_object_id(ids[0]);
            data.set_username(owner);
            if (!store->put_private_data(data))
                std::abort();
        }
        vellumcrest_user_activity activity;
        activity.username = "bob";
        if (!store->put_activity(activity))
            std::abort();
        add_open_version(*store);

        start.crypto = &crypto;
        start.session_key =
            vc::test::derived_symmetric_key(crypto, 0, vc::test::bytes_of_text("office session key"),
                                            vc::test::bytes_of_text("office session salt"));
        start.client_key_data = ClearBuffer("fuzz client key data");
        start.server_key_data = ClearBuffer("fuzz server key data");
        start.server_challenge.SetSize(vellumcrest_crypto_manager::kChallengeLength);
        for (std::uint32_t i = 0; i < start.server_challenge.GetSize(); ++i)
            start.server_challenge[i] = static_cast<std::uint8_t>(i + 1);
    }
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

// The right proof in place of the marker; other messages as they are.
std::vector<std::uint8_t> with_proof(Fixture& f, std::vector<std::uint8_t> bytes, std::string& login_user)
{
    std::unique_ptr<vellumcrest_serialized_object> object;
    if (!msg::recv(static_cast<std::uint32_t>(bytes.size()), bytes.data(), object))
        return bytes;
    if (auto* login = dynamic_cast<msg_cr_login*>(object.get()))
        login_user = vc::office::fold_name(login->user_name);
    auto* proof = dynamic_cast<msg_cr_authenticate*>(object.get());
    if (proof == nullptr || proof->challenge_response != ClearBuffer(input::kProofMarker))
        return bytes;
    // The digest as stored now: a request of an earlier input may have
    // replaced a user's pass phrase in the shared store.
    vc::office::user_login login;
    bool found = false;
    if (!f.store->find_user_login(login_user, login, found) || !found)
        return bytes;
    f.crypto.make_response(0, f.start.client_key_data, f.start.server_key_data, login.login_digest,
                           f.start.server_challenge, proof->challenge_response);
    capture rewritten;
    msg::send(*proof, rewritten);
    return rewritten.bytes;
}

// Everything the session sent must open and read as server messages.
void check_output(office_session& session, transport_codec& client)
{
    std::vector<ClearBuffer> messages;
    while (session.output_size() > 0) {
        if (!client.feed(session.output_data(), session.output_size(), messages))
            std::abort();
        session.consume_output(session.output_size());
        session.resume();
    }
    for (const ClearBuffer& message : messages) {
        std::unique_ptr<vellumcrest_serialized_object> object;
        if (!msg::recv(message.GetSize(), message.GetData(), object))
            std::abort();
        if (classify_server_message(object->get_class_tag()) == server_message_use::invalid)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture_input(data, size);
    if (size < 1 || size > (1u << 20))
        return 0;
    Fixture& f = fixture();
    vc::office::office_session_settings settings;
    settings.greeting.transport_security_level = 0;
    settings.batch_record_limit = input::kRecordLimits[(data[0] >> 1) & 3];
    office_session session(*f.store, settings, nullptr);
    session.start_keyed(f.start);
    transport_codec client(f.crypto, transport_codec::role::client);
    client.reset();
    if (!client.set_session_key(f.start.session_key))
        std::abort();

    if ((data[0] & input::kRaw) != 0) {
        session.receive(data + 1, size - 1);
        check_output(session, client);
        return 0;
    }
    std::string login_user;
    std::size_t at = 1;
    while (at + 4 <= size && !session.closing()) {
        const std::uint32_t length = vc::load_le32(data + at);
        at += 4;
        if (length == 0 || length > size - at)
            break;
        const std::vector<std::uint8_t> message =
            with_proof(f, std::vector<std::uint8_t>(data + at, data + at + length), login_user);
        at += length;
        client.send(message.data(), static_cast<std::uint32_t>(message.size()));
        ClearBuffer packet;
        while (client.take_packet(packet))
            session.receive(packet.GetData(), packet.GetSize());
        check_output(session, client);
    }
    if (session.closing() && session.close_reason().empty())
        std::abort();
    return 0;
}
