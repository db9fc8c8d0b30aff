/*
 * Prepares a client session in which a test can ask for version contents and play the office's
 * part by hand. SetUp replaces one client callback with tuning, so the three atomics below decide
 * the byte limits at the client's next load of its transfer parameters. A test builds objects with
 * sized_object, passes them to login_with, requests a download, and then calls answer_download
 * once for each request it expects. The outcome is read back from the events the client posted and
 * from the records those events point to.
 */
#pragma once
// The fixture of the download and rebuild tests: alice signed in at a
// scripted office whose synchronisation hands over objects with versions,
// the transfer parameters under the test's control, and helpers that answer
// download requests and read the download notifications.
#include "client_login_support.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/protocol/client/vellumcrest_client_records.h"
#include "engine/protocol/messages/vellumcrest_messages_versions.h"
#include "support/office_objects.h"
#include "support/office_versions.h"
#include "support/test_user_source.h"

#include <atomic>
#include <thread>

namespace vc::test {

using front::Event;

// Signed, so products with it are int values: 16 * 1024 * kKiB is 16777216 and still fits.
inline constexpr std::int32_t kKiB = 1024;

// The download budget and rebuild limits the client loads with its transfer
// parameters.
inline std::atomic<std::uint32_t> g_download_budget{256 * 1024};
// Starts at 262144 bytes like the download budget, but is a separate knob: changing one leaves the
// other alone.
inline std::atomic<std::uint32_t> g_reconstruction_chunk{256 * 1024};
inline std::atomic<std::uint32_t> g_reconstruction_memory{16 * 1024 * 1024};

// A free function because its address goes into the callback table and it has no fixture to reach;
// that is why the limits above are globals.
inline void tuning(const vellumcrest_serialized_object& options, std::uint32_t& upload_chunk,
                   double& delta_factor, std::uint32_t& window, std::uint32_t& windows,
                   std::uint32_t& key_size, std::uint32_t& upload_memory, std::uint32_t& download_chunk,
                   std::uint32_t& reconstruction_chunk, std::uint32_t& reconstruction_memory)
{
    // The standard test tuning fills every output first, so the values not overridden below, such
    // as the upload chunk and the window sizes, stay what other client tests get.
    front::callbacks(nullptr).transfer_tuning(options, upload_chunk, delta_factor, window, windows, key_size,
                                              upload_memory, download_chunk, reconstruction_chunk,
                                              reconstruction_memory);
    // Must follow the call above, which writes the same three outputs and would overwrite these.
    // The atomics are read on each call, so a test's new value takes effect when the client asks
    // again.
    download_chunk = g_download_budget.load();
    reconstruction_chunk = g_reconstruction_chunk.load();
    reconstruction_memory = g_reconstruction_memory.load();
}

// One contiguous byte range of one version, in a form that can be compared with a list of expected
// ranges.
struct piece
{
    std::uint32_t version_id;
    std::uint64_t offset;
    std::uint32_t length;
    bool operator==(const piece&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints {v3 @57344
// +45056} instead of raw bytes.
inline void PrintTo(const piece& p, std::ostream* os)
{
    *os << "{v" << p.version_id << " @" << p.offset << " +" << p.length << "}";
}

// Joins the request's three parallel arrays into one list, keeping the order in which the client
// asked.
inline std::vector<piece> pieces_of(const msg_cr_download_object_version_chunks& request)
{
    std::vector<piece> out;
    // The count comes from version_ids alone, so offsets and lengths must have at least as many
    // entries.
    for (std::size_t i = 0; i < request.version_ids.size(); ++i)
        out.push_back({request.version_ids[i], request.offsets[i], request.lengths[i]});
    return out;
}

class ClientDownloads : public ClientOnScriptedOffice
{
protected:
    void SetUp() override
    {
        ClientOnScriptedOffice::SetUp();
        // The limits are globals and keep what an earlier test in the process stored, so each test
        // starts by putting the defaults back.
        g_download_budget = 256 * kKiB;
        g_reconstruction_chunk = 256 * kKiB;
        g_reconstruction_memory = 16 * 1024 * kKiB;
        // Starts from the complete callback set and swaps a single entry; notifications still go
        // to target_, where the helpers below look for them.
        vellumcrest_client_callbacks callbacks = front::callbacks(&target_);
        callbacks.transfer_tuning = &tuning;
        client_.set_callbacks(callbacks);
        alice_ = office_user(keys_.crypto, "alice", kOfficeKeysStamped);
        users_.add(*alice_);
    }

    // An object of alice's with full versions of the given sizes.
    std::unique_ptr<vellumcrest_object> sized_object(std::uint64_t id, const std::vector<std::int32_t>& sizes)
    {
        // The timestamp is derived from the id, so object 2 gets 3002 and objects with different
        // ids never share one.
        auto object = make_office_object(keys_.crypto, *alice_, users_, {}, id, 3000 + id, "doc");
        return with_sized_office_versions(keys_.crypto, *alice_, users_, *object, sizes);
    }

    // Login with the objects handed over by the synchronisation.
    void login_with(std::vector<std::unique_ptr<vellumcrest_object>> objects)
    {
        // The answers follow the order in which the client asks during synchronisation: users,
        // object ids, changed objects, private data. An ASSERT that fails here returns from this
        // helper alone; the calling test carries on.
        msg_sr_sync_users users;
        users.success = true;
        users.complete = true;
        users.users.push_back(alice_->clone());
        ASSERT_TRUE(start() && office_->login(77) && office_->answer<msg_cr_sync_users>(users) != nullptr);
        msg_sr_sync_objects changed;
        changed.success = true;
        msg_sr_get_changed_objects batch;
        batch.success = true;
        batch.complete = true;
        for (auto& object : objects) {
            // The id and the timestamp are read before the move below, which leaves the pointer
            // empty.
            changed.changed_object_ids.push_back(object->get_object_id());
            batch.last_known_object_timestamp =
                std::max(batch.last_known_object_timestamp, object->get_timestamp());
            // The batch reports the highest timestamp it contains: for objects 1 and 2 these are
            // 3001 and 3002, so it ends at 3002.
            batch.objects.push_back(std::move(object));
        }
        ASSERT_NE(office_->answer<msg_cr_sync_objects>(changed), nullptr);
        // With no objects the id list above is empty, and no request for changed objects is
        // expected, so waiting for one would fail the test.
        if (!batch.objects.empty()) {
            ASSERT_NE(office_->answer<msg_cr_get_changed_objects>(batch), nullptr);
        }
        ASSERT_TRUE((answer_complete<msg_cr_sync_object_private_data, msg_sr_sync_object_private_data>()));
        ASSERT_TRUE(target_.wait_for(0x0f));
        // Held notifications are let through before the clear, so those of the login are removed
        // with the rest and a test's event list begins with its own downloads.
        client_.unblock_notifications();
        target_.clear();
    }

    // Answers the download request with bytes for every piece (arbitrary
    // bytes of the right lengths unless given).
    std::unique_ptr<msg_cr_download_object_version_chunks> answer_download(const ByteVector* bytes = nullptr)
    {
        // Returns null when no request arrives, so callers can assert on the result.
        auto request = office_->receive<msg_cr_download_object_version_chunks>();
        if (!request)
            return nullptr;
        msg_sr_download_object_version_chunks answer;
        answer.success = true;
        // The answer repeats the id of the request it belongs to.
        answer.request_id = request->request_id;
        if (bytes != nullptr) {
            answer.pieces = ClearBuffer(static_cast<std::uint32_t>(bytes->size()), bytes->data());
        } else {
            // The answer is one buffer for all pieces together. For pieces of 100, 100 and 56 KiB
            // it is 262144 bytes long; a total that differs from the lengths asked ends the
            // session.
            std::uint32_t total = 0;
            for (const std::uint32_t length : request->lengths)
                total += length;
            const ByteVector filler(total, 0x5a);
            answer.pieces = ClearBuffer(total, filler.data());
        }
        // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(office_->send(answer));
        return request;
    }

    // The download events (0x1c to 0x1f) posted so far.
    std::vector<Event> download_events() const
    {
        // Keeps the posting order. The codes are 0x1c for queued, 0x1d for finished, 0x1e for
        // aborted or refused and 0x1f for a stored piece.
        std::vector<Event> out;
        for (const Event& e : target_.events())
            if (e.code >= 0x1c && e.code <= 0x1f)
                out.push_back(e);
        return out;
    }
    std::unique_ptr<vellumcrest_client_request_data> record_of(const Event& event)
    {
        // The event's second value is the key of the record parked in the client; the first value
        // is the id of the download.
        std::unique_ptr<vellumcrest_client_request_data> record;
        EXPECT_TRUE(client_.pop_request_data(event.b, record));
        return record;
    }
    bool is_synchronizing(std::int64_t object_id)
    {
        // Asks the client afresh on each call, so the answer reflects the moment of the call and
        // can change between two checks.
        vellumcrest_object_info info;
        EXPECT_TRUE(client_.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info));
        return info.is_synchronizing;
    }

    TestUserSource users_;
    std::unique_ptr<vellumcrest_user> alice_;
};

} // namespace vc::test
