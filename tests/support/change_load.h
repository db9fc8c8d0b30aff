#pragma once
// A load of honest changes over one office: each client engine, on its own
// thread, creates documents shared with every other client, uploads their
// versions, locks, edits and reads the others' documents, and logs out and
// in every few passes, so that other clients' notices reach it while it
// synchronises. Every step waits for its answer with a deadline, never for
// a time; what the engines refused is read from their refusal counters, and
// what each ends with is described whole for a comparison with a fresh
// engine. Plain code: no GoogleTest (the benchmarks use it too).
#include "engine/database/merge/vellumcrest_change_refusals.h"
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/generated_content.h"
#include "support/office_objects.h"
#include "support/recording_engine.h"
#include "support/share_list_samples.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vc::test {

struct change_load_options
{
    int passes = 4;
    // A client logs out and in before every pass whose number plus its own
    // index is a multiple of this (0: never).
    int relogin_every = 2;
    std::uint64_t version_size = 4 * 1024;
    std::chrono::seconds step_deadline{60};
};

class ChangeLoad
{
public:
    static constexpr std::uint32_t kDocumentKind = 2;

    ChangeLoad(std::uint16_t port, std::vector<std::string> users, change_load_options options)
        : port_(port), users_(std::move(users)), options_(options)
    {
        for (std::size_t i = 0; i < users_.size(); ++i)
            clients_.push_back(std::make_unique<Engine>());
        documents_.resize(users_.size());
    }

    // Runs every client's passes at once; false, with the first failure in
    // failure(), when a login or an own step was not answered in time.
    bool run()
    {
        std::vector<std::thread> threads;
        for (std::size_t i = 0; i < clients_.size(); ++i)
            threads.emplace_back([this, i] { run_client(i); });
        for (std::thread& thread : threads)
            thread.join();
        return failure().empty();
    }

    // Each live engine has merged every notice of the load once an answer
    // to a request sent after it comes: the office sends a client's notices
    // and answers in the order it made them. The request (a status text)
    // changes no document. False when an answer did not come in time.
    bool settle()
    {
        for (std::size_t i = 0; i < clients_.size(); ++i) {
            Engine& engine = *clients_[i];
            std::int32_t id = -1;
            if (!engine.client.request_change_user_status("settled", id) ||
                wait_answer(engine, id, {kAnswered, kRefused}) != kAnswered) {
                fail(users_[i] + ": not settled");
                return false;
            }
        }
        return true;
    }

    std::string failure() const
    {
        std::lock_guard<std::mutex> hold(mutex_);
        return failure_;
    }
    int relogins() const { return relogins_.load(); }
    std::size_t client_count() const { return clients_.size(); }
    Engine& client(std::size_t index) { return *clients_[index]; }
    const std::string& user(std::size_t index) const { return users_[index]; }

    vc::database::change_refusal_counts refusals() const
    {
        vc::database::change_refusal_counts sum;
        for (const auto& each : clients_)
            sum.add(each->client.refused_change_counts());
        return sum;
    }

    static std::string describe(const vc::database::change_refusal_counts& counts)
    {
        using kind = vc::database::change_refusal_kind;
        std::ostringstream out;
        out << counts.total() << " refused";
        for (const kind each : {kind::older_than_last_known, kind::missing_object, kind::missing_version,
                                kind::invalid_parent_version, kind::invalid_signature, kind::other})
            out << ", " << counts.of(each) << " \"" << vc::database::change_refusal_kind_name(each) << "\"";
        return out.str();
    }

