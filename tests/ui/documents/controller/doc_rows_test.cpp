// The documents list: the values of a row, the redisplay of changed
// documents, the first fill from the cache and the search into its filter.
#include "doc_list_fixture.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/documents/controller/doc_interface_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {
namespace {

using doc_list_fixture::DocListFixture;
using doc_list_fixture::DocSpec;

// The log hook is a lambda without captures, so it needs a place outside the test to store its
// lines.
std::vector<std::string> g_doc_rows_log;

TEST(DocRowsTest, RowValuesFollowTheDocument)
{
    struct Case
    {
        const char* what;
        std::uint32_t permissions;
        QString access;
    };
    // 499 is 0x1F3 and contains the bit 0x100. 0x0FF lacks that bit, so it falls back to "Reader"
    // although it has bits beyond those of a reader. 0x1FFF contains all bits of 4095 and one
    // more, and still reads "Manager".
    for (const Case& c :
         {Case{"reader", 1, "Reader"}, Case{"author", 499, "Author"}, Case{"manager", 4095, "Manager"},
          Case{"odd word", 0x0FF, "Reader"}, Case{"manager with more bits", 0x1FFF, "Manager"}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CDocInterface::AccessLevelText(c.permissions), c.access);
    }

    DocListFixture f;
    // Sets nearly every mark at once, while the second document has its notes read and its tasks
    // complete. Together they show both sides of most columns.
    DocSpec spec;
    spec.status = "Draft";
    spec.lock_user = "alice";
    spec.locked_here = true;
    spec.unread_version = true;
    spec.notes = DocSpec::Notes::Unread;
    spec.tasks = VellumcrestDocument::kTasksOverdue;
    spec.unread_share_list = true;
    spec.flag = 3;
    spec.permissions = 499;
    spec.unsynchronized = true;
    spec.synchronizing = true;
    spec.transfer = 0.25;
    spec.missing_size = 400;
    DocSpec quiet;
    quiet.notes = DocSpec::Notes::Read;
    quiet.tasks = VellumcrestDocument::kTasksComplete;
    quiet.transfer = 1.0;
    quiet.permissions = 0x0FF;
    ASSERT_TRUE(f.StartWith({{1, spec}, {2, quiet}}));
    ASSERT_EQ(f.pane.RowCount(), 2);

    const DocumentRowData& row = f.pane.rows.at(1);
    EXPECT_EQ(row.name, "report.txt");
    EXPECT_EQ(row.folders, QStringList{"Projects"});
    EXPECT_EQ(row.status, "Draft");
    EXPECT_EQ(row.lock_holder, "alice");
    EXPECT_TRUE(row.locked && row.locked_here);
    EXPECT_EQ(row.access_level, "Author");
    EXPECT_TRUE(row.bold);
    // The low part says that there are notes and the extra bit that some are unread. The read note
    // of the second document gives the plain 1.
    EXPECT_EQ(row.notes_state, DocumentRowData::kUnreadBit | 1u);
    EXPECT_EQ(row.tasks_state, 3u);
    EXPECT_TRUE(row.unread_share_list);
    EXPECT_EQ(row.flag_kind, 3);
    EXPECT_TRUE(row.download_pending);
    // The size still missing, not the 1000 bytes of all versions.
    EXPECT_EQ(row.download_size, 400);
    // A direction with no running transfer carries the fraction negated. Document 1 is
    // synchronizing but not uploading, so 0.25 becomes 0.25 for download and -0.25 for upload.
    // Document 2 does neither, so its 1.0 becomes -1.0 in both.
    EXPECT_EQ(row.download_progress, 0.25);
    EXPECT_EQ(row.upload_progress, -0.25);
    EXPECT_EQ(row.modifier, "bob");
    EXPECT_EQ(row.timestamp, 1);

    const DocumentRowData& read = f.pane.rows.at(2);
    EXPECT_FALSE(read.bold);
    EXPECT_EQ(read.notes_state, 1u);
    EXPECT_EQ(read.tasks_state, 1u);
    EXPECT_EQ(read.access_level, "Reader");
    EXPECT_EQ(read.download_progress, -1.0);
    EXPECT_EQ(read.upload_progress, -1.0);
}

TEST(DocRowsTest, UploadProgressIsTheLargerOfTheEngineAndTheStoredOne)
{
    DocListFixture f;
    DocSpec uploading;
    uploading.uploading = true;
    uploading.transfer = 0.2;
    ASSERT_TRUE(f.StartWith({{1, uploading}, {2, uploading}}));
    // Only document 1 gets an upload entry in the state, although the engine reports both as
    // uploading. The last checks depend on that difference.
    f.doc.GetStateObject().AddUpload(1, 2, "/tmp/source", false, false, false, 0, 0, 0);

    const double progress = 0.6;
    // The given 0.6 is stored with the upload entry and also beats the engine's 0.2 in the row.
    f.doc.DisplayDocument(1, false, &progress);
    double stored = 0.0;
    ASSERT_TRUE(f.doc.GetStateObject().GetUploadProgress(1, stored));
    EXPECT_EQ(stored, 0.6);
    EXPECT_EQ(f.pane.rows.at(1).upload_progress, 0.6);

    // Without a value given, the stored one counts; the engine's when larger.
    f.doc.RefreshDocumentRow(1);
    EXPECT_EQ(f.pane.rows.at(1).upload_progress, 0.6);
    // Now the engine is ahead of the stored 0.6, so the row must show 0.9.
    f.docs[1].transfer = 0.9;
    f.doc.RefreshDocumentRow(1);
    EXPECT_EQ(f.pane.rows.at(1).upload_progress, 0.9);
    // A document without an upload entry keeps no value.
    f.doc.DisplayDocument(2, false, &progress);
    EXPECT_FALSE(f.doc.GetStateObject().GetUploadProgress(2, stored));
    // The row still uses the value given with this call, as the larger of 0.2 and 0.6, but nothing
    // is kept for later redisplays.
    EXPECT_EQ(f.pane.rows.at(2).upload_progress, 0.6);
}

TEST(DocRowsTest, DisplayDocumentDropsVanishedRowsAndBringsHiddenOnesIntoView)
{
    DocListFixture f;
    DocSpec folder_only;
    folder_only.folders = {"Elsewhere"};
    ASSERT_TRUE(f.StartWith({{1, DocSpec{}}, {2, DocSpec{}}}));
    ASSERT_EQ(f.pane.RowCount(), 2);

    // The engine's id list is left as it was; the failed query for document 2 alone must remove
    // its row and its filter memberships.
    f.docs.erase(2);
    f.doc.DisplayDocument(2);
    EXPECT_EQ(f.pane.RowIds(), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(f.doc.GetStateObject().GetUploadCount() == 0);
    EXPECT_FALSE(f.In(2, 102));

    // A new document outside the shown filter: no row, unless it is to be seen.
    f.doc.SetFilter(f.FolderId({"Projects"}), true, 101);
    f.docs[3] = folder_only;
    f.doc.DisplayDocument(3);
    EXPECT_EQ(f.pane.FindRow(3), -1);
    // Leaves the documents area first, so that the next call has something to switch back.
    f.doc.SetActive(false);
    f.views.active = vc::shell::AreaType::Messages;
    f.doc.DisplayDocument(3, true);
    EXPECT_EQ(f.views.active, vc::shell::AreaType::Documents);
    // Document 3 lies in "Elsewhere", which the "Projects" filter does not show. Making it visible
    // therefore changes the filter to 101 as well as the area.
    EXPECT_EQ(f.views.filters.at(vc::shell::AreaType::Documents), 101u);
    EXPECT_NE(f.pane.FindRow(3), -1);
    EXPECT_EQ(f.pane.made_visible, (std::vector<std::int64_t>{3}));
}

TEST(DocRowsTest, DisplayDocumentTakesTheRowsThatGoAwayInOneBatch)
{
    DocListFixture f;
    std::map<std::int64_t, DocSpec> documents;
    for (std::int64_t id = 1; id <= 12; ++id)
        documents[id] = DocSpec{};
    ASSERT_TRUE(f.StartWith(documents));
    f.doc.SetFilter(f.FolderId({"Projects"}), true, 101);
    ASSERT_EQ(f.pane.RowCount(), 12);

    // In turn: one vanishes, one moves to another folder, one stays changed.
    std::vector<std::int64_t> ids;
    std::vector<std::int64_t> going;
    std::vector<std::int64_t> staying;
    for (std::int64_t id = 1; id <= 12; ++id) {
        ids.push_back(id);
        // Of the twelve, 3, 6, 9 and 12 vanish, 1, 4, 7 and 10 move, and 2, 5, 8 and 11 change. So
        // eight rows go and four stay.
        if (id % 3 == 0) {
            f.docs.erase(id);
            going.push_back(id);
        } else if (id % 3 == 1) {
            f.docs[id].folders = {"Elsewhere"};
            going.push_back(id);
        } else {
            f.docs[id].status = "Draft";
            staying.push_back(id);
        }
    }
    // Forgets what was recorded before the call under test.
    f.pane.deleted_rows.clear();
    f.doc.DisplayDocument(ids);
    EXPECT_EQ(f.pane.RowIds(), staying);
    for (const std::int64_t id : staying)
        EXPECT_EQ(f.pane.rows.at(id).status, "Draft") << id;
    EXPECT_EQ(f.pane.single_deletions, 0);
    // Fatal on a mismatch, because front() on the next line needs a batch to exist.
    ASSERT_EQ(f.pane.deleted_batches.size(), 1u) << "the rows leave together";
    // Vanished and moved documents share the batch, in the order in which they were passed.
    EXPECT_EQ(f.pane.deleted_batches.front(), going);
    // A vanished document leaves the filters altogether, while a moved one turns up in its new
    // folder.
    EXPECT_FALSE(f.In(3, 102));
    EXPECT_TRUE(f.In(4, f.FolderId({"Elsewhere"})));
}

TEST(DocRowsTest, TheAreaShowsTheDocumentsOfANoticeInOneWalkAsOneAfterAnotherWould)
{
    // What a colleague's notice of many documents leaves in a folder's
    // list: some gone, some moved elsewhere, some changed, one new.
    struct Outcome
    {
        // Everything a user could tell apart after the notice, plus the number of removal passes.
        // All but that number must agree between the two ways of showing it.
        std::vector<std::int64_t> rows;
        std::vector<std::string> statuses;
        ObjectIds in_folder;
        ObjectIds in_all;
        ObjectIds elsewhere;
        std::size_t removals = 0;
    };
    // Builds a fixture of its own on each call, so both runs start from the same state. It returns
    // a value, which rules out the ASSERT macros; hence the EXPECT checks inside.
    const auto show = [](bool together) {
        DocListFixture f;
        std::map<std::int64_t, DocSpec> documents;
        for (std::int64_t id = 1; id <= 12; ++id)
            documents[id] = DocSpec{};
        EXPECT_TRUE(f.StartWith(documents));
        f.doc.SetFilter(f.FolderId({"Projects"}), true, 101);
        EXPECT_EQ(f.pane.RowCount(), 12);
        std::vector<std::int64_t> ids;
        for (std::int64_t id = 1; id <= 12; ++id) {
            ids.push_back(id);
            if (id % 3 == 0)
                f.docs.erase(id);
            else if (id % 3 == 1)
                f.docs[id].folders = {"Elsewhere"};
            else
                f.docs[id].status = "Draft";
        }
        // Added after the first fill, so document 13 has no row yet and must gain one in either
        // run.
        f.docs[13] = DocSpec{};
        ids.push_back(13);
        f.pane.deleted_batches.clear();
        DocInterfaceArea area;
        area.Attach(&f.doc);
        if (together) {
            area.DisplayDocuments(ids);
        } else {
            for (const std::int64_t id : ids)
                area.DisplayDocument(id);
        }
        Outcome outcome;
        outcome.rows = f.pane.RowIds();
        for (const auto& [id, row] : f.pane.rows)
            outcome.statuses.push_back(row.status.toStdString());
        outcome.in_folder = f.Members(f.FolderId({"Projects"}));
        outcome.in_all = f.Members(102);
        outcome.elsewhere = f.Members(f.FolderId({"Elsewhere"}));
        // Batches and single deletions are added up, so the count holds whichever way the pane was
        // asked to remove rows.
        outcome.removals = f.pane.deleted_batches.size() + static_cast<std::size_t>(f.pane.single_deletions);
        return outcome;
    };
    const Outcome one_by_one = show(false);
    const Outcome together = show(true);
    // Compared with fixed ids as well, since two runs that were wrong in the same way would still
    // equal each other.
    EXPECT_EQ(together.rows, (std::vector<std::int64_t>{2, 5, 8, 11, 13}));
    EXPECT_EQ(together.rows, one_by_one.rows);
    EXPECT_EQ(together.statuses, one_by_one.statuses);
    EXPECT_EQ(together.in_folder, one_by_one.in_folder);
    EXPECT_EQ(together.in_all, one_by_one.in_all);
    EXPECT_EQ(together.elsewhere, one_by_one.elsewhere);
    // Four vanished and four moved documents make eight removals when they are shown one at a
    // time.
    EXPECT_EQ(one_by_one.removals, 8u) << "one pass over the list for each row that went";
    EXPECT_EQ(together.removals, 1u) << "the rows that go leave together";
}

TEST(DocRowsTest, DisplayDocumentKeepsTheTreeDecorationsAndTheIndicatorCurrent)
{
    DocListFixture f;
    ASSERT_TRUE(f.StartWith({{1, DocSpec{}}}));
    // The first fill may already have updated the indicator, so the test compares with this count
    // and not with zero.
    const int updates = f.unread_indicator_updates;
    EXPECT_FALSE(f.tree.FilterItem(107)->font(0).bold());

    f.docs[1].unread_version = true;
    f.doc.DisplayDocument(1);
    EXPECT_EQ(f.doc.GetNumDocumentsInFilter(), 1);
    // One unread document is enough to turn the item of filter 107 bold, without a new fill of the
    // tree.
    EXPECT_TRUE(f.tree.FilterItem(107)->font(0).bold());
    EXPECT_GT(f.unread_indicator_updates, updates);
}

// The cache the last session end would have stored for these documents,
// with the folder of "Projects" under an id it no longer has.
struct CachedFill
{
    CDocState::CachedFilters filters;
    CDocState::CachedEnableWords words;
};

TEST(DocRowsTest, TheCachePathGivesTheMembershipsOfTheFullPath)
{
    std::map<std::int64_t, DocSpec> docs;
    for (std::int64_t id = 1; id <= 6; ++id)
        docs[id].stamp = static_cast<std::uint64_t>(10 + id);
    docs[2].flag = 1;
    docs[3].unread_version = true;
    docs[4].folders = {"Projects", "Old"};

    // The full path over the documents as they are now.
    std::map<std::int64_t, DocSpec> now = docs;
    now[3].hidden = true; // changed while away
    now.erase(5);         // deleted while away
    // Supplies the expected result: an ordinary first fill over the documents in their present
    // state.
    DocListFixture full;
    ASSERT_TRUE(full.StartWith(now));

    // The cache path: memberships as they were, the changed ids refetched.
    DocListFixture cached;
    // Does not use StartWith, which would run the ordinary first fill; here the sequence is called
    // directly with the cache. The documents start in their old state and are exchanged further
    // down.
    cached.docs = docs;
    cached.SyncEngineIds();
    ASSERT_TRUE(cached.StartSession());
    cached.doc.SetActive(true);
    CachedFill cache;
    cache.filters.folder_paths = {{"Projects"}, {"Projects", "Old"}};
    const std::uint32_t projects = cached.tree.GetPathID({"Projects"});
    // An id that differs from the one this tree gives "Projects", so the cached membership can be
    // restored only by way of the stored folder path.
    const std::uint32_t stale = projects + 7;
    // Runs parallel to folder_paths: the first id belongs to "Projects", the second to its
    // subfolder "Old".
    cache.filters.folder_filter_ids = {stale, stale + 1};
    const auto add = [&](std::uint32_t filter, std::vector<std::int64_t> ids) {
        auto entry = std::make_unique<CDocState::CachedFilters::CachedFilterInfo>();
        entry->filter_id = filter;
        entry->object_ids = std::move(ids);
        cache.filters.filters.push_back(std::move(entry));
    };
    // The memberships as they were before the changes: document 2 is flagged, 3 has an unread
    // version and 4 lies in the subfolder. Documents 3 and 5 are still listed and have to be
    // corrected.
    add(101, {1, 2, 3, 4, 5, 6});
    add(102, {1, 2, 3, 4, 5, 6});
    add(106, {2});
    add(107, {3});
    add(111, {3});
    add(stale, {1, 2, 3, 5, 6});
    add(stale + 1, {4});
    // Two parallel lists that cover only documents 1 and 2; the others have no cached word.
    cache.words.document_ids = {1, 2};
    cache.words.enable_words = {0x3, 0x5};
    // From here on the engine answers with the present state, in which 3 is hidden and 5 is gone.
    cached.docs = now;
    cached.SyncEngineIds();
    vc::shell::LoginSummary login;
    // Names exactly the two documents that differ from the cache, so the result for the others
    // rests on the cached memberships.
    login.changed_ids = {3, 5};
    login.object_timestamp = 77;
    // Drops the calls made while starting the session, so the count below covers the fill alone.
    cached.harness.engine.ClearCalls();
    g_doc_rows_log.clear();
    const LogHook previous_hook = GetLogHook();
    SetLogHook([](const char* line) { g_doc_rows_log.emplace_back(line); });
    cached.doc.DoInitialFilterAndDisplaySequence(&cache.filters, &cache.words, &login);
    // Restored at once, so that later log lines do not end up in this test's list.
    SetLogHook(previous_hook);

    const std::string missing =
        "CDocInterface::DoInitialFilterAndDisplaySequence - filter does not exist: " + std::to_string(stale);
    EXPECT_NE(std::find_if(g_doc_rows_log.begin(), g_doc_rows_log.end(),
                           [&](const std::string& line) { return line.find(missing) != std::string::npos; }),
              g_doc_rows_log.end());

    const std::vector<std::string>& calls = cached.harness.engine.calls();
    // A full listing would also give the right memberships, so the comparison alone would not
    // prove that the cache was used.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "get_object_ids"), 0) << "no document is listed afresh";
    for (std::int64_t id = 1; id <= 6; ++id) {
        SCOPED_TRACE(id);
        // Filter by filter against the full path, which catches both entries that are missing and
        // entries left over from the cache.
        for (std::uint32_t filter = 101; filter <= 111; ++filter)
            EXPECT_EQ(cached.In(id, filter), full.In(id, filter)) << filter;
        EXPECT_EQ(cached.In(id, cached.FolderId({"Projects"})), full.In(id, full.FolderId({"Projects"})));
        EXPECT_EQ(cached.In(id, cached.FolderId({"Projects", "Old"})),
                  full.In(id, full.FolderId({"Projects", "Old"})));
    }
    EXPECT_EQ(cached.pane.RowIds(), full.pane.RowIds());
    // Six documents less the hidden 3 and the deleted 5 leave 1, 2, 4 and 6.
    EXPECT_EQ(cached.tree.GetNumObjIDsInFilter(102), 4u);
}

TEST(DocRowsTest, SearchResultsFillTheSearchFilterAndReportWhatWasSkipped)
{
    DocListFixture f;
    ASSERT_TRUE(f.StartWith({{1, DocSpec{}}, {2, DocSpec{}}, {3, DocSpec{}}}));
    // Shows the search filter beforehand, so the results must appear as rows as well as in the
    // tree.
    f.doc.SetFilter(103, true, 101);
    f.dialogs.search = [](const DocSearchRequest& request, DocSearchOutcome& outcome) {
        EXPECT_EQ(request.user_name, "alice");
        // Out of order on purpose for the check: members and rows are both expected as 1, 3.
        outcome.found_ids = {3, 1};
        outcome.completed = false;
        outcome.skipped_by_stop = 7;
        outcome.skipped_not_downloaded = 2;
        return 1;
    };
    // Only lines written by the search itself should be looked at.
    f.harness.panes.ClearLogLines();
    f.doc.SearchClick(vc::documents::DocSearchCriteria{});
    EXPECT_EQ(f.Members(103), (ObjectIds{1, 3}));
    EXPECT_EQ(f.pane.RowIds(), (std::vector<std::int64_t>{1, 3}));
    const std::vector<QString> lines = f.harness.panes.log_lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Search: 7 skipped due to search stop"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Search: 2 skipped due to non-downloaded content"),
              lines.end());
    // Counts the documents found and leaves out the skipped ones. A stopped search keeps its
    // results; the wording differs from a completed one, and a single result is written without
    // the plural.
    EXPECT_EQ(f.harness.frame.status_messages.back(), "Search stopped: 2 results");

    // A completed search of one result; a killed one leaves the filter empty.
    f.dialogs.search = [](const DocSearchRequest&, DocSearchOutcome& outcome) {
        outcome.found_ids = {2};
        outcome.completed = true;
        return 1;
    };
    f.doc.SearchClick(vc::documents::DocSearchCriteria{});
    EXPECT_EQ(f.harness.frame.status_messages.back(), "Search complete: 1 result");
    f.dialogs.search = [](const DocSearchRequest&, DocSearchOutcome&) { return -2; };
    f.doc.SearchClick(vc::documents::DocSearchCriteria{});
    // The result of the search before, document 2, must not survive a search that was killed.
    EXPECT_TRUE(f.Members(103).empty());
}

} // namespace
} // namespace vc::test
