// Areas, filter ids and the Back/Forward history of the central interface,
// and the two profile values it reads.
#include "central_fixture.h"
#include "support/fatal_cases.h"
#include "ui/components/profile/profile.h"
#include "ui/shell/central/filter_ids.h"

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::shell::AreaType;

// One SetFilter call has to bring the central interface, the views and the panes to the same area,
// so each is checked after every change.
TEST(CentralFilters, EachFilterIdSelectsItsArea)
{
    struct Case
    {
        std::uint32_t filter;
        AreaType area;
    };
    // The rows include the edges of the numbered groups, such as 111 and 207, whose next numbers
    // 112 and 208 belong to no area and are tried below.
    const Case cases[] = {
        {401, AreaType::Users},      {301, AreaType::Backup},     {101, AreaType::Documents},
        {111, AreaType::Documents},  {201, AreaType::Messages},   {207, AreaType::Messages},
        {1100, AreaType::Documents}, {1101, AreaType::Documents}, {0xFFFFFFFE, AreaType::Documents},
    };
    CentralFixture f;
    ASSERT_TRUE(f.StartSession());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        f.central->SetFilter(c.filter);
        EXPECT_EQ(f.central->GetActiveType(), static_cast<std::int32_t>(c.area));
        EXPECT_EQ(f.views.active, c.area);
        EXPECT_EQ(f.harness.panes.active_type, c.area);
        EXPECT_EQ(f.central->GetFilter(), c.filter);
    }
    // The lookup itself reports an unknown id as an empty optional; it is SetFilter within a
    // session that treats one as fatal.
    for (std::uint32_t no_area : {0u, 100u, 112u, 208u, 302u, 400u, 1099u})
        EXPECT_FALSE(vc::shell::AreaOfFilter(no_area).has_value()) << no_area;
}

TEST(CentralFilters, WithoutASessionSetFilterDoesNothingEvenForAnUnknownId)
{
    CentralFixture f;
    // The same id is fatal in a session, so the session check has to come before the area lookup.
    // The valid 301 that follows must have no effect either: no history slot and no change of
    // area.
    f.central->SetFilter(112);
    f.central->SetFilter(301);
    EXPECT_EQ(f.views.active, AreaType::Documents);
    EXPECT_EQ(f.central->History().Count(), 0);
}

TEST(CentralFiltersDeath, AFilterIdOfNoAreaIsFatalInASession)
{
    static const FatalCase cases[] = {
        {"filter 112",
         [] {
             CentralFixture f;
             // If the session fails to start, the function returns normally and the case fails,
             // instead of passing through some other fatal error.
             if (f.StartSession())
                 f.central->SetFilter(112);
         },
         "CCentralInterface::SetFilter"},
    };
    expect_fatal_cases(cases);
}

