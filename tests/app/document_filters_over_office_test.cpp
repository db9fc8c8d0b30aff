// The document filters in the program's window against the stand-in
// office: documents bob shares with alice reach her filter tree at her next
// login with their folder and counts; a note bob adds makes one unread for
// her and his deletion takes one out of every filter; a login with nothing
// changed since the last session end fills the filters from the cache with
// the same counts.
#include "engine/objects/snapshots/vellumcrest_object_info.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "support/share_list_samples.h"
#include "support/ui/window_over_office.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_note.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/vellumcrest_document.h"
#include "ui/documents/pane/doc_view.h"
#include "ui/shell/actions/action.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vc::app {
namespace document_filters_over_office_test {

constexpr std::uint32_t kDocumentKind = 1;
// DeleteDocument puts this straight into the action's type, whereas the other actions here are
// filled through a Set method.
constexpr std::int32_t kDeleteObjects = 14;

// A failed read gives an empty list, dropping any ids already put into it, so the waits below
// treat it like a replica that has no documents yet.
std::vector<std::int64_t> DocumentIds(MainFrameWiring& wiring)
{
    std::vector<std::int64_t> ids;
    if (!wiring.Engine().get_object_ids(kDocumentKind, ids))
        ids.clear();
    return ids;
}

// Hands the action over and starts the pump, but reports nothing about the office's answer; each
// caller therefore polls the engine until the effect shows.
void RunAction(MainFrameWiring& wiring, std::unique_ptr<Action> action)
{
    shell::ActionPump& pump = wiring.Central().Pump();
    EXPECT_TRUE(pump.EnqueueAction(std::move(action), true));
    pump.PostPumpActions();
}

// The documents bob makes in "Plans", shared with alice as a reader; their
// ids (bob's welcome document is not among them).
void CreateSharedDocuments(MainFrameWiring& wiring, const std::vector<std::string>& names,
                           std::vector<std::int64_t>& created)
{
    // The new ids are found as the difference from this list, so they come back in the engine's
    // order, which need not be the order of `names`.
    const std::vector<std::int64_t> before = DocumentIds(wiring);
    // The share list is encrypted for each member's newest key the office stamped.
    std::int64_t key_timestamp = 0;
    for (const char* name : {"bob", "alice"}) {
        std::unique_ptr<vellumcrest_user> member;
        ASSERT_TRUE(wiring.Engine().get_local_user_info(name, member) && member &&
                    member->get_key_set_count() > 0)
            << name;
        // The last key set is taken as the newest, which is why the count is checked first: with
        // 0, the index would be -1. The later of the two members' stamps wins, so stamps of 100
        // and 140 give 140.
        key_timestamp =
            std::max(key_timestamp, member->get_key_set(member->get_key_set_count() - 1).timestamp);
    }
    std::vector<CreateObjectEntry> entries(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto header = std::make_unique<VellumcrestDocument>();
        header->SetDocumentName(names[i]);
        header->SetPathFolders({"Plans"});
        std::vector<std::string> key;
        // The unique id is derived from the name and the folders, here "Plans" and the file name.
        // AddNote derives it again from the same two values, so both places must build the key
        // alike.
        VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), header->GetPathFolders(), key);
        auto& p = entries[i].fields;
        EXPECT_TRUE(wiring.Engine().make_object_unique_id(p.unique_id, key));
        p.user_directory_timestamp = key_timestamp;
        p.object_kind = kDocumentKind;
        p.share_list = test::make_share_list({{"bob", 4095}, {"alice", 1}});
        p.first_version_value = kDocumentKind;
        entries[i].header = std::move(header);
        entries[i].metadata = std::make_unique<VellumcrestDocumentMetadata>();
    }
    auto create = std::make_unique<Action>();
    create->SetCreateObjects(0, kDocumentKind, std::move(entries), false);
    RunAction(wiring, std::move(create));
    // With bob's welcome document alone before, three names mean waiting for 1 + 3 = 4 ids.
    EXPECT_TRUE(test::WaitUntil([&] { return DocumentIds(wiring).size() == before.size() + names.size(); },
                                test::kWindowLoginWait))
        << "the office created the documents";
    // The result goes through a parameter because ASSERT_TRUE needs a function returning void. An
    // early return leaves `created` untouched, which the test notices by checking for three ids.
    created.clear();
    for (const std::int64_t id : DocumentIds(wiring))
        if (std::find(before.begin(), before.end(), id) == before.end())
            created.push_back(id);
}

