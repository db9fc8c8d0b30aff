// The user list: presence and trust pictures, the cells of a row, logins
// and presence changes on single rows, the tool tip, the name-to-id map, the
// filter state, the row menu and the sort that Last Activity leaves alone.
#include "support/fatal_cases.h"
#include "user_dir_pane_fixture.h"

#include "ui/components/list/list_column.h"
#include "ui/components/list/list_display.h"
#include "ui/components/menus/ow_menu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <ctime>

namespace user_dir_list_view_test {

using vc::test::SampleUser;
using vc::test::UserDirPaneFixture;
using vc::users::CUserDirListView;
using vc::users::UserDirFilterStateData;
using vc::users::UserRowData;

// The presence picture of a logged-in user follows the status text: 51 for the three kinds of
// absence, 52 for Busy, Logging In and On The Phone, 36 for Online and 53 for any other text. A
// logged-out user gets 37 whatever the status says.
TEST(UserDirListPictures, PresenceAndTrustFollowTheUser)
{
    const struct
    {
        // Matched exactly, including case and spaces: "online" and "Online " both fall through to
        // 53.
        const char* status;
        bool logged_in;
        // Comes before the trust level: without a valid key the trust picture is 35, even at level
        // 3.
        bool valid_key;
        // With a valid key, 3, 2 and 1 give pictures 32, 33 and 34, and level 0 gives -1, which is
        // no picture.
        std::int32_t trust;
        std::int32_t presence_image;
        std::int32_t trust_image;
    } cases[] = {
        {"Away", true, true, 3, 51, 32},         {"Be Right Back", true, true, 2, 51, 33},
        {"Out To Lunch", true, true, 1, 51, 34}, {"Busy", true, false, 3, 52, 35},
        {"Logging In", true, true, 3, 52, 32},   {"On The Phone", true, true, 3, 52, 32},
        {"Online", true, true, 3, 36, 32},       {"online", true, true, 3, 53, 32},
        {"Online ", true, true, 3, 53, 32},      {"Online", false, true, 3, 37, 32},
        {"Away", false, false, 0, 37, 35},       {"Online", true, true, 0, 36, -1},
    };
    for (const auto& c : cases) {
        UserDirPaneFixture f;
        UserRowData row = SampleUser(QStringLiteral("bob"));
        row.status = QString::fromUtf8(c.status);
        row.logged_in = c.logged_in;
        row.valid_key = c.valid_key;
        row.trust_level = c.trust;
        f.Fill({row});
        // The checks below read row 0, so the test stops here if the user was not listed.
        ASSERT_EQ(f.Ctrl().GetRowCount(), 1) << c.status;
        EXPECT_EQ(f.Ctrl().GetItemImage(0, CUserDirListView::kColUsername), c.presence_image)
            << c.status << " " << c.logged_in;
        EXPECT_EQ(f.Ctrl().GetItemImage(0, CUserDirListView::kColTrustLevel), c.trust_image)
            << c.trust << " " << c.valid_key;
    }
}

// Covers the cells that are worked out from the user's data and, at the end, the ones copied
// straight from it.
TEST(UserDirListRows, CellsOfAUser)
{
    const struct
    {
        const char* what;
        // The path from the outermost section inwards. The cell joins the levels with a backslash,
        // so A and B become A\B, and an empty path gives an empty cell.
        QStringList sections;
        bool officer;
        // Shown as words, from 0 for Unknown up to 3 for Fully trusted. The valid key plays no
        // part in the text, only in the picture.
        std::int32_t trust;
        const char* workgroup;
        const char* officer_cell;
        const char* trust_cell;
    } cases[] = {
        {"no section", {}, false, 0, "", "No", "Unknown"},
        {"a section", {QStringLiteral("Sales")}, true, 1, "Sales", "Yes", "Untrusted"},
        {"two levels",
         {QStringLiteral("A"), QStringLiteral("B")},
         false,
         2,
         "A\\B",
         "No",
         "Indirectly trusted"},
        {"fully trusted", {QStringLiteral("A")}, false, 3, "A", "No", "Fully trusted"},
    };
    for (const auto& c : cases) {
        UserDirPaneFixture f;
        UserRowData row = SampleUser(QStringLiteral("bob"));
        row.section_path = c.sections;
        row.security_officer = c.officer;
        row.trust_level = c.trust;
        f.Fill({row});
        const QString bob = QStringLiteral("bob");
        EXPECT_EQ(f.Cell(bob, CUserDirListView::kColWorkgroup), c.workgroup) << c.what;
        EXPECT_EQ(f.Cell(bob, CUserDirListView::kColSecurityOfficer), c.officer_cell) << c.what;
        EXPECT_EQ(f.Cell(bob, CUserDirListView::kColTrustLevel), c.trust_cell) << c.what;
        // SampleUser derives the full name and the mail address from the username, which is why
        // both contain bob.
        EXPECT_EQ(f.Cell(bob, CUserDirListView::kColFullName), "bob Example") << c.what;
        EXPECT_EQ(f.Cell(bob, CUserDirListView::kColStatus), "Online") << c.what;
        EXPECT_EQ(f.Cell(bob, CUserDirListView::kColEmail), "bob@example.org") << c.what;
    }
}

// The row still carries the status Away, but the list hides it once the user is logged out. The
// cell is empty while the tool tip says Offline.
TEST(UserDirListRows, ALoggedOutUserShowsNoStatusNorActivity)
{
    UserDirPaneFixture f;
    UserRowData row = SampleUser(QStringLiteral("bob"));
    row.logged_in = false;
    row.status = QStringLiteral("Away");
    // Section and phone are emptied to bring out the tool tip's "(none)", which the cells do not
    // use: an empty workgroup is just an empty cell.
    row.section_path.clear();
    row.phone.clear();
    f.Fill({row});
    const int at = f.List().FindUserRow(QStringLiteral("bob"));
    EXPECT_EQ(f.Ctrl().GetItemText(at, CUserDirListView::kColStatus), "");
    EXPECT_EQ(f.Ctrl().GetItemDate(at, CUserDirListView::kColLastActivity), 0);

    QString tip;
    f.List().GetToolTipText(at, 0, tip);
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    // Formats the expected times with the list's own function, so the test does not depend on the
    // time zone or on the date format.
    const auto when = [now](std::int64_t time) {
        return QString::fromStdString(ListValueText(ColumnTimeIfToday, time, now));
    };
    // The whole text is compared, which fixes the order of the lines and shows that Last Activity
    // is left out for a logged-out user. The last line has no line break after it.
    EXPECT_EQ(tip, QStringLiteral("Username: bob\n"
                                  "Full Name: bob Example\n"
                                  "Trust Level: Fully trusted\n"
                                  "Status: Offline\n"
                                  "Last Login: %1\n"
                                  "Last Logout: %2\n"
                                  "Description: Accounts\n"
                                  "Email Address: bob@example.org\n"
                                  "Phone Number: (none)\n"
                                  "Workgroup: (none)\n"
                                  "Security Officer: No")
                       .arg(when(row.last_login), when(row.last_logout)));
    // Begins with old text, so the check proves that a row outside the list clears the string and
    // does not merely leave it untouched.
    QString outside = QStringLiteral("stale");
    f.List().GetToolTipText(-1, 0, outside);
    EXPECT_TRUE(outside.isEmpty());
}

// A time from the current day is shown without its date, and a time of zero drops its line from
// the tool tip altogether.
TEST(UserDirListRows, TodaysTimesShowTheTimeAloneInTheToolTip)
{
    UserDirPaneFixture f;
    UserRowData row = SampleUser(QStringLiteral("bob"));
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    row.last_activity = now;
    row.last_login = now;
    // Zero stands for a logout that has not happened.
    row.last_logout = 0;
    f.Fill({row});
    QString tip;
    f.List().GetToolTipText(0, 0, tip);
    const QString time = QString::fromStdString(ListValueText(ColumnTimeIfToday, now, now));
    // The line break is part of the search, so the time must end the line and nothing such as a
    // date may follow it.
    EXPECT_TRUE(tip.contains(QStringLiteral("Last Activity: ") + time + QLatin1Char('\n')))
        << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("Last Login: ") + time + QLatin1Char('\n'))) << tip.toStdString();
    EXPECT_FALSE(tip.contains(QStringLiteral("Last Logout"))) << tip.toStdString();
}

