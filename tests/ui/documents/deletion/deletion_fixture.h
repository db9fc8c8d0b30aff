#pragma once
// Remove Local Copy, Delete, Restore and Empty Deleted on the shell harness:
// documents whose hidden mark, locks, transfers, stored contents and delete
// right the test sets, a Deleted filter in a real filter tree, work files
// with their checksum lists and a change check that compares them, and the
// requests the commands queued.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "../commands/commands_fixture.h"
#include "engine/foundation/utilities/vellumcrest_utilities_files.h"
#include "support/ui/content_checksums.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_private_data_changes.h"
#include "ui/documents/prompts/prompt_results.h"

#include <map>
#include <string>

namespace vc::test::deletion_fixture {

using doc_session_fixture::ReadBytes;
using doc_session_fixture::WriteBytes;

// What get_object_info reports of one document.
struct DeletionDoc
{
    std::string name = "Plan.odt";
    bool hidden = false;
    bool locked_here = false;
    // Held by bob.
    bool locked_elsewhere = false;
    // The user holds the delete right (else he may only unshare it).
    bool may_delete = true;
    bool transferring = false;
    bool uploading = false;
    // Some version content is stored here.
    bool held = true;
};

class DeletionFixture : public commands_fixture::CommandsFixture
{
public:
    DeletionFixture()
    {
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = docs.find(id);
            if (found == docs.end())
                return false;
            const DeletionDoc& spec = found->second;
            info.object_type = 1;
            if ((flags & vellumcrest_object_info::kHeaderObject) != 0)
                info.header_object = doc_session_fixture::DocumentHeader(spec.name)();
            if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
                auto data = std::make_unique<VellumcrestDocumentPrivateData>();
                data->Hidden = spec.hidden;
                info.private_data_object = std::move(data);
            }
            info.is_locked_locally = spec.locked_here;
            info.is_locked_remotely = spec.locked_elsewhere;
            info.is_locked = spec.locked_here || spec.locked_elsewhere;
            info.lock_user_name = spec.locked_elsewhere ? "bob" : "";
            info.last_complete_version_id = 2;
            info.current_version_id = 2;
            info.is_synchronizing = spec.transferring;
            info.is_uploading = spec.uploading;
            info.transfer_fraction = spec.held ? 1.0 : 0.0;
            return true;
        };
        filter_tree = &tree.view;
        checker.CompareChecksums();
    }
    ~DeletionFixture()
    {
        filter_tree = nullptr;
        harness.engine.script.object_info = nullptr;
    }
    DeletionFixture(const DeletionFixture&) = delete;
    DeletionFixture& operator=(const DeletionFixture&) = delete;

    void Know(std::int64_t id, const DeletionDoc& spec = {})
    {
        docs[id] = spec;
        harness.engine.script.known_objects.insert(id);
        if (spec.may_delete)
            harness.engine.script.permissions.insert({"can_delete_object", id});
    }
    // A work file with its record: checked out (writable) or a read-only
    // viewing copy, as the program writes them.
    QString WorkFile(std::int64_t id, const QString& name, bool checked_out, const QByteArray& content)
    {
        const QString path = WorkFolder() + name;
        WriteBytes(path, content);
        if (!checked_out)
            SetFileReadOnly(path.toStdString(), true);
        doc.GetStateObject().AddWork(id, 2, checked_out, path.toStdString(), ChecksumsOf(content));
        return path;
    }
    const VellumcrestDocumentPrivateDataChanges* QueuedChange(std::size_t record, std::size_t index)
    {
        const Action& action = Queue().At(record);
        if (index >= action.private_data_changes.size())
            return nullptr;
        return dynamic_cast<const VellumcrestDocumentPrivateDataChanges*>(
            action.private_data_changes[index].get());
    }
    bool StatusShown(const QString& text) const
    {
        const std::vector<QString>& shown = harness.frame.status_messages;
        return std::find(shown.begin(), shown.end(), text) != shown.end();
    }

    std::map<std::int64_t, DeletionDoc> docs;
    FilterTreeFixture tree;
};

} // namespace vc::test::deletion_fixture
