/*
 * Runs the document search dialog with its worker thread against a scripted set of documents and
 * checks its result code, its final display and what it found. Time is moved by hand through a
 * delay object, so a test decides whether the dialog becomes visible before the worker ends.
 * DoModal blocks, so whatever must happen during the search is arranged beforehand, by a timer, a
 * fetch hook or an expected window. Tests that stop or kill the search hold the worker inside a
 * fetch until the cancel arrives, which makes the number of skipped documents exact.
 */
#include "../../shell/dialogs/search_progress_bench.h"
#include "doc_search_documents.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/ports/qt_document_dialogs.h"
#include "ui/documents/search/doc_search_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vc::test::doc_search {
namespace {

using vc::documents::DocSearchCriteria;
const QString kTitle = QStringLiteral("Vellumcrest - Searching Documents");

// Ids start at 1 and match the number in the name: index 0 is "Doc 1" with id 1.
std::vector<SearchDocument> Numbered(std::size_t count)
{
    std::vector<SearchDocument> documents(count);
    for (std::size_t i = 0; i < count; ++i) {
        documents[i].id = static_cast<std::int64_t>(i + 1);
        documents[i].name = "Doc " + std::to_string(i + 1);
    }
    return documents;
}

// Only the name is searched; tests that want the content too set in_content afterwards.
DocSearchCriteria NameSearch(const char* text)
{
    DocSearchCriteria criteria;
    criteria.text_filter = true;
    criteria.in_name = true;
    criteria.text = QString::fromUtf8(text);
    return criteria;
}

class DocSearchDialogTest : public SearchProgressDialogTest
{
protected:
    std::unique_ptr<CDocSearchDialog> MakeDialog(const DocSearchCriteria& criteria)
    {
        auto dialog = std::make_unique<CDocSearchDialog>(shell.engine, "alice", criteria, nullptr);
        // Must come before DoModal, so that the search runs with the test's waits and delay.
        dialog->SetWorkerServices(shell.waits, delay);
        return dialog;
    }
};

TEST_F(DocSearchDialogTest, ASearchWithinTheFirstSecondEndsWithOkUnseen)
{
    SearchDocuments documents(shell.engine, Numbered(3));
    const DocSearchCriteria criteria = NameSearch("doc");
    // The timer fires once DoModal runs its event loop. At 900 milliseconds the delay has not run
    // out, so the dialog stays unseen.
    QTimer::singleShot(0, [this] { delay.Advance(900); });
    auto dialog = MakeDialog(criteria);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_FALSE(dialog->was_shown());
    // The highest id comes first, and "doc" finds "Doc 3", so case does not matter.
    EXPECT_EQ(dialog->results().found_ids, (std::vector<std::int64_t>{3, 2, 1}));
    // Without the content the content bar stays hidden.
    EXPECT_TRUE(dialog->ItemPartProgress()->isHidden());
}

TEST_F(DocSearchDialogTest, ABurstOfDocumentsLeavesTheFinalCountsShown)
{
    // Every document matches, the last one examined too: its match is only
    // known once the worker has ended.
    constexpr int kCount = 300;
    SearchDocuments documents(shell.engine, Numbered(kCount));
    const DocSearchCriteria criteria = NameSearch("doc");
    auto dialog = MakeDialog(criteria);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_EQ(dialog->results().found_ids.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(dialog->ItemText().text().toStdString(), "Searching document 300 of 300:");
    EXPECT_EQ(dialog->ItemProgress().maximum(), kCount);
    // The bar counts the documents finished before the current one. While the text says 300 of
    // 300, it stands at 299.
    EXPECT_EQ(dialog->ItemProgress().value(), kCount - 1);
    EXPECT_EQ(dialog->MatchCountText().text().toStdString(), "300 matches.");
}

TEST_F(DocSearchDialogTest, ShowsAfterTheFirstSecondAndStopWaitsForTheWorker)
{
    SearchDocuments documents(shell.engine, Numbered(10));
    // Atomic because the worker and the interface thread both use these flags.
    std::atomic<bool> third{false};
    std::atomic<bool> worker_released{false};
    RunningDialog running{nullptr};
    // Held on the third document until Stop has set the flag.
    documents.on_fetch = [&](std::int64_t id) {
        // The search goes from the highest id down, 10, 9, 8, so id 8 is the third document.
        if (id == 8)
            HoldUntilCancel(running, third, worker_released);
    };
    DocSearchCriteria criteria = NameSearch("doc");
    criteria.in_content = true;
    shell.modal.Expect(kTitle)
        .Run([&](QWidget* window) {
            EXPECT_TRUE(WaitForFlag(third));
            ExpectShownAtTheThirdOfTen(window, QStringLiteral("Searching document 3 of 10:"));
            // The content is searched too: its bar shows.
            auto* content = qobject_cast<QProgressBar*>(FindControl(window, kIdSearchItemPartProgress));
            ASSERT_NE(content, nullptr);
            EXPECT_TRUE(content->isVisible());
        })
        .Press("Stop");
    auto dialog = MakeDialog(criteria);
    // Set before DoModal starts the search, since the hook needs the dialog to see the cancel.
    running = dialog.get();
    QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    EXPECT_EQ(dialog->DoModal(), kIdCancel);
    EXPECT_TRUE(worker_released.load());
    EXPECT_TRUE(dialog->was_shown());
    // Ten documents less the three already begun leave 7. The third was being fetched when Stop
    // came, yet its match is kept in the list below.
    EXPECT_EQ(dialog->results().skipped_by_stop, 7u);
    EXPECT_EQ(dialog->results().found_ids, (std::vector<std::int64_t>{10, 9, 8}));
    EXPECT_EQ(shell.waits.begun, 1);
}

TEST_F(DocSearchDialogTest, KilledWhileSearchingAnswersMinusTwoAfterTheWorkerEnded)
{
    SearchDocuments documents(shell.engine, Numbered(4));
    std::atomic<bool> started{false};
    std::atomic<bool> worker_released{false};
    RunningDialog running{nullptr};
    documents.on_fetch = [&](std::int64_t) { HoldUntilCancel(running, started, worker_released); };
    // Waits until the worker is inside its first fetch, so the kill always meets a running search.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitForFlag(started));
        shell.frame.popups.KillAllPopups();
    });
    const DocSearchCriteria criteria = NameSearch("doc");
    auto dialog = MakeDialog(criteria);
    running = dialog.get();
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    EXPECT_TRUE(worker_released.load());
    // The delay is never advanced in this test, so the dialog has no occasion to show.
    EXPECT_FALSE(dialog->was_shown());
    // The first of the four was already being fetched, which leaves 3.
    EXPECT_EQ(dialog->results().skipped_by_stop, 3u);
}

// Goes through the port instead of the dialog class, to see that the results are carried over into
// the outcome.
TEST_F(DocSearchDialogTest, ThePortHandsOverWhatTheSearchFound)
{
    std::vector<SearchDocument> list = Numbered(3);
    // Document 1 does not match "2" by name, and its content cannot be searched while it is not
    // downloaded. It is therefore counted as skipped, while document 2 is found by its name.
    list[0].not_downloaded = true;
    list[0].content = "doc";
    SearchDocuments documents(shell.engine, list);
    QtDocumentDialogs dialogs(shell.engine, shell.prompter, shell.waits);
    DocSearchCriteria criteria = NameSearch("2");
    criteria.in_content = true;
    DocSearchOutcome outcome;
    EXPECT_EQ(dialogs.RunDocSearch({criteria, "alice", nullptr}, outcome), kIdOk);
    EXPECT_EQ(outcome.found_ids, (std::vector<std::int64_t>{2}));
    EXPECT_TRUE(outcome.completed);
    EXPECT_EQ(outcome.skipped_by_stop, 0u);
    EXPECT_EQ(outcome.skipped_not_downloaded, 1u);
}

} // namespace
} // namespace vc::test::doc_search
