// The message list: row pictures and bold, rows filled when displayed, the
// tool tip, the column layout, the filter state, double clicks, the
// selection's preview message and the row menu.
#include "msg_pane_fixture.h"
#include "support/fatal_cases.h"

#include "ui/components/menus/ow_menu.h"
#include "ui/components/profile/profile.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <functional>

namespace msg_list_view_test {

using vc::messages::CMsgListView;
using vc::messages::MsgFilterStateData;
using vc::test::MsgPaneFixture;
using vc::test::SampleMessage;

// Reply and forward marks choose the subject picture before unread does: an unread message with
// both marks shows 22, not the unread picture 28, and only the bold type still tells that it is
// unread. Flags 1 to 5 map to pictures 23 to 27, that is 22 plus the flag, so flag 2 gives 24;
// flag 0 and flags above 5 give none.
TEST(MsgListRows, PicturesAndBoldFollowTheMarks)
{
    const struct
    {
        const char* what;
        bool unread;
        bool replied;
        bool forwarded;
        std::uint32_t flag;
        std::int32_t subject_image;
        // -1 means that the column shows no picture.
        std::int32_t flag_image;
    } cases[] = {
        {"unread, flagged blue", true, false, false, 2, 28, 24},
        {"replied and read", false, true, false, 0, 19, -1},
        {"forwarded", false, false, true, 1, 20, 23},
        {"replied and forwarded, unread", true, true, true, 5, 22, 27},
        {"read", false, false, false, 3, 18, 25},
        {"a flag beyond yellow", false, false, false, 6, 18, -1},
    };
    for (const auto& c : cases) {
        MsgPaneFixture f;
        MessageRowData row = SampleMessage(7);
        row.unread = c.unread;
        row.replied = c.replied;
        row.forwarded = c.forwarded;
        row.flag = c.flag;
        f.Fill({row});
        // Stops the test if the row is missing, as the checks below read row 0.
        ASSERT_EQ(f.Ctrl().GetRowCount(), 1) << c.what;
        EXPECT_EQ(f.Ctrl().GetItemImage(0, CMsgListView::kColSubject), c.subject_image) << c.what;
        EXPECT_EQ(f.Ctrl().GetItemImage(0, CMsgListView::kColFlag), c.flag_image) << c.what;
        EXPECT_EQ(f.Ctrl().GetRowBold(0), c.unread) << c.what;
    }
}

// The second fill carries the same id, so it must update the existing row and not add another. The
// subject picture goes from unread to replied (19) and the bold type goes, while the untouched
// flag 2 keeps its picture 24.
TEST(MsgListRows, AReplyAndReadingChangeTheRowInPlace)
{
    MsgPaneFixture f;
    MessageRowData row = SampleMessage(7);
    row.unread = true;
    row.flag = 2;
    f.Fill({row});
    row.unread = false;
    row.replied = true;
    f.Fill({row});
    ASSERT_EQ(f.Ctrl().GetRowCount(), 1);
    EXPECT_EQ(f.Ctrl().GetItemImage(0, CMsgListView::kColSubject), 19);
    EXPECT_FALSE(f.Ctrl().GetRowBold(0));
    EXPECT_EQ(f.Ctrl().GetItemImage(0, CMsgListView::kColFlag), 24);
}

// Rows start as bare ids with a date. Their contents come from the host, whose FillRowOnDemand
// finds the id in its map and writes the sample row back through the pane's FillRow.
TEST(MsgListRows, EmptyRowsAreFilledByTheControllerAndSortedBySubjectDescending)
{
    MsgPaneFixture f;
    // The host fills only ids that it finds here, so the map is set before the list can ask for a
    // row.
    f.host.rows = {{7, SampleMessage(7, "apples")},
                   {8, SampleMessage(8, "Re: cherries")},
                   {9, SampleMessage(9, "bananas")}};
    f.pane.InitList({7, 8, 9});
    for (const std::int64_t id : {7, 8, 9})
        f.pane.SetRowOnDemand(id, 1700000000 + id);
    f.pane.Redisplay();
    EXPECT_EQ(f.pane.RowCount(), 3);
    std::vector<std::string> subjects;
    for (int row = 0; row < f.Ctrl().GetRowCount(); ++row)
        subjects.push_back(f.Ctrl().GetItemText(row, CMsgListView::kColSubject));
    // The reply prefix does not count in the order.
    EXPECT_EQ(subjects, (std::vector<std::string>{"Re: cherries", "bananas", "apples"}));
    // Checked before the deletion too, so that the false afterwards is known to come from
    // DeleteRow.
    EXPECT_TRUE(f.pane.HasRow(8));
    f.pane.DeleteRow(8);
    EXPECT_FALSE(f.pane.HasRow(8));
}

// Sizes below 1024 are given in bytes and larger ones in units of 1024: 2048 / 1024 = 2 KB and
// 1049600 / 1024 = 1025 KB. Both units use the digit grouping of the locale.
TEST(MsgListToolTip, FiveLinesWithTheSizeInBytesOrKilobytes)
{
    const struct
    {
        std::uint64_t size;
        const char* size_line;
    } cases[] = {
        {1023, "Total Size: 1,023 bytes"}, {2048, "Total Size: 2 KB"}, {1049600, "Total Size: 1,025 KB"}};
    // The commas in "1,023" and "1,025" come from the default locale, so it is fixed here and the
    // result does not depend on the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const auto& c : cases) {
        MsgPaneFixture f;
        MessageRowData row = SampleMessage(7);
        row.size = c.size;
        f.Fill({row});
        QString text;
        // The pointer is taken to be over the flag column, yet the text describes the whole
        // message.
        f.List().GetToolTipText(0, CMsgListView::kColFlag, text);
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 5) << text.toStdString();
        EXPECT_EQ(lines[0].toStdString(), "Subject: Quarterly figures");
        EXPECT_EQ(lines[1].toStdString(), "Sender: bob");
        EXPECT_EQ(lines[2].toStdString(), "Recipients: alice; carol");
        EXPECT_TRUE(lines[3].startsWith(QStringLiteral("Date Sent: "))) << lines[3].toStdString();
        EXPECT_EQ(lines[4].toStdString(), c.size_line);
    }
    QLocale::setDefault(QLocale::system());
}