    // The engine's documents as one text: per document its id, last change,
    // lock, versions and share list. Empty when the engine cannot list them.
    static std::string describe_documents(Engine& engine)
    {
        std::vector<std::int64_t> ids;
        if (!engine.client.get_object_ids(kDocumentKind, ids))
            return {};
        std::ostringstream out;
        for (const std::int64_t id : ids) {
            vellumcrest_object_info info;
            constexpr std::uint32_t kFlags =
                vellumcrest_object_info::kLastModification | vellumcrest_object_info::kLock |
                vellumcrest_object_info::kShareList | vellumcrest_object_info::kVersions;
            if (!engine.client.get_object_info(id, kFlags, info)) {
                out << id << " unreadable\n";
                continue;
            }
            out << id << " modified " << info.modifier_name << " " << info.modify_time << " lock "
                << info.get_lock_username() << " " << info.get_lock_time() << " versions";
            for (const vellumcrest_object_version_info* version : info.get_versions())
                out << " " << version->version_id << "<" << version->parent_version_id << ":"
                    << version->creator_name << ":" << version->datastream_size << ":" << version->complete;
            out << " shares";
            const vellumcrest_object_share_list& list = info.get_share_list();
            for (int i = 0; i < list.get_entry_count(); ++i)
                out << " " << list.get_entry(i).get_name() << "=" << list.get_entry(i).get_permissions();
            out << "\n";
        }
        return out.str();
    }

private:
    static constexpr std::int32_t kAnswered = 0x11;
    static constexpr std::int32_t kRefused = 0x12;
    static constexpr std::int32_t kDuplicate = 0x13;
    static constexpr std::int32_t kUploaded = 0x16;
    static constexpr std::int32_t kUploadDropped = 0x18;
    static constexpr std::int32_t kDownloaded = 0x1d;
    static constexpr std::int32_t kDownloadDropped = 0x1e;
    static constexpr std::int32_t kReady = 0x0f;

