// Version uploads through the stand-in office: a full version and a delta on
// it reach the office and a second member, an upload cut off by the end of
// its session resumes in the next one without sending a byte twice, one whose
// chunk answer was lost resumes after the office's bytes (or cuts them back
// when the uploader no longer has what it sent), a chunk that does not
// continue the bytes the office holds is refused, another member follows
// an upload's progress to its end, and another member's download finds
// nothing to fetch of a version still being uploaded and fetches the whole
// version once its last chunk arrives.
#include "end_to_end_support.h"

#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "server/store/office_version_chunks.h"
#include "support/generated_content.h"
#include "support/office_versions.h"
#include "support/share_list_samples.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace {

using namespace vc::test;

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kUploadsMessage = 2;
constexpr std::uint64_t kKiB = 1024;

class VersionUploads : public EndToEnd
{
protected:
    // Waits for the first event of the code with the request id.
    static bool wait_event(Engine& engine, std::int32_t code, std::int32_t request_id)
    {
        for (int i = 0; i < 1000; ++i) {
            for (const front::Event& e : engine.target.events())
                if (e.code == code && e.a == request_id)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    static int count_events(Engine& engine, std::int32_t code, std::int32_t request_id)
    {
        int count = 0;
        for (const front::Event& e : engine.target.events())
            count += e.code == code && e.a == request_id ? 1 : 0;
        return count;
    }

    // A locked message of alice's that bob may read.
    std::int64_t create_object(Engine& alice)
    {
        return create_locked_message(
            alice, "report",
            {{"alice", vc::share_permission::kManager}, {"bob", vc::share_permission::kReader}});
    }
    // A new engine logged in as `user`, hearing the office's notices.
    Engine& online(const char* user)
    {
        Engine& logged_in = engine();
        EXPECT_TRUE(logged_in.login(port(), user));
        logged_in.client.unblock_notifications();
        return logged_in;
    }
    std::uint32_t create_version(Engine& alice, std::int64_t object_id, std::uint32_t parent)
    {
        front::VersionMetadata metadata("version");
        std::uint32_t version = 0;
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.request_create_object_version(object_id, true, kUploadsMessage, parent,
                                                               &metadata, nullptr, version, id));
        EXPECT_TRUE(wait_event(alice, 0x11, id));
        return version;
    }
    std::int32_t upload(Engine& alice, std::int64_t object_id, std::uint32_t version, std::uint64_t size,
                        std::set<std::uint64_t> edits = {}, bool no_delta = true)
    {
        std::int32_t id = -1;
        EXPECT_TRUE(alice.client.request_upload_object_version(
            object_id, true, version, no_delta,
            std::make_unique<GeneratedContentStream>(64 * 1024, size, 5, std::move(edits)), id));
        return id;
    }
    // Uploads `size` bytes and ends alice's session as the office stores the
    // `chunks`-th chunk: the id of the cut upload.
    std::int32_t upload_cut_after(Engine& alice, std::int64_t object_id, std::uint32_t version,
                                  std::uint64_t size, int chunks)
    {
        int stored = 0;
        alice.target.immediate = [&](std::int32_t code, std::int32_t) {
            if (code == 0x1b && ++stored == chunks)
                alice.client.stop_online();
        };
        const std::int32_t id = upload(alice, object_id, version, size);
        EXPECT_TRUE(alice.wait_for_end());
        alice.target.immediate = nullptr;
        return id;
    }
    struct version_summary
    {
        std::uint32_t last_complete_version_id = 0;
        bool has_incomplete_version = false;
        std::uint64_t versions_size = 0;
    };
    version_summary summary(Engine& engine, std::int64_t object_id)
    {
        vellumcrest_object_info info;
        EXPECT_TRUE(engine.client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
        return {info.last_complete_version_id, info.has_incomplete_version, info.versions_size};
    }
    Bytes office_content(std::int64_t object_id, std::uint32_t version, std::uint64_t size)
    {
        Bytes out(static_cast<std::size_t>(size));
        EXPECT_TRUE(
            IsOk(server_->store().version_chunks().read(static_cast<std::uint64_t>(object_id), version, 0,
                                                        static_cast<std::uint32_t>(size), out.data())));
        return out;
    }
    // Whether a datastream file below the engine's folder holds the bytes.
    static bool local_datastream_equals(Engine& engine, const Bytes& expected)
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(engine.folder.path())) {
            if (!entry.is_regular_file() || entry.path().extension() != ".dat" ||
                entry.file_size() != expected.size())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const Bytes held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (held == expected)
                return true;
        }
        return false;
    }
    // The content a generated upload of the size stands for.
    static Bytes generated(std::uint64_t size)
    {
        Bytes out(static_cast<std::size_t>(size));
        for (std::uint64_t i = 0; i < size; ++i)
            out[static_cast<std::size_t>(i)] = generated_byte(5, i);
        return out;
    }
    static Bytes rebuilt(Engine& engine, std::int64_t object_id, std::uint32_t version)
    {
        CollectingOutputStream::record output;
        bool download_needed = true;
        EXPECT_TRUE(engine.client.reconstruct_version(object_id, version, false, collecting_outputs(&output),
                                                      nullptr, 0, nullptr, download_needed));
        EXPECT_FALSE(download_needed);
        return output.bytes;
    }
    // The object's local datastream file below the engine's folder.
    static std::filesystem::path datastream_file(Engine& engine, std::int64_t object_id)
    {
        char name[32];
        std::snprintf(name, sizeof name, "%08" PRIX64 ".dat", static_cast<std::uint64_t>(object_id));
        for (const auto& entry : std::filesystem::recursive_directory_iterator(engine.folder.path()))
            if (entry.is_regular_file() && entry.path().filename() == name)
                return entry.path();
        return {};
    }
    // Waits until the engine's version summary of the object passes the check.
    static bool wait_summary(Engine& engine, std::int64_t object_id,
                             const std::function<bool(const vellumcrest_object_info&)>& check)
    {
        for (int i = 0; i < 1000; ++i) {
            vellumcrest_object_info info;
            if (engine.client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info) &&
                check(info))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Download-chunk requests that reached the office over every connection.
    std::size_t office_download_requests() const
    {
        constexpr std::uint32_t kDownloadChunksTag = 68;
        std::size_t count = 0;
        for (const auto& connection : server_->received_messages())
            for (const auto& message : connection)
                count += message.tag == kDownloadChunksTag ? 1 : 0;
        return count;
    }
    std::uint64_t office_bytes(std::int64_t object_id, std::uint32_t version)
    {
        std::uint64_t size = 0;
        EXPECT_TRUE(IsOk(server_->store().version_chunks().held_size(static_cast<std::uint64_t>(object_id),
                                                                     version, size)));
        return size;
    }
};

TEST_F(VersionUploads, AFullVersionAndADeltaOnItReachTheOfficeAndAnotherMember)
{
    Engine& alice = online("alice");
    const std::int64_t object_id = create_object(alice);
    const std::uint32_t first = create_version(alice, object_id, 0);
    const std::int32_t full = upload(alice, object_id, first, 600 * kKiB);
    ASSERT_TRUE(wait_event(alice, 0x16, full));
    const std::uint32_t second = create_version(alice, object_id, first);
    const std::int32_t delta = upload(alice, object_id, second, 600 * kKiB, {10, 300000, 599000}, false);
    ASSERT_TRUE(wait_event(alice, 0x16, delta));
    EXPECT_EQ(count_events(alice, 0x18, delta), 0);

    const std::uint64_t full_bytes = office_bytes(object_id, first);
    const std::uint64_t delta_bytes = office_bytes(object_id, second);
    EXPECT_GE(full_bytes, 600 * kKiB);
    EXPECT_LT(delta_bytes * 100, full_bytes) << "three edits travel as a small delta";
    const version_summary mine = summary(alice, object_id);
    EXPECT_EQ(mine.last_complete_version_id, second);
    EXPECT_EQ(mine.versions_size, full_bytes + delta_bytes);

    // The office holds exactly the bytes alice's engine stored locally, the
    // versions one after the other in the object's datastream file.
    Bytes office = office_content(object_id, first, full_bytes);
    const Bytes delta_content = office_content(object_id, second, delta_bytes);
    office.insert(office.end(), delta_content.begin(), delta_content.end());
    EXPECT_TRUE(local_datastream_equals(alice, office));

    Engine& bob = online("bob");
    const version_summary theirs = summary(bob, object_id);
    EXPECT_EQ(theirs.last_complete_version_id, second);
    EXPECT_FALSE(theirs.has_incomplete_version);
    EXPECT_EQ(theirs.versions_size, full_bytes + delta_bytes);
}

TEST_F(VersionUploads, AnUploadCutOffByTheSessionsEndResumesWithoutSendingAByteTwice)
{
    constexpr std::uint64_t kSize = 2048 * kKiB; // eight chunks of 256 KiB
    Engine& alice = online("alice");
    const std::int64_t object_id = create_object(alice);
    const std::uint32_t version = create_version(alice, object_id, 0);
    // The session ends as the second chunk is stored.
    const std::int32_t first = upload_cut_after(alice, object_id, version, kSize, 2);
    EXPECT_EQ(count_events(alice, 0x16, first), 0);
    const std::uint64_t held = office_bytes(object_id, version);
    EXPECT_EQ(held, 512 * kKiB) << "no chunk was in flight at the cut";

    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    EXPECT_EQ(summary(alice, object_id).versions_size, held);
    const std::int32_t second = upload(alice, object_id, version, kSize);
    ASSERT_TRUE(wait_event(alice, 0x16, second));
    const std::uint64_t complete = office_bytes(object_id, version);
    EXPECT_GE(complete, kSize);
    // Only the chunks after the stored two were sent and stored again.
    EXPECT_EQ(static_cast<std::uint64_t>(count_events(alice, 0x1b, second)),
              (complete + 256 * kKiB - 1) / (256 * kKiB) - 2);
    EXPECT_EQ(summary(alice, object_id).last_complete_version_id, version);
    EXPECT_TRUE(local_datastream_equals(alice, office_content(object_id, version, complete)));
}

TEST_F(VersionUploads, AChunkThatDoesNotContinueTheOfficesBytesIsRefused)
{
    Engine& alice = online("alice");
    const std::int64_t object_id = create_object(alice);
    const std::uint32_t version = create_version(alice, object_id, 0);
    upload_cut_after(alice, object_id, version, 1024 * kKiB, 1);
    // The office loses the stored bytes its record still counts.
    ASSERT_TRUE(IsOk(server_->store().version_chunks().remove_object(static_cast<std::uint64_t>(object_id))));

    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    const std::int32_t resumed = upload(alice, object_id, version, 1024 * kKiB);
    ASSERT_TRUE(wait_event(alice, 0x18, resumed));
    EXPECT_EQ(count_events(alice, 0x16, resumed), 0);
    EXPECT_TRUE(alice.client.is_session_ready()) << "a refused chunk ends the upload, not the session";
    EXPECT_TRUE(summary(alice, object_id).has_incomplete_version);
}

TEST_F(VersionUploads, AnUploadWhoseChunkAnswerWasLostResumesAndAnotherMemberGetsItByteForByte)
{
    constexpr std::uint64_t kSize = 1024 * kKiB; // four chunks of 256 KiB and a little
    struct Case
    {
        const char* label;
        bool sent_copy_kept; // what alice wrote before sending is still on her disk
        int chunks_sent_again;
    };
    const Case cases[] = {
        {"the sent copy is kept: the upload continues after the office's bytes", true, 0},
        {"the sent copy is gone: the office's copy is cut back and the chunk sent again", false, 1},
    };
    Engine& alice = engine();
    Engine& bob = engine();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        set_fault(vc::office::office_fault::lost_upload_answer);
        ASSERT_TRUE(alice.login(port(), "alice"));
        alice.client.unblock_notifications();
        const std::int64_t object_id = create_object(alice);
        const std::uint32_t version = create_version(alice, object_id, 0);
        const std::int32_t lost = upload(alice, object_id, version, kSize);
        ASSERT_TRUE(alice.wait_for_end()) << "the office closes instead of answering";
        EXPECT_EQ(count_events(alice, 0x1b, lost), 0);
        const std::uint64_t held = office_bytes(object_id, version);
        ASSERT_EQ(held, 256 * kKiB) << "the office stored the first chunk";
        if (!c.sent_copy_kept)
            std::filesystem::resize_file(datastream_file(alice, object_id), 0);

        set_fault(vc::office::office_fault::none);
        ASSERT_TRUE(alice.login(port(), "alice"));
        alice.client.unblock_notifications();
        const std::int32_t resumed = upload(alice, object_id, version, kSize);
        ASSERT_TRUE(wait_event(alice, 0x16, resumed)) << ::testing::PrintToString(alice.codes());
        EXPECT_EQ(count_events(alice, 0x18, resumed), 0);
        const std::uint64_t complete = office_bytes(object_id, version);
        const auto chunks = static_cast<int>((complete + 256 * kKiB - 1) / (256 * kKiB));
        EXPECT_EQ(count_events(alice, 0x1b, resumed), chunks - 1 + c.chunks_sent_again);
        EXPECT_EQ(rebuilt(alice, object_id, version), generated(kSize)) << "the uploader's local copy";
        alice.end();

        ASSERT_TRUE(bob.login(port(), "bob"));
        bob.client.unblock_notifications();
        std::int32_t id = -1;
        ASSERT_TRUE(bob.client.request_download_object_versions(object_id, id));
        ASSERT_TRUE(wait_event(bob, 0x1d, id));
        EXPECT_EQ(rebuilt(bob, object_id, version), generated(kSize));
        bob.end();
    }
}

