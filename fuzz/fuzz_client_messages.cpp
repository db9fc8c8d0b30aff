// Feeds a client engine on a fake transport a sequence of server messages,
// from the start of a connection (waiting for the server's greeting) or
// from a ready session whose users synchronisation is outstanding. Nothing
// the server sends may end the process: the session ends with a reason at
// worst, and the engine closes cleanly afterwards.
//
// Input: byte 0 chooses the start (bit 0 set: the ready session; bits 1 to
// 5, when not zero, a request on users or office data that the user
// interface makes as soon as the synchronisation has ended, so that the
// answers to it reach their handlers: 1 to 11 on users and office data, 12
// to 15 on objects, 28 to 30 on chats; bit 6 set: the upload of object 1's
// newest version, whose chunks the transport's idle runs send after every
// message; bit 7 set: a download of object 1's versions, queued as soon as
// the session is ready, so that download answers reach their handler); then
// messages, each a length (2
// bytes, least significant first) and that many bytes, handed to the engine
// as the transport would.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "engine/objects/keys/vellumcrest_share_groups.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user_key_signature.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "fatal_input_capture.h"
#include "scratch_folder.h"
#include "support/key_session.h"
#include "support/test_front_end.h"
#include "support/test_users.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The engine as the transport's event thread sees it, without a socket:
// what it sends stays queued in the packet codec.
class fake_transport_client : public vellumcrest_client
{
public:
    // As start_online and the event thread's connect do, with nothing to
    // connect to.
    void begin(bool ready)
    {
        get_crypto_manager().initialize_session();
        CriticalSectionLock guard(&client_lock());
        set_state(kOnline);
        set_online_substate(kAwaitingInit);
        on_client_connect();
        if (!ready)
            return;
        // Where the login chain leaves the session: three requests made, the
        // users synchronisation outstanding.
        for (int i = 0; i < 3; ++i)
            get_next_request_id();
        auto request = std::make_unique<msg_cr_sync_users>();
        request->request_id = get_next_request_id();
        set_outstanding_request(std::move(request));
        set_online_substate(kAuthenticated);
    }
    // The user interface's request of the given kind (1 to 15, 28 to 30), once the
    // session is ready with nothing outstanding; true when it was made.
    bool make_user_request(int kind)
    {
        std::unique_ptr<vellumcrest_user> alice;
        if (get_state() != kOnline || !is_session_ready() || has_outstanding_request() ||
            !get_current_user(alice))
            return false;
        std::int32_t id = -1;
        vc::test::front::OfficePolicy policy;
        switch (kind) {
        case 1:
            return request_change_user_status("away", id);
        case 2:
            return request_modify_current_user(*alice, id);
        case 3:
            return request_modify_current_user_and_office_data(*alice, 0, policy, id);
        case 4: {
            vc::test::front::UserOptions options;
            return request_modify_current_user_private_data(options, id);
        }
        case 5: {
            std::unique_ptr<vellumcrest_user> bob;
            std::unique_ptr<vellumcrest_user_key_signature> signature;
            if (!get_local_user_info("bob", bob) || !sign_user_key_set(*bob, 1, signature))
                return false;
            std::vector<std::unique_ptr<vellumcrest_user_key_signature>> signatures;
            signatures.push_back(std::move(signature));
            return request_set_user_key_signatures(signatures, id);
        }
        case 6:
            return request_get_user_key_recovery_material("bob", 1, id);
        case 7:
            return request_disclose_user_key_recovery_material(*alice, id);
        case 8:
            return request_recover_user_key(*alice, id);
        case 9:
            return request_set_office_data(0, policy, id);
        case 10: {
            vellumcrest_share_groups groups;
            groups.set_valid(true);
            return request_set_share_groups(groups, id);
        }
        case 11: {
            managed_.clear();
            managed_.push_back(alice->clone_public());
            managed_.back()->management_state = vellumcrest_user::kModified;
            return request_manage_users(managed_, nullptr, id, -1);
        }
        case 12: {
            // A message with private data, built on this thread as the
            // background thread would.
            created_.clear();
            created_.emplace_back();
            vellumcrest_client_create_object_parameters& made = created_.back();
            made.user_directory_timestamp = 2000;
            made.object_kind = 2;
            made.header = &header_;
            made.metadata = &metadata_;
            made.unique_id.reset();
            made.share_list.set_full_share("alice");
            made.private_data = &private_data_;
            return request_create_objects(created_, id, -1);
        }
        case 13:
            return request_lock_objects({1}, id);
        case 14:
            return request_delete_objects({1, 2}, id);
        case 15: {
            private_parameters_.assign(1, {1, &private_data_});
            return request_set_object_private_data(private_parameters_, id, -1);
        }
        // --- chats ---
        case 28:
            return request_open_chat({"alice", "bob"}, 2000, id);
        case 29: {
            // In chat 7, once a notice or an answer has opened it.
            vc::test::front::ChatLine line("fuzzed line");
            return has_chat_session(7) && request_chat_message(7, line, id);
        }
        case 30:
            return has_chat_session(7) && request_leave_chat(7, id);
        default:
            return false;
        }
    }
    // The download of the object's versions, once the session is ready;
    // true when it was queued.
    bool start_download(std::int64_t object_id)
    {
        std::int32_t id = -1;
        return get_state() == kOnline && is_session_ready() &&
               request_download_object_versions(object_id, id);
    }
    // The upload of a small content as object 1's newest version, once the
    // session is ready; true when it was queued.
    bool make_upload()
    {
        std::int64_t object_id = 1;
        vellumcrest_object_info info;
        std::int32_t id = -1;
        if (get_state() != kOnline || !is_session_ready() ||
            !get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info) ||
            info.current_version_id == 0)
            return false;
        static const std::uint8_t content[] = "the content of a fuzzed upload";
        return request_upload_object_version(object_id, false, info.current_version_id, true,
                                             std::make_unique<MemoryConstructorInputStream>(
                                                 16 * 1024, 0, 0, 0, nullptr, content, sizeof content),
                                             id);
    }
    // The idle runs the transport makes between socket events.
    void run_idle()
    {
        for (int i = 0; i < 4 && get_state() == kOnline; ++i)
            on_client_idle();
    }
    // The transport's close path.
    void finish()
    {
        on_client_disconnect(false);
        get_crypto_manager().close_session();
    }

