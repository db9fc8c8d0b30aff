// The filter register: which objects a filter lists, documents in folders,
// folder ids, folders that disappear with their last document, and folder
// names too long to show.
#include "filter_tree_fixture.h"
#include "support/fatal_cases.h"
#include "ui/components/text/shown_outside_text.h"
#include "ui/shell/central/filter_ids.h"

#include <QTreeWidgetItemIterator>

#include <algorithm>

#include <gtest/gtest.h>

namespace vc::test {
namespace {

using vc::shell::CHostTreeView;

// The lists overlap on purpose. After 5, the ids 9, 5, -2, 9 add just 9 and -2, and 5, 1 add just
// 1, so four ids remain: -2, 1, 5 and 9. They come back sorted, and a negative id counts like any
// other.
TEST(FilterTreeMembership, BulkAddingMergesAndCountsEachIdOnce)
{
    FilterTreeFixture f;
    f.view.AddObjIDtoFilter(102, 5);
    f.view.AddObjIDsToFilter({9, 5, -2, 9}, 102, false);
    f.view.AddObjIDsToFilter({5, 1}, 102, false);
    ObjectIds ids;
    f.view.GetObjIDsInFilter(102, ids, false);
    EXPECT_EQ(ids, (ObjectIds{-2, 1, 5, 9}));
    EXPECT_EQ(f.view.GetNumObjIDsInFilter(102), 4u);
    EXPECT_EQ(f.view.FiltersOfObject(5), std::vector<std::uint32_t>{102});

    const std::uint32_t folder = f.view.AddPath(5, false, {"a"});
    // With true as the last argument the ids also go into the folder itself. It already holds 5
    // from AddPath, so 5, 6, 6 adds a single 6.
    f.view.AddObjIDsToFilter({5, 6, 6}, folder, true);
    f.view.GetObjIDsInFilter(folder, ids, false);
    EXPECT_EQ(ids, (ObjectIds{5, 6}));
    // With false the id goes into the register but not into the folder. The two can thus disagree:
    // FiltersOfObject names the folder for 7, while the folder's own list does not contain it.
    f.view.AddObjIDsToFilter({7}, folder, false);
    f.view.GetObjIDsInFilter(folder, ids, false);
    EXPECT_EQ(ids, (ObjectIds{5, 6})) << "without folders only the membership is recorded";
    EXPECT_EQ(f.view.FiltersOfObject(7), std::vector<std::uint32_t>{folder});
}

// Object 4 is put into two fixed filters and one folder, then removed from all of them with
// different exceptions. The result tells whether a filter from the keep list still holds the
// object.
TEST(FilterTreeMembership, RemovingFromAllFiltersKeepsWhatIsAskedFor)
{
    struct Case
    {
        const char* what;
        bool include_folders;
        std::vector<std::uint32_t> keep;
        bool kept;
        std::vector<std::uint32_t> left;
        bool folder_left;
    };
    // In the last case the object's filter record ends up empty while the folder still lists the
    // document, so "left" is empty although "folder_left" is true.
    const Case cases[] = {
        {"everything", true, {}, false, {}, false},
        {"keep one", true, {107}, true, {107}, false},
        {"folders stay", false, {}, false, {}, true},
    };
    for (const Case& c : cases) {
        FilterTreeFixture f;
        f.view.AddObjIDtoFilter(102, 4);
        f.view.AddObjIDtoFilter(107, 4);
        const std::uint32_t folder = f.view.AddPath(4, false, {"a"});
        const bool kept = f.view.RemoveObjIDfromAllFilters(4, c.include_folders, &c.keep);
        EXPECT_EQ(kept, c.kept) << c.what;
        EXPECT_EQ(f.view.FiltersOfObject(4), c.left) << c.what;
        EXPECT_FALSE(f.view.IsObjIDInFilter(4, 102)) << c.what;
        EXPECT_EQ(f.view.IsObjIDInFilter(4, folder), c.folder_left) << c.what;
        // The document was the only one in its folder, so taking it out removes the folder as
        // well. The folder is still registered only where folders were left alone.
        EXPECT_EQ(f.view.IsFolderRegistered(folder), c.folder_left) << c.what;
    }
    FilterTreeFixture f;
    EXPECT_FALSE(f.view.RemoveObjIDfromAllFilters(99, true)) << "an unknown object";
}

// Document 7 moves from Reports/2006 up into Reports. Its old folder becomes empty and must go,
// but its new folder, which until then held nothing of its own, must survive the clean-up.
TEST(FilterTreeMembership, DocumentMovesBetweenFoldersAndTheEmptyOneGoes)
{
    FilterTreeFixture f;
    const std::uint32_t year = f.view.AddPath(7, false, {"Reports", "2006"});
    const std::uint32_t reports = f.view.GetPathID({"Reports"});
    EXPECT_TRUE(f.view.IsFolderRegistered(reports));
    EXPECT_TRUE(f.view.IsObjIDInFilter(7, year));
    // Reports exists only as the parent of 2006 so far: it is registered, yet the document is not
    // in it. Asked with sub-folders, as below, it does give 7.
    EXPECT_FALSE(f.view.IsObjIDInFilter(7, reports));
    QStringList documents = f.ChildTexts(f.view.DocumentsItem());
    // ChildTexts gives the full item text, so the count has to be part of the name looked for
    // here, unlike with ChildLabels.
    EXPECT_EQ(documents.indexOf("Reports"), documents.indexOf("Deleted Documents (0)") + 1);
    ObjectIds ids;
    f.view.GetObjIDsInFilter(reports, ids, true);
    EXPECT_EQ(ids, ObjectIds{7});

    QTreeWidgetItem* reports_item = f.Folder({"Reports"});
    f.view.setCurrentItem(reports_item);
    // The second argument makes this a move: the document leaves the folder it was in. If the
    // emptied folders were cleared before Reports received the document, Reports would go too, and
    // its item and the selection with it.
    EXPECT_EQ(f.view.AddPath(7, true, {"Reports"}), reports);
    EXPECT_EQ(f.Folder({"Reports"}), reports_item) << "the folder the document moves into is never remade";
    EXPECT_EQ(f.view.SelectedItem(), reports_item);
    EXPECT_FALSE(f.view.IsFolderRegistered(year));
    EXPECT_EQ(f.Folder({"Reports", "2006"}), nullptr);
    EXPECT_TRUE(f.view.IsObjIDInFilter(7, reports));
    EXPECT_EQ(f.view.FiltersOfObject(7), std::vector<std::uint32_t>{reports});
    QStringList names;
    // True with an empty list means that the folder exists but has no sub-folders; false means
    // that there is no such folder.
    EXPECT_TRUE(f.view.GetChildFolderNames({"Reports"}, names));
    EXPECT_TRUE(names.isEmpty());
    EXPECT_FALSE(f.view.GetChildFolderNames({"Missing"}, names));
}

// GetPathID works out an id for a path whether or not a folder exists there, so the table can
// compare ids before anything is added. The order of the names counts: a/b and b/a are different
// folders.
TEST(FilterTreeMembership, FolderIdsIgnoreCaseAndStayWhileTheFolderExists)
{
    FilterTreeFixture f;
    struct Case
    {
        QStringList a;
        QStringList b;
        bool same;
    };
    const Case cases[] = {
        {{"Reports"}, {"REPORTS"}, true},
        {{"Reports", "2006"}, {"reports", "2006"}, true},
        {{"Reports"}, {"Report"}, false},
        {{"a", "b"}, {"b", "a"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(f.view.GetPathID(c.a) == f.view.GetPathID(c.b), c.same) << c.a.join('/').toStdString();
        EXPECT_GE(f.view.GetPathID(c.a), vc::shell::kFirstFolderFilter);
    }
    const std::uint32_t id = f.view.AddPath(1, false, {"Reports"});
    EXPECT_EQ(f.view.GetPathID({"rEPORTS"}), id);
    // Registering a known path in another spelling returns the existing id and must not add a
    // second item or rename the first.
    EXPECT_EQ(f.view.RegisterFolderPath({"REPORTS"}), id);
    EXPECT_TRUE(f.view.IsFilterAvailable(false, id));
    EXPECT_FALSE(f.view.IsFilterAvailable(false, id + 1));
    EXPECT_EQ(f.ChildTexts(f.view.DocumentsItem()).last(), "Reports") << "the first spelling stays";
}

TEST(FilterTreeMembership, CollidingFoldersKeepTheirIdsWhenTheOtherGoes)
{
    // 33 * 'a' + '~' == 33 * 'b' + ']': both names hash alike.
    const QStringList first{"a~"};
    // Worked out, 33 * 97 + 126 and 33 * 98 + 93 both give 3327.
    const QStringList second{"b]"};
    FilterTreeFixture f;
    // As long as neither folder exists, both names get the same id. Only adding them forces the
    // second one to the next free id.
    ASSERT_EQ(f.view.GetPathID(first), f.view.GetPathID(second));
    const std::uint32_t first_id = f.view.AddPath(1, false, first);
    const std::uint32_t second_id = f.view.AddPath(2, false, second);
    EXPECT_EQ(second_id, first_id + 1) << "the second probes past the first";
    // The inner folder holds on to the colliding parent, so removing its document later has to
    // find the way up through an id that is not the parent's plain hash.
    f.view.AddPath(3, false, second + QStringList("inner"));

    f.view.RemoveObjIDfromFilter(first_id, 1);
    EXPECT_FALSE(f.view.IsFolderRegistered(first_id));
    // The search for the second name begins at the id that has just become free. Stopping at that
    // gap would report the folder under the wrong id, and its documents could no longer be
    // reached.
    EXPECT_EQ(f.view.GetPathID(second), second_id) << "the gap hides nothing";
    f.view.RemoveObjIDfromFilter(f.view.GetPathID(second + QStringList("inner")), 3);
    // The inner folder is gone by now, but its parent still holds document 2, so the clean-up
    // stops there.
    EXPECT_TRUE(f.view.IsObjIDInFilter(2, second_id));
    f.view.RemoveObjIDfromFilter(second_id, 2);
    EXPECT_TRUE(f.view.FolderTree().children().empty());
}

// Taking the last document out of Gamma removes Gamma, then Beta, which is empty as well, and then
// looks at Alpha. Alpha goes too unless it holds document 2, which is the only difference between
// the two cases.
TEST(FilterTreeMembership, EmptyFoldersClimbUntilAnAncestorHoldsDocuments)
{
    struct Case
    {
        const char* what;
        bool alpha_holds_one;
        QStringList remaining;
    };
    const Case cases[] = {
        {"all empty", false, {}},
        {"stops at Alpha", true, {"Alpha"}},
    };
    for (const Case& c : cases) {
        FilterTreeFixture f;
        const std::uint32_t gamma = f.view.AddPath(1, false, {"Alpha", "Beta", "Gamma"});
        if (c.alpha_holds_one)
            f.view.AddPath(2, false, {"Alpha"});
        f.view.RemoveObjIDfromFilter(gamma, 1);
        std::vector<QStringList> paths;
        f.view.FolderTree().GetAllPaths(paths, true);
        QStringList remaining;
        for (const QStringList& path : paths)
            remaining.append(path.join('/'));
        EXPECT_EQ(remaining, c.remaining) << c.what;
        EXPECT_FALSE(f.view.IsFolderRegistered(f.view.GetPathID({"Alpha", "Beta"}))) << c.what;
    }
}

// RegisterFolderPath creates folders without documents, so nothing here is removed by a document
// leaving. RemoveEmptyFolder starts at the top instead and has to take both branches, b with c and
// d, along with it.
TEST(FilterTreeMembership, RemovingAnEmptyFolderTakesItsEmptySubFolders)
{
    FilterTreeFixture f;
    f.view.RegisterFolderPath({"a", "b", "c"});
    f.view.RegisterFolderPath({"a", "d"});
    const std::uint32_t a = f.view.GetPathID({"a"});
    f.view.RemoveEmptyFolder(a, false);
    EXPECT_TRUE(f.view.FolderTree().children().empty());
    for (const QStringList& path : {QStringList{"a"}, QStringList{"a", "b"}, QStringList{"a", "b", "c"}})
        EXPECT_FALSE(f.view.IsFolderRegistered(f.view.GetPathID(path)));
}

TEST(FilterTreeMembership, PathsCopiesAndListsOfFolders)
{
    FilterTreeFixture f;
    f.view.AddPath(1, false, {"a", "b"});
    f.view.AddPath(2, false, {"a"});
    ObjectIds ids;
    f.view.GetObjIDsInPath({"A"}, ids, true);
    // The folder's own document comes first and those of its sub-folders follow, so the order is
    // 2, 1 and not sorted.
    EXPECT_EQ(ids, (ObjectIds{2, 1}));
    // The list still holds two ids from the call before. A path that does not exist must empty it
    // and not leave the old ids standing.
    f.view.GetObjIDsInPath({"missing"}, ids, true);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(f.view.GetItemPath(f.Folder({"a", "b"})), (QStringList{"a", "b"}));
    // An empty path means that the item is not a folder, which holds for fixed filters and for the
    // Documents group itself.
    EXPECT_TRUE(f.view.GetItemPath(f.view.FilterItem(101)).isEmpty());
    EXPECT_TRUE(f.view.GetItemPath(f.view.DocumentsItem()).isEmpty());

    CFolderTree copy;
    // The target starts with a folder of its own to show that copying replaces the content and
    // does not merge into it.
    copy.AddPath({"stale"});
    f.view.CopyFolderTree(copy);
    std::vector<QStringList> paths;
    copy.GetAllPaths(paths, true);
    EXPECT_EQ(paths, (std::vector<QStringList>{{"a", "b"}, {"a"}}));
    // The copy has the folder structure only: it lists no documents and is tied to no tree
    // control. Sub-folders come before their parents in the list of paths.
    EXPECT_EQ(copy.CountObjIDs(true), 0u);
    EXPECT_EQ(copy.tree_ctrl(), nullptr);
}

// Folder names come from the documents' headers, which other users write: a
// name of any length or number of lines is shown as a label shows outside
// text, while the folder's path, its id and its look-ups take the whole name.
TEST(FilterTreeMembership, AColleaguesLongFolderNameIsShownCutAndKeptWholeForItsPath)
{
    const struct
    {
        const char* what;
        QString name;
    } cases[] = {
        {"one long line", QString(256 * 1024, u'f')},
        {"many short lines", QStringLiteral("f\n").repeated(20'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FilterTreeFixture f;
        const QStringList path{QStringLiteral("Projects"), c.name};
        const std::uint32_t folder = f.view.AddPath(1, false, path);
        ASSERT_NE(folder, 0u);
        qsizetype longest = 0;
        // Every item is measured, and its tooltip too, since a label cut short would gain little
        // if the tooltip still showed the whole name.
        for (QTreeWidgetItemIterator it(&f.view); *it != nullptr; ++it) {
            longest = std::max(longest, (*it)->text(0).size());
            longest = std::max(longest, (*it)->toolTip(0).size());
        }
        EXPECT_LE(longest, kMaximumShownOutsideTextLength);

        QTreeWidgetItem* item = f.Folder(path);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->text(0).endsWith(QChar(0x2026)));
        // The editor would start from the shortened text, and committing it would rename the
        // folder to that piece. The parent, whose name fits, stays editable.
        EXPECT_FALSE(item->flags().testFlag(Qt::ItemIsEditable)) << "a name shown cut is not renamed in part";
        EXPECT_TRUE(f.Folder({QStringLiteral("Projects")})->flags().testFlag(Qt::ItemIsEditable));
        // The comparison is wrapped in EXPECT_TRUE because a failing EXPECT_EQ would print both
        // names in full.
        EXPECT_TRUE(f.view.GetItemPath(item) == path);
        // The path taken from the item must lead back to the same id, which works only if the
        // item's path is built from the whole name and not from the label.
        EXPECT_EQ(f.view.GetPathID(f.view.GetItemPath(item)), folder);
        QStringList names;
        ASSERT_TRUE(f.view.GetChildFolderNames({QStringLiteral("Projects")}, names));
        EXPECT_TRUE(names == QStringList{c.name});
        EXPECT_TRUE(f.view.IsObjIDInFilter(1, folder));
        f.view.setCurrentItem(item);
        ASSERT_FALSE(f.host.chosen.empty());
        EXPECT_EQ(f.host.chosen.back(), folder) << "choosing the folder reports its own id";
    }
}

TEST(FilterTreeMembership, AvailabilityOfFilters)
{
    FilterTreeFixture f({204});
    struct Case
    {
        bool check_hidden;
        std::uint32_t filter;
        bool available;
    };
    // Filter 204 is hidden, which counts only when the caller asks for hidden filters to be
    // checked. 111 is available although it never has an item, 150 is not a filter, and 1100 is
    // the first folder id with no folder behind it.
    const Case cases[] = {{true, 204, false}, {false, 204, true}, {true, 301, true},  {true, 111, true},
                          {true, 401, true},  {true, 150, false}, {true, 1100, false}};
    for (const Case& c : cases)
        EXPECT_EQ(f.view.IsFilterAvailable(c.check_hidden, c.filter), c.available) << c.filter;
}

// A one-name path whose folder id is the first one (1100): its hash is a
// multiple of the modulus. Found by writing the wanted hash in base 33 with
// digits that are all folder-name characters.
QString NameWithFirstFolderId()
{
    // One character for every residue modulo 33, all allowed in names.
    std::array<char, 33> digit{};
    // Each character is filed under its code modulo 33, and the first one to claim a slot keeps
    // it: "0" (48) takes slot 15, so "r" (114), which falls into the same slot, is passed over
    // later.
    for (const char c : std::string("0123456789abcdefghijklmnopqrstuvwxyz[]^_`{}~!#$%&'()+,-.= "))
        if (digit[static_cast<unsigned char>(c) % 33] == 0)
            digit[static_cast<unsigned char>(c) % 33] = c;
    for (std::uint64_t k = 1; k < 100000; ++k) {
        // Adding k << 32 leaves the low 32 bits at the target, so every k offers another number to
        // spell out for a hash that is kept in 32 bits.
        for (const std::uint64_t target : {std::uint64_t{0}, std::uint64_t{0xFFFFFBB3u}}) {
            std::uint64_t rest = (k << 32) + target;
            std::string name;
            // The name is built from its last character backwards. For a value of 3327 the
            // remainder 27 gives "]" (93), and (3327 - 93) / 33 = 98. Its remainder 32 gives "b"
            // (98), which leaves 0, so the name is "b]".
            while (rest != 0) {
                const char c = digit[rest % 33];
                // A character code greater than the rest would make the unsigned subtraction below
                // wrap around. Leaving the loop here keeps rest above zero, and the check after
                // the loop then rejects the attempt.
                if (c == 0 || static_cast<std::uint64_t>(static_cast<unsigned char>(c)) > rest)
                    break;
                name.insert(name.begin(), c);
                rest = (rest - static_cast<unsigned char>(c)) / 33;
            }
            const QString text = QString::fromStdString(name).trimmed();
            // A name with blanks at either end is rejected as well, since trimming it leaves a
            // different text with a different hash.
            if (rest == 0 && !name.empty() && text.size() == static_cast<qsizetype>(name.size()))
                return text;
        }
    }
    // An empty result means that no name was found; the test below stops on it before it uses the
    // name.
    return {};
}

// This is the lower edge of the folder ids. A comparison that is off by one would leave 1100 out
// of the Documents area, and ordinary folder names would hardly ever show it.
TEST(FilterTreeMembership, TheFirstFolderIdIsADocumentsFilter)
{
    const QString name = NameWithFirstFolderId();
    ASSERT_FALSE(name.isEmpty());
    FilterTreeFixture f;
    ASSERT_EQ(f.view.GetPathID({name}), vc::shell::kFirstFolderFilter) << name.toStdString();
    f.view.AddPath(1, false, {name});
    f.view.setCurrentItem(f.Folder({name}));
    ASSERT_EQ(f.host.chosen, std::vector<std::uint32_t>{1100});
    EXPECT_EQ(vc::shell::AreaOfFilter(f.host.chosen.front()), vc::shell::AreaType::Documents);
}

TEST(FilterTreeMembershipDeathTest, MisusedFilterIdsAreFatal)
{
    // Users (401) is a real filter but holds no object ids, so each way to add, remove or list
    // them is fatal. 150 has no record at all, and 5000 lies in the range of folder ids without a
    // folder being registered there. Every case builds its own fixture, so none depends on
    // another.
    const FatalCase cases[] = {
        {"ids for users", [] { FilterTreeFixture().view.AddObjIDtoFilter(401, 1); },
         "CHostTreeView::AddObjIDtoFilter"},
        {"id without record", [] { FilterTreeFixture().view.AddObjIDtoFilter(150, 1); },
         "CHostTreeView::AddObjIDtoFilter"},
        {"bulk for users", [] { FilterTreeFixture().view.AddObjIDsToFilter({1}, 401, false); },
         "CHostTreeView::AddObjIDsToFilter"},
        {"bulk into an unknown folder", [] { FilterTreeFixture().view.AddObjIDsToFilter({1}, 5000, true); },
         "CHostTreeView::AddObjIDsToFilter"},
        {"removal from users", [] { FilterTreeFixture().view.RemoveObjIDfromFilter(401, 1); },
         "CHostTreeView::RemoveObjIDfromFilter"},
        {"clearing a folder", [] { FilterTreeFixture().view.RemoveAllObjIDsfromFilter(5000); },
         "CHostTreeView::RemoveAllObjIDsfromFilter"},
        {"ids of users",
         [] {
             // The list has to be a named variable because GetObjIDsInFilter writes its result
             // into it, which is why this case needs a body of two statements.
             ObjectIds ids;
             FilterTreeFixture().view.GetObjIDsInFilter(401, ids, false);
         },
         "CHostTreeView::GetObjIDsInFilter"},
        {"count of a folder", [] { FilterTreeFixture().view.GetNumObjIDsInFilter(5000); },
         "CHostTreeView::GetNumObjIDsInFilter"},
        {"document without a path", [] { FilterTreeFixture().view.AddPath(1, false, {}); },
         "CHostTreeView::AddPath"},
        {"unknown folder removed", [] { FilterTreeFixture().view.RemoveEmptyFolder(5000, true); },
         "CHostTreeView::RemoveEmptyFolder"},
    };
    expect_fatal_cases(cases);
}

} // namespace
} // namespace vc::test