    void fail(const std::string& what)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        if (failure_.empty())
            failure_ = what;
    }

    // The code of the first of the codes posted for the request, 0 when none
    // came before the deadline.
    std::int32_t wait_answer(Engine& engine, std::int32_t request_id, std::vector<std::int32_t> codes) const
    {
        const auto deadline = std::chrono::steady_clock::now() + options_.step_deadline;
        while (std::chrono::steady_clock::now() < deadline) {
            for (const front::Event& e : engine.target.events())
                for (const std::int32_t code : codes)
                    if (e.code == code && e.a == request_id)
                        return code;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return 0;
    }

    bool relogin(std::size_t index)
    {
        Engine& engine = *clients_[index];
        engine.end();
        if (!engine.start(port_, users_[index]) ||
            !engine.target.wait_for(kReady, nullptr, options_.step_deadline)) {
            fail(users_[index] + ": no login");
            return false;
        }
        engine.client.unblock_notifications();
        ++relogins_;
        return true;
    }

    // A locked document shared with every other client as an editor; 0 when
    // its creation was not answered.
    std::int64_t create_document(std::size_t index, int pass)
    {
        Engine& engine = *clients_[index];
        share_entries members;
        for (std::size_t i = 0; i < users_.size(); ++i)
            members.emplace_back(users_[i], i == index
                                                ? vc::share_permission::kManager
                                                : vc::share_permission::kRead | vc::share_permission::kLock |
                                                      vc::share_permission::kModifyMetadata |
                                                      vc::share_permission::kCreateVersion);
        front::Header header("document " + users_[index] + " " + std::to_string(pass));
        front::Metadata metadata("metadata");
        vellumcrest_client::create_parameters parameters(1);
        auto& p = parameters[0];
        p.user_directory_timestamp = kOfficeKeyTimestamp;
        p.object_kind = kDocumentKind;
        p.lock_after_creation = true;
        p.header = &header;
        p.metadata = &metadata;
        p.unique_id.reset();
        p.share_list = make_share_list(members);
        p.first_version_value = kDocumentKind;
        std::int32_t id = -1;
        if (!engine.client.enqueue_create_objects(parameters, id))
            return 0;
        if (wait_answer(engine, id, {kAnswered, kRefused, kDuplicate}) != kAnswered)
            return 0;
        for (const front::Event& e : engine.target.events())
            if (e.code == kAnswered && e.a == id && e.b >= 0) {
                std::unique_ptr<vellumcrest_client_request_data> data;
                engine.client.pop_request_data(e.b, data);
                if (data && !data->object_ids.empty())
                    return data->object_ids[0];
            }
        return 0;
    }

    // A new version of a document the client holds locked, its content
    // uploaded; the upload ends the lock. False when a step was refused.
    bool add_version(std::size_t index, std::int64_t object_id, std::uint64_t seed)
    {
        Engine& engine = *clients_[index];
        vellumcrest_object_info info;
        std::uint32_t parent = 0;
        if (engine.client.get_object_info(object_id, vellumcrest_object_info::kVersionSummary, info))
            parent = info.get_last_complete_version_id();
        front::VersionMetadata metadata("version");
        std::uint32_t version = 0;
        std::int32_t id = -1;
        if (!engine.client.request_create_object_version(object_id, true, kDocumentKind, parent, &metadata,
                                                         nullptr, version, id) ||
            wait_answer(engine, id, {kAnswered, kRefused}) != kAnswered)
            return false;
        // A delta on the parent where this client holds the parent's bytes,
        // else the whole content.
        std::int32_t upload = -1;
        const auto content = [&] {
            return std::make_unique<GeneratedContentStream>(
                64 * 1024, options_.version_size, seed % 7,
                std::set<std::uint64_t>{seed % options_.version_size});
        };
        if ((parent == 0 || !engine.client.request_upload_object_version(object_id, false, version, false,
                                                                         content(), upload)) &&
            !engine.client.request_upload_object_version(object_id, false, version, true, content(), upload))
            return false;
        return wait_answer(engine, upload, {kUploaded, kUploadDropped}) == kUploaded;
    }

    bool lock(std::size_t index, std::int64_t object_id)
    {
        Engine& engine = *clients_[index];
        std::int32_t id = -1;
        return engine.client.request_lock_objects({object_id}, id) &&
               wait_answer(engine, id, {kAnswered, kRefused}) == kAnswered;
    }

    void unlock(std::size_t index, std::int64_t object_id)
    {
        Engine& engine = *clients_[index];
        std::int32_t id = -1;
        if (engine.client.request_unlock_objects({object_id}, id))
            static_cast<void>(wait_answer(engine, id, {kAnswered, kRefused}));
    }

    void read(std::size_t index, std::int64_t object_id)
    {
        Engine& engine = *clients_[index];
        std::int32_t id = -1;
        if (engine.client.request_download_object_versions(object_id, id))
            static_cast<void>(wait_answer(engine, id, {kDownloaded, kDownloadDropped}));
    }

    // The newest document of the client `offset` places after this one, 0
    // while it has none.
    std::int64_t others_document(std::size_t index, std::size_t offset)
    {
        std::lock_guard<std::mutex> hold(mutex_);
        const std::vector<std::int64_t>& theirs = documents_[(index + offset) % documents_.size()];
        return theirs.empty() ? 0 : theirs.back();
    }

    void run_client(std::size_t index)
    {
        if (!relogin(index))
            return;
        for (int pass = 0; pass < options_.passes && failure().empty(); ++pass) {
            if (pass > 0 && options_.relogin_every > 0 &&
                (pass + static_cast<int>(index)) % options_.relogin_every == 0 && !relogin(index))
                return;
            const std::int64_t own = create_document(index, pass);
            if (own == 0) {
                fail(users_[index] + ": a document was not created in pass " + std::to_string(pass));
                return;
            }
            {
                std::lock_guard<std::mutex> hold(mutex_);
                documents_[index].push_back(own);
            }
            if (!add_version(index, own, index * 1000 + static_cast<std::uint64_t>(pass))) {
                fail(users_[index] + ": a version of an own document was refused in pass " +
                     std::to_string(pass));
                return;
            }
            // Another's document: edited when its lock is free here and at
            // the office (a refused lock is an honest answer), then read.
            const std::int64_t theirs = others_document(index, 1 + static_cast<std::size_t>(pass));
            vellumcrest_object_info info;
            if (theirs != 0 && clients_[index]->client.get_object_info(theirs, 0, info)) {
                if (lock(index, theirs) &&
                    !add_version(index, theirs, index * 1000 + 500 + static_cast<std::uint64_t>(pass)))
                    unlock(index, theirs);
                read(index, theirs);
            }
        }
    }

    std::uint16_t port_;
    std::vector<std::string> users_;
    change_load_options options_;
    std::vector<std::unique_ptr<Engine>> clients_;
    mutable std::mutex mutex_;
    std::vector<std::vector<std::int64_t>> documents_;
    std::string failure_;
    std::atomic<int> relogins_{0};
};

} // namespace vc::test
