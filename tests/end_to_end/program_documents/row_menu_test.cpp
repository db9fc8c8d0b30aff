// The documents pane's mouse road in the program: the row menu opened by a
// right click on a row enables its items as the Documents menu does and runs
// the chosen one as that menu's command; the flag and lock icons answer a
// double click; the search form lists the office's users and the statuses met.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include "ui/components/menus/ow_menu.h"
#include "ui/documents/create_wizard/create_wiz_page_names.h"
#include "ui/documents/pane/doc_search_view.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>

#include <map>

namespace vc::app::program_documents_test {
namespace {

constexpr int kFlagCommand = 32839;
constexpr int kFlagColumn = 4;
constexpr int kLockedByColumn = 7;
constexpr std::uint32_t kSearchFilter = 103;
const QString kSearchResetButton = QStringLiteral("1078");
const QString kSearchUserCombo = QStringLiteral("1035");
const QString kSearchStatusCombo = QStringLiteral("1006");

// The commands whose row-menu items are compared with the Documents menu's.
constexpr int kComparedCommands[] = {kViewCommand,    kEditCommand,         kCheckOutCommand,
                                     kCheckInCommand, kUndoCheckOutCommand, kDownloadCommand};

// Where the row's cell is, in the list's viewport.
QPoint CellPoint(const Person& person, std::int64_t id, int column)
{
    CVellumListCtrl& list = person.list();
    const int row = person.pane().FindRow(id);
    return row < 0 ? QPoint() : list.visualRect(list.model()->index(row, column)).center();
}

// What the open row menu showed when it was chosen from.
struct OpenedMenu
{
    bool opened = false;
    // By command: the item's state, and the Documents menu's at that moment.
    std::map<int, bool> row_menu;
    std::map<int, bool> documents_menu;
};

// A person's right click on the document's row: the press selects the row,
// the platform's context-menu request opens the row menu at the pointer.
// While it is open, the item states are read (and a picture kept when
// picture is set), then the item of the command is clicked.
OpenedMenu RightClickAndChoose(const Person& person, std::int64_t id, int command,
                               const std::function<void(QWidget&)>& picture = {})
{
    OpenedMenu seen;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<OwMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || !menu->isVisible())
            return;
        poll.stop();
        seen.opened = true;
        for (const int compared : kComparedCommands) {
            const QAction* item = menu->FindCommand(static_cast<std::uint32_t>(compared));
            seen.row_menu[compared] = item != nullptr && item->isEnabled();
            seen.documents_menu[compared] = person.IsEnabled(compared);
        }
        if (picture)
            picture(*menu);
        QAction* chosen = menu->FindCommand(static_cast<std::uint32_t>(command));
        if (chosen == nullptr || !menu->actions().contains(chosen)) {
            menu->close();
            return;
        }
        const QPoint at = menu->actionGeometry(chosen).center();
        QTest::mouseClick(menu, Qt::LeftButton, {}, at);
    });
    poll.start();

    CVellumListCtrl& list = person.list();
    const QPoint point = CellPoint(person, id, 0);
    QTest::mouseClick(list.viewport(), Qt::RightButton, {}, point);
    QContextMenuEvent request(QContextMenuEvent::Mouse, point, list.viewport()->mapToGlobal(point));
    QApplication::sendEvent(list.viewport(), &request);
    return seen;
}

// A person's double click on the row's cell.
void DoubleClickCell(const Person& person, std::int64_t id, int column)
{
    QWidget* viewport = person.list().viewport();
    const QPoint point = CellPoint(person, id, column);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, point);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, point);
}

bool HasCellImage(const Person& person, std::int64_t id, int column)
{
    const int row = person.pane().FindRow(id);
    return row >= 0 && person.list().GetItemImage(row, column) >= 0;
}

QStringList ComboItems(const QWidget& form, const QString& name)
{
    QStringList items;
    if (const auto* combo = form.findChild<QComboBox*>(name))
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
    return items;
}

