// The messages controller's start and store: the cache used only for the
// stamps it was made with, the stored filter restored, and the list filled
// at once or on demand.
#include "msg_interface_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace vc::test::msg_interface_fixture {
namespace {

// The two stamps differ, so a cache that stored one in place of the other would be noticed.
constexpr std::uint64_t kObjectStamp = 500;
constexpr std::uint64_t kPrivateDataStamp = 600;

// A first session that sorted 1 and 2 and stored its cache at the end.
void RunFirstSession(MsgInterfaceFixture& f)
{
    // The stored cache carries these stamps, so they must be in place before StoreState runs.
    f.harness.engine.script.last_object_timestamp = kObjectStamp;
    f.harness.engine.script.last_private_data_timestamp = kPrivateDataStamp;
    f.msgs = {{1, MsgSpec{}}, {2, MsgSpec{}}};
    f.SyncEngineIds();
    ASSERT_TRUE(f.StartSession());
    f.msg.SetActive(true);
    ASSERT_TRUE(f.msg.Start({}));
    // The sorted filters reach the store only through this call. Start stores a state as well, but
    // one without a cache.
    f.msg.StoreState();
    f.msg.Stop();
}

// With equal stamps the cache is trusted and only the ids the login names are looked at: 1 is
// examined, 2 is deleted, and 3 stays unsorted because nobody named it. With stamp 501 the cache
// is dropped and every message present, 1 and 3, is examined, so nothing counts as deleted.
TEST(MsgStart, TheCacheIsUsedOnlyWithTheStampsItWasMadeWith)
{
    struct Case
    {
        const char* name;
        std::uint64_t start_stamp;
        const char* log_line;
        bool unchanged_message_sorted;
    };
    const Case cases[] = {
        {"equal stamps: only the changed", kObjectStamp,
         "CMsgInterface::DoInitialFilterAndDisplaySequence: 1 changed, 1 deleted messages", false},
        {"other stamps: every message", kObjectStamp + 1,
         "CMsgInterface::DoInitialFilterAndDisplaySequence: 2 changed, 0 deleted messages", true},
    };
    for (const Case& c : cases) {
        MsgInterfaceFixture f;
        RunFirstSession(f);
        // Since then: 1 flagged, 2 gone, 3 new but not named as changed.
        f.msgs[1].flag = 2;
        f.msgs.erase(2);
        f.msgs[3] = MsgSpec{};
        f.SyncEngineIds();
        vc::shell::LoginSummary login;
        login.changed_ids = {1, 2};
        login.sync_start_object_timestamp = c.start_stamp;
        // This stamp matches in both cases, so a different object stamp alone is enough to reject
        // the cache.
        login.sync_start_private_data_timestamp = kPrivateDataStamp;
        const LogCapture log;
        f.msg.SetActive(true);
        ASSERT_TRUE(f.msg.Start(login)) << c.name;
        EXPECT_TRUE(log.contains(c.log_line)) << c.name;
        // Both ways must end with the same filters for 1, including 204 for the flag set since the
        // cache was made.
        EXPECT_EQ(f.FiltersOf(1), (std::vector<std::uint32_t>{201, 204})) << c.name;
        EXPECT_TRUE(f.FiltersOf(2).empty()) << c.name;
        EXPECT_EQ(!f.FiltersOf(3).empty(), c.unchanged_message_sorted) << c.name;
        EXPECT_NE(f.msg.FindEnableWord(1), nullptr) << c.name;
    }
}

TEST(MsgStart, TheStoredFilterIsRestoredAndAnUnknownOneBecomesTheInbox)
{
    // Pairs of stored and expected filter: 205 and 204 come back as they were, while 999 and 0
    // name no filter and fall back to 201.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{205, 205}, {204, 204}, {999, 201}, {0, 201}};
    for (const auto& [stored, expected] : cases) {
        MsgInterfaceFixture f;
        CMsgState state;
        state.SetCurrentFilter(stored);
        // The state has to be in the store before StartWith, since the filter is restored during
        // the start.
        f.stored.push_back(write_front_end_object(state));
        ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
        EXPECT_EQ(f.msg.GetCurrentFilter(), expected) << stored;
    }
}

// Start writes a state of its own with an empty cache and stamp 0. It replaces the full one as the
// latest, so a session that never reaches StoreState leaves no outdated cache behind.
TEST(MsgStart, TheStoreRightAfterStartCarriesNoCacheAndTheStoreStateOneDoes)
{
    MsgInterfaceFixture f;
    RunFirstSession(f);
    const std::unique_ptr<CMsgState> at_end = f.LastStored();
    ASSERT_NE(at_end, nullptr);
    EXPECT_EQ(at_end->GetFilterCache().object_stamp, kObjectStamp);
    EXPECT_EQ(at_end->GetFilterCache().private_data_stamp, kPrivateDataStamp);
    std::vector<std::uint32_t> order;
    for (const auto& entry : at_end->GetFilterCache().filters)
        order.push_back(entry->filter_id);
    // 205 is not cached, although it can be the current filter.
    EXPECT_EQ(order, (std::vector<std::uint32_t>{201, 202, 203, 204, 206, 207}));
    EXPECT_EQ(at_end->GetFilterCache().filters.front()->object_ids, (ObjectIdList{1, 2}));
    EXPECT_EQ(at_end->GetCachedEnableWords().message_ids.size(), 2u);

    const std::size_t before = f.stored.size();
    f.msg.SetActive(true);
    ASSERT_TRUE(f.msg.Start({}));
    ASSERT_EQ(f.stored.size(), before + 1);
    const std::unique_ptr<CMsgState> at_start = f.LastStored();
    ASSERT_NE(at_start, nullptr);
    EXPECT_TRUE(at_start->GetFilterCache().filters.empty());
    EXPECT_EQ(at_start->GetFilterCache().object_stamp, 0u);
}

// Message 3 is alice's own to bob, so the inbox lists only 1 and 2. On demand, a row is registered
// with just its creation time, 111, and filled when asked for. The size is 40 for the header plus
// 2 for the versions.
TEST(MsgStart, TheListFillsEveryRowOrRegistersThemOnDemand)
{
    for (const bool on_demand : {false, true}) {
        MsgInterfaceFixture f;
        f.pane.on_demand = on_demand;
        MsgSpec first;
        first.create_time = 111;
        first.header_size = 40;
        first.versions_size = 2;
        ASSERT_TRUE(f.StartWith({{1, first}, {2, MsgSpec{}}, {3, Own({"bob"})}}));
        EXPECT_EQ(f.pane.listed, (CMsgInterface::Ids{1, 2})) << on_demand;
        if (on_demand) {
            EXPECT_TRUE(f.pane.rows.empty());
            EXPECT_EQ(f.pane.on_demand_rows.at(1), 111);
            f.msg.FillRowOnDemand(1);
        }
        ASSERT_EQ(f.pane.rows.count(1), 1u) << on_demand;
        EXPECT_EQ(f.pane.rows.at(1).size, 42u) << "header and metadata plus the versions";
        EXPECT_EQ(f.pane.rows.at(1).sender, QStringLiteral("bob"));
        ASSERT_FALSE(f.harness.frame.status_messages.empty());
        EXPECT_EQ(f.harness.frame.status_messages.back(), QStringLiteral("2 messages")) << on_demand;
    }
}

TEST(MsgStart, AFullFillDropsAMessageThatVanishedAndRefillsTheShownOne)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}, {2, MsgSpec{}}}));
    // The filters still hold 2 when the refill starts, so the fill itself has to notice the loss
    // and drop the id from the row list and the filters alike.
    f.msgs.erase(2);
    f.pane.shown = 1;
    f.msg.RefreshList();
    EXPECT_EQ(f.pane.rows.size(), 1u);
    EXPECT_TRUE(f.FiltersOf(2).empty());
    EXPECT_EQ(f.pane.header_id, 1) << "the shown message's header is filled again";
    EXPECT_EQ(f.pane.text, QStringLiteral("The totals."));
}

} // namespace
} // namespace vc::test::msg_interface_fixture