// bob's note on the document: locked, the metadata with the note written
// back (which unlocks it).
void AddNote(MainFrameWiring& wiring, std::int64_t id)
{
    // The lock comes first, and nothing is changed until the engine reports it as held locally, so
    // the note is built on content read under the lock.
    auto lock = std::make_unique<Action>();
    lock->SetLock(0, kDocumentKind, {id});
    RunAction(wiring, std::move(lock));
    vellumcrest_object_info info;
    ASSERT_TRUE(test::WaitUntil(
        [&] {
            // The same object is reused for each attempt, so it is emptied first to keep nothing
            // from a read that came before the lock.
            info.clear();
            return wiring.Engine().get_object_info(id,
                                                   vellumcrest_object_info::kLock |
                                                       vellumcrest_object_info::kHeaderObject |
                                                       vellumcrest_object_info::kMetadataObject,
                                                   info) &&
                   info.is_locked_locally;
        },
        test::kWindowLoginWait));
    // These point into objects that `info` owns, so `info` must outlive the copies made below. A
    // missing object or one of another type gives null here and stops at the assertions.
    auto* stored_header = dynamic_cast<VellumcrestDocument*>(info.header_object.get());
    auto* stored_metadata = dynamic_cast<VellumcrestDocumentMetadata*>(info.metadata_object.get());
    ASSERT_NE(stored_header, nullptr);
    ASSERT_NE(stored_metadata, nullptr);
    MetadataChangeEntry change;
    // Copies are changed rather than the stored objects, because the change entry takes ownership
    // of what it is given while `info` keeps its own.
    auto header = std::make_unique<VellumcrestDocument>(*stored_header);
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>(*stored_metadata);
    // The metadata is tied to the copied header, not the stored one. Moving the unique_ptr into
    // the change later does not move the header itself, so this address stays good.
    metadata->SetHeader(header.get());
    auto note = std::make_unique<CNote>();
    note->Author = "bob";
    metadata->AddNote(std::move(note));
    // Has to follow AddNote: the wait at the end reads only the header and asks it HasNotes, so
    // the header must be brought up to date with the note before it is sent.
    metadata->UpdateHeader();
    std::vector<std::string> key;
    VellumcrestDocument::BuildUniqueIDFolders(header->GetDocumentName(), header->GetPathFolders(), key);
    EXPECT_TRUE(wiring.Engine().make_object_unique_id(change.fields.unique_id, key));
    change.fields.object_id = id;
    change.header = std::move(header);
    change.metadata = std::move(metadata);
    std::vector<MetadataChangeEntry> changes;
    changes.push_back(std::move(change));
    auto modify = std::make_unique<Action>();
    // The timestamp belongs to the same read that supplied the copied header and metadata, so the
    // change names the state it was built on.
    modify->SetModifyMetadata(0, kDocumentKind, {id}, {info.timestamp}, std::move(changes));
    RunAction(wiring, std::move(modify));
    EXPECT_TRUE(test::WaitUntil(
        [&] {
            // A fresh object for each poll, unlike `info`, whose header dates from before the note
            // and could not show that the office took it.
            vellumcrest_object_info now;
            if (!wiring.Engine().get_object_info(id, vellumcrest_object_info::kHeaderObject, now))
                return false;
            const auto* noted = dynamic_cast<const VellumcrestDocument*>(now.header_object.get());
            return noted != nullptr && noted->HasNotes();
        },
        test::kWindowLoginWait))
        << "the office took the note";
}

void DeleteDocument(MainFrameWiring& wiring, std::int64_t id)
{
    // Counted before the action is queued. The wait adds 1 to the new count instead of taking 1
    // from this unsigned one, which would wrap round if it were 0.
    const std::size_t before = DocumentIds(wiring).size();
    auto remove = std::make_unique<Action>();
    remove->type = kDeleteObjects;
    remove->object_kind = kDocumentKind;
    remove->object_ids = {id};
    RunAction(wiring, std::move(remove));
    EXPECT_TRUE(
        test::WaitUntil([&] { return DocumentIds(wiring).size() + 1 == before; }, test::kWindowLoginWait))
        << "the office deleted the document";
}

// What alice's window shows of the documents.
struct TreeView
{
    // The two texts are whole labels with their counts, such as "All Documents (4)", so comparing
    // them compares the counts too. The separate number is counted from the ids in a filter, and
    // rows is -1 when there is no documents pane.
    QString all;
    QString unread;
    bool plans_folder = false;
    std::size_t truly_unread = 0;
    int rows = 0;
};

class DocumentFiltersOverOffice : public test::WindowOverProvisionedOffice
{
protected:
    void SetUp() override
    {
        WindowOverProvisionedOffice::SetUp();
        ProvisionOffice("office", {{"alice", true}, {"bob", false}});
    }

