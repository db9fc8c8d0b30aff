#pragma once
// Small local documents for the document search tests: a table of
// documents the fake engine describes with exactly the parts each fetch
// asks for (the masks asked are recorded), and whose content the fake
// rebuild writes.
#include "engine/objects/sharing/vellumcrest_share_permissions.h"
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "support/shell/fake_engine.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/dialogs/searched_local_objects.h"

#include <QDateTime>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vc::test::doc_search {

struct SearchDocument
{
    std::int64_t id = 0;
    std::string name;
    std::string status;
    std::string creator = "alice";
    std::string modifier = "alice";
    // Empty: not locked.
    std::string lock_user;
    std::vector<std::pair<std::string, std::int32_t>> shares{{"alice", vc::share_permission::kManager}};
    std::int64_t create_time = 0;
    std::int64_t modify_time = 0;
    // All versions' bytes; the header and metadata add none.
    std::uint64_t size = 10000;
    std::vector<std::string> folders{"Documents"};
    std::string description;
    std::string flag_text;
    bool marked_for_delete = false;
    // Note texts, and task details.
    std::vector<std::string> notes;
    std::vector<std::string> tasks;
    std::vector<std::string> version_descriptions;
    std::string content;
    std::uint32_t last_complete_version = 1;
    bool downloading = false;
    bool not_downloaded = false;
    // A transfer queued after the fetch that said there was none: the
    // engine refuses the rebuild.
    bool transfer_queued_before_rebuild = false;
    // Came from another user and did not decrypt.
    bool header_unreadable = false;
};

inline std::int64_t LocalTime(const QDate& day, const QTime& time)
{
    return QDateTime(day, time).toSecsSinceEpoch();
}

class SearchDocuments : public SearchedLocalObjects<SearchDocument>
{
public:
    // Opens an offline session of the fake and describes the documents.
    SearchDocuments(FakeEngine& engine, std::vector<SearchDocument> documents)
        : SearchedLocalObjects(engine, 1, std::move(documents), &Describe)
    {
        engine_.script.reconstruct = [this](std::int64_t id, std::uint32_t version, bool,
                                            OutputStreamArray& outputs, vellumcrest_notification_callback,
                                            std::uintptr_t, const std::atomic<bool>* cancel,
                                            bool& download_needed) {
            if (before_rebuild)
                before_rebuild(id);
            if (cancel != nullptr && cancel->load())
                return false;
            const SearchDocument* document = Find(id);
            {
                std::lock_guard lock(mutex_);
                rebuilds_.push_back({id, version, outputs.size()});
            }
            if (document == nullptr)
                return false;
            if (document->not_downloaded) {
                download_needed = true;
                return false;
            }
            if (document->transfer_queued_before_rebuild)
                return false;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(document->content.data());
            for (const auto& output : outputs)
                if (!output->AppendData(bytes, static_cast<std::uint32_t>(document->content.size()), true) ||
                    !output->SetEndOfData())
                    return false;
            return true;
        };
    }

    struct Rebuild
    {
        std::int64_t id;
        std::uint32_t version;
        std::size_t streams;
    };

    std::vector<Rebuild> rebuilds() const
    {
        std::lock_guard lock(mutex_);
        return rebuilds_;
    }

    // Runs on the worker's thread before each rebuild.
    std::function<void(std::int64_t id)> before_rebuild;

private:
    static void Describe(const SearchDocument& document, std::uint32_t flags, vellumcrest_object_info& info)
    {
        using Info = vellumcrest_object_info;
        info.creator_name = document.creator;
        info.create_time = document.create_time;
        info.modifier_name = document.modifier;
        info.modify_time = document.modify_time;
        if ((flags & Info::kLock) != 0) {
            info.is_locked = !document.lock_user.empty();
            info.lock_user_name = document.lock_user;
        }
        if ((flags & Info::kShareList) != 0)
            for (const auto& [name, word] : document.shares)
                info.share_list.set_share(name, word);
        VellumcrestDocument* header = nullptr;
        if ((flags & Info::kHeaderObject) != 0 && !document.header_unreadable) {
            auto made = std::make_unique<VellumcrestDocument>();
            made->SetDocumentName(document.name);
            made->SetPathFolders(document.folders);
            made->SetStatus(document.status);
            made->SetDescription(document.description);
            header = made.get();
            info.header_object = std::move(made);
        } else {
            info.presence_flags &= ~Info::kHeaderObject;
        }
        if ((flags & Info::kMetadataObject) != 0) {
            auto metadata = std::make_unique<VellumcrestDocumentMetadata>();
            VellumcrestDocument scratch;
            metadata->SetHeader(header != nullptr ? header : &scratch);
            for (const std::string& text : document.notes) {
                auto note = std::make_unique<CNote>();
                note->Text = text;
                note->Subject = "Subject";
                note->Author = "bob";
                metadata->AddNote(std::move(note));
            }
            for (const std::string& details : document.tasks) {
                auto task = std::make_unique<CTask>();
                task->Details = details;
                task->Description = "Task";
                task->AssignedBy = "bob";
                metadata->AddTask(std::move(task));
            }
            metadata->SetHeader(nullptr);
            info.metadata_object = std::move(metadata);
        }
        if ((flags & Info::kVersions) != 0)
            for (std::size_t i = 0; i < document.version_descriptions.size(); ++i) {
                auto* version = new vellumcrest_object_version_info;
                version->version_id = static_cast<std::uint32_t>(i + 1);
                auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
                metadata->Description = document.version_descriptions[i];
                version->metadata_object = std::move(metadata);
                info.versions.Add(version);
            }
        if ((flags & Info::kVersionSummary) != 0) {
            info.versions_size = document.size;
            info.last_complete_version_id = document.last_complete_version;
            info.is_synchronizing = document.downloading;
        }
        if ((flags & Info::kPrivateData) != 0 &&
            (document.marked_for_delete || !document.flag_text.empty())) {
            auto data = std::make_unique<VellumcrestDocumentPrivateData>();
            data->Hidden = document.marked_for_delete;
            data->FlagText = document.flag_text;
            info.private_data_object = std::move(data);
        }
    }

    std::vector<Rebuild> rebuilds_;
};

} // namespace vc::test::doc_search
