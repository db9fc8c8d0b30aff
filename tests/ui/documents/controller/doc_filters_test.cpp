// The document filters: which document belongs where after the first fill,
// how one document's memberships follow its changes, Recent, and switching
// the list to a filter.
#include "doc_list_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>

namespace vc::test {
namespace {

using doc_list_fixture::DocListFixture;
using doc_list_fixture::DocSpec;
using Notes = DocSpec::Notes;

// The fixed document filters that list the document (Recent left out).
std::set<std::uint32_t> FixedFiltersOf(const DocListFixture& f, std::int64_t id)
{
    // The whole set is returned so that a test compares it at once, and a membership too many
    // fails just like a missing one.
    std::set<std::uint32_t> filters;
    for (std::uint32_t filter = 102; filter <= 111; ++filter)
        if (f.In(id, filter))
            filters.insert(filter);
    return filters;
}

void SetRecentCount(DocListFixture& f, std::uint32_t count)
{
    // The limit is stored in the options; the tests set it before StartWith, so that the first
    // fill already goes by it.
    f.harness.frame.options.SetItem(&COptions::StoredItems::recent_documents, count);
}

TEST(DocFiltersTest, EachDocumentLandsInTheFiltersItsStateAsksFor)
{
    struct Case
    {
        const char* what;
        DocSpec spec;
        std::set<std::uint32_t> filters;
        bool in_folder;
        bool recent;
    };
    // Each case starts from a default document and states only what differs from it.
    const auto with = [](auto change) {
        DocSpec spec;
        change(spec);
        return spec;
    };
    // The expected set is complete for each case. Most documents are in 102 plus the filters of
    // their marks; the backups and the hidden document are not in 102 at all.
    const std::vector<Case> cases{
        {"plain", DocSpec{}, {102}, true, true},
        {"in the backups folder, other letter case, with every mark",
         with([](DocSpec& s) {
             // The folder is matched regardless of letter case. Such a document leaves 102 and
             // Recent, and although it is locked by alice, not downloaded and downloading, it
             // stays out of 105, 109 and 110. The task, flag and unread filters still list it.
             s.folders = {"ALICE'S Backups", "2024"};
             s.lock_user = "alice";
             s.flag = 2;
             s.unread_version = true;
             s.unsynchronized = true;
             s.synchronizing = true;
             s.tasks = VellumcrestDocument::kTasksOpen;
         }),
         {104, 106, 107, 111},
         true,
         false},
        {"hidden, locked by alice",
         with([](DocSpec& s) {
             // Hiding outweighs the flag and the unread version, so 106, 107 and 111 do not list
             // the document. The lock still counts, which leaves 105 beside 108.
             s.hidden = true;
             s.lock_user = "alice";
             s.flag = 1;
             s.unread_version = true;
         }),
         {105, 108},
         false,
         false},
        {"open tasks",
         with([](DocSpec& s) { s.tasks = VellumcrestDocument::kTasksOpen; }),
         {102, 104},
         true,
         true},
        {"overdue tasks",
         with([](DocSpec& s) { s.tasks = VellumcrestDocument::kTasksOverdue; }),
         {102, 104},
         true,
         true},
        {"complete tasks",
         with([](DocSpec& s) { s.tasks = VellumcrestDocument::kTasksComplete; }),
         {102},
         true,
         true},
        {"locked by alice", with([](DocSpec& s) { s.lock_user = "alice"; }), {102, 105}, true, true},
        {"locked by bob", with([](DocSpec& s) { s.lock_user = "bob"; }), {102}, true, true},
        {"flagged", with([](DocSpec& s) { s.flag = 4; }), {102, 106}, true, true},
        {"unread version", with([](DocSpec& s) { s.unread_version = true; }), {102, 107, 111}, true, true},
        {"unread notes", with([](DocSpec& s) { s.notes = Notes::Unread; }), {102, 107, 111}, true, true},
        {"read notes", with([](DocSpec& s) { s.notes = Notes::Read; }), {102}, true, true},
        {"unread tasks",
         with([](DocSpec& s) {
             // Complete tasks alone do not lead to 104 or to the unread filters, so 107 and 111
             // come from the unread mark only.
             s.tasks = VellumcrestDocument::kTasksComplete;
             s.unread_tasks = true;
         }),
         {102, 107, 111},
         true,
         true},
        {"unread share list",
         with([](DocSpec& s) { s.unread_share_list = true; }),
         {102, 107, 111},
         true,
         true},
        {"not downloaded", with([](DocSpec& s) { s.unsynchronized = true; }), {102, 109}, true, true},
        {"downloading", with([](DocSpec& s) { s.synchronizing = true; }), {102, 110}, true, true},
        {"uploading", with([](DocSpec& s) { s.uploading = true; }), {102, 110}, true, true},
        {"no folders", with([](DocSpec& s) { s.folders.clear(); }), {102}, false, true},
    };
    DocListFixture f;
    // The limit is far above the number of cases, so a document missing from Recent is kept out by
    // its state and not by the cut.
    SetRecentCount(f, 100);
    std::map<std::int64_t, DocSpec> docs;
    // Ids start at 1, so case 0 becomes document 1. The loop that checks the results uses the same
    // shift.
    for (std::size_t i = 0; i < cases.size(); ++i)
        docs[static_cast<std::int64_t>(i + 1)] = cases[i].spec;
    ASSERT_TRUE(f.StartWith(docs));

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const auto id = static_cast<std::int64_t>(i + 1);
        EXPECT_EQ(FixedFiltersOf(f, id), c.filters);
        QStringList folders;
        for (const std::string& folder : c.spec.folders)
            folders.append(QString::fromStdString(folder));
        // Without folders there is no folder filter to look up, so the first half decides before
        // FolderId is called.
        EXPECT_EQ(!folders.isEmpty() && f.In(id, f.FolderId(folders)), c.in_folder);
        EXPECT_EQ(f.In(id, 101), c.recent);
    }
}

TEST(DocFiltersTest, FilterParamsOutsideTheDocumentFiltersMatchEverything)
{
    // Ids on both sides of the document filters, some close and some far, give parameters without
    // any test, and so nothing is excluded.
    for (const std::uint32_t filter : {0u, 99u, 113u, 1100u}) {
        const DocFilterParams params = CDocInterface::GetFilterParams(filter);
        EXPECT_EQ(params.tests, 0u) << filter;
    }
    // 0x140 is 0x100 plus 0x40, two tests in one mask. It fits the cases above, where 110 lists a
    // document that is downloading as well as one that is uploading.
    EXPECT_EQ(CDocInterface::GetFilterParams(110).tests, 0x140u);
}

TEST(DocFiltersDeathTest, RecentAndTheIdsAroundTheFixedFiltersAreNotTested)
{
    const auto to_stderr = [](const char* text) { std::fputs(text, stderr); };
    // 100 and 112 are the direct neighbours of the fixed range 102 to 111, and 101 is Recent,
    // which goes by stamps. The hook is set inside the statement, so it takes effect in the child
    // process only and its text can be matched there.
    for (const std::uint32_t filter : {100u, 101u, 112u})
        EXPECT_DEATH_IF_SUPPORTED(
            {
                SetFatalReportHook(to_stderr);
                CDocInterface::GetFilterParams(filter);
            },
            "CDocInterface::GetFilterParams")
            << filter;
}

TEST(DocFiltersTest, AReadDocumentStaysInUnreadUntilTheNextSwitch)
{
    DocListFixture f;
    DocSpec unread;
    unread.unread_version = true;
    ASSERT_TRUE(f.StartWith({{1, unread}, {2, DocSpec{}}}));
    f.doc.SetFilter(107, true, 101);
    ASSERT_EQ(f.pane.RowIds(), (std::vector<std::int64_t>{1}));

    // The change is made in the engine's data first; DisplayDocument then sorts the document into
    // the filters again.
    f.docs[1].unread_version = false;
    f.doc.DisplayDocument(1);
    // 107 and 111 take in the same unread documents but let go of them differently: 111 drops one
    // at once, while 107 keeps it so that the row does not vanish while being read.
    EXPECT_TRUE(f.In(1, 107));
    EXPECT_FALSE(f.In(1, 111));
    EXPECT_EQ(f.pane.RowIds(), (std::vector<std::int64_t>{1}));
    // The list still shows one row, yet the count is already 0, so it follows neither the rows nor
    // the members of 107.
    EXPECT_EQ(f.doc.GetNumDocumentsInFilter(), 0);

    // Leaving 107 and coming back fills it anew, and only then is the read document gone.
    f.doc.SetFilter(102, true, 107);
    f.doc.SetFilter(107, true, 102);
    EXPECT_FALSE(f.In(1, 107));
    EXPECT_TRUE(f.pane.RowIds().empty());
}

TEST(DocFiltersTest, AMovedDocumentLeavesItsOldFolderAndStatusTextsIgnoreCase)
{
    DocListFixture f;
    DocSpec first;
    first.status = "Final";
    DocSpec second = first;
    // Differs from the first only in letter case, so the two count as one status text, kept in the
    // spelling "Final".
    second.status = "FINAL";
    second.folders = {"Projects", "Old"};
    ASSERT_TRUE(f.StartWith({{1, first}, {2, second}}));
    // Taken before the move, since the folder is gone from the tree afterwards and its id is still
    // needed for the checks.
    const std::uint32_t old_folder = f.FolderId({"Projects", "Old"});
    ASSERT_TRUE(f.In(2, old_folder));

    f.docs[2].folders = {"Archive"};
    f.doc.DisplayDocument(2);
    EXPECT_TRUE(f.In(2, f.FolderId({"Archive"})));
    EXPECT_FALSE(f.In(2, old_folder));
    EXPECT_FALSE(f.tree.IsFilterAvailable(false, old_folder)) << "the emptied folder goes";
    // The parent folder stays, because document 1 is still in it.
    EXPECT_TRUE(f.In(1, f.FolderId({"Projects"})));
    EXPECT_EQ(f.doc.GetStatusTexts(), QStringList{QStringLiteral("Final")});
}

TEST(DocFiltersTest, RecentKeepsTheNewestAndIsCutBackWhenShown)
{
    DocListFixture f;
    SetRecentCount(f, 10);
    std::map<std::int64_t, DocSpec> docs;
    for (std::int64_t id = 1; id <= 15; ++id) {
        // Stamps run from 101 to 115. With a limit of 10 the documents 6 to 15 remain, and the
        // threshold is the oldest stamp kept, 106.
        docs[id].stamp = static_cast<std::uint64_t>(100 + id);
        docs[id].name = "doc" + std::to_string(id);
    }
    ASSERT_TRUE(f.StartWith(docs));
    EXPECT_EQ(f.Members(101), (ObjectIds{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(f.doc.GetRecentThreshold(), 106);
    EXPECT_EQ(f.pane.RowCount(), 10);

    // A change enters at once; Recent is cut back when it is shown again.
    f.docs[1].stamp = 200;
    f.doc.DisplayDocument(1);
    EXPECT_TRUE(f.In(1, 101));
    // Stamp 200 is above the threshold, so document 1 is added without pushing one out, and the
    // filter holds 11 for the time being.
    EXPECT_EQ(f.Members(101).size(), 11u);
    f.doc.SetFilter(102, true, 101);
    f.doc.SetFilter(101, true, 102);
    // Showing Recent again cuts it back to 10. Document 6 with stamp 106 is the oldest and goes,
    // which raises the threshold to 107.
    EXPECT_EQ(f.Members(101), (ObjectIds{1, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(f.doc.GetRecentThreshold(), 107);

    // An older change stays out.
    f.docs[2].stamp = 103;
    f.doc.DisplayDocument(2);
    // 103 is below the threshold of 107, so even a document that has just changed is not taken in.
    EXPECT_FALSE(f.In(2, 101));
}

TEST(DocFiltersTest, RecentSelectionKeepsArrivalOrderForEqualStamps)
{
    DocListFixture f;
    SetRecentCount(f, 2);
    ASSERT_TRUE(f.StartWith({}));
    // Each pair is an id and its stamp. All stamps are equal and the limit is 2, so the first two
    // to arrive, 30 and 10, are kept; the members are listed by id.
    f.doc.SelectRecentDocuments({{30, 5}, {10, 5}, {20, 5}});
    EXPECT_EQ(f.Members(101), (ObjectIds{10, 30}));
    // 20 has the newest stamp and is taken first. The one place left goes to 30, which came before
    // 10 with the same stamp, so the threshold is 5.
    f.doc.SelectRecentDocuments({{30, 5}, {10, 5}, {20, 6}});
    EXPECT_EQ(f.Members(101), (ObjectIds{20, 30}));
    EXPECT_EQ(f.doc.GetRecentThreshold(), 5);
    // With no documents there is no oldest stamp, and the threshold falls back to 0.
    f.doc.SelectRecentDocuments({});
    EXPECT_EQ(f.doc.GetRecentThreshold(), 0);
}

TEST(DocFiltersTest, SetFilterFallsBackToRecentAndShowsTheSearchPanelOnlyForSearch)
{
    DocListFixture f;
    DocSpec flagged;
    flagged.flag = 1;
    ASSERT_TRUE(f.StartWith({{1, flagged}, {2, DocSpec{}}}));

    f.doc.SetFilter(106, true, 101);
    EXPECT_EQ(f.doc.GetCurrentFilter(), 106u);
    EXPECT_EQ(f.pane.RowIds(), (std::vector<std::int64_t>{1}));
    EXPECT_EQ(f.tree.SelectedItem(), f.tree.FilterItem(106));

    // The frame and the tree's host hold separate options, so the filter has to be hidden in both
    // to keep them in agreement.
    f.harness.frame.options.SetHiddenFilters({106});
    f.tree_host.options.SetHiddenFilters({106});
    // Filter 106 still has a member, but being hidden is enough to end up in Recent, where both
    // documents are listed.
    f.doc.SetFilter(106, true, 101);
    EXPECT_EQ(f.doc.GetCurrentFilter(), 101u);
    EXPECT_EQ(f.pane.RowCount(), 2);

    f.doc.SetFilter(103, false, 101);
    EXPECT_TRUE(f.pane.search_panel_shown);
    f.doc.SetFilter(102, false, 103);
    EXPECT_FALSE(f.pane.search_panel_shown);

    // No document is in such a folder, so there is no filter to show and the list goes to Recent.
    f.doc.SetFilter(f.FolderId({"Gone"}), true, 102);
    EXPECT_EQ(f.doc.GetCurrentFilter(), 101u);
    f.doc.SetFilter(500, true, 101);
    EXPECT_EQ(f.doc.GetCurrentFilter(), 101u) << "an id of no documents filter is ignored";
}

TEST(DocFiltersTest, LocallyLockedDocumentsAreThoseLockedHere)
{
    DocListFixture f;
    DocSpec here;
    here.lock_user = "alice";
    here.locked_here = true;
    DocSpec elsewhere = here;
    // Locked by alice as well, but not here, so the user's name alone must not be enough.
    elsewhere.locked_here = false;
    ASSERT_TRUE(f.StartWith({{1, here}, {2, elsewhere}, {3, here}}));
    // Document 3 vanishes from the engine after the fill, while the filters still list it. Asking
    // for the local locks finds this out, leaves it out of the result and removes it from the
    // filters.
    f.docs.erase(3);
    std::vector<std::int64_t> ids;
    f.doc.GetLocallyLockedDocumentIDs(ids);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(f.In(3, 105)) << "a vanished document leaves every filter";
}

} // namespace
} // namespace vc::test