// Takes bob through a login, a presence change and a logout. After each step the test also reads
// the times that must not have changed.
TEST(UserDirListRows, LoginsAndLogoutsChangeTheirOwnTimes)
{
    UserDirPaneFixture f;
    UserRowData bob = SampleUser(QStringLiteral("bob"));
    bob.logged_in = false;
    // carol gives the list a second row, so bob's updates have to find the right one.
    f.Fill({bob, SampleUser(QStringLiteral("carol"))});
    const QString name = QStringLiteral("bob");
    const auto date = [&f, &name](int column) {
        return f.Ctrl().GetItemDate(f.List().FindUserRow(name), column);
    };

    // A login counts as activity too, so it sets both times and leaves the earlier logout as it
    // was.
    f.List().UpdateUserOnlineState(name, true, QStringLiteral("Online"), 1700009000);
    EXPECT_EQ(date(CUserDirListView::kColLastLogin), 1700009000);
    EXPECT_EQ(date(CUserDirListView::kColLastActivity), 1700009000);
    EXPECT_EQ(date(CUserDirListView::kColLastLogout), bob.last_logout);
    EXPECT_EQ(f.Cell(name, CUserDirListView::kColStatus), "Online");
    EXPECT_EQ(f.Ctrl().GetItemImage(f.List().FindUserRow(name), CUserDirListView::kColUsername), 36);

    // A presence change moves only the activity time. The status and the picture follow it, here
    // from 36 to 51.
    f.List().UpdateUserPresence(name, QStringLiteral("Away"), 1700009500);
    EXPECT_EQ(date(CUserDirListView::kColLastActivity), 1700009500);
    EXPECT_EQ(date(CUserDirListView::kColLastLogin), 1700009000);
    EXPECT_EQ(f.Cell(name, CUserDirListView::kColStatus), "Away");
    EXPECT_EQ(f.Ctrl().GetItemImage(f.List().FindUserRow(name), CUserDirListView::kColUsername), 51);

    // The status passed along with a logout is not shown: the cell goes empty, the picture turns
    // to 37 and the activity time to 0, while the login time stays.
    f.List().UpdateUserOnlineState(name, false, QStringLiteral("Away"), 1700010000);
    EXPECT_EQ(date(CUserDirListView::kColLastLogout), 1700010000);
    EXPECT_EQ(date(CUserDirListView::kColLastLogin), 1700009000);
    EXPECT_EQ(date(CUserDirListView::kColLastActivity), 0);
    EXPECT_EQ(f.Cell(name, CUserDirListView::kColStatus), "");
    EXPECT_EQ(f.Ctrl().GetItemImage(f.List().FindUserRow(name), CUserDirListView::kColUsername), 37);

    // Someone the list does not show changes nothing.
    f.List().UpdateUserOnlineState(QStringLiteral("dave"), true, QStringLiteral("Online"), 1);
    f.List().UpdateUserPresence(QStringLiteral("dave"), QStringLiteral("Busy"), 1);
    EXPECT_EQ(f.Ctrl().GetRowCount(), 2);
    // Zero shows that the updates did not hand out an id for dave either, which would have shifted
    // the ids of users added later.
    EXPECT_EQ(f.List().RowIdOf(QStringLiteral("dave")), 0u);
}

