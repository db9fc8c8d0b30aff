// The message filters: which filters each kind of message lands in, the
// search filter left alone, the switch to a changed message's filter and a
// hidden inbox.
#include "msg_interface_fixture.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace vc::test::msg_interface_fixture {
namespace {

using Filters = std::vector<std::uint32_t>;

TEST(MsgFilters, EachMessageLandsInTheFiltersItsHeaderAndMarksName)
{
    struct Case
    {
        const char* name;
        MsgSpec spec;
        Filters filters;
    };
    const MsgSpec to_self = Own({"bob", "alice"});
    const MsgSpec to_others = Own({"bob"});
    // Flag, unread and unsynchronized are set as well, so that landing in 203 alone proves the
    // deletion mark overrides the filters those would name.
    MsgSpec marked;
    marked.marked = true;
    marked.flag = 1;
    marked.unread = true;
    marked.unsynchronized = true;
    MsgSpec flagged;
    flagged.flag = 3;
    MsgSpec unread;
    unread.unread = true;
    MsgSpec own_unread = to_others;
    own_unread.unread = true;
    MsgSpec not_downloaded;
    not_downloaded.unsynchronized = true;
    // The expected ids are written in increasing order because FiltersOf sorts its result and the
    // vectors are compared element by element.
    const std::vector<Case> cases{
        {"one's own to oneself", to_self, {201, 202}},
        {"one's own to others", to_others, {202}},
        {"marked for deletion, flagged and unread", marked, {203}},
        {"flagged", flagged, {201, 204}},
        {"unread", unread, {201, 206}},
        {"one's own is never unread", own_unread, {202}},
        {"not downloaded", not_downloaded, {201, 207}},
    };
    MsgInterfaceFixture f;
    std::map<std::int64_t, MsgSpec> messages;
    // Ids start at 1, so the case at index 0 is message 1 and the one at index 6 is message 7. All
    // of them share one controller, which shows that sorting one message does not disturb another.
    for (std::size_t i = 0; i < cases.size(); ++i)
        messages[static_cast<std::int64_t>(i + 1)] = cases[i].spec;
    ASSERT_TRUE(f.StartWith(messages));
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(f.FiltersOf(static_cast<std::int64_t>(i + 1)), cases[i].filters) << cases[i].name;
    EXPECT_EQ(f.tree.FilterItem(201)->font(0).bold(), true) << "an unread message makes the inbox bold";
    // Only that the indicator was told at all is checked; how often it is told is left open.
    EXPECT_GT(f.unread_indicator_updates, 0);
}

TEST(MsgFilters, SortingLeavesTheSearchResultsAlone)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
    // The message is put into the search filter by hand, as no search runs here. Before the update
    // it is therefore in 205 besides the filter the start gave it.
    f.tree.AddObjIDtoFilter(205, 1);
    // The fake engine looks in msgs at each query, so this edit is seen by the next update without
    // another sync.
    f.msgs[1].marked = true;
    f.msg.UpdateMessages({1}, false);
    EXPECT_EQ(f.FiltersOf(1), (Filters{203, 205}));
    // A message that vanished leaves every filter but the search results.
    f.msgs.erase(1);
    // The engine's id list still names message 1, but asking for its description now fails, and
    // that failure is how the controller learns that it is gone.
    f.msg.UpdateMessages({1}, false);
    EXPECT_EQ(f.FiltersOf(1), (Filters{205}));
}

TEST(MsgFilters, UpdateWithTheSwitchShowsOnesOwnSentMessageInSent)
{
    MsgInterfaceFixture f;
    f.msgs = {{1, MsgSpec{}}};
    f.SyncEngineIds();
    ASSERT_TRUE(f.StartSession());
    f.msg.SetActive(true);
    ASSERT_TRUE(f.msg.Start({}));
    // Message 2 appears after the start and is not in the engine's id list; the update alone
    // introduces it. Being sent to bob only, it belongs in 202 and not in the inbox, so the switch
    // has one place to go.
    f.msgs[2] = Own({"bob"});
    f.msg.UpdateMessages({2}, true);
    EXPECT_EQ(f.views.active, vc::shell::AreaType::Messages);
    EXPECT_EQ(f.views.filters[vc::shell::AreaType::Messages], 202u);
    EXPECT_EQ(f.pane.rows.count(2), 1u);
}

