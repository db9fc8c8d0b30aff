// The windows keep the width they were given while a document is imported,
// viewed, checked out, edited and checked in, and a first start gives a
// window on the screen in which the tree's and the list's labels and the
// status bar's last pane can be read.
#include "end_to_end/program_documents/program_documents_fixture.h"

#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTreeWidgetItemIterator>

namespace vc::app::program_documents_test {
namespace {

// The filter's item; its label may carry the count after the name.
QTreeWidgetItem* TreeItem(QTreeWidget& tree, const QString& name)
{
    // The iterator goes depth first and also visits items under collapsed parents. The first label
    // that starts with the name wins, so a name that is also the start of an earlier label would
    // find that earlier item.
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
        if ((*it)->text(0).startsWith(name))
            return *it;
    return nullptr;
}

// How far past the tree's visible width the filter's label reaches (0 or
// less: it reads whole).
int TreeLabelOverflow(QTreeWidget& tree, const QString& name)
{
    QTreeWidgetItem* item = TreeItem(tree, name);
    // A missing item reports 1048576 pixels of overflow, so a caller checking for 0 or less fails
    // instead of passing on a label that isn't there.
    if (item == nullptr)
        return 1 << 20;
    const QString label = item->text(0);
    // An item below a collapsed parent has no visual rectangle, so every ancestor is opened before
    // the row is measured. This leaves the tree expanded.
    for (QTreeWidgetItem* parent = item->parent(); parent != nullptr; parent = parent->parent())
        parent->setExpanded(true);
    const QRect row = tree.visualItemRect(item);
    // A tree whose icon size was never set returns an invalid size; the style's small icon width
    // then stands in.
    const int icon_size = tree.iconSize().isValid() ? tree.iconSize().width()
                                                    : tree.style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int icon = item->icon(0).isNull() ? 0 : icon_size + 4;
    // The row's left edge already holds the indentation. With a left edge of 40, a 16 pixel icon
    // plus 4, a label of 120 and a viewport of 200, the result is 40 + 20 + 120 - 200 = -20, so
    // the label fits.
    return row.left() + icon + tree.fontMetrics().horizontalAdvance(label) - tree.viewport()->width();
}

// How much wider the list's column would have to be to show its title whole.
int HeaderOverflow(const Person& person, const QString& title)
{
    QHeaderView& header = *person.list().header();
    const QAbstractItemModel& model = *header.model();
    for (int column = 0; column < model.columnCount(); ++column) {
        if (model.headerData(column, Qt::Horizontal).toString() != title)
            continue;
        // The margin counts once on each side of the title: a 90 pixel title with a margin of 4 in
        // a 100 pixel section gives 90 + 8 - 100 = -2.
        const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
        return header.fontMetrics().horizontalAdvance(title) + 2 * margin - header.sectionSize(column);
    }
    return 1 << 20;
}

TEST_F(ProgramDocuments, WindowsKeepTheirWidthThroughTheDocumentsRoad)
{
    const QByteArray original = GeneratedText(kFileSize, 21);
    const QString alice_file = WriteAliceFile(original);

    Person alice("alice");
    Person bob("bob");
    LogInBothAndSignKeys(alice, bob);
    // A fatal assertion inside a helper returns only from that helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect first_start = CMainFrame::FirstStartRect(available);
    {
        SCOPED_TRACE("1: the first start fits the screen and its texts read whole");
        for (const Person* person : {&alice, &bob}) {
            SCOPED_TRACE(person->user);
            const CMainFrame& window = person->window();
            EXPECT_EQ(window.width(), first_start.width()) << "the logins left the width alone";
            EXPECT_TRUE(available.contains(window.geometry()));
            // On a screen narrower than the minimum width, the screen's own width is the bound.
            EXPECT_GE(window.width(), std::min(CMainFrame::kMinimumWidth, available.width()));
            EXPECT_GE(window.height(), available.height() / 2);

            QTreeWidget& tree = *person->wiring().Panes().HostView()->TreeView();
            for (const char* label : {"Recent Documents", "Message Inbox"})
                EXPECT_LE(TreeLabelOverflow(tree, QString::fromUtf8(label)), 0) << label;
            EXPECT_LE(HeaderOverflow(*person, QStringLiteral("Download Size")), 0);

            const shell::CClientStatusBar& bar = *window.StatusBar();
            const QRect last = bar.PaneRect(shell::CClientStatusBar::kSecureDeletePane);
            EXPECT_LE(last.right(), bar.width()) << "the last pane shows whole";
            EXPECT_GT(bar.PaneRect(0).width(), 0) << "with room for messages";
        }
    }
    // The widths after login are the baseline that each later step is compared with.
    const int alice_width = alice.window().width();
    const int bob_width = bob.window().width();
    const auto expect_widths_kept = [&] {
        EXPECT_EQ(alice.window().width(), alice_width);
        EXPECT_EQ(bob.window().width(), bob_width);
    };

    // Declared outside the blocks because the viewing and check-in steps use the same document.
    std::int64_t id = 0;
    {
        SCOPED_TRACE("2: alice imports a document shared with bob");
        id = ImportSharedWithBob(alice, alice_file);
        ASSERT_NE(id, 0);
        Picture(alice, "after-import");
        expect_widths_kept();
    }
    {
        SCOPED_TRACE("3: bob views it");
        ASSERT_EQ(bob.FindDocument(kDocumentName), id);
        // The row can be found before a complete version is known, so viewing waits for a version
        // other than 0.
        ASSERT_TRUE(test::WaitUntil([&] { return bob.CompleteVersion(id) != 0; }, kProgramWait));
        ASSERT_FALSE(ViewNotYetDownloaded(bob, id, 1).isEmpty());
        ASSERT_TRUE(bob.WaitSettled());
        expect_widths_kept();
    }
    {
        SCOPED_TRACE("4: alice checks out, edits and checks in");
        // Read before the check-out, because the check-in below is given the version it started
        // from.
        const std::uint32_t first = alice.CompleteVersion(id);
        const QString work = CheckOutAndEdit(alice, id, 2);
        ASSERT_FALSE(work.isEmpty());
        ASSERT_TRUE(WriteBytes(work, EditedOnePercent(original)));
        ASSERT_NE(CheckIn(alice, id, first, QStringLiteral("edited")), 0u);
        // Bob's program must settle after alice's check-in before his window is measured.
        ASSERT_TRUE(bob.WaitSettled());
        expect_widths_kept();
        Picture(alice, "after-check-in");
    }
}

} // namespace
} // namespace vc::app::program_documents_test