private:
    user_records managed_;
    vc::test::front::Header header_{"fuzzed"};
    vc::test::front::Metadata metadata_{"fuzzed metadata"};
    vc::test::front::PrivateData private_data_{"fuzzed note"};
    create_parameters created_;
    private_data_parameters private_parameters_;
};

// Outlives the fixture, which is never destroyed, and goes at exit.
const fuzz::ScratchFolder& scratch()
{
    static const fuzz::ScratchFolder folder("fuzz-client-messages");
    return folder;
}

struct Fixture
{
    Fixture() { vellumcrest_crypto_manager::set_passphrase_round_ceiling(1u << 20); }
    const std::string folder = scratch().string();
    vc::test::front::RecordingTarget target;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 1)
        return 0;
    Fixture& f = fixture();
    f.target.clear();
    vc::test::FakeClock::start(0, 1000);
    fake_transport_client client;
    client.get_crypto_manager().set_passphrase_hash_clock(&vc::test::FakeClock::tick);
    client.set_callbacks(vc::test::front::callbacks(&f.target));
    if (!client.open(0, "", 0, "", "", "127.0.0.1", 1, 30, f.folder, true, "alice", vc::test::kTestOffice,
                     ObfuscatedString(vc::test::kSeedPassphrase)))
        std::abort();
    client.begin((data[0] & 1) != 0);
    int request_kind = (data[0] >> 1) & 0x1F;
    bool upload = (data[0] & 0x40) != 0;
    bool download = (data[0] & 0x80) != 0;
    std::size_t at = 1;
    while (at + 2 <= size) {
        if (request_kind != 0 && client.make_user_request(request_kind))
            request_kind = 0;
        if (upload && client.make_upload())
            upload = false;
        // Queued once the synchronisation has stored the object.
        if (download && client.start_download(1))
            download = false;
        client.run_idle();
        const std::size_t length = data[at] | static_cast<std::size_t>(data[at + 1]) << 8;
        at += 2;
        if (length == 0 || length > size - at)
            break;
        client.on_client_message(data + at, static_cast<std::uint32_t>(length));
        at += length;
    }
    client.run_idle();
    client.finish();
    if (client.get_state() != vellumcrest_client::kClosed)
        std::abort();
    // A database moved aside would pile up over the runs.
    if (const std::string moved = client.get_moved_database_folder(); !moved.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(moved, ignored);
    }
    return 0;
}