    // Not a pure read: it switches the window to filter 102 to count the rows and leaves it there,
    // so whatever a test asks of the current filter afterwards concerns that one.
    TreeView Look(MainFrameWiring& wiring)
    {
        TreeView seen;
        shell::CHostTreeView* tree = wiring.Panes().HostView()->TreeView();
        seen.all = tree->FilterItem(102)->text(0);
        seen.unread = tree->FilterItem(107)->text(0);
        seen.plans_folder = tree->IsFilterAvailable(false, tree->GetPathID({"Plans"}));
        // Taken from filter 111, while the label above comes from filter 107; the last session
        // compares both, so the cache must restore the ids as well as the text.
        seen.truly_unread = tree->GetNumObjIDsInFilter(111);
        CDocInterface& doc = wiring.DocInterface();
        doc.SetFilter(102, true, doc.GetCurrentFilter());
        const documents::CDocView* pane = wiring.Panes().DocumentsPane();
        seen.rows = pane != nullptr ? pane->RowCount() : -1;
        return seen;
    }
};

TEST_F(DocumentFiltersOverOffice, OtherUsersDocumentsMoveTheFiltersAndTheCacheKeepsThem)
{
    const auto just_log_in = [](CClientApp&, test::ModalScript&, test::ScriptedPrompter&) {};
    // Alice has a session before bob shares anything, because CreateSharedDocuments insists that
    // his engine knows at least one key set of hers.
    WindowSession("alice", just_log_in);
    std::vector<std::int64_t> ids;
    WindowSession("bob", [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        CreateSharedDocuments(*app.Wiring(), {"budget.xls", "minutes.txt", "plan.doc"}, ids);
        ASSERT_TRUE(SettlesAfterLogin(app));
    });
    // An ASSERT that fails in the session's lambda does not end the test, so this check guards the
    // later uses of ids[0] and ids[2].
    ASSERT_EQ(ids.size(), 3u);

    WindowSession("alice", [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        const TreeView seen = Look(*app.Wiring());
        // Bob's three beside alice's own welcome document.
        EXPECT_EQ(seen.all, "All Documents (4)");
        EXPECT_TRUE(seen.plans_folder);
        EXPECT_EQ(seen.rows, 4);
    });

    WindowSession("bob", [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        // One document gets the note, another goes and ids[1] stays as it was, so alice's count
        // must fall from 4 to 4 - 1 = 3.
        AddNote(*app.Wiring(), ids[0]);
        DeleteDocument(*app.Wiring(), ids[2]);
        ASSERT_TRUE(SettlesAfterLogin(app));
    });

    // Kept outside the session because the last login is compared with it.
    TreeView after_changes;
    WindowSession("alice", [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        MainFrameWiring& wiring = *app.Wiring();
        after_changes = Look(wiring);
        EXPECT_EQ(after_changes.all, "All Documents (3)");
        shell::CHostTreeView* tree = wiring.Panes().HostView()->TreeView();
        EXPECT_TRUE(tree->IsObjIDInFilter(ids[0], 111));
        // bob's note reached alice's replica unread.
        vellumcrest_object_info info;
        ASSERT_TRUE(wiring.Engine().get_object_info(
            ids[0], vellumcrest_object_info::kHeaderObject | vellumcrest_object_info::kPrivateData, info));
        const auto* header = dynamic_cast<const VellumcrestDocument*>(info.header_object.get());
        ASSERT_NE(header, nullptr);
        // The private data is a newly made object, so the answer rests on the header's note and
        // alice's name, not on anything she has already read.
        EXPECT_TRUE(VellumcrestDocumentPrivateData().AreNotesUnread(*header, "alice"));
        EXPECT_TRUE(tree->FilterItem(107)->font(0).bold());
        EXPECT_GT(wiring.DocInterface().GetNumDocumentsInFilter(), 0);
        EXPECT_TRUE(tree->FiltersOfObject(ids[2]).empty()) << "the deleted document left every filter";
    });

    // Nothing changed since: the cache fills the filters.
    WindowSession("alice", [&](CClientApp& app, test::ModalScript&, test::ScriptedPrompter&) {
        MainFrameWiring& wiring = *app.Wiring();
        // Equal counts alone could also come from counting afresh, so the cache itself is checked
        // first. This session must directly follow alice's previous one: a change by bob in
        // between would alter the expected counts.
        EXPECT_NE(wiring.DocInterface().InitialFilterCache(), nullptr) << "the cache path was taken";
        const TreeView seen = Look(wiring);
        EXPECT_EQ(seen.all, after_changes.all);
        EXPECT_EQ(seen.unread, after_changes.unread);
        EXPECT_EQ(seen.truly_unread, after_changes.truly_unread);
        EXPECT_TRUE(seen.plans_folder);
        EXPECT_EQ(seen.rows, 3);
    });
}

} // namespace document_filters_over_office_test
} // namespace vc::app
