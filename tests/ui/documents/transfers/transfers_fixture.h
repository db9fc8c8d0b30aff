#pragma once
// The transfers of the documents controller on the shell harness: an online
// session with its state, documents the fake engine describes as the test
// scripts them (lock, versions, the newest version's recorded size,
// synchronisation), files in the work folder or beside it, and the upload
// requests the controller queued, whose streams the tests run as the
// engine's transport would.
#include "../commands/commands_fixture.h"
#include "engine/objects/snapshots/vellumcrest_object_version_info.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"
#include "support/ui/content_checksums.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/actions/action.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::transfers_fixture {

// What the fake engine reports of one document.
struct DocumentFacts
{
    std::string name = "Plan.odt";
    bool locked_here = true;
    bool incomplete = true;
    bool uploading = false;
    bool unsynchronized = false;
    std::uint32_t last_complete = 1;
    std::uint32_t current = 2;
    // The size the newest version's metadata recorded.
    std::uint64_t recorded_size = 0;
};

class TransfersFixture : public commands_fixture::CommandsFixture
{
public:
    TransfersFixture()
    {
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            return Describe(id, flags, info);
        };
    }

    DocumentFacts& Document(std::int64_t id) { return facts[id]; }

    // A file with the content, its folders made.
    QString MakeFile(const QString& path, const QByteArray& content)
    {
        doc_session_fixture::WriteBytes(path, content);
        return path;
    }
    QString OutsidePath(const QString& name) { return harness.data_folder.path() + "/outside/" + name; }

    // A completed creation of one document per file, as the response hands it over.
    static std::unique_ptr<Action> CreatedRequest(const std::vector<std::int64_t>& ids,
                                                  const QStringList& paths, std::uint32_t owner = 7)
    {
        auto action = std::make_unique<Action>();
        std::vector<CreateObjectEntry> entries;
        for (const QString& path : paths) {
            CreateObjectEntry entry;
            auto header = std::make_unique<VellumcrestDocument>();
            header->SetDocumentName(QFileInfo(path).fileName().toStdString());
            entry.header = std::move(header);
            entries.push_back(std::move(entry));
        }
        action->SetCreateObjects(owner, 1, std::move(entries), false);
        action->file_paths = paths;
        action->version_numbers = {1};
        action->object_ids = ids;
        return action;
    }

    // The head record, taken from the queue (as the pump sends it).
    std::unique_ptr<Action> TakeHead() { return central->Pump().Queue().RemoveHead(); }

    // Reads the upload's whole source, as the engine's transport does.
    static bool RunUpload(Action& upload)
    {
        ConstructorInputStream* source = upload.source_stream.get();
        if (source == nullptr)
            return false;
        while (!source->IsEndOfData())
            if (!source->ProcessNextChunk())
                return false;
        return true;
    }

    std::map<std::int64_t, DocumentFacts> facts;

private:
    bool Describe(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
    {
        const auto found = facts.find(id);
        if (found == facts.end())
            return false;
        const DocumentFacts& facts_of = found->second;
        if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            info.header_object = doc_session_fixture::DocumentHeader(facts_of.name)();
        }
        if ((flags & vellumcrest_object_info::kLock) != 0) {
            info.is_locked = info.is_locked_locally = facts_of.locked_here;
        }
        if ((flags & vellumcrest_object_info::kVersionSummary) != 0) {
            info.last_complete_version_id = facts_of.last_complete;
            info.current_version_id = facts_of.current;
            info.has_incomplete_version = facts_of.incomplete;
            info.is_uploading = facts_of.uploading;
            info.is_unsynchronized = facts_of.unsynchronized;
        }
        if ((flags & vellumcrest_object_info::kVersions) != 0) {
            for (std::uint32_t version = 1; version <= facts_of.current; ++version) {
                auto* version_info = new vellumcrest_object_version_info();
                version_info->version_id = version;
                if ((flags & vellumcrest_object_info::kVersionMetadata) != 0) {
                    auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
                    metadata->Size = facts_of.recorded_size;
                    version_info->metadata_object = std::move(metadata);
                }
                info.versions.Add(version_info);
            }
        }
        return true;
    }
};

} // namespace vc::test::transfers_fixture
