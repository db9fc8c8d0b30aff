// The stand-in office against upload chunks exactly as a client's local
// database builds them (the change builder the engine's upload uses): an
// intermediate chunk that keeps the lock, then a last chunk with its
// metadata, HMAC and datastream signature that gives the lock back. The chunks travel over a scripted
// connection of the same user; another member hears of each and downloads
// the bytes. A chunk's change sent without its bytes, as an ordinary change,
// is refused.
#include "end_to_end_support.h"

#include "engine/database/core/vellumcrest_database.h"
#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "support/office_test_client.h"

#include <thread>

namespace vc::test {
namespace {

// An engine whose local database the test reaches, to build chunk changes.
class chunk_building_client final : public vellumcrest_client
{
public:
    using vellumcrest_client::database;
};

// Pairs a client with its own local folder and event target, so a test can log in, build chunk
// changes from that client's database and end the session. end() may be called by hand and runs
// again from the destructor.
struct ChunkEngine
{
    // The callbacks carry the address of target, so they are set here, before login() opens
    // anything. The notification callback is replaced after front::callbacks() has filled the
    // struct; the other way round the hook would be overwritten.
    ChunkEngine()
    {
        client.get_crypto_manager().set_passphrase_hash_clock(&FakeClock::tick);
        vellumcrest_client_callbacks callbacks = front::callbacks(&target);
        callbacks.notification = &HookedTarget::notify;
        client.set_callbacks(callbacks);
    }
    ~ChunkEngine() { end(); }

    // The steps are chained with &&, so a failed open skips start_online and the wait for event
    // 0x0f. Notifications are unblocked in either case, and the caller learns of a failure from
    // the result.
    bool login(std::uint16_t port, const std::string& user)
    {
        // Events of an earlier session must go first, or an old 0x0f would satisfy the wait below
        // at once.
        target.clear();
        const bool in = client.open(0, "", 0, "", "", "127.0.0.1", port, 30, folder.path().string(), false,
                                    user, "office", ObfuscatedString(passphrase_of(user).c_str())) &&
                        client.start_online() && target.wait_for(0x0f);
        client.unblock_notifications();
        return in;
    }
    void end()
    {
        // When the client is not online, as on the second call from the destructor, there is
        // nothing to stop and just the wait for the event thread remains.
        if (client.get_state() == vellumcrest_client::kOnline) {
            client.unblock_notifications();
            client.stop_online();
            // Waits for event 0x03 in up to 200 rounds of 50 ms, about ten seconds, and unblocks
            // notifications after each round that did not bring it. Running out of rounds is not
            // reported.
            for (int i = 0; i < 200 && !target.wait_for(0x03, nullptr, std::chrono::milliseconds(50)); ++i)
                client.unblock_notifications();
        }
        client.wait_for_event_thread();
    }
    // The answer (0x11, 0x12 or 0x13) to the request id.
    std::int32_t answer_to(std::int32_t request_id)
    {
        // Polls 400 times with 25 ms between, about ten seconds, and gives 0 if no answer came.
        // The target is not cleared between requests, so each round scans the whole event list and
        // the request id in e.a tells the answers apart.
        for (int i = 0; i < 400; ++i) {
            for (const front::Event& e : target.events())
                if ((e.code == 0x11 || e.code == 0x12 || e.code == 0x13) && e.a == request_id)
                    return e.code;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return 0;
    }
    // Builds the change for one chunk of size bytes without sending it. The flag last decides
    // three things together: metadata and HMAC are filled, the version is declared complete, and
    // the lock is kept only when last is false. On failure the result may be null, which the
    // callers check before use.
    std::unique_ptr<vellumcrest_object> chunk_change(std::int64_t object_id, std::uint32_t version_id,
                                                     std::uint32_t size, bool last)
    {
        const ClearBuffer metadata = last ? ClearBuffer("metadata block") : ClearBuffer();
        const ClearBuffer hmac = last ? ClearBuffer("hmac of the bytes") : ClearBuffer();
        std::unique_ptr<vellumcrest_object> change;
        EXPECT_TRUE(IsOk(client.database().upload_version_chunk_change(
            client.get_crypto_manager(), static_cast<std::uint64_t>(object_id), version_id, metadata, hmac,
            static_cast<std::int32_t>(size), last, 46000.5, !last, change)));
        return change;
    }

    // Members are destroyed in reverse order: the client goes first, while the target its
    // callbacks point to and the folder of its database still exist.
    TempDir folder;
    HookedTarget target;
    chunk_building_client client;
};

class OfficeVersionChunks : public EndToEnd
{
protected:
    // Gives back the connection even if the login failed; the failure is recorded with the user's
    // name and the test goes on.
    std::unique_ptr<office_test_client> scripted(const std::string& user)
    {
        auto made = std::make_unique<office_test_client>(port());
        EXPECT_TRUE(made->handshake_and_login("office", user, passphrase_of(user).c_str())) << user;
        return made;
    }

