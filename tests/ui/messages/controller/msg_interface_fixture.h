/*
 * Runs the controller against fakes that a test steers through plain data and then reads back. The
 * msgs map is the source: SyncEngineIds copies its keys into the engine's list, and the
 * object_info callback turns an entry into an engine reply through DescribeMessage. What the
 * controller shows ends up in RecordingMessagePane, whose public fields serve both as the test's
 * input, such as the selection, and as its record. The messages must be listed before the session
 * starts, and the area made active before the controller starts; StartWith keeps that order.
 */
#pragma once
// The messages controller over a real filter tree (offscreen), the real
// central interface and a fake engine that answers every message from a
// small description. alice is the user; what the state stores is kept and
// read back at the next start.
#include "../../shell/central/central_fixture.h"
#include "../../shell/filter_tree/filter_tree_fixture.h"
#include "support/ui/front_end_objects.h"
#include "ui/messages/controller/msg_interface.h"
#include "ui/messages/model/message_metadata.h"
#include "ui/messages/model/message_private_data.h"
#include "ui/messages/model/vellumcrest_message.h"
#include "ui/shell/filter_tree/host_tree_view.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test::msg_interface_fixture {

// The defaults give a read, downloaded, unflagged and unlocked message from bob to alice, so a
// test sets only the fields it is about.
struct MsgSpec
{
    std::string sender = "bob";
    std::vector<std::string> recipients{"alice"};
    bool marked = false;
    std::uint32_t flag = 0;
    bool unread = false;
    bool unsynchronized = false;
    // Empty: not locked.
    std::string lock_user;
    std::int64_t create_time = 100;
    std::uint32_t header_size = 10;
    std::uint64_t versions_size = 5;
};

// A message alice sent to the recipients.
inline MsgSpec Own(std::vector<std::string> recipients)
{
    // DescribeMessage uses the sender for both the header and the signed creator, so this one
    // field makes the message alice's own in both places.
    MsgSpec spec;
    spec.sender = "alice";
    spec.recipients = std::move(recipients);
    return spec;
}

// Builds the creator, header, metadata and private data only when their flag is asked for; times,
// sizes, synchronization and lock are filled in whatever the flags.
inline void DescribeMessage(const MsgSpec& spec, std::uint32_t flags, vellumcrest_object_info& info)
{
    // The same number is the key under which SyncEngineIds lists the ids, so the listing and the
    // descriptions agree on the type.
    info.object_type = 2;
    // The requested flags are echoed as the parts present, so each branch below must supply its
    // part for the reply to match.
    info.presence_flags = flags;
    // The engine's signed creator: the sender of an honest message.
    if ((flags & vellumcrest_object_info::kCreation) != 0)
        info.creator_name = spec.sender;
    if ((flags & vellumcrest_object_info::kHeaderObject) != 0) {
        auto header = std::make_unique<VellumcrestMessage>();
        header->Subject = "Figures";
        header->Sender = spec.sender;
        for (const std::string& name : spec.recipients)
            header->Recipients.emplace_back(name);
        info.header_object = std::move(header);
    }
    if ((flags & vellumcrest_object_info::kMetadataObject) != 0) {
        auto metadata = std::make_unique<VellumcrestMessageMetadata>();
        metadata->Text = "The totals.";
        info.metadata_object = std::move(metadata);
    }
    if ((flags & vellumcrest_object_info::kPrivateData) != 0) {
        auto data = std::make_unique<VellumcrestMessagePrivateData>();
        data->MarkedForDeletion = spec.marked;
        data->Flag = spec.flag;
        data->Unread = spec.unread;
        info.private_data_object = std::move(data);
    }
    info.create_time = spec.create_time;
    info.header_metadata_size = spec.header_size;
    info.versions_size = spec.versions_size;
    info.is_unsynchronized = spec.unsynchronized;
    // Derived from the name, so a lock always comes with its holder: "bob" gives a locked message,
    // an empty name an unlocked one.
    info.is_locked = !spec.lock_user.empty();
    info.lock_user_name = spec.lock_user;
}

// The message list as a list with or without on-demand rows.
class RecordingMessagePane : public MessagePaneView
{
public:
    // Unlike InitList, this drops the selection too; the ids last given to InitList stay in
    // listed.
    void EmptyList() override
    {
        rows.clear();
        on_demand_rows.clear();
        selected.clear();
    }
    bool IsOnDemand() const override { return on_demand; }
    // Only remembers the ids and adds no rows. Rows arrive afterwards through FillRow or
    // SetRowOnDemand, so a test can tell what was listed from what was filled.
    void InitList(const Ids& ids) override
    {
        rows.clear();
        on_demand_rows.clear();
        listed = ids;
    }
    void SetRowOnDemand(std::int64_t id, std::int64_t create_time) override
    {
        on_demand_rows[id] = create_time;
    }
    // Keyed by id: filling a row that exists replaces its data and leaves the count unchanged.
    void FillRow(const MessageRowData& row) override { rows[row.id] = row; }
    void DeleteRow(std::int64_t id) override
    {
        ++single_deletions;
        rows.erase(id);
    }
    // The batch is kept exactly as passed, in its order and including ids that have no row, before
    // the rows are erased. Single deletions are counted separately, so a test can tell one batch
    // from many calls.
    void DeleteRows(const Ids& ids) override
    {
        deleted_batches.push_back(ids);
        for (const std::int64_t id : ids)
            rows.erase(id);
    }
    bool HasRow(std::int64_t id) const override { return rows.count(id) != 0; }
    // Counts the map that belongs to the current mode, so on_demand should be set before the rows
    // arrive.
    int RowCount() const override
    {
        return static_cast<int>(on_demand ? on_demand_rows.size() : rows.size());
    }
    void Redisplay() override {}
    void EnsureObjectVisible(std::int64_t /*id*/) override {}
    void GetSelectedObjectIDs(Ids& ids) const override { ids = selected; }
    int SelectedCount() const override { return static_cast<int>(selected.size()); }
    void SelectAllRows() override {}
    std::int64_t ShownMessage() const override { return shown; }
    // Only the id is kept; 0 stands for a cleared header view.
    void FillHeaderView(const MessageHeaderData& header) override { header_id = header.id; }
    void ClearHeaderView() override { header_id = 0; }
    void SetText(const QString& value) override { text = value; }
    void ClearTextView() override { text.clear(); }
    bool TextViewHasFocus() const override { return false; }
    void SelectAllText() override {}
    void ShowSearchForm(bool show) override { search_form = show; }
    // Replaces the selection and also appends to selected_only, which keeps the history even after
    // EmptyList clears the selection.
    void SelectOnlyRow(std::int64_t id) override
    {
        selected = {id};
        selected_only.push_back(id);
    }