// The first pane is destroyed at the end of the inner block, before the second is built, so the
// width and sort order found in the second can only have come from the saved profile.
TEST(MsgListColumns, SixColumnsWhoseLayoutIsSavedAndLoadedBack)
{
    {
        MsgPaneFixture f;
        // These are the defaults, so they hold only when no layout has been saved before.
        EXPECT_EQ(f.Ctrl().GetSortColumn(), CMsgListView::kColSubject);
        EXPECT_FALSE(f.Ctrl().GetSortAscending());
        EXPECT_EQ(f.Ctrl().GetTieBreakColumn(), CMsgListView::kColDateSent);
        EXPECT_EQ(f.Ctrl().header()->count(), 6);
        f.Ctrl().header()->resizeSection(CMsgListView::kColRecipients, 211);
        // Sender ascending differs from the default in both column and direction, so each of them
        // must be loaded back for the checks below to pass.
        f.Ctrl().SortAndDisplay(CMsgListView::kColSender, true);
    }
    MsgPaneFixture f;
    EXPECT_EQ(f.Ctrl().header()->sectionSize(CMsgListView::kColRecipients), 211);
    EXPECT_EQ(f.Ctrl().GetSortColumn(), CMsgListView::kColSender);
    EXPECT_TRUE(f.Ctrl().GetSortAscending());
    // Empties the saved layout. Otherwise the next pane built from this profile would start with
    // width 211 and sorted by sender, and tests that count on the default order would fail.
    Profile().WriteProfileBinary(QStringLiteral("Message Type Settings"), QStringLiteral("Message List"), {});
}