// Ids are given out in the order in which names are first seen, starting at 1, and have nothing to
// do with the position of the row.
TEST(UserDirListRows, RowIdsFollowNamesUntilTheListIsCleared)
{
    UserDirPaneFixture f;
    f.Fill({SampleUser(QStringLiteral("bob")), SampleUser(QStringLiteral("carol"))});
    EXPECT_EQ(f.List().RowIdOf(QStringLiteral("bob")), 1u);
    EXPECT_EQ(f.List().RowIdOf(QStringLiteral("carol")), 2u);
    // A user written without InitUserRows gets the next id and a row of its own.
    f.List().SetUserRow(SampleUser(QStringLiteral("anna")));
    // SetUserRow was called directly, so the test asks for the redisplay itself before it reads
    // the order.
    f.pane.Redisplay();
    EXPECT_EQ(f.List().RowIdOf(QStringLiteral("anna")), 3u);
    // anna has the highest id, 3, but stands first, because the rows are sorted by name and not by
    // id.
    EXPECT_EQ(f.Order(), (std::vector<std::string>{"anna", "bob", "carol"}));
    // Writing a user again changes the row in place.
    f.List().SetUserRow(SampleUser(QStringLiteral("bob")));
    // A second write for a known name reuses its id, so the count stays at 3 and bob is not listed
    // twice.
    EXPECT_EQ(f.Ctrl().GetRowCount(), 3);

    f.pane.ClearList();
    EXPECT_EQ(f.Ctrl().GetRowCount(), 0);
    EXPECT_EQ(f.List().RowIdOf(QStringLiteral("bob")), 0u);
    // carol had id 2 before the list was cleared and now gets 1, so both the map and the counter
    // were reset.
    f.Fill({SampleUser(QStringLiteral("carol"))});
    EXPECT_EQ(f.List().RowIdOf(QStringLiteral("carol")), 1u);
}

