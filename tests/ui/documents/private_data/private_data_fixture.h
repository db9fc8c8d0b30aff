#pragma once
// The read-mark, flag, receipt and lock-information commands on the shell
// harness: documents described in full (versions, notes, tasks, share-list
// change, lock, alice's private data) that the fake engine hands out part by
// part as the flags ask, and the private-data changes the commands queued.
#include "../commands/commands_fixture.h"
#include "../model/document_fixtures.h"
#include "support/key_session.h"
#include "support/test_users.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/model/document_version_metadata.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::private_data_fixture {

using Changes = VellumcrestDocumentPrivateDataChanges;

struct VersionSpec
{
    std::uint32_t id = 0;
    std::string creator;
    bool receipt_requested = false;
};

// One document as alice's engine holds it. By default alice has read it all.
struct DocumentSpec
{
    std::string name = "Plan.odt";
    std::vector<std::string> folders;
    // The header did not decrypt: the engine leaves it out and clears its flag.
    bool header_unreadable = false;
    // Notes by bob (revision 2) and tasks by carol (revision 2).
    bool notes_and_tasks = false;
    std::vector<VersionSpec> versions;
    // The newest complete version and its author.
    std::uint32_t last_complete_version = 0;
    std::string last_version_creator;
    std::uint32_t share_list_timestamp = 0;
    std::string share_list_modifier = "alice";
    bool locked_here = false;
    bool locked_elsewhere = false;
    std::string lock_holder;
    std::int64_t lock_time = 0;
    // Null: alice keeps no private data for it.
    std::shared_ptr<VellumcrestDocumentPrivateData> private_data =
        std::make_shared<VellumcrestDocumentPrivateData>();
};

class PrivateDataFixture : public commands_fixture::CommandsFixture
{
public:
    PrivateDataFixture()
    {
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            return Fill(id, flags, info);
        };
    }

    // alice's private data of the document (made when it has none).
    VellumcrestDocumentPrivateData& DataOf(std::int64_t id)
    {
        DocumentSpec& spec = documents[id];
        if (!spec.private_data)
            spec.private_data = std::make_shared<VellumcrestDocumentPrivateData>();
        return *spec.private_data;
    }

    // The change queued for the document by the record at the position.
    const Changes* QueuedChange(std::size_t record, std::size_t index)
    {
        const Action& action = Queue().At(record);
        if (index >= action.private_data_changes.size())
            return nullptr;
        return dynamic_cast<const Changes*>(action.private_data_changes[index].get());
    }

    std::map<std::int64_t, DocumentSpec> documents;

private:
    bool Fill(std::int64_t id, std::uint32_t flags, vellumcrest_object_info& info)
    {
        const auto found = documents.find(id);
        if (found == documents.end())
            return false;
        const DocumentSpec& spec = found->second;
        info.object_type = 1;
        if (spec.header_unreadable) {
            info.presence_flags &= ~vellumcrest_object_info::kHeaderObject;
        } else if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
            auto header = std::make_unique<VellumcrestDocument>();
            if (spec.notes_and_tasks)
                *header = DocumentWithNotesAndTasks().header;
            header->SetDocumentName(spec.name);
            if (!spec.folders.empty())
                header->SetPathFolders(spec.folders);
            info.header_object = std::move(header);
        }
        info.last_complete_version_id = spec.last_complete_version;
        info.last_complete_version_creator_name = spec.last_version_creator;
        info.current_version_id = spec.last_complete_version;
        info.share_list_timestamp = spec.share_list_timestamp;
        info.share_list_modifier_name = spec.share_list_modifier;
        info.is_locked_locally = spec.locked_here;
        info.is_locked_remotely = spec.locked_elsewhere;
        info.is_locked = spec.locked_here || spec.locked_elsewhere;
        info.lock_user_name = spec.lock_holder;
        info.lock_time = spec.lock_time;
        if ((flags & vellumcrest_object_info::kVersions) != 0) {
            for (const VersionSpec& version : spec.versions) {
                auto entry = std::make_unique<vellumcrest_object_version_info>();
                entry->version_id = version.id;
                entry->creator_name = version.creator;
                auto metadata = std::make_unique<VellumcrestDocumentVersionMetadata>();
                metadata->ReceiptRequested = version.receipt_requested ? 1 : 0;
                entry->metadata_object = std::move(metadata);
                info.versions.Add(entry.release());
            }
        }
        if (const auto list = harness.engine.script.share_lists.find(id);
            (flags & vellumcrest_object_info::kShareList) != 0 &&
            list != harness.engine.script.share_lists.end())
            list->second.copy(info.share_list);
        if ((flags & vellumcrest_object_info::kPrivateData) != 0 && spec.private_data)
            info.private_data_object = std::make_unique<VellumcrestDocumentPrivateData>(*spec.private_data);
        return true;
    }
};

} // namespace vc::test::private_data_fixture