// Takes the state with 9 and 7 selected, refills the list without 7 and restores. Only 9 may be
// selected: 7 is skipped without error, and 8, though present, was not selected before.
TEST(MsgListFilterState, TheSearchFiltersStateReselectsTheRowsThatRemain)
{
    MsgPaneFixture f;
    f.Fill({SampleMessage(7, "a"), SampleMessage(8, "b"), SampleMessage(9, "c")});
    f.List().SelectRows({9, 7});
    std::unique_ptr<vc::shell::FilterStateData> state = f.pane.GetFilterStateData();
    // The pane hands out the state through the base type; the cast shows that it is really the
    // messages area's own kind.
    auto* messages = dynamic_cast<MsgFilterStateData*>(state.get());
    ASSERT_NE(messages, nullptr);
    EXPECT_EQ(messages->top_index, 0);
    // The filter id is filled in by the caller, not by the pane. It must be one of this area's, as
    // the fatal cases below show for 101.
    state->filter_id = 205;
    f.pane.EmptyList();
    f.Fill({SampleMessage(8, "b"), SampleMessage(9, "c")}); // 7 is gone
    f.pane.SetFilterStateData(*state);
    std::vector<std::int64_t> selected;
    f.pane.GetSelectedObjectIDs(selected);
    EXPECT_EQ(selected, std::vector<std::int64_t>{9});
    // The row is looked up by id because the sort order, not the order of filling, decides where 9
    // stands.
    EXPECT_EQ(f.Ctrl().currentIndex().row(), f.List().FindRowOf(9));
    // A new state starts at -1, which tells it apart from a captured one whose list stood at row
    // 0.
    EXPECT_EQ(MsgFilterStateData().top_index, -1);
}

// Both the id and the type are checked: the first case has the right type with another area's id,
// the second an accepted kind of id with only the base type.
TEST(MsgListFilterStateDeathTest, AnotherAreasStateIsFatal)
{
    const vc::test::FatalCase cases[] = {
        {"a documents filter", &vc::test::RestoreStateOf<MsgPaneFixture, MsgFilterStateData, 101>,
         "CMsgListView::SetFilterStateData"},
        {"not a messages state", &vc::test::RestoreStateOf<MsgPaneFixture, vc::shell::FilterStateData, 201>,
         "CMsgListView::SetFilterStateData"},
    };
    vc::test::expect_fatal_cases(cases);
}

// Two things must hold for the flag command: the click is in the flag column and the row has a
// flag. Every other click runs the default command. Comparing the whole call list also shows that
// the two never run together.
TEST(MsgListDoubleClick, OnlyAFlagInTheFlagColumnRunsFlag)
{
    const struct
    {
        int column;
        std::uint32_t flag;
        const char* call;
    } cases[] = {
        {CMsgListView::kColFlag, 2, "flag"},
        {CMsgListView::kColFlag, 0, "default"},
        {CMsgListView::kColSubject, 2, "default"},
        {CMsgListView::kColSender, 0, "default"},
    };
    for (const auto& c : cases) {
        MsgPaneFixture f;
        MessageRowData row = SampleMessage(7);
        row.flag = c.flag;
        f.Fill({row});
        // Sends the view's signal directly, so the test needs no mouse position and no visible
        // row.
        emit f.Ctrl().doubleClicked(f.Ctrl().model()->index(0, c.column));
        EXPECT_EQ(f.host.calls, std::vector<std::string>{c.call}) << c.column << " " << c.flag;
    }
}

