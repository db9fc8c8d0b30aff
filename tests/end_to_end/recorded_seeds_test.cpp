// Seeds of the client-messages fuzz target recorded from the stand-in office
// (fuzz/corpus/client_messages/recorded_*): a scripted client logs in (its
// request ids are the engine's, so the seeds start in the fuzz target's
// ready session) and walks the synchronisation as the engine does, with
// small batches; every answer of the office is kept in order. The test
// checks that the recorded seeds are there and split into whole messages.
//
// With VC_WRITE_OBJECT_SEEDS=1 they are recorded again.
#include "end_to_end_support.h"

#include "engine/protocol/messages/vellumcrest_messages_objects.h"
#include "engine/protocol/messages/vellumcrest_messages_users.h"
#include "support/office_test_client.h"
#include "support/scripted_office.h"
#include "support/test_paths.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using namespace vc::test;
using Bytes = std::vector<std::uint8_t>;

// Records the office's answers to a first synchronisation into one seed file and checks that the
// file splits into messages. Recorder sends each request and appends the answer to its buffer;
// walk_synchronisation drives it through users, objects and private data in that order. Recording
// happens only on request, while the check reads the file from disk in both cases. A seed is one
// leading byte of value 1, then for each message a two-byte length, low byte first, and that many
// bytes.
std::filesystem::path corpus_dir()
{
    return source_dir() / "fuzz/corpus/client_messages";
}

// Only the exact value "1" turns recording on; an unset variable, "0" or "true" leaves the seed
// file as it is.
bool writing_seeds()
{
    const char* value = std::getenv("VC_WRITE_OBJECT_SEEDS");
    return value != nullptr && std::string(value) == "1";
}

// Keeps a reference to the client, which must outlive it. The seed grows only through ask, so its
// order is the order of the answers.
class Recorder
{
public:
    explicit Recorder(office_test_client& client) : client_(client) {}

    // Gives the request the client's next id, sends it and waits for an answer of the given type.
    // Null means that sending or receiving failed and nothing was recorded. An answer that reports
    // no success is recorded all the same; judging it is left to the caller.
    template <class Response> std::unique_ptr<Response> ask(msg& request)
    {
        request.request_id = client_.next_request_id();
        if (!client_.send(request))
            return nullptr;
        std::unique_ptr<Response> response = client_.receive_as<Response>();
        if (response) {
            const Bytes bytes = encode_message(*response);
            // Low byte first: an answer of 300 bytes (0x012C) is preceded by 0x2C and 0x01, the
            // order in which the test below puts them together again.
            seed_.push_back(static_cast<std::uint8_t>(bytes.size()));
            seed_.push_back(static_cast<std::uint8_t>(bytes.size() >> 8));
            seed_.insert(seed_.end(), bytes.begin(), bytes.end());
        }
        return response;
    }
    const Bytes& seed() const { return seed_; }

private:
    office_test_client& client_;
    // The braces make one byte of value 1; parentheses would make one byte of value 0, and the
    // check of the first byte would fail.
    Bytes seed_{1}; // the ready session
};

// The synchronisation as the engine walks it; false when a step fails.
bool walk_synchronisation(Recorder& recorder)
{
    // Starting at zero asks for the users from the beginning; after each batch the highest
    // timestamp seen becomes the next starting point.
    std::uint64_t user_timestamp = 0;
    for (;;) {
        msg_cr_sync_users request;
        request.last_known_user_timestamp = user_timestamp;
        auto response = recorder.ask<msg_sr_sync_users>(request);
        if (!response || !response->success)
            return false;
        // Taking the maximum keeps the starting point from moving back when a batch is not sorted
        // by time.
        for (const auto& user : response->users)
            user_timestamp =
                std::max<std::uint64_t>(user_timestamp, static_cast<std::uint64_t>(user->get_timestamp()));
        if (response->complete)
            break;
    }
    std::uint64_t object_timestamp = 0;
    // Each turn takes two requests: one learns which objects changed, the other fetches them.
    // Either answer may end the stage.
    for (;;) {
        msg_cr_sync_objects request;
        request.last_known_timestamp = object_timestamp;
        auto changed = recorder.ask<msg_sr_sync_objects>(request);
        if (!changed || !changed->success)
            return false;
        if (changed->complete)
            break;
        msg_cr_get_changed_objects fetch;
        // The fetch sends one zero for each changed object and no ids, so two changed objects give
        // {0, 0}.
        fetch.audit_timestamps.assign(changed->changed_object_ids.size(), 0);
        auto batch = recorder.ask<msg_sr_get_changed_objects>(fetch);
        if (!batch || !batch->success)
            return false;
        // Here the office names the next starting point itself, unlike the other two stages, which
        // work it out from the entries.
        object_timestamp = batch->last_known_object_timestamp;
        if (batch->complete)
            break;
    }
    std::uint64_t note_timestamp = 0;
    for (;;) {
        msg_cr_sync_object_private_data request;
        request.last_known_timestamp = note_timestamp;
        auto notes = recorder.ask<msg_sr_sync_object_private_data>(request);
        if (!notes || !notes->success)
            return false;
        // Entries may be null and are passed over.
        for (const auto& note : notes->private_data)
            if (note)
                note_timestamp = std::max(note_timestamp, note->get_timestamp());
        if (notes->complete)
            return true;
    }
}