TEST(MsgFilters, UpdateWithoutTheSwitchDropsTheRowOfAMessageLeavingTheFilter)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}, {2, MsgSpec{}}}));
    ASSERT_EQ(f.pane.rows.size(), 2u);
    f.msgs[1].marked = true;
    // Marking moves message 1 to 203 while the view stays where it was, so its row must go and the
    // status text must count the one row left.
    f.msg.UpdateMessages({1}, false);
    EXPECT_EQ(f.pane.rows.count(1), 0u);
    // An assertion, not an expectation, because back() on an empty container is undefined.
    ASSERT_FALSE(f.harness.frame.status_messages.empty());
    EXPECT_EQ(f.harness.frame.status_messages.back(), QStringLiteral("1 message"));
}

TEST(MsgFilters, UpdateTakesTheRowsThatLeaveTheFilterInOneBatch)
{
    MsgInterfaceFixture f;
    std::map<std::int64_t, MsgSpec> messages;
    for (std::int64_t id = 1; id <= 12; ++id)
        messages[id] = MsgSpec{};
    ASSERT_TRUE(f.StartWith(messages));
    ASSERT_EQ(f.pane.rows.size(), 12u);

    // In turn: one vanishes, one is marked for deletion, one stays unread.
    std::vector<std::int64_t> ids;
    // Filled in the order of the update: 1, 3, 4, 6, 7, 9, 10, 12. The batch is compared with it
    // as a list, so the order of the deleted ids matters too.
    std::vector<std::int64_t> going;
    for (std::int64_t id = 1; id <= 12; ++id) {
        ids.push_back(id);
        if (id % 3 == 0) {
            f.msgs.erase(id);
            going.push_back(id);
        } else if (id % 3 == 1) {
            f.msgs[id].marked = true;
            going.push_back(id);
        } else {
            f.msgs[id].unread = true;
        }
    }
    f.msg.UpdateMessages(ids, false);
    EXPECT_EQ(f.pane.single_deletions, 0);
    ASSERT_EQ(f.pane.deleted_batches.size(), 1u) << "the rows leave together";
    EXPECT_EQ(f.pane.deleted_batches.front(), going);
    // Of the twelve, 3, 6, 9 and 12 vanish and 1, 4, 7 and 10 are marked, which leaves 2, 5, 8 and
    // 11.
    ASSERT_EQ(f.pane.rows.size(), 4u);
    for (const auto& [id, row] : f.pane.rows) {
        EXPECT_EQ(id % 3, 2) << id;
        // The rows were first filled as read, so this proves that those staying were filled again
        // and not merely kept.
        EXPECT_TRUE(row.unread) << id;
    }
    EXPECT_EQ(f.FiltersOf(4), (Filters{203}));
}

TEST(MsgFilters, AnInboxTheOptionsHideIsShownAnywayAndLogged)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
    // Both the filter asked for and the inbox it falls back to are hidden, which is what leads to
    // the logged exception.
    f.harness.frame.options.SetHiddenFilters({201, 204});
    // Created before the filter is set, so that the line logged by SetFilter is captured.
    const LogCapture log;
    f.msg.SetFilter(204, true);
    EXPECT_EQ(f.msg.GetCurrentFilter(), 201u) << "a hidden filter falls back to the inbox";
    EXPECT_EQ(f.pane.rows.count(1), 1u);
    EXPECT_TRUE(
        log.contains("CMsgInterface::SetFilter: the user's options hide the inbox; it is shown anyway"));
}

TEST(MsgFilters, SearchShowsItsFormAndOnlyTreeFiltersAreSelected)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
    f.msg.SetFilter(205, true);
    EXPECT_TRUE(f.pane.search_form);
    // Unread has no item of its own: listing it must not select it.
    f.msg.SetFilter(206, true);
    EXPECT_FALSE(f.pane.search_form);
    EXPECT_EQ(f.msg.GetCurrentFilter(), 206u);
    // Asked for while 206 is current, so an unchanged 206 shows the call had no effect.
    f.msg.SetFilter(999, true);
    EXPECT_EQ(f.msg.GetCurrentFilter(), 206u) << "an id outside the message filters is ignored";
}

} // namespace
} // namespace vc::test::msg_interface_fixture