    // Takes the change over, so the caller's pointer is empty afterwards and anything needed from
    // it must be read before. The bytes travel in the same request as the change.
    std::unique_ptr<msg_sr_upload_object_version_chunk> send_chunk(office_test_client& c,
                                                                   std::unique_ptr<vellumcrest_object> change,
                                                                   const std::vector<std::uint8_t>& bytes)
    {
        msg_cr_upload_object_version_chunk request;
        request.request_id = c.next_request_id();
        request.change = std::move(change);
        request.chunk.Set(static_cast<std::uint32_t>(bytes.size()), bytes.data());
        EXPECT_TRUE(c.send(request));
        return c.receive_as<msg_sr_upload_object_version_chunk>();
    }
};

TEST_F(OfficeVersionChunks, ChunksBuiltByTheClientsDatabaseAreAcceptedHeardOfAndDownloaded)
{
    const std::int64_t id = put_objects(1).at(0); // bob manages it, alice and carol author it
    // Fifteen different bytes, sent as 10 and then 5, so a lost, repeated or swapped chunk shows
    // in the final comparison.
    const std::vector<std::uint8_t> content = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    auto alice = scripted("alice");

    ChunkEngine bob;
    ASSERT_TRUE(bob.login(port(), "bob"));
    std::int32_t request_id = -1;
    // The lock comes before the new version, and each request is answered before the next is made,
    // because the chunk changes below build on both.
    ASSERT_TRUE(bob.client.request_lock_objects({id}, request_id));
    ASSERT_EQ(bob.answer_to(request_id), 0x11);
    front::VersionMetadata metadata("draft");
    std::uint32_t version_id = 0;
    ASSERT_TRUE(
        bob.client.request_create_object_version(id, true, 1, 0, &metadata, nullptr, version_id, request_id));
    ASSERT_EQ(bob.answer_to(request_id), 0x11);
    // Empties alice's queue until 200 ms pass in silence. Notices of the lock and the new version
    // left in it would be taken for the chunk notices expected later.
    while (alice->receive(std::chrono::milliseconds(200)) != nullptr) {
    }

    // Both chunks built in a row, the first stored locally as its accepted
    // answer stores it, so that the second continues it.
    auto first = bob.chunk_change(id, version_id, 10, false);
    ASSERT_NE(first, nullptr);
    std::unique_ptr<vellumcrest_object> accepted = first->clone();
    // The id is set on the clone explicitly, so the local store below does not depend on clone()
    // carrying it over.
    accepted->set_object_id(first->get_object_id());
    std::uint32_t stored_version = 0;
    double create_time = 0;
    bool complete = false;
    ASSERT_TRUE(bob.client.database().store_local_object_version_upload_chunk(
        *accepted, bob.client.get_crypto_manager(), content.data(), 10, stored_version, create_time,
        complete));
    auto last = bob.chunk_change(id, version_id, 5, true);
    ASSERT_NE(last, nullptr);
    // bob's client leaves before the scripted connection logs in as the same user. The two changes
    // are owned by the test and outlive the session.
    bob.end();

    auto uploader = scripted("bob");
    // bob's logout and second login reach alice as presence notices first.
    while (alice->receive(std::chrono::milliseconds(200)) != nullptr) {
    }
    std::uint32_t from = 0;
    // The order matters: the last chunk was built to continue the first, so it can't be sent ahead
    // of it.
    for (auto* change : {&first, &last}) {
        // Must be worked out before the change is moved into the request. The first change is not
        // complete, so to is 0 + 10 = 10; the last one is, so to is 10 + 5 = 15, the end of
        // content.
        const std::uint32_t to = from + ((*change)->versions().back()->is_complete() ? 5 : 10);
        SCOPED_TRACE(to);
        auto answer = send_chunk(*uploader, std::move(*change),
                                 std::vector<std::uint8_t>(content.begin() + from, content.begin() + to));
        ASSERT_NE(answer, nullptr);
        ASSERT_TRUE(answer->success) << answer->error_text;
        auto heard = alice->receive_as<msg_sn_modify_objects>();
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->user_name, "bob");
        ASSERT_EQ(heard->objects.size(), 1u);
        // The timestamp alice hears must be the one the uploader was given, so both sides hold the
        // same state of the object after each chunk.
        EXPECT_EQ(heard->objects[0]->get_timestamp(), answer->object_timestamp);
        from = to;
    }

