// The document search of alice's window over the office: her own documents
// and two of bob's shared with her, one of them downloaded, searched through
// the documents pane's Search as the form hands it over.
#include "documents_over_office.h"

#include "app/main_frame_panes.h"
#include "ui/documents/controller/doc_filter_params.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/pane/doc_search_criteria.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/filter_tree/host_tree_view.h"
#include "ui/shell/frame_parts/host_log_view.h"
#include "ui/shell/frame_parts/host_view.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <fcntl.h>

#include <algorithm>

namespace vc::test {
namespace {

// Creates documents through the author's action pump, runs searches in another user's window and
// compares the listed ids and the log's skip reports with what that window has stored.
// CreateWithContent returns only after waiting for the author's upload, so later steps work on
// complete versions. Uploaded and StoredHere poll the same version summary, the first for the
// transfer to the office, the second for the content held locally. Search hands back ids at once,
// while the skip report is awaited separately through the log helpers.
class SearchOverOffice : public DocumentsOverOffice
{
protected:
    // One document made from a file with its first version, as the create
    // wizard hands it over; its id once the author's engine holds it.
    std::int64_t CreateWithContent(UserWindow& author, const std::string& name, const QByteArray& content,
                                   const share_entries& share)
    {
        // The entry below records the size from the same bytes that are written here, so file and
        // record agree.
        const QString path = WriteWorkFile(author.user, QString::fromStdString(name), content);
        auto action = CreationOf(author, FirstVersionEntry(author, {name, {"Reports"}, share},
                                                           static_cast<std::uint64_t>(content.size())));
        action->file_paths = {path};
        // The descriptor goes into the action together with the path and is not closed here. The
        // check below is EXPECT_GE because the fatal ASSERT macros cannot be used in a function
        // that returns a value.
        const int fd = ::open(path.toStdString().c_str(), O_RDONLY | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        action->open_handles = {fd};
        action->version_numbers = {1};
        action->start_text = QStringLiteral("Creating document...");
        EXPECT_TRUE(author.pump().EnqueueAction(std::move(action), true));
        author.pump().PostPumpActions();
        // Callers treat an id of 0 as a failed creation.
        const std::int64_t id = FindDocument(author, name);
        EXPECT_TRUE(WaitUntil([&] { return Uploaded(author, id); }, kDocumentWait * 4)) << name;
        return id;
    }

    // Needs a complete version and no unfinished one, so a document that has only its record does
    // not pass. A failed lookup gives false, which lets WaitUntil keep polling. It also works in a
    // reader's window, as the test does for alice.
    static bool Uploaded(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        return window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
               info.last_complete_version_id != 0 && !info.has_incomplete_version && !info.is_uploading;
    }
    // Reads the synchronization flags instead of the upload flags. The complete version is
    // required as well, so that a document without content does not count as stored.
    static bool StoredHere(UserWindow& window, std::int64_t id)
    {
        vellumcrest_object_info info;
        return window.client().get_object_info(id, vellumcrest_object_info::kVersionSummary, info) &&
               info.last_complete_version_id != 0 && !info.is_unsynchronized && !info.is_synchronizing;
    }

    // Runs the search as the pane's Search button does; the ids listed
    // under the Search filter, sorted.
    static std::vector<std::int64_t> Search(UserWindow& window, const documents::DocSearchCriteria& criteria)
    {
        window.documents().SearchClick(criteria);
        std::vector<std::int64_t> ids;
        // Without a tree the list stays empty, and the caller's comparison fails instead of the
        // test crashing.
        if (shell::CHostTreeView* tree = window.wiring().Panes().HostView()->TreeView())
            tree->GetObjIDsInFilter(DocFilters::kSearch, ids, false);
        // Expected lists are written in id order, so the order of the tree's rows does not matter.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // An identical line from an earlier search satisfies this at once, so it suits only a line
    // that has not been logged before. For a repeated line, compare LogCount before and after.
    static bool LogShows(UserWindow& window, const QString& line)
    {
        return WaitUntil(
            [&] { return window.wiring().Panes().HostView()->LogView()->Lines().contains(line); },
            kDocumentWait);
    }
    static int LogCount(UserWindow& window, const QString& line)
    {
        return static_cast<int>(window.wiring().Panes().HostView()->LogView()->Lines().count(line));
    }
};

TEST_F(SearchOverOffice, ContentIsSearchedWhereStoredAndNamesEverywhere)
{
    std::unique_ptr<UserWindow> bob = OpenWindow("bob");
    std::unique_ptr<UserWindow> alice = OpenWindow("alice");
    const share_entries alice_only{{"alice", kManager}};
    const share_entries bob_shares{{"alice", kReader}, {"bob", kManager}};
    for (const char* name : {"Alpha.txt", "Beta.txt", "Gamma.txt"})
        ASSERT_NE(CreateWithContent(*alice, name, QByteArray("penguins and puffins ") + name, alice_only), 0);
    const std::int64_t kept =
        CreateWithContent(*bob, "Walrus Kept.txt", "the walrus sleeps here", bob_shares);
    const std::int64_t left = CreateWithContent(*bob, "Walrus Left.txt", "a walrus swims there", bob_shares);
    ASSERT_NE(kept, 0);
    ASSERT_NE(left, 0);

    // Alice downloads one of bob's two.
    ASSERT_EQ(FindDocument(*alice, "Walrus Kept.txt"), kept);
    ASSERT_EQ(FindDocument(*alice, "Walrus Left.txt"), left);
    ASSERT_TRUE(WaitUntil([&] { return Uploaded(*alice, kept) && Uploaded(*alice, left); }, kDocumentWait));
    CDocInterface::FollowUps none;
    ASSERT_TRUE(alice->documents().ConfirmDownloadContent({kept}, false, true, false, none));
    ASSERT_TRUE(WaitUntil([&] { return StoredHere(*alice, kept); }, kDocumentWait * 4));
    // The skip count expected below depends on this: one walrus document stored here, the other
    // not.
    ASSERT_FALSE(StoredHere(*alice, left));

    documents::DocSearchCriteria content;
    content.text_filter = true;
    content.in_content = true;
    // Upper case on purpose: the files hold "walrus" in lower case, so a hit shows that case is
    // ignored.
    content.text = QStringLiteral("WALRUS");
    // Both names contain "Walrus" too, but only content is searched: the stored document is found,
    // and the other is the 1 in the log line.
    EXPECT_EQ(Search(*alice, content), (std::vector<std::int64_t>{kept}));
    EXPECT_TRUE(LogShows(*alice, QStringLiteral("Search: 1 skipped due to non-downloaded content")));

    documents::DocSearchCriteria names;
    names.text_filter = true;
    names.in_name = true;
    names.in_content = true;
    names.text = QStringLiteral("walrus");
    // Taken before the search, so that the wait below looks for exactly one new line and an older
    // one cannot satisfy it.
    const int skipped_none =
        LogCount(*alice, QStringLiteral("Search: 0 skipped due to non-downloaded content"));
    // Found in the names, so no content is rebuilt: nothing is skipped.
    EXPECT_EQ(Search(*alice, names), (std::vector<std::int64_t>{std::min(kept, left), std::max(kept, left)}));
    EXPECT_TRUE(WaitUntil(
        [&] {
            return LogCount(*alice, QStringLiteral("Search: 0 skipped due to non-downloaded content")) ==
                   skipped_none + 1;
        },
        kDocumentWait));

    // Her own documents' content is searched too.
    documents::DocSearchCriteria puffins = content;
    // All three files contain "puffins", but only the third reads "puffins Gamma.txt", so the
    // whole phrase must match. The copied criteria leave name search off, so the hit comes from
    // content.
    puffins.text = QStringLiteral("puffins gamma");
    const std::vector<std::int64_t> found = Search(*alice, puffins);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], FindDocument(*alice, "Gamma.txt"));

    CloseWindow(alice);
    CloseWindow(bob);
}

} // namespace
} // namespace vc::test