// Activity times change so often that a list sorted by them would keep jumping. A change in that
// column alone therefore does not sort again, while a change in the sorted Status column does.
TEST(UserDirListSort, LastActivityAloneDoesNotResortOtherColumnsDo)
{
    UserDirPaneFixture f;
    UserRowData anna = SampleUser(QStringLiteral("anna"));
    anna.last_activity = 100;
    anna.status = QStringLiteral("Away");
    UserRowData bob = SampleUser(QStringLiteral("bob"));
    bob.last_activity = 200;
    bob.status = QStringLiteral("Busy");
    f.Fill({anna, bob});

    f.Ctrl().SortAndDisplay(CUserDirListView::kColLastActivity, true);
    ASSERT_EQ(f.Order(), (std::vector<std::string>{"anna", "bob"}));
    // Passes the same status again, so only the time changes. At 300 anna would belong below bob's
    // 200, yet she keeps her place.
    f.List().UpdateUserPresence(QStringLiteral("anna"), QStringLiteral("Away"), 300);
    f.pane.Redisplay();
    EXPECT_EQ(f.Order(), (std::vector<std::string>{"anna", "bob"}));

    f.Ctrl().SortAndDisplay(CUserDirListView::kColStatus, true);
    ASSERT_EQ(f.Order(), (std::vector<std::string>{"anna", "bob"}));
    // Away sorted before Busy, but Online sorts after it, so this time anna has to move below bob.
    f.List().UpdateUserPresence(QStringLiteral("anna"), QStringLiteral("Online"), 400);
    f.pane.Redisplay();
    EXPECT_EQ(f.Order(), (std::vector<std::string>{"bob", "anna"}));
}

// Restoring a state skips the names that are no longer listed and keeps the rest.
TEST(UserDirListState, RestoringSelectsTheUsersStillListed)
{
    UserDirPaneFixture f;
    f.pane.show();
    f.Fill({SampleUser(QStringLiteral("anna")), SampleUser(QStringLiteral("bob")),
            SampleUser(QStringLiteral("carol"))});
    UserDirFilterStateData state;
    state.filter_id = 401;
    state.top_index = 0;
    // The order matters: carol is named first and so becomes the current row, although anna stands
    // above her.
    state.selected_user_names = {QStringLiteral("carol"), QStringLiteral("gone"), QStringLiteral("anna")};
    f.pane.SetFilterStateData(state);
    // The names come back in the order of the rows, not in the order in which the state listed
    // them.
    EXPECT_EQ(f.List().GetSelectedUserNames(),
              (QStringList{QStringLiteral("anna"), QStringLiteral("carol")}));
    EXPECT_EQ(f.Ctrl().currentIndex().row(), f.List().FindUserRow(QStringLiteral("carol")));

    const std::unique_ptr<vc::shell::FilterStateData> saved = f.pane.GetFilterStateData();
    // The pane returns the base type, and the cast proves that the object behind it is the users'
    // own state.
    const auto* own = dynamic_cast<const UserDirFilterStateData*>(saved.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->selected_user_names, (QStringList{QStringLiteral("anna"), QStringLiteral("carol")}));
    EXPECT_EQ(own->top_index, 0);
}

