/*
 * Lets a test describe documents as plain DocSpec values and see them through the controller as if
 * an engine had delivered them. The engine script looks an id up in docs at each query and
 * DescribeDocument builds the answer, so an edit to docs shows at the next query without further
 * steps. The list of ids is a copy, however, and needs SyncEngineIds after documents are added or
 * removed. StartWith does the usual sequence: ids, session, active area, first fill.
 */
#pragma once
// The documents controller over a real filter tree (offscreen) and a fake
// engine that answers every document from a small description: where it
// lies, its marks, locks, unread parts and transfers. alice is the user.
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "doc_interface_fixture.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::doc_list_fixture {

// The fixed time of the harness clock. Due times of tasks are set relative to it, so whether a
// task is overdue does not depend on the real time.
constexpr std::int64_t kNow = 1'000'000;

// The defaults describe a quiet document: unlocked, read, fully present, with no notes or tasks. A
// test sets only what it is about.
struct DocSpec
{
    std::string name = "report.txt";
    std::vector<std::string> folders{"Projects"};
    std::string status;
    std::uint64_t stamp = 1;
    bool hidden = false;
    std::uint32_t flag = 0;
    // Empty: not locked.
    std::string lock_user;
    bool locked_here = false;
    bool unread_version = false;
    // Notes: none, read ones, or unread ones by bob.
    enum class Notes { None, Read, Unread } notes = Notes::None;
    // Tasks: none, all complete, open, overdue.
    VellumcrestDocument::TasksStatus tasks = VellumcrestDocument::kNoTasks;
    bool unread_tasks = false;
    bool unread_share_list = false;
    bool unsynchronized = false;
    bool synchronizing = false;
    bool uploading = false;
    bool incomplete_version = false;
    // The row tests expect this value to read as "Manager".
    std::uint32_t permissions = 4095;
    double transfer = 0.0;
    std::uint64_t size = 1000;
    std::uint64_t missing_size = 0;
};

// Fills the information of one described document with the parts asked for.
inline void DescribeDocument(const DocSpec& spec, std::uint32_t flags, vellumcrest_object_info& info)
{
    info.object_type = 1;
    info.timestamp = spec.stamp;
    // The header and the private data are built only when their flag is set. The plain fields
    // further down are filled for every query.
    if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(spec.name);
        if (!spec.folders.empty())
            header->SetPathFolders(spec.folders);
        header->SetStatus(spec.status);
        VellumcrestDocumentMetadata metadata;
        metadata.SetHeader(header.get());
        if (spec.notes != DocSpec::Notes::None) {
            auto note = std::make_unique<CNote>();
            // alice is the user, so a note of her own counts as read and one by bob as unread.
            // Tasks follow the same pattern.
            note->Author = spec.notes == DocSpec::Notes::Unread ? "bob" : "alice";
            metadata.AddNote(std::move(note));
        }
        if (spec.tasks != VellumcrestDocument::kNoTasks) {
            auto task = std::make_unique<CTask>();
            task->AssignedBy = spec.unread_tasks ? "bob" : "alice";
            task->Complete = spec.tasks == VellumcrestDocument::kTasksComplete;
            // Ten units either side of the clock: 999,990 is overdue and 1,000,010 is still open.
            task->DueTime = spec.tasks == VellumcrestDocument::kTasksOverdue ? kNow - 10 : kNow + 10;
            metadata.AddTask(std::move(task));
        }
        // Must come after the note and the task are added, and before the header is moved away
        // below, since the metadata works on the header through a raw pointer.
        metadata.UpdateHeader();
        info.header_object = std::move(header);
    }
    if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
        auto data = std::make_unique<VellumcrestDocumentPrivateData>();
        data->Hidden = spec.hidden;
        data->FlagColour = spec.flag;
        data->LastReadVersion = 1;
        // Compared with the share list timestamp of 5 below: 0 lies before it and so is unread, 5
        // has caught up. Versions work alike, with 1 as the last one read and 2 as the newest when
        // unread.
        data->ShareListSeen = spec.unread_share_list ? 0 : 5;
        info.private_data_object = std::move(data);
    }
    info.last_complete_version_id = spec.unread_version ? 2 : 1;
    info.last_complete_version_creator_name = "bob";
    info.share_list_timestamp = 5;
    info.share_list_modifier_name = "bob";
    info.is_locked = !spec.lock_user.empty();
    info.lock_user_name = spec.lock_user;
    info.is_locked_locally = spec.locked_here;
    // A lock held by alice herself counts as remote too unless locked_here is set.
    info.is_locked_remotely = info.is_locked && !spec.locked_here;
    info.current_user_permissions = spec.permissions;
    info.is_unsynchronized = spec.unsynchronized;
    info.is_synchronizing = spec.synchronizing;
    info.is_uploading = spec.uploading;
    info.has_incomplete_version = spec.incomplete_version;
    info.transfer_fraction = spec.transfer;
    info.versions_size = spec.size;
    info.unsynchronized_versions_size = spec.missing_size;
    info.modifier_name = "bob";
    info.modify_time = 1234;
}

class DocListFixture : public DocInterfaceFixture
{
public:
    DocListFixture()
    {
        harness.clock.SetNow(kNow);
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        filter_tree = &tree;
        // Captures this, which is why the fixture cannot be copied. An id that is not in docs
        // yields false, so erasing an entry makes the document vanish for the controller.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = docs.find(id);
            if (found == docs.end())
                return false;
            DescribeDocument(found->second, flags, info);
            return true;
        };
        harness.engine.script.user_answers["user_has_null_key"] = true;
    }
    // The base class outlives the members declared here, so its callback into docs and its pointer
    // to the tree are cleared before those members go.
    ~DocListFixture()
    {
        harness.engine.script.object_info = nullptr;
        filter_tree = nullptr;
    }
    DocListFixture(const DocListFixture&) = delete;
    DocListFixture& operator=(const DocListFixture&) = delete;

    // Lists the documents with the engine, starts the session and the
    // controller's first fill, the documents area active.
    bool StartWith(const std::map<std::int64_t, DocSpec>& documents,
                   const vc::shell::LoginSummary& login = {})
    {
        docs = documents;
        // Has to precede the first fill, which would otherwise find no documents listed.
        SyncEngineIds();
        if (!StartSession())
            return false;
        doc.SetActive(true);
        return doc.Start(login);
    }
    void SyncEngineIds()
    {
        std::vector<std::int64_t> ids;
        for (const auto& entry : docs)
            ids.push_back(entry.first);
        harness.engine.script.object_ids[1] = ids;
    }

    ObjectIds Members(std::uint32_t filter) const
    {
        ObjectIds ids;
        tree.GetObjIDsInFilter(filter, ids, false);
        return ids;
    }
    bool In(std::int64_t id, std::uint32_t filter) const { return tree.IsObjIDInFilter(id, filter); }
    std::uint32_t FolderId(const QStringList& path) const { return tree.GetPathID(path); }

    std::map<std::int64_t, DocSpec> docs;
    RecordingFilterTreeHost tree_host;
    FixedClientWindowProbe probe;
    RecordingMainWindow main_window;
    // Declared last because its constructor takes the three members above; they are built before
    // it and destroyed after it.
    vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
};

} // namespace vc::test::doc_list_fixture