TEST_F(VersionUploads, AnotherMemberFollowsAnUploadsShareToItsEnd)
{
    Engine& bob = online("bob");
    Engine& alice = online("alice");
    const std::int64_t object_id = create_object(alice);
    const std::uint32_t version = create_version(alice, object_id, 0);
    const std::int32_t id = upload(alice, object_id, version, 1024 * kKiB);
    ASSERT_TRUE(wait_event(alice, 0x16, id));
    const std::uint64_t complete = office_bytes(object_id, version);

    // Bob's reports of the upload (change flags 0x80 alone), in order.
    std::vector<vellumcrest_client_notified_version> reports;
    std::size_t seen = 0;
    for (int i = 0; i < 1000 && (reports.empty() || !reports.back().complete); ++i) {
        const std::vector<front::Event> events = bob.target.events();
        for (; seen < events.size(); ++seen) {
            const front::Event& e = events[seen];
            std::unique_ptr<vellumcrest_client_notification_data> data;
            if (e.code != 0x29 || !bob.client.pop_notification_data(e.b, data))
                continue;
            ASSERT_EQ(data->uploaded_versions.size(), data->object_ids.size());
            for (std::size_t k = 0; k < data->object_ids.size(); ++k)
                if (data->object_ids[k] == object_id && data->modify_flags[k] == 0x80)
                    reports.push_back(data->uploaded_versions[k]);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(reports.size(), 2u);
    for (std::size_t k = 0; k < reports.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(reports[k].version_id, version);
        EXPECT_EQ(reports[k].complete, k + 1 == reports.size());
        if (k > 0) {
            EXPECT_GT(reports[k].size, reports[k - 1].size);
            EXPECT_GT(reports[k].share, reports[k - 1].share);
        }
    }
    EXPECT_GT(reports.front().share, 0.0);
    EXPECT_EQ(reports.back().share, 1.0);
    EXPECT_EQ(static_cast<std::uint64_t>(reports.back().size), complete);
}

// The office serves only the bytes it holds of a version still being
// uploaded: bob's download of it finds nothing to fetch, and once alice's
// last chunk arrives the whole version is his to download.
TEST_F(VersionUploads, ADownloadDuringAnotherMembersUploadWaitsForTheWholeVersion)
{
    constexpr std::uint64_t kSize = 1024 * kKiB; // four chunks of 256 KiB and a little
    Engine& bob = online("bob");
    Engine& alice = online("alice");
    const std::int64_t object_id = create_object(alice);
    const std::uint32_t version = create_version(alice, object_id, 0);
    // alice's session ends as her second chunk is stored.
    upload_cut_after(alice, object_id, version, kSize, 2);
    const std::uint64_t held = office_bytes(object_id, version);
    ASSERT_EQ(held, 512 * kKiB);

    // bob hears of the part the office holds; none of it is to download.
    ASSERT_TRUE(wait_summary(
        bob, object_id, [&](const vellumcrest_object_info& info) { return info.versions_size == held; }));
    vellumcrest_object_info info;
    ASSERT_TRUE(bob.client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
    EXPECT_TRUE(info.get_has_incomplete_version());
    EXPECT_EQ(info.get_last_complete_version_id(), 0u);
    EXPECT_FALSE(info.get_is_unsynchronized());
    EXPECT_EQ(info.get_unsynchronized_versions_size(), 0u);
    EXPECT_EQ(info.get_last_synchronized_version_id(), 0u);

    std::int32_t early = -1;
    ASSERT_TRUE(bob.client.request_download_object_versions(object_id, early));
    ASSERT_TRUE(wait_event(bob, 0x1d, early));
    EXPECT_EQ(count_events(bob, 0x1f, early), 0) << "no progress: nothing was fetched";
    EXPECT_EQ(office_download_requests(), 0u);
    const std::filesystem::path bobs_file = datastream_file(bob, object_id);
    EXPECT_TRUE(bobs_file.empty() || std::filesystem::file_size(bobs_file) == 0);

    // alice comes back and finishes while bob stays online.
    ASSERT_TRUE(alice.login(port(), "alice"));
    alice.client.unblock_notifications();
    const std::int32_t resumed = upload(alice, object_id, version, kSize);
    ASSERT_TRUE(wait_event(alice, 0x16, resumed));
    const std::uint64_t complete = office_bytes(object_id, version);
    ASSERT_TRUE(wait_summary(bob, object_id, [&](const vellumcrest_object_info& summary) {
        return summary.last_complete_version_id == version;
    }));
    ASSERT_TRUE(bob.client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
    EXPECT_FALSE(info.get_has_incomplete_version());
    EXPECT_TRUE(info.get_is_unsynchronized());
    EXPECT_EQ(info.get_versions_size(), complete);
    EXPECT_EQ(info.get_unsynchronized_versions_size(), complete) << "the whole version is offered";

    std::int32_t whole = -1;
    ASSERT_TRUE(bob.client.request_download_object_versions(object_id, whole));
    ASSERT_TRUE(wait_event(bob, 0x1d, whole));
    EXPECT_EQ(count_events(bob, 0x1e, whole), 0);
    EXPECT_EQ(office_download_requests(),
              static_cast<std::size_t>((complete + 256 * kKiB - 1) / (256 * kKiB)));
    EXPECT_EQ(std::filesystem::file_size(datastream_file(bob, object_id)), complete);
    EXPECT_TRUE(local_datastream_equals(bob, office_content(object_id, version, complete)));
    EXPECT_EQ(rebuilt(bob, object_id, version), generated(kSize));
    ASSERT_TRUE(bob.client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
    EXPECT_FALSE(info.get_is_unsynchronized());
    EXPECT_EQ(info.get_last_synchronized_version_id(), version);
}

} // namespace
