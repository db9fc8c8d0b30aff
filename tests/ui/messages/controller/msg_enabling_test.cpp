// The enabling of the message commands over the session, the filters'
// counts and the selected messages' enable words.
#include "msg_interface_fixture.h"

#include <gtest/gtest.h>

namespace vc::test::msg_interface_fixture {
namespace {

// The test codes go to IsCommandEnabled as plain numbers; the death test at the end uses 82, one
// above kSearch, as a number it refuses.
constexpr int kDelete = 62;
constexpr int kSelectAll = 63;
constexpr int kView = 64;
constexpr int kDownloadAll = 70;
constexpr int kRemoveLocalCopy = 71;
constexpr int kMarkAsRead = 72;
constexpr int kMarkAllAsRead = 73;
constexpr int kFlag = 74;
constexpr int kAudit = 75;
constexpr int kEmptyDeleted = 76;
constexpr int kSearch = 81;

MsgSpec Flagged()
{
    MsgSpec spec;
    spec.flag = 1;
    return spec;
}

TEST(MsgEnabling, OfflineAFlaggedMessageIsViewedAndAuditedButNotFlagged)
{
    MsgInterfaceFixture f;
    f.msgs = {{1, Flagged()}};
    // The engine's list is a copy of the keys of msgs, so it is synced after msgs is filled and
    // before the session starts. The steps are spelled out here because StartWith would open an
    // online session.
    f.SyncEngineIds();
    ASSERT_TRUE(f.harness.StartOffline());
    f.msg.SetActive(true);
    ASSERT_TRUE(f.msg.Start({}));
    f.pane.selected = {1};
    EXPECT_FALSE(f.msg.IsCommandEnabled(kFlag));
    EXPECT_FALSE(f.msg.IsCommandEnabled(kDelete));
    EXPECT_TRUE(f.msg.IsCommandEnabled(kView));
    EXPECT_TRUE(f.msg.IsCommandEnabled(kAudit));
    // The offline limit has to show in the message's own enable word, not just in the answers
    // above: no bit of kOfflineMask may be left in it. The dereference relies on Start having made
    // a word for message 1.
    EXPECT_EQ(*f.msg.FindEnableWord(1) & CMsgInterface::kOfflineMask, 0u);
}

TEST(MsgEnabling, WhileBusyOnlySelectAllStays)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
    f.pane.selected = {1};
    // Set last, so that the transaction alone explains the refusals: other tests here see kView
    // allowed for one selected message and kSearch allowed online.
    f.harness.frame.transaction = true;
    EXPECT_TRUE(f.msg.IsCommandEnabled(kSelectAll));
    EXPECT_FALSE(f.msg.IsCommandEnabled(kView));
    EXPECT_FALSE(f.msg.IsCommandEnabled(kSearch));
}

TEST(MsgEnabling, WholeFilterCommandsFollowTheirFiltersCounts)
{
    MsgSpec unread;
    unread.unread = true;
    MsgSpec not_downloaded;
    not_downloaded.unsynchronized = true;
    MsgSpec marked;
    marked.marked = true;
    struct Case
    {
        const char* name;
        MsgSpec spec;
        bool download_all;
        bool mark_all_read;
        bool empty_deleted;
    };
    const Case cases[] = {
        {"read and here", MsgSpec{}, false, false, false},
        {"unread", unread, false, true, false},
        {"not downloaded", not_downloaded, true, false, false},
        {"marked for deletion", marked, false, false, true},
    };
    // A new fixture for each case keeps the filter counts down to one message. With the unread
    // one, for example, only kMarkAllAsRead may be on.
    for (const Case& c : cases) {
        MsgInterfaceFixture f;
        ASSERT_TRUE(f.StartWith({{1, c.spec}}));
        EXPECT_EQ(f.msg.IsCommandEnabled(kDownloadAll), c.download_all) << c.name;
        EXPECT_EQ(f.msg.IsCommandEnabled(kMarkAllAsRead), c.mark_all_read) << c.name;
        EXPECT_EQ(f.msg.IsCommandEnabled(kEmptyDeleted), c.empty_deleted) << c.name;
        // Selected only now, so the three answers above were given with nothing selected and must
        // come from the filters' counts.
        f.pane.selected = {1};
        EXPECT_FALSE(f.msg.IsCommandEnabled(kRemoveLocalCopy)) << c.name;
    }
}

TEST(MsgEnabling, SelectionRulesCombineTheSelectedMessagesWords)
{
    // Locked by bob while alice is the user, so this message is the one that blocks deletion
    // below.
    MsgSpec locked_marked;
    locked_marked.marked = true;
    locked_marked.lock_user = "bob";
    MsgSpec unread;
    unread.unread = true;
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, locked_marked}, {2, MsgSpec{}}, {3, unread}}));
    struct Case
    {
        CMsgInterface::Ids selection;
        int code;
        bool enabled;
    };
    // Message 2 may be deleted alone, but adding the locked message 1 turns kDelete off. Message 3
    // is unread, which is enough to turn kMarkAsRead on for {2, 3}, while that pair is one too
    // many for kView.
    const Case cases[] = {
        {{2}, kDelete, true},        {{1, 2}, kDelete, false}, // every one must allow it
        {{2, 3}, kMarkAsRead, true},                           // one may allow it
        {{2}, kMarkAsRead, false},   {{2, 3}, kView, false},   // exactly one
        {{}, kView, false},
    };
    for (const Case& c : cases) {
        f.pane.selected = c.selection;
        EXPECT_EQ(f.msg.IsCommandEnabled(c.code), c.enabled) << c.code << " over " << c.selection.size();
    }
    // The deletion right for everyone lets the locked one go too.
    f.harness.engine.script.known_objects.insert(1);
    f.harness.engine.script.permissions.insert({"can_delete_object", 1});
    // The update makes the controller look at message 1 again after the right was granted, so that
    // its enable word can take the right into account.
    f.msg.UpdateMessages({1}, false);
    // The last case left the selection empty, so the pair refused above is selected again.
    f.pane.selected = {1, 2};
    EXPECT_TRUE(f.msg.IsCommandEnabled(kDelete));
}

TEST(MsgEnabling, SearchIsOfferedOutsideTheSearchFilterUnlessHidden)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
    EXPECT_TRUE(f.msg.IsCommandEnabled(kSearch));
    f.msg.SetFilter(205, true);
    EXPECT_FALSE(f.msg.IsCommandEnabled(kSearch));
    // The current filter is still 205; leaving the message area is enough to offer the search
    // again.
    f.msg.SetActive(false);
    EXPECT_TRUE(f.msg.IsCommandEnabled(kSearch));
    // The area is still inactive here, where search was just allowed, so the refusal comes from
    // hiding filter 205.
    f.harness.frame.options.SetHiddenFilters({205});
    EXPECT_FALSE(f.msg.IsCommandEnabled(kSearch));
}

// The DeathTest suffix makes GoogleTest run this suite before the others. The statement dies in a
// child process whose error output must match the text; where death tests are unsupported, nothing
// is checked.
TEST(MsgEnablingDeathTest, ACodeOutsideTheMessageCommandsIsFatal)
{
    MsgInterfaceFixture f;
    ASSERT_TRUE(f.StartWith({{1, MsgSpec{}}}));
    EXPECT_DEATH_IF_SUPPORTED(f.msg.IsCommandEnabled(82), "illegal/unknown command");
}

} // namespace
} // namespace vc::test::msg_interface_fixture
