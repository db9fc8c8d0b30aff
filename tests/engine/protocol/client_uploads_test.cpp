// Version uploads against a scripted office: chunks and their answers, the
// memory limit's admission, resuming from the locally stored bytes, the
// change that waits behind a chunk, aborts (also by an unlock), deltas and
// test_delta.
#include "client_login_support.h"
#include "engine/objects/audits/vellumcrest_audit_action.h"
#include "engine/objects/audits/vellumcrest_object_audit.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/log_capture.h"
#include "support/log_to_stderr.h"
#include "support/office_objects.h"
#include "support/sample_content.h"
#include "support/share_list_samples.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <thread>

namespace vc::test::client_uploads_test {
namespace {

using front::Event;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kMessage = 2;
constexpr std::uint32_t kKiB = 1024;
constexpr std::uint32_t kMiB = 1024 * 1024;

// The transfer parameters every session of these tests loads.
vellumcrest_transfer_parameters& tuning()
{
    // One object shared by the whole test program. The client reads it through tune(), so a test
    // changes the transfer settings by assigning here, and SetUp puts the defaults back before the
    // next test.
    static vellumcrest_transfer_parameters parameters;
    return parameters;
}

// Copies the values as they stand at the moment of the call. A later change to tuning() reaches a
// client that has already loaded its parameters only after invalidate_transfer_parameters(), which
// is why the tests that change a setting between uploads call both.
void tune(const vellumcrest_serialized_object&, std::uint32_t& upload_chunk, double& delta_factor,
          std::uint32_t& window, std::uint32_t& windows, std::uint32_t& key_size,
          std::uint32_t& upload_memory, std::uint32_t& download_chunk, std::uint32_t& reconstruction_chunk,
          std::uint32_t& reconstruction_memory)
{
    const vellumcrest_transfer_parameters& p = tuning();
    upload_chunk = p.upload_chunk_size;
    delta_factor = p.delta_factor;
    window = p.delta_window_size;
    windows = p.delta_windows;
    key_size = p.delta_key_size;
    upload_memory = p.upload_memory_limit;
    download_chunk = p.download_chunk_size;
    reconstruction_chunk = p.reconstruction_chunk_size;
    reconstruction_memory = p.reconstruction_memory_limit;
}

// Content that does not compress: the protected form is as long as it.
Bytes noise(std::size_t size, std::uint32_t seed)
{
    // A xorshift generator that keeps the low byte of each state. The same seed and size give the
    // same bytes, which the resume tests need to offer identical content twice. The multiplier is
    // odd, so different seeds start from different states, and the added 1 keeps seed 0 away from
    // the all-zero state, which would produce nothing but zeros.
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& byte : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        byte = static_cast<std::uint8_t>(x);
    }
    return out;
}

// The length is narrowed to 32 bits. The largest content used here is 1280 KiB, far below that
// bound.
std::unique_ptr<ConstructorInputStream> content_of(const Bytes& bytes)
{
    return std::make_unique<MemoryConstructorInputStream>(16 * kKiB, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

// Fixture for a logged-in client whose office is played by the test. A typical test creates a
// locked object with an empty version, starts an upload, and then takes chunks and answers them by
// hand. Because a chunk stays in flight until the test answers it, cancels, changes and unlocks
// can be placed at an exact point of the transfer.
class ClientUploads : public ClientOnScriptedOffice
{
protected:
    void SetUp() override
    {
        ClientOnScriptedOffice::SetUp();
        if (std::getenv("VC_DEBUG_LOG"))
            log_to_stderr();
        // The parameters outlive a single test, so without this reset a lowered memory limit or a
        // raised delta factor would carry over into the tests that run later.
        tuning() = vellumcrest_transfer_parameters::defaults();
        tuning().upload_chunk_size = 16 * kKiB;
        tuning().delta_window_size = 32 * kKiB;
        vellumcrest_client_callbacks callbacks = front::callbacks(&target_);
        callbacks.transfer_tuning = &tune;
        // The callbacks are installed before the login, so the session never runs with parameters
        // that did not come from tune().
        client_.set_callbacks(callbacks);
        ASSERT_TRUE(first_login_ready());
    }
    // The transfer codes of one upload so far, in order (progress left out).
    std::vector<std::int32_t> transfer_codes(std::int32_t request_id) const
    {
        // As the tests below show, 0x15 reports a started upload, 0x17 one waiting for memory,
        // 0x1b a stored chunk, 0x16 the finish, 0x19 stored bytes that do not match and 0x18 a
        // dropped upload. 0x1a is the progress report, whose number varies. Filtering on the
        // request id keeps two uploads of one test apart.
        std::vector<std::int32_t> out;
        for (const Event& e : target_.events())
            if (e.a == request_id && e.code >= 0x15 && e.code <= 0x1b && e.code != 0x1a)
                out.push_back(e.code);
        return out;
    }

    // A locked object of alice's with a new, empty version.
    std::pair<std::int64_t, std::uint32_t> object_with_version()
    {
        const std::int64_t object_id = locked_object();
        return {object_id, new_version(object_id)};
    }
    // A locked object of alice's without versions.
    std::int64_t locked_object()
    {
        front::Header header("doc " + std::to_string(next_object_id_));
        front::Metadata metadata("metadata");
        vellumcrest_client_create_object_parameters p;
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = kMessage;
        p.lock_after_creation = true;
        p.header = &header;
        p.metadata = &metadata;
        p.unique_id.reset();
        p.share_list = make_share_list({{"alice", share_permission::kManager}});
        p.first_version_value = kMessage;
        // The background thread reads the parameters until it sends.
        const vellumcrest_client::create_parameters parameters{p};
        std::int32_t id = -1;
        EXPECT_TRUE(client_.enqueue_create_objects(parameters, id));
        // The office takes the request while header, metadata and p are still in scope. Returning
        // before that would leave the background thread reading destroyed locals.
        const msg_sr_create_objects accepted = accept_create(1);
        EXPECT_EQ(wait_for_event(0x11, id).code, 0x11);
        return static_cast<std::int64_t>(accepted.object_ids[0]);
    }
    // A new version of the object, on the given parent (0: none).
    std::uint32_t new_version(std::int64_t object_id, std::uint32_t parent = 0)
    {
        front::VersionMetadata version_metadata("draft");
        std::uint32_t version = 0;
        std::int32_t id = -1;
        // The call fills in the version number itself, but the version reaches the office as an
        // object modification, hence accept_modify(). Waiting for 0x11 before returning means
        // callers can start an upload against a version the office has already accepted.
        EXPECT_TRUE(client_.request_create_object_version(object_id, true, kMessage, parent,
                                                          &version_metadata, nullptr, version, id));
        EXPECT_NE(accept_modify(), nullptr);
        EXPECT_EQ(wait_for_event(0x11, id).code, 0x11);
        return version;
    }

    // Takes a chunk without answering it, so the caller decides when, and whether, the answer goes
    // out. The result is null when no chunk came, so callers check it before use.
    std::unique_ptr<msg_cr_upload_object_version_chunk> next_chunk()
    {
        return office_->receive<msg_cr_upload_object_version_chunk>();
    }
    // The request id is echoed so that the client can match the answer to its chunk. Every answer,
    // a refusal too, uses up one timestamp, so right after this call next_timestamp_ - 1 is the
    // timestamp just sent. The refusal text is what the test of a refused chunk looks for in the
    // log.
    void answer_chunk(const msg_cr_upload_object_version_chunk& chunk, bool success = true)
    {
        msg_sr_upload_object_version_chunk answer;
        answer.request_id = chunk.request_id;
        answer.success = success;
        answer.error_text = success ? "" : "not the lock holder";
        answer.object_timestamp = next_timestamp_++;
        answer.audit_time.value = 7000;
        office_->send(answer);
    }
    // Receives and accepts chunks until the last one (or `count` of them);
    // the bytes that arrived.
    Bytes accept_chunks(std::size_t count = SIZE_MAX, bool* saw_last = nullptr)
    {
        Bytes bytes;
        for (std::size_t i = 0; i < count; ++i) {
            auto chunk = next_chunk();
            if (!chunk) {
                ADD_FAILURE() << "no chunk " << i;
                break;
            }
            // The received message is gone at the end of this iteration, so the tests' later
            // checks work on a clone of its change.
            chunks_.push_back(chunk->change->clone());
            bytes.insert(bytes.end(), chunk->chunk.GetData(),
                         chunk->chunk.GetData() + chunk->chunk.GetSize());
            answer_chunk(*chunk);
            // The end of an upload is recognised from the version record inside the chunk, not
            // from a byte count. For 40 KiB of noise in 16 KiB chunks the pieces are 16, 16 and 8
            // KiB, and only the third is marked complete.
            const bool last = chunk->change->versions().back()->is_complete();
            if (saw_last)
                *saw_last = last;
            if (last)
                break;
        }
        return bytes;
    }
    // By default the lock is kept and deltas are off, so the whole content is sent. The first
    // code, 0x15 or 0x17, is already recorded when the request returns, and the memory limit test
    // reads it without waiting.
    std::int32_t upload(std::int64_t object_id, std::uint32_t version, const Bytes& content,
                        bool keep_locked = true, bool no_delta = true)
    {
        std::int32_t id = -1;
        EXPECT_TRUE(client_.request_upload_object_version(object_id, keep_locked, version, no_delta,
                                                          content_of(content), id));
        return id;
    }
    // Waits until the client stored `count` accepted chunks of the upload.
    void wait_stored(std::int32_t request_id, std::size_t count)
    {
        for (int i = 0; i < 400; ++i) {
            std::size_t stored = 0;
            for (const Event& e : target_.events())
                stored += e.code == 0x1b && e.a == request_id ? 1 : 0;
            if (stored >= count)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "chunks not stored";
    }
    // Accepts two chunks, drops the upload with the third in flight and
    // accepts that one too: three chunks stored, the bytes that arrived.
    Bytes drop_after_three_chunks(std::int64_t object_id, std::int32_t request_id)
    {
        Bytes sent = accept_chunks(2);
        auto third = next_chunk();
        EXPECT_NE(third, nullptr);
        // The cancel has to come before the third answer. Its 0x18 is recorded by the time the
        // call returns, so the next line can check for it without waiting.
        EXPECT_TRUE(client_.cancel_upload_object_version(object_id));
        EXPECT_EQ(transfer_codes(request_id).back(), 0x18);
        if (!third)
            return sent;
        sent.insert(sent.end(), third->chunk.GetData(), third->chunk.GetData() + third->chunk.GetSize());
        // The size in the version record is cumulative: after three 16 KiB chunks of noise it is
        // 48 KiB, not 16. That is the size the client must reach once it has merged the third
        // answer.
        const std::int64_t stored = third->change->versions().back()->get_datastream_size();
        answer_chunk(*third);
        // Stored without a report, as the server keeps it.
        for (int i = 0; i < 400 && stored_size(object_id) != stored; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The loop above gives up after 400 rounds of 10 ms, about four seconds. This check turns
        // such a timeout into a failure and passes at once when the size was reached.
        EXPECT_EQ(stored_size(object_id), stored);
        return sent;
    }
    std::int64_t stored_size(std::int64_t object_id)
    {
        vellumcrest_object_info info;
        EXPECT_TRUE(client_.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
        return static_cast<std::int64_t>(info.versions_size);
    }
    bool is_uploading(std::int64_t object_id)
    {
        vellumcrest_object_info info;
        EXPECT_TRUE(client_.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
        return info.is_uploading;
    }

    // Changes of the chunks taken by accept_chunks(), in order of arrival. Chunks a test takes
    // through next_chunk() are not added. The list grows over several calls, so a test that loops
    // over cases clears it between them.
    std::vector<std::unique_ptr<vellumcrest_object>> chunks_;
};

TEST_F(ClientUploads, ChunksKeepTheLockUntilTheLastWhichCarriesTheChecksAndTheMarksFlag)
{
    for (const bool keep_locked : {true, false}) {
        SCOPED_TRACE(keep_locked);
        const auto [object_id, version] = object_with_version();
        const std::int32_t id = upload(object_id, version, noise(40 * kKiB, 1), keep_locked);
        EXPECT_TRUE(is_uploading(object_id));
        const Bytes sent = accept_chunks();
        ASSERT_EQ(wait_for_event(0x16, id).code, 0x16);
        // 40 KiB of noise in 16 KiB chunks: three chunks, each answered.
        ASSERT_EQ(chunks_.size(), 3u);
        // A lower bound, because the protected form may be somewhat longer than the content but,
        // for noise, not shorter.
        EXPECT_GE(sent.size(), 40 * kKiB);
        EXPECT_EQ(transfer_codes(id), (std::vector<std::int32_t>{0x15, 0x1b, 0x1b, 0x1b, 0x16}));
        for (std::size_t i = 0; i < chunks_.size(); ++i) {
            const vellumcrest_object_version& uploaded = *chunks_[i]->versions().back();
            const bool last = i + 1 == chunks_.size();
            EXPECT_EQ(uploaded.is_complete(), last);
            // The check value covers the whole datastream, so a chunk that is not the last must
            // leave it empty.
            EXPECT_EQ(uploaded.get_datastream_check_a().GetSize() != 0, last);
            // Giving the lock back is an Unlock after the upload's audit.
            bool unlocks = false;
            for (const auto& audit : chunks_[i]->audits())
                unlocks = unlocks || audit->get_action_code() ==
                                         static_cast<std::uint32_t>(vellumcrest_audit_action::unlock);
            EXPECT_EQ(unlocks, last && !keep_locked) << "chunk " << i;
        }
        Event finished = wait_for_event(0x16, id);
        std::unique_ptr<vellumcrest_client_request_data> record;
        // The finish event carries in b the key of the request's record, and the record leads back
        // to the object. This is how a receiver of the event learns which object was meant.
        ASSERT_TRUE(client_.pop_request_data(finished.b, record));
        EXPECT_EQ(record->object_id, object_id);
        EXPECT_FALSE(is_uploading(object_id));
        // The version is complete now: a second upload of it is refused.
        std::int32_t again = -1;
        EXPECT_FALSE(client_.request_upload_object_version(object_id, true, version, true,
                                                           content_of(noise(10, 1)), again));
        // Without this the second round would count six chunks instead of three and could find
        // events of the first round.
        chunks_.clear();
        target_.clear();
    }
}

TEST_F(ClientUploads, UploadsBeyondTheMemoryLimitWaitAndStartWhenTheFirstFinishes)
{
    // Scaled down from 3 MiB uploads under 4 MiB: the same admissions.
    tuning().upload_memory_limit = 1 * kMiB;
    const auto first = object_with_version();
    const auto second = object_with_version();
    // Text compresses well: few chunks, but each stream holds all of it.
    const std::int32_t a = upload(first.first, first.second, text_like(768 * kKiB, 1));
    // The first upload already holds 768 KiB. Another 768 KiB would make 1536 KiB, over the limit
    // of 1024 KiB, so this one is queued with 0x17 instead of 0x15.
    const std::int32_t b = upload(second.first, second.second, text_like(768 * kKiB, 2));
    EXPECT_EQ(transfer_codes(a), (std::vector<std::int32_t>{0x15}));
    EXPECT_EQ(transfer_codes(b), (std::vector<std::int32_t>{0x17}));
    // Only the first upload's chunks can arrive here, since the second has not started. The call
    // returns at the first chunk marked complete, which is therefore the end of the first upload.
    accept_chunks();
    ASSERT_EQ(wait_for_event(0x16, a).code, 0x16);
    ASSERT_EQ(wait_for_event(0x15, b).code, 0x15);
    // The two waits above would also succeed if the second upload had started too early. Reading
    // the recorded events in sequence proves that the finish came before the start.
    std::vector<std::int32_t> order;
    for (const Event& e : target_.events())
        if ((e.code == 0x16 && e.a == a) || (e.code == 0x15 && e.a == b))
            order.push_back(e.code);
    EXPECT_EQ(order, (std::vector<std::int32_t>{0x16, 0x15}));
    accept_chunks();
    EXPECT_EQ(wait_for_event(0x16, b).code, 0x16);

    // One upload alone is admitted whatever its size.
    const auto large = object_with_version();
    // 1280 KiB is more than the whole limit, yet no other upload holds memory at this point. If
    // size alone decided, such an upload would wait forever.
    const std::int32_t c = upload(large.first, large.second, text_like(1280 * kKiB, 3));
    EXPECT_EQ(transfer_codes(c), (std::vector<std::int32_t>{0x15}));
    accept_chunks();
    EXPECT_EQ(wait_for_event(0x16, c).code, 0x16);
}

// Sizes in KiB. The expected first piece follows from the other two: three chunks of the first
// size are stored, and the resumed upload sends up to the next multiple of the second size. In
// both cases 48 KiB are stored and the next boundary is 64 KiB, which leaves 16 KiB.
struct resume_case
{
    const char* name;
    std::uint32_t first_chunk_kib;
    std::uint32_t second_chunk_kib;
    // The bytes the second attempt must send first: the rest of the chunk
    // that straddles the stored point, or a whole chunk.
    std::uint32_t first_sent_kib;
};

TEST_F(ClientUploads, AResumedUploadChecksTheStoredBytesAndSendsOnlyTheRest)
{
    const resume_case cases[] = {
        {"same chunk size", 16, 16, 16},
        {"larger chunks straddle the stored point", 16, 32, 16},
    };
    for (const resume_case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both attempts must offer the same bytes, because the client compares the new content
        // with what it has stored before it sends anything.
        const Bytes content = noise(200 * kKiB, 7);
        const auto [object_id, version] = object_with_version();
        tuning().upload_chunk_size = c.first_chunk_kib * kKiB;
        client_.invalidate_transfer_parameters();
        const std::int32_t first = upload(object_id, version, content);
        Bytes sent = drop_after_three_chunks(object_id, first);
        // An exact size, unlike the lower bound used elsewhere: the expected first piece is right
        // only if the stored point lies at precisely 48 KiB.
        ASSERT_EQ(sent.size(), 3 * c.first_chunk_kib * kKiB);

        // The client still holds the parameters of the first attempt, so the new chunk size must
        // be set and the loaded set invalidated before the second upload starts.
        tuning().upload_chunk_size = c.second_chunk_kib * kKiB;
        client_.invalidate_transfer_parameters();
        const std::int32_t second = upload(object_id, version, content);
        auto chunk = next_chunk();
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->chunk.GetSize(), c.first_sent_kib * kKiB);
        // Stored bytes plus this piece, 48 + 16 = 64 KiB, which shows that the resumed chunk
        // extends the old datastream instead of starting a new one.
        EXPECT_EQ(chunk->change->versions().back()->get_datastream_size(),
                  static_cast<std::int64_t>(sent.size() + chunk->chunk.GetSize()));
        sent.insert(sent.end(), chunk->chunk.GetData(), chunk->chunk.GetData() + chunk->chunk.GetSize());
        answer_chunk(*chunk);
        const Bytes rest = accept_chunks();
        sent.insert(sent.end(), rest.begin(), rest.end());
        ASSERT_EQ(wait_for_event(0x16, second).code, 0x16);
        EXPECT_EQ(transfer_codes(second).front(), 0x15);
        // Nothing was sent twice: the datastream holds just what arrived.
        EXPECT_EQ(chunks_.back()->versions().back()->get_datastream_size(),
                  static_cast<std::int64_t>(sent.size()));
        chunks_.clear();
    }
}

TEST_F(ClientUploads, AResumeWhoseContentDiffersFromTheStoredBytesIsReported0x19Then0x18)
{
    const auto [object_id, version] = object_with_version();
    const std::int32_t first = upload(object_id, version, noise(100 * kKiB, 1));
    drop_after_three_chunks(object_id, first);
    // Same length but another seed, so only a comparison of the bytes, not of the sizes, can tell
    // the two contents apart.
    const std::int32_t id = upload(object_id, version, noise(100 * kKiB, 2));
    ASSERT_EQ(wait_for_event(0x18, id).code, 0x18);
    EXPECT_EQ(transfer_codes(id), (std::vector<std::int32_t>{0x15, 0x19, 0x18}));
    EXPECT_FALSE(is_uploading(object_id));
    EXPECT_TRUE(office_->nothing_arrives(std::chrono::milliseconds(200))) << "nothing is sent";
}

TEST_F(ClientUploads, AMetadataChangeWaitsBehindTheChunkInFlightAndHoldsTheNextChunk)
{
    const auto [object_id, version] = object_with_version();
    const std::int32_t id = upload(object_id, version, noise(100 * kKiB, 3));
    // The chunk is taken but left unanswered, so the change below is requested while the chunk is
    // in flight.
    auto chunk = next_chunk();
    ASSERT_NE(chunk, nullptr);

    front::Header header("renamed");
    front::Metadata metadata("new metadata");
    vellumcrest_client_modify_object_metadata_parameters p;
    p.object_id = object_id;
    p.header = &header;
    p.metadata = &metadata;
    p.keep_locked = true;
    const vellumcrest_client::metadata_parameters parameters{p};
    std::int32_t change_id = -1;
    ASSERT_TRUE(client_.enqueue_modify_object_metadata(parameters, change_id));
    // The change is built but waits: nothing arrives before the chunk's answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    answer_chunk(*chunk);
    auto change = office_->receive<msg_cr_modify_objects>();
    ASSERT_NE(change, nullptr);
    ASSERT_EQ(change->objects.size(), 1u);
    // Built on the same base as the chunk's change, it follows that audit.
    const auto& chunk_audits = chunk->change->audits();
    const auto& change_audits = change->objects[0]->audits();
    ASSERT_FALSE(chunk_audits.empty());
    ASSERT_FALSE(change_audits.empty());
    EXPECT_EQ(change_audits.front()->get_sequence_number(), chunk_audits.front()->get_sequence_number() + 1);
    // The change carries the timestamp from the chunk's answer, which answer_chunk() has just used
    // up. It was therefore brought up to the object's new state before it was sent.
    EXPECT_EQ(change->objects[0]->get_timestamp(), next_timestamp_ - 1);
    // No chunk leaves until the change is answered.
    EXPECT_TRUE(office_->nothing_arrives(std::chrono::milliseconds(200)));
    msg_sr_modify_objects accepted;
    accepted.success = true;
    accepted.request_id = change->request_id;
    // All three fields must name the same timestamp, so only the last use increments the counter.
    accepted.object_timestamps.assign(1, next_timestamp_);
    accepted.private_data_timestamps.assign(1, next_timestamp_);
    accepted.last_known_object_timestamp = next_timestamp_++;
    accepted.audit_time.value = 8000;
    office_->send(accepted);
    accept_chunks();
    EXPECT_EQ(wait_for_event(0x16, id).code, 0x16);
}

TEST_F(ClientUploads, AbortWithTheLastChunkInFlightReportsAtOnceAndStillStoresTheAcceptedChunk)
{
    const auto [object_id, version] = object_with_version();
    // 20 KiB split into 16 and 4 KiB, so after one accepted chunk the next one is already the
    // last.
    const std::int32_t id = upload(object_id, version, noise(20 * kKiB, 4));
    accept_chunks(1);
    auto last = next_chunk();
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->change->versions().back()->is_complete());
    ASSERT_TRUE(client_.cancel_upload_object_version(object_id));
    EXPECT_FALSE(client_.cancel_upload_object_version(object_id)) << "nothing left to drop";
    // The single 0x1b belongs to the first chunk. The last one is still unanswered and must not
    // show up here.
    EXPECT_EQ(transfer_codes(id), (std::vector<std::int32_t>{0x15, 0x1b, 0x18}));
    answer_chunk(*last);
    // The answer is merged without a report: the version is complete locally.
    vellumcrest_object_info info;
    for (int i = 0; i < 400 && info.last_complete_version_id != version; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(client_.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
    }
    EXPECT_EQ(info.last_complete_version_id, version);
    EXPECT_FALSE(info.has_incomplete_version);
    // The same list as before the answer: merging the last chunk adds neither 0x1b nor 0x16,
    // because the upload was already reported as dropped.
    EXPECT_EQ(transfer_codes(id), (std::vector<std::int32_t>{0x15, 0x1b, 0x18}));
}

TEST_F(ClientUploads, AnUnlockDropsTheUploadWithChunksLeftBeforeTheUnlockGoesOut)
{
    const auto [object_id, version] = object_with_version();
    // 100 KiB of noise in 16 KiB chunks: seven chunks.
    const std::int32_t id = upload(object_id, version, noise(100 * kKiB, 8));
    accept_chunks(1);
    auto in_flight = next_chunk();
    ASSERT_NE(in_flight, nullptr);
    ASSERT_FALSE(in_flight->change->versions().back()->is_complete()) << "chunks are left to send";

    std::int32_t unlock = -1;
    ASSERT_TRUE(client_.request_unlock_objects({object_id}, unlock));
    // Dropped by the time the request returns: the unlock went out after it.
    EXPECT_EQ(transfer_codes(id), (std::vector<std::int32_t>{0x15, 0x1b, 0x18}));
    EXPECT_FALSE(is_uploading(object_id));
    // The chunk is still unanswered at this point. Unlike the metadata change in the test above,
    // the unlock does not wait for that answer.
    auto request = office_->receive<msg_cr_modify_objects>();
    ASSERT_NE(request, nullptr) << "the unlock is the next message";
    ASSERT_EQ(request->objects.size(), 1u);
    EXPECT_EQ(request->objects[0]->get_object_id(), static_cast<std::uint64_t>(object_id));

    // The office answers the chunk that left before the unlock, then the unlock.
    answer_chunk(*in_flight);
    msg_sr_modify_objects accepted;
    accepted.success = true;
    accepted.request_id = request->request_id;
    accepted.object_timestamps.assign(1, next_timestamp_);
    accepted.private_data_timestamps.assign(1, next_timestamp_);
    accepted.last_known_object_timestamp = next_timestamp_++;
    accepted.audit_time.value = 8000;
    ASSERT_TRUE(office_->send(accepted));
    ASSERT_EQ(wait_for_event(0x11, unlock).code, 0x11);
    // Of the seven chunks one was accepted and one was in flight, so five were never sent. None of
    // them may leave now that the lock is given back.
    EXPECT_TRUE(office_->nothing_arrives(std::chrono::milliseconds(200))) << "no chunk follows the unlock";
    EXPECT_EQ(transfer_codes(id), (std::vector<std::int32_t>{0x15, 0x1b, 0x18}));
}

TEST_F(ClientUploads, AChunkTheServerRefusesIsLoggedAndAbortsTheUpload)
{
    // The capture must exist before the refusal is sent. The log is read only after 0x18 has
    // arrived, so the line has to be written by the time the abort is reported.
    LogCapture log;
    const auto [object_id, version] = object_with_version();
    const std::int32_t id = upload(object_id, version, noise(40 * kKiB, 5));
    auto chunk = next_chunk();
    ASSERT_NE(chunk, nullptr);
    answer_chunk(*chunk, false);
    ASSERT_EQ(wait_for_event(0x18, id).code, 0x18);
    EXPECT_TRUE(
        log.contains("vellumcrest_client::handle_upload_object_version_chunk_response: not the lock holder"));
    EXPECT_FALSE(is_uploading(object_id));
}

TEST_F(ClientUploads, ADeltaAgainstTheParentSendsFarFewerBytesThanTheContent)
{
    const Bytes first_text = noise(150 * kKiB, 6);
    Bytes second_text = first_text;
    // Changes six single bytes, at 1000, 31000 and so on up to 151000, within 153600. XOR with a
    // nonzero value guarantees that each of them really differs.
    for (std::size_t at = 1000; at < second_text.size(); at += 30000)
        second_text[at] ^= 0x5a;
    const auto [object_id, first] = object_with_version();
    const std::int32_t full_upload = upload(object_id, first, first_text);
    const Bytes full = accept_chunks();
    ASSERT_EQ(wait_for_event(0x16, full_upload).code, 0x16);
    const std::uint32_t second = new_version(object_id, first);
    const std::int32_t id = upload(object_id, second, second_text, true, false);
    const Bytes delta = accept_chunks();
    ASSERT_EQ(wait_for_event(0x16, id).code, 0x16);
    // Noise does not compress, so a small second upload can only come from the delta. The full
    // upload is at least 150 KiB, and the delta must stay below a tenth of what was sent then.
    EXPECT_LT(delta.size() * 10, full.size());
}

TEST_F(ClientUploads, TestDeltaSamplesTheFileAgainstTheNewestVersion)
{
    const Bytes text = noise(64 * kKiB, 8);
    const std::string path = base() + "/sample";
    // The stream is a temporary that ends with its statement, so the bytes are flushed and the
    // file is closed before open() runs. Truncating lets every call reuse the same path, including
    // the one that writes an empty file.
    const auto write_file = [&](const Bytes& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return vc::platform::File(::open(path.c_str(), O_RDONLY));
    };
    const std::int64_t object_id = locked_object();
    // Starts as true so that the false checked below must have been written by the call.
    bool worthwhile = true;
    // No version yet: nothing to delta against.
    EXPECT_TRUE(client_.test_delta(object_id, write_file(text), worthwhile));
    EXPECT_FALSE(worthwhile);
    const std::uint32_t version = new_version(object_id);
    // The newest version is still on its way: no base either.
    EXPECT_FALSE(client_.test_delta(object_id, write_file(text), worthwhile));
    const std::int32_t id = upload(object_id, version, text);
    accept_chunks();
    ASSERT_EQ(wait_for_event(0x16, id).code, 0x16);

    tuning().delta_factor = 1.0; // an office choosing 100 %
    // The upload above has already made the client load its parameters, so the new factor would go
    // unnoticed without this.
    client_.invalidate_transfer_parameters();
    EXPECT_TRUE(client_.test_delta(object_id, write_file(text), worthwhile));
    EXPECT_TRUE(worthwhile);
    EXPECT_TRUE(client_.test_delta(object_id, write_file(noise(64 * kKiB, 9)), worthwhile));
    EXPECT_FALSE(worthwhile) << "unrelated content does not shrink";
    EXPECT_TRUE(client_.test_delta(object_id, write_file({}), worthwhile));
    EXPECT_FALSE(worthwhile);

    // A file that cannot be read is a disk failure: false and a log line.
    LogCapture log;
    worthwhile = true;
    EXPECT_FALSE(client_.test_delta(object_id, vc::platform::File(), worthwhile));
    EXPECT_TRUE(log.contains_prefix("vellumcrest_client::test_delta: read file failed"));
}

TEST(ClientUploadsOffline, EveryUploadOperationIsRefusedWithoutAReadySession)
{
    // This client never logs in. The requests must fail right away, and the id must keep its
    // initial -1, so that no caller waits for events of a request that does not exist.
    vellumcrest_client client;
    std::int32_t id = -1;
    bool worthwhile = false;
    EXPECT_FALSE(client.request_upload_object_version(1, true, 1, true, content_of({1, 2, 3}), id));
    EXPECT_FALSE(client.cancel_upload_object_version(1));
    EXPECT_FALSE(client.test_delta(1, vc::platform::File(), worthwhile));
    EXPECT_EQ(id, -1);
}

TEST(EnqueuedMarks, RequestIdLowWordUploadAndKeepLockedBitsInTheHighWord)
{
    using marks = vellumcrest_enqueued_marks;
    // The id fills the low 32 bits, upload is bit 32 and keep_locked is bit 33: id 7 with upload
    // alone gives 1 in the high word, with both flags 3.
    EXPECT_EQ(marks::encode({7, true, false}), 0x0000000100000007ull);
    EXPECT_EQ(marks::encode({7, true, true}), 0x0000000300000007ull);
    // A negative id has to be widened without its sign. Sign extension would fill the high word
    // with ones and so set both flags.
    EXPECT_EQ(marks::encode({-1, false, false}), 0x00000000FFFFFFFFull);
    const marks::mark back = marks::decode(0x00000003FFFFFFFEull);
    EXPECT_EQ(back.request_id, -2);
    EXPECT_TRUE(back.upload && back.keep_locked);

    marks table;
    table.set(5, {1, true, false});
    // A second mark for the same id ends the process even when its content differs. The death test
    // matches its pattern against stderr, so the log is sent there inside the statement that dies.
    EXPECT_DEATH_IF_SUPPORTED(
        {
            log_to_stderr();
            table.set(5, {2, false, false});
        },
        "duplicate id");
    EXPECT_DEATH_IF_SUPPORTED(
        {
            log_to_stderr();
            table.remove(6);
        },
        "invalid id");
    // The dying statements run in a child process, so the table here still holds entry 5 unchanged
    // and removing it is valid.
    table.remove(5);
    EXPECT_FALSE(table.find(5).has_value());
}

} // namespace
} // namespace vc::test::client_uploads_test