    bool on_demand = false;
    Ids listed;
    std::map<std::int64_t, MessageRowData> rows;
    std::map<std::int64_t, std::int64_t> on_demand_rows;
    // Tests assign this directly to play the user's selection; the controller reads it through
    // GetSelectedObjectIDs and SelectedCount.
    Ids selected;
    std::int64_t shown = 0;
    std::int64_t header_id = 0;
    QString text;
    bool search_form = false;
    Ids selected_only;
    // The calls that removed one row, and the batches of rows removed together.
    int single_deletions = 0;
    std::vector<Ids> deleted_batches;
};

class MsgInterfaceFixture : public CentralFixture
{
public:
    // The members, msg included, are already built when this body runs, so the tree's filters and
    // the engine's callbacks are in place only after it, in time for Start.
    MsgInterfaceFixture()
    {
        tree.Initialize();
        tree.AddAllFilters();
        tree.UpdateFilters();
        // The map is searched at each call, so a test changes a message by editing msgs and makes
        // it vanish by erasing it, which yields false.
        harness.engine.script.object_info = [this](std::int64_t id, std::uint32_t flags,
                                                   vellumcrest_object_info& info) {
            const auto found = msgs.find(id);
            if (found == msgs.end())
                return false;
            DescribeMessage(found->second, flags, info);
            return true;
        };
        harness.engine.script.store_local_state = [this](vellumcrest_serialized_object& state,
                                                         ConstructorInputStream*, bool&) {
            stored.push_back(write_front_end_object(state));
            return true;
        };
        // With nothing stored yet the state is left as it came and the call still succeeds, as on
        // a first start. Otherwise the latest stored bytes are read back.
        harness.engine.script.load_local_state = [this](std::unique_ptr<vellumcrest_serialized_object>& state,
                                                        OutputStream*) {
            if (!stored.empty())
                state = read_front_end_object<CMsgState>(stored.back());
            return true;
        };
    }
    // The callback captures this and reads msgs, while the harness is not a member here and
    // outlives that map. Clearing it first keeps a late query from reaching a destroyed map.
    ~MsgInterfaceFixture() { harness.engine.script.object_info = nullptr; }
    // The callbacks hold this and msg holds references to the fixture's members, so a copy would
    // still work on the original.
    MsgInterfaceFixture(const MsgInterfaceFixture&) = delete;
    MsgInterfaceFixture& operator=(const MsgInterfaceFixture&) = delete;

    // Replaces the whole list with the current keys, in increasing order. Editing msgs later
    // without calling this changes the descriptions but not the listing.
    void SyncEngineIds()
    {
        std::vector<std::int64_t> ids;
        for (const auto& entry : msgs)
            ids.push_back(entry.first);
        harness.engine.script.object_ids[2] = ids;
    }
    // The messages listed with the engine, an online session, the area
    // active and the controller started.
    bool StartWith(const std::map<std::int64_t, MsgSpec>& messages, const vc::shell::LoginSummary& login = {})
    {
        msgs = messages;
        SyncEngineIds();
        if (!harness.StartOnline())
            return false;
        msg.SetActive(true);
        return msg.Start(login);
    }
    // The filters that list the message, in increasing order.
    std::vector<std::uint32_t> FiltersOf(std::int64_t id) const
    {
        std::vector<std::uint32_t> filters = tree.FiltersOfObject(id);
        std::sort(filters.begin(), filters.end());
        return filters;
    }
    // Reads a new object from the latest bytes at each call, owned by the caller, or gives null
    // when nothing was stored.
    std::unique_ptr<CMsgState> LastStored() const
    {
        return stored.empty() ? nullptr : read_front_end_object<CMsgState>(stored.back());
    }

    std::map<std::int64_t, MsgSpec> msgs;
    std::vector<std::vector<std::uint8_t>> stored;
    // Members are built in the order of declaration, so the host, the probe and the window must
    // come before the tree that takes them.
    RecordingFilterTreeHost tree_host;
    FixedClientWindowProbe probe;
    RecordingMainWindow main_window;
    vc::shell::CHostTreeView tree{tree_host, probe, &main_window};
    RecordingMessagePane pane;
    int unread_indicator_updates = 0;
    // Declared last because it is given access to the tree, the pane and the counter: they exist
    // before it is built and are destroyed after it.
    CMsgInterface msg{{harness.engine,
                       *central,
                       harness.frame,
                       harness.prompter,
                       harness.waits,
                       harness.clock,
                       [this] { return &tree; },
                       [this]() -> MessagePaneView* { return &pane; },
                       nullptr,
                       [this] { ++unread_indicator_updates; },
                       {}}};
};

} // namespace vc::test::msg_interface_fixture