// Selection changes are posted and reach the host only in Settle, so the counter is read after it.
// Filling the list selects nothing and asks for nothing.
TEST(MsgListPreview, EachSelectionChangeAsksForThePreviewOnce)
{
    MsgPaneFixture f;
    f.pane.show();
    f.Fill({SampleMessage(7, "a"), SampleMessage(8, "b"), SampleMessage(9, "c")});
    f.Settle();
    EXPECT_EQ(f.host.previews, 0);
    QItemSelectionModel& selection = *f.Ctrl().selectionModel();
    selection.select(f.Ctrl().model()->index(0, 0),
                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    f.Settle();
    EXPECT_EQ(f.host.previews, 1);
    // Two changes are made before one Settle, and the count rises from 1 to 3: waiting requests
    // are not merged.
    f.List().SelectRows({7, 8});
    selection.select(f.Ctrl().model()->index(f.List().FindRowOf(7), 0),
                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    f.Settle();
    EXPECT_EQ(f.host.previews, 3);
    // Selecting all rows is one change, however many rows it adds, so the count rises by one.
    f.pane.SelectAllRows();
    f.Settle();
    EXPECT_EQ(f.host.previews, 4);
    EXPECT_EQ(f.pane.SelectedCount(), 3);
}

// The preview follows the selection when the selected message's row leaves
// the list, alone or in a batch with other rows: the pane asks for the
// preview again, so that it does not go on showing a message that is gone.
TEST(MsgListPreview, TheSelectedMessagesRowLeavingAsksForThePreviewAgain)
{
    const struct
    {
        const char* what;
        std::function<void(MessagePaneView&)> remove;
    } cases[] = {
        {"its row alone", [](MessagePaneView& view) { view.DeleteRow(8); }},
        {"its row in a batch",
         [](MessagePaneView& view) {
             view.DeleteRows({8, 9});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MsgPaneFixture f;
        f.pane.show();
        f.Fill({SampleMessage(7, "a"), SampleMessage(8, "b"), SampleMessage(9, "c")});
        f.Settle();
        f.Ctrl().selectionModel()->select(f.Ctrl().model()->index(f.List().FindRowOf(8), 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        f.Settle();
        // Fixes the count before the removal, so that the 2 below means exactly one further
        // request, also when the batch removes two rows.
        ASSERT_EQ(f.host.previews, 1);
        c.remove(f.pane);
        f.Settle();
        EXPECT_EQ(f.pane.SelectedCount(), 0);
        EXPECT_EQ(f.host.previews, 2) << "the preview was not asked again after the shown message's row went";
    }
}

TEST(MsgListMenu, TheMessageCommandsWithTheDefaultAndTheHostsEnabling)
{
    MsgPaneFixture f;
    std::unique_ptr<OwMenu> menu = f.List().MakeRowMenu();
    ASSERT_FALSE(menu->actions().isEmpty());
    // The commands are not in the returned menu itself but in the submenu of its first action.
    auto* popup = qobject_cast<OwMenu*>(menu->actions().first()->menu());
    ASSERT_NE(popup, nullptr);
    std::vector<std::uint32_t> ids;
    // The command id is kept in the action's data; an action without data, such as a separator,
    // reads as 0 and matches no id below.
    for (const QAction* action : popup->actions())
        ids.push_back(action->data().toUInt());
    for (const std::uint32_t id : {32818u, 32820u, 32835u, 32821u, 32834u, 32827u})
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    for (const std::uint32_t id : {32898u, 32857u, 32866u, 32788u})
        EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
    // The default is the host's choice: the recording host marks its default_command, 32818, when
    // asked.
    ASSERT_NE(popup->defaultAction(), nullptr);
    EXPECT_EQ(popup->defaultAction()->data().toUInt(), 32818u);
    // Sent by hand so that the menu need not open. The host must be given this same popup to
    // enable its commands.
    emit popup->aboutToShow();
    EXPECT_EQ(f.host.updated_menus, std::vector<const QMenu*>{popup});
}

// Makes a picture to be looked at: the test checks that it was taken and saved, and compares it
// with nothing.
TEST(MsgListPicture, AFilledListIsKeptInTheTestOutput)
{
    MsgPaneFixture f;
    f.pane.resize(760, 420);
    f.pane.show();
    std::vector<MessageRowData> rows;
    const char* subjects[] = {"Quarterly figures", "Re: Board meeting", "Fwd: Contract draft",
                              "Lunch on Friday", "Re: Fwd: Office move"};
    // Varies the marks with the index: rows 0, 2 and 4 are unread, row 4 is both replied and
    // forwarded, the flags run from 0 to 4 and the sizes from 600 to 6600 bytes.
    for (int i = 0; i < 5; ++i) {
        MessageRowData row = SampleMessage(10 + i, QString::fromUtf8(subjects[i]));
        row.unread = i % 2 == 0;
        row.replied = i == 1 || i == 4;
        row.forwarded = i == 2 || i == 4;
        row.flag = static_cast<std::uint32_t>(i);
        row.size = 600u + 1500u * static_cast<unsigned>(i);
        rows.push_back(row);
    }
    f.Fill(rows);
    f.List().SelectRows({10});
    // The recording host only counts preview requests, so the message is shown by hand, with the
    // id and subject of the selected row 10.
    f.pane.ShowMessage(true, 10, QStringLiteral("bob"), QStringLiteral("alice; carol"),
                       QStringLiteral("Quarterly figures"), true,
                       QStringLiteral("Hello Alice,\n\nthe figures are attached.\n\nBob"));
    const QImage picture = f.pane.grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // The folder lies under the working directory; mkpath also succeeds when it already exists,
    // and a picture from an earlier run is replaced.
    const QString folder = QDir::current().filePath(QStringLiteral("test-output/messages_pane"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("filled-list.png"))));
}

} // namespace msg_list_view_test