TEST(UserDirListState, ABigSelectionComesBackInOneChangeAndReadsBackByName)
{
    // Back and Forward through the users filter give a selection of
    // thousands back: one change of the selection, not one for each user.
    UserDirPaneFixture f;
    f.pane.show();
    std::vector<UserRowData> users;
    // The numbers are padded to two digits, user00 to user11, so that sorting by text gives the
    // same order as counting. Without the padding user10 would come before user2.
    for (int i = 0; i < 12; ++i)
        users.push_back(SampleUser(QStringLiteral("user%1").arg(i, 2, 10, QLatin1Char('0'))));
    f.Fill(users);
    UserDirFilterStateData state;
    state.filter_id = 401;
    state.top_index = 0;
    // Scattered runs, one user gone, and not in the list's order.
    state.selected_user_names = {QStringLiteral("user07"), QStringLiteral("user01"), QStringLiteral("gone"),
                                 QStringLiteral("user02"), QStringLiteral("user03"), QStringLiteral("user05"),
                                 QStringLiteral("user11"), QStringLiteral("user10")};
    // The host is told about each change of the selection, so the difference from here on counts
    // the changes. It is taken after the fill, whose own updates do not matter.
    const int before = f.host.status_updates;
    f.pane.SetFilterStateData(state);
    EXPECT_EQ(f.host.status_updates - before, 1) << "the selection changed once";
    // Eight names were asked for and seven are listed. They form four runs of neighbouring rows,
    // 01 to 03, 05, 07, and 10 to 11, and still have to arrive as a single change.
    EXPECT_EQ(f.List().GetSelectedUserNames(),
              (QStringList{QStringLiteral("user01"), QStringLiteral("user02"), QStringLiteral("user03"),
                           QStringLiteral("user05"), QStringLiteral("user07"), QStringLiteral("user10"),
                           QStringLiteral("user11")}));
    EXPECT_EQ(f.Ctrl().currentIndex().row(), f.List().FindUserRow(QStringLiteral("user07")))
        << "the first user found is the current row";
    EXPECT_EQ(f.List().SelectedCount(), 7);
}

// A state is accepted only if both its filter and its type fit. The first case has the right type
// with the id 201, the second has the id 401 with just the base type, so each breaks one
// condition.
TEST(UserDirListStateDeathTest, AStateOfAnotherFilterIsFatal)
{
    static const vc::test::FatalCase cases[] = {
        {"a messages filter", &vc::test::RestoreStateOf<UserDirPaneFixture, UserDirFilterStateData, 201>,
         "CUserDirListView::SetFilterStateData"},
        {"not a users state", &vc::test::RestoreStateOf<UserDirPaneFixture, vc::shell::FilterStateData, 401>,
         "CUserDirListView::SetFilterStateData"},
    };
    vc::test::expect_fatal_cases(cases);
}

// The commands sit in a submenu under the first entry, so the test goes one level down before it
// compares them.
TEST(UserDirListMenu, TheUserCommandsWithTheHostsDefault)
{
    UserDirPaneFixture f;
    std::unique_ptr<OwMenu> menu = f.List().MakeRowMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    // The ampersand marks the shortcut letter and is part of the text that Qt returns.
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("&User Right Button"));
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    ASSERT_NE(popup, nullptr);
    std::vector<std::uint32_t> ids;
    // An action without data reads as 0, so the comparison would also notice a separator or an
    // entry without an id.
    for (const QAction* action : popup->actions())
        ids.push_back(action->data().toUInt());
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{61214, 32819, 32861, 32862}));
    ASSERT_NE(popup->defaultAction(), nullptr);
    EXPECT_EQ(popup->defaultAction()->data().toUInt(), 61214u);
}

// The list does not act on these gestures itself. It reports them to the host, which decides what
// to do.
TEST(UserDirListGestures, DoubleClickTabAndSelectionGoToTheHost)
{
    UserDirPaneFixture f;
    f.pane.show();
    f.Fill({SampleUser(QStringLiteral("bob")), SampleUser(QStringLiteral("carol"))});
    // Emits the view's signal directly, in a column other than the first, so no mouse position has
    // to be worked out.
    emit f.Ctrl().doubleClicked(f.Ctrl().model()->index(0, 3));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the event may live on the stack and the
    // host's call can be checked straight away.
    QApplication::sendEvent(&f.Ctrl(), &tab);
    EXPECT_EQ(f.host.calls, (std::vector<std::string>{"double click", "focus tree"}));
    const int before = f.host.status_updates;
    f.List().SelectAllRows();
    // Only asks that the host heard of the selection, not how often.
    EXPECT_GT(f.host.status_updates, before);
    EXPECT_EQ(f.List().GetSelectedUserNames(), (QStringList{QStringLiteral("bob"), QStringLiteral("carol")}));
}

} // namespace user_dir_list_view_test