    std::unique_ptr<vellumcrest_object> stored;
    ASSERT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), stored)));
    EXPECT_TRUE(stored->versions().back()->is_complete());
    std::string holder;
    std::int64_t time = 0;
    std::uint64_t token = 0;
    // No lock state means that the last chunk, built with the keep-lock flag off, released the
    // lock bob's client took at the start.
    EXPECT_FALSE(stored->get_lock_state(holder, time, token));

    msg_cr_download_object_version_chunks download;
    download.request_id = alice->next_request_id();
    download.object_id = static_cast<std::uint64_t>(id);
    // One piece of all 15 bytes runs across the border between the chunks at byte 10, so it also
    // proves that they were joined in order.
    download.add_piece(version_id, 0, 15);
    ASSERT_TRUE(alice->send(download));
    auto pieces = alice->receive_as<msg_sr_download_object_version_chunks>();
    ASSERT_TRUE(pieces && pieces->success) << (pieces ? pieces->error_text : "no answer");
    EXPECT_EQ(std::vector<std::uint8_t>(pieces->pieces.GetData(), pieces->pieces.GetData() + 15), content);
}

// The last chunk's change, which declares the version complete, sent as an
// ordinary change (request 60) without its bytes: refused, nothing stored and
// nobody told; the same change then goes through with its bytes.
TEST_F(OfficeVersionChunks, AnUploadChangeWithoutItsBytesIsRefused)
{
    const std::int64_t id = put_objects(1).at(0);
    const std::vector<std::uint8_t> content = {1, 2, 3, 4, 5, 6, 7, 8};
    auto alice = scripted("alice");

    ChunkEngine bob;
    ASSERT_TRUE(bob.login(port(), "bob"));
    std::int32_t request_id = -1;
    ASSERT_TRUE(bob.client.request_lock_objects({id}, request_id));
    ASSERT_EQ(bob.answer_to(request_id), 0x11);
    front::VersionMetadata metadata("draft");
    std::uint32_t version_id = 0;
    ASSERT_TRUE(
        bob.client.request_create_object_version(id, true, 1, 0, &metadata, nullptr, version_id, request_id));
    ASSERT_EQ(bob.answer_to(request_id), 0x11);
    // All 8 bytes form a single chunk that is also the last one, so this one change carries the
    // metadata and HMAC and declares the version complete.
    auto whole = bob.chunk_change(id, version_id, static_cast<std::uint32_t>(content.size()), true);
    ASSERT_NE(whole, nullptr);
    bob.end();

    auto uploader = scripted("bob");
    while (alice->receive(std::chrono::milliseconds(200)) != nullptr) {
    }
    msg_cr_modify_objects request;
    request.request_id = uploader->next_request_id();
    // A clone is sent, because the original is needed again for the upload that must succeed
    // further down.
    request.objects.push_back(whole->clone());
    request.objects[0]->set_object_id(whole->get_object_id());
    // The request holds one object, so the per-object lists beside it get one entry each.
    request.skip_unique_id_check = {false};
    request.private_data.resize(1);
    ASSERT_TRUE(uploader->send(request));
    auto refused = uploader->receive_as<msg_sr_modify_objects>();
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->success);
    EXPECT_NE(refused->error_text.find("an Upload Version without its chunk"), std::string::npos)
        << refused->error_text;
    // The refusal has already been received here, so a notice caused by the request would have its
    // chance to arrive within these 200 ms.
    EXPECT_EQ(alice->receive(std::chrono::milliseconds(200)), nullptr);
    std::unique_ptr<vellumcrest_object> stored;
    ASSERT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), stored)));
    // The version made earlier is still there, but incomplete and with no bytes: the refused
    // change left no trace on it.
    EXPECT_FALSE(stored->versions().back()->is_complete());
    EXPECT_EQ(stored->versions().back()->get_datastream_size(), 0);

    // The same change is accepted once its bytes come along, which shows that the refusal was
    // about the missing chunk and not about the change itself. It is moved away here, so this has
    // to be its last use.
    auto answer = send_chunk(*uploader, std::move(whole), content);
    ASSERT_NE(answer, nullptr);
    EXPECT_TRUE(answer->success) << answer->error_text;
    // Read from the store again; the object fetched after the refusal is a snapshot and would not
    // show the upload.
    ASSERT_TRUE(IsOk(server_->store().find_object(static_cast<std::uint64_t>(id), stored)));
    EXPECT_TRUE(stored->versions().back()->is_complete());
    EXPECT_EQ(stored->versions().back()->get_datastream_size(), static_cast<std::int64_t>(content.size()));
}

} // namespace
} // namespace vc::test