TEST_F(ProgramDocuments, TheRowMenuTheRowIconsAndTheSearchListsWorkInTheProgram)
{
    const QByteArray original = GeneratedText(64 * 1024, 21);
    Person alice("alice");
    Person bob("bob");
    const std::int64_t id = LogInAndShare(alice, bob, original);
    ASSERT_NE(id, 0);
    const std::uint32_t v1 = alice.CompleteVersion(id);

    {
        SCOPED_TRACE("bob downloads the document from its row menu");
        ASSERT_EQ(bob.FindDocument(kDocumentName), id)
            << bob.connection().toStdString() << ": " << bob.LogLines().join(QLatin1Char('|')).toStdString();
        ASSERT_TRUE(test::WaitUntil([&] { return bob.CompleteVersion(id) == v1; }, kProgramWait));
        ASSERT_TRUE(bob.SelectRow(id));
        ASSERT_TRUE(test::WaitUntil([&] { return bob.IsEnabled(kDownloadCommand); }, kProgramWait));
        const OpenedMenu seen = RightClickAndChoose(bob, id, kDownloadCommand,
                                                    [](QWidget& menu) { PictureOf(menu, "row-menu"); });
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.row_menu, seen.documents_menu);
        EXPECT_TRUE(seen.row_menu.at(kDownloadCommand));
        EXPECT_TRUE(test::WaitUntil([&] { return bob.Downloaded(id) && bob.Settled(); }, kProgramWait))
            << bob.LogLines().join(QLatin1Char('|')).toStdString();
    }
    {
        SCOPED_TRACE("bob views it from its row menu");
        test::ModalScript warned;
        warned.Expect(QStringLiteral("Vellumcrest - View Warning")).Press(QStringLiteral("OK"));
        const OpenedMenu seen = RightClickAndChoose(bob, id, kViewCommand);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.row_menu, seen.documents_menu);
        QString viewed;
        ASSERT_TRUE(WaitForOpened(1, viewed)) << bob.LogLines().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(ReadBytes(viewed) == original);
        EXPECT_TRUE(warned.finished());
        ASSERT_TRUE(bob.WaitSettled());
    }
    {
        SCOPED_TRACE("alice checks it out from its row menu");
        ASSERT_TRUE(alice.SelectRow(id));
        const OpenedMenu seen = RightClickAndChoose(alice, id, kCheckOutCommand);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.row_menu, seen.documents_menu);
        EXPECT_FALSE(seen.row_menu.at(kCheckInCommand)) << "the document is not locked";
        EXPECT_FALSE(seen.row_menu.at(kUndoCheckOutCommand)) << "the document is not locked";
        EXPECT_TRUE(seen.row_menu.at(kCheckOutCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return alice.LockOf(id).here; }, kProgramWait));
        ASSERT_TRUE(alice.WaitSettled());
        ASSERT_TRUE(test::WaitUntil([&] { return HasCellImage(alice, id, kLockedByColumn); }, kProgramWait));
    }
    {
        SCOPED_TRACE("the lock icon's double click tells who holds the lock");
        test::ModalScript told;
        told.Expect(QStringLiteral("Vellumcrest - Lock Information")).Press(QStringLiteral("OK"));
        DoubleClickCell(alice, id, kLockedByColumn);
        EXPECT_TRUE(test::WaitUntil([&] { return told.finished(); }, kProgramWait));
    }
    {
        SCOPED_TRACE("a flag set from the row menu; its icon's double click opens it again");
        {
            // Gone before the icon opens the prompt again.
            test::ModalScript flagged;
            flagged.Expect(QStringLiteral("Vellumcrest - Private Document Flag"))
                .Press(QStringLiteral("Set Flag"));
            ASSERT_TRUE(RightClickAndChoose(alice, id, kFlagCommand).opened);
            EXPECT_TRUE(flagged.finished());
        }
        ASSERT_TRUE(test::WaitUntil([&] { return HasCellImage(alice, id, kFlagColumn); }, kProgramWait));
        ASSERT_TRUE(alice.WaitSettled());
        test::ModalScript looked;
        looked.Expect(QStringLiteral("Vellumcrest - Private Document Flag")).Press(QStringLiteral("Cancel"));
        DoubleClickCell(alice, id, kFlagColumn);
        EXPECT_TRUE(test::WaitUntil([&] { return looked.finished(); }, kProgramWait));
    }
    {
        SCOPED_TRACE("alice undoes her check out from its row menu");
        const OpenedMenu seen = RightClickAndChoose(alice, id, kUndoCheckOutCommand);
        ASSERT_TRUE(seen.opened);
        EXPECT_EQ(seen.row_menu, seen.documents_menu);
        EXPECT_TRUE(seen.row_menu.at(kCheckInCommand)) << "the document is locked here";
        EXPECT_TRUE(seen.row_menu.at(kUndoCheckOutCommand)) << "the document is locked here";
        EXPECT_FALSE(seen.row_menu.at(kCheckOutCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return alice.LockOf(id) == Person::Lock{}; }, kProgramWait));
        ASSERT_TRUE(alice.WaitSettled());
    }
    {
        SCOPED_TRACE("the search form lists the office's users and the statuses met");
        // A second document of alice's with a status.
        const QString draft_file = Folder(root_ / "home") + "/Notes.txt";
        ASSERT_TRUE(WriteBytes(draft_file, GeneratedText(1024, 22)));
        test::ModalScript script;
        ChooseFileToImport(script, draft_file);
        script.Expect(kImportWizardTitle)
            .Run([](QWidget* wizard) {
                auto* status = wizard->findChild<QComboBox*>(QString::number(kIdNamesStatus));
                ASSERT_NE(status, nullptr);
                status->setEditText(QStringLiteral("Draft"));
            })
            .Type(QString::number(kIdNamesFolderEdit), kFolder)
            .Tick(QStringLiteral("Keep locked after upload"), false)
            .Tick(QStringLiteral("Securely delete original file(s)"), false)
            .Press(QStringLiteral("Next >"))
            .Press(QStringLiteral("Finish"));
        ASSERT_TRUE(alice.Run(kImportCommand));
        EXPECT_TRUE(script.finished());
        ASSERT_NE(alice.FindDocument(QStringLiteral("Notes.txt")), 0);
        ASSERT_TRUE(alice.WaitSettled());

        alice.wiring().Panes().HostView()->TreeView()->SetFilter(kSearchFilter);
        const QWidget& form = alice.pane().SearchView();
        auto* reset = form.findChild<QAbstractButton*>(kSearchResetButton);
        ASSERT_NE(reset, nullptr);
        reset->click();
        EXPECT_EQ(ComboItems(form, kSearchUserCombo),
                  (QStringList{"(any user)", "(any other user)", "(only me)", "(no user)", "alice", "bob"}));
        EXPECT_TRUE(ComboItems(form, kSearchStatusCombo).contains(QStringLiteral("Draft")))
            << ComboItems(form, kSearchStatusCombo).join(QLatin1Char('|')).toStdString();
        Picture(alice, "search-form");
    }

    // Closing an online window asks while a transfer runs: each person
    // disconnects once settled (the wiping of the work files shows its
    // progress and closes it by itself), newest window first; with nothing
    // checked out nobody is asked.
    for (Person* person : {&bob, &alice}) {
        ASSERT_TRUE(person->WaitSettled());
        ASSERT_TRUE(person->Run(shell::CMainFrameSession::kDisconnectCommand));
        ASSERT_TRUE(test::WaitUntil([&] { return person->connection() == "Disconnected"; }, kProgramWait))
            << person->user;
    }
    for (Person* person : {&bob, &alice}) {
        person->window().close();
        ASSERT_TRUE(test::WaitUntil([&] { return !person->window().isVisible(); }, kProgramWait));
        person->app.ExitInstance(0);
    }
}

} // namespace
} // namespace vc::app::program_documents_test