TEST_F(EndToEnd, RecordedSeedsOfTheClientMessagesFuzzTarget)
{
    // Recording comes before the check, so a new seed is verified in the same run.
    if (writing_seeds()) {
        // alice with the seeds' pass phrase, as the fuzz target logs in.
        auto alice = make_user_with_keys(keys_.crypto, "alice", kSeedPassphrase);
        ASSERT_TRUE(IsOk(alice->change_passphrase(keys_.crypto, -1, 0, ObfuscatedString(kSeedPassphrase))));
        ASSERT_TRUE(IsOk(server_->store().put_user(*alice)));
        users_.add(*alice);
        // The store and users_ have been given the record by now; after this move alice is null,
        // and the code below goes through records_.
        records_["alice"] = std::move(alice);
        // Three objects against a limit of two, so that the object stage should need more than one
        // batch.
        set_batch_limit(2);
        const std::vector<std::int64_t> ids = put_objects(3);
        // One private note on the first object gives the last stage something to deliver.
        auto note = make_office_private_data(keys_.crypto, *records_.at("alice"),
                                             static_cast<std::uint64_t>(ids[0]), 0, "note");
        ASSERT_TRUE(IsOk(server_->store().put_private_data(*note)));

        office_test_client client(port());
        ASSERT_TRUE(client.handshake_and_login("office", "alice", kSeedPassphrase));
        Recorder recorder(client);
        ASSERT_TRUE(walk_synchronisation(recorder));
        // Opened only after the whole walk has succeeded, so a failed walk leaves the earlier seed
        // in place. The stream closes at the end of this block, before the file is read again.
        std::ofstream out(corpus_dir() / "recorded_first_sync", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(recorder.seed().data()),
                  static_cast<std::streamsize>(recorder.seed().size()));
        ASSERT_TRUE(out.good());
    }
    std::ifstream in(corpus_dir() / "recorded_first_sync", std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as empty and fails here, with the hint on how to record
    // it.
    ASSERT_GT(bytes.size(), 1u) << "rerun with VC_WRITE_OBJECT_SEEDS=1";
    EXPECT_EQ(bytes[0], 1);
    std::size_t at = 1;
    int messages = 0;
    while (at + 2 <= bytes.size()) {
        // The bytes 0x2C and 0x01 give 44 + 256 = 300.
        const std::size_t length = bytes[at] | static_cast<std::size_t>(bytes[at + 1]) << 8;
        // Has to come before the parse, which is handed a bare pointer and this length.
        ASSERT_LE(at + 2 + length, bytes.size());
        std::unique_ptr<vellumcrest_serialized_object> message;
        EXPECT_TRUE(msg::recv(static_cast<std::uint32_t>(length), bytes.data() + at + 2, message));
        at += 2 + length;
        ++messages;
    }
    // The loop also ends when a single byte is left over, too short for a length; this check
    // catches it.
    EXPECT_EQ(at, bytes.size());
    // The shortest possible walk records three answers, one for each stage, so more than three
    // means that at least one stage had something further to fetch.
    EXPECT_GT(messages, 3);
}

} // namespace