TEST(CentralFilters, HistoryKeepsOneSlotPerChangeAndNavigationAddsNone)
{
    CentralFixture f;
    ASSERT_TRUE(f.StartSession());
    // A reference, so the checks below see the history as it changes.
    const vc::shell::FilterHistory& history = f.central->History();
    // The start's change: one empty slot at 0, nothing to go back to.
    EXPECT_EQ(history.Position(), 0);
    EXPECT_TRUE(history.IsSlotEmpty(0));
    EXPECT_FALSE(f.central->CanGoBack());

    // Stands for the view on screen. Each change saves it in the slot being left, so it is set
    // before every SetFilter: "documents view" goes to slot 0, "messages view" to slot 1 and
    // "backup view" to slot 2.
    f.harness.panes.filter_state = "documents view";
    f.central->SetFilter(201);
    f.harness.panes.filter_state = "messages view";
    f.central->SetFilter(301);
    f.harness.panes.filter_state = "backup view";
    f.central->SetFilter(401);
    EXPECT_EQ(history.Position(), 3);
    EXPECT_EQ(history.Count(), 4);
    EXPECT_EQ(history.At(1).filter, 201u);
    EXPECT_TRUE(f.central->CanGoBack());
    EXPECT_FALSE(f.central->CanGoForward());

    // Going back from slot 3 first saves this text there, then restores slot 2, which overwrites
    // the pane's state with "backup view".
    f.harness.panes.filter_state = "users view";
    f.central->GoBack();
    EXPECT_EQ(history.Position(), 2);
    EXPECT_EQ(f.central->GetFilter(), 301u);
    EXPECT_EQ(f.harness.panes.filter_state, "backup view");
    EXPECT_EQ(f.harness.panes.restored_filter_id, 301u) << "the history stamps the state with its filter";
    f.central->GoBack();
    EXPECT_EQ(history.Position(), 1);
    EXPECT_EQ(f.harness.panes.filter_state, "messages view");
    EXPECT_EQ(history.Count(), 4) << "navigation adds no entry";
    // The view being left was saved: Forward comes back to it.
    EXPECT_TRUE(f.central->CanGoForward());
    f.central->GoForward();
    EXPECT_EQ(history.Position(), 2);
    // Returns to position 1 with slots 2 and 3 still ahead. The next change drops both and takes
    // slot 2, leaving three slots.
    f.central->GoBack();

    // A change from position 1 drops what lay ahead.
    f.central->SetFilter(105);
    EXPECT_EQ(history.Position(), 2);
    EXPECT_EQ(history.Count(), 3);
    EXPECT_FALSE(f.central->CanGoForward());
}

TEST(CentralFilters, BackNeverLandsOnASlotLeftByAChangeWithoutASession)
{
    CentralFixture f;
    ASSERT_TRUE(f.StartSession());
    f.central->SetFilter(201);
    // The area change has to fall between Stop and the new Start, as only a change without a
    // session leaves the slot with nothing to restore.
    f.central->Stop();
    // An area change while disconnected (a balloon click) leaves an empty slot.
    f.central->SetActiveType(AreaType::Backup, 0);
    ASSERT_TRUE(f.central->Start({}));
    EXPECT_EQ(f.central->History().Count(), 2);
    EXPECT_FALSE(f.central->CanGoBack());
    const int before = f.central->History().Position();
    // GoBack is called although CanGoBack is false: it has to check for itself and leave the
    // position alone.
    f.central->GoBack();
    EXPECT_EQ(f.central->History().Position(), before);
}

TEST(CentralFilters, ActiveTypeFromTheProfileAndBackAtTheEnd)
{
    struct Case
    {
        int stored;
        std::int32_t active;
    };
    // Stored values from 1 to 4 name an area; anything outside, such as 0, 5 or -3, falls back to
    // 1.
    const Case cases[] = {{0, 1}, {5, 1}, {-3, 1}, {3, 3}, {4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Written before the fixture is built, because the value is read while the central
        // interface is being made.
        Profile().WriteProfileInt("Main Window Settings", "Active Type", c.stored);
        CentralFixture f;
        EXPECT_EQ(f.central->GetActiveType(), c.active);
    }
    {
        // The inner scope matters: the active type is written back when the fixture is destroyed,
        // so the profile is read only after the closing brace.
        CentralFixture f;
        f.central->SetActiveType(AreaType::Messages, 0);
    }
    EXPECT_EQ(Profile().GetProfileInt("Main Window Settings", "Active Type", 0), 2);
}

TEST(CentralFilters, OnlyTheExactTextTrueShowsDebugMessages)
{
    struct Case
    {
        const char* stored;
        bool shown;
    };
    // The comparison is case-sensitive and accepts no other form, so "True" and "1" keep the
    // messages hidden just as an empty value does.
    const Case cases[] = {{"true", true}, {"True", false}, {"1", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Profile().WriteProfileString("Main Window Settings", "Show Debug Messages", c.stored);
        CentralFixture f;
        f.central->ShowDebugMessage(QStringLiteral("timing"));
        EXPECT_EQ(f.harness.panes.log_lines().size(), c.shown ? 1u : 0u);
    }
}

} // namespace
} // namespace vc::test
