#include "doc_search_documents.h"
#include "support/shell/shell_harness.h"
#include "support/ui/manual_delay_timer.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/components/popups/popup_registry.h"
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

bool WaitForFlag(const std::atomic<bool>& flag)
{
    return QTest::qWaitFor([&] { return flag.load(); }, 20000);
}

std::vector<SearchDocument> Numbered(std::size_t count)
{
    std::vector<SearchDocument> documents(count);
    for (std::size_t i = 0; i < count; ++i) {
        documents[i].id = static_cast<std::int64_t>(i + 1);
        documents[i].name = "Doc " + std::to_string(i + 1);
    }
    return documents;
}

DocSearchCriteria NameSearch(const char* text)
{
    DocSearchCriteria criteria;
    criteria.text_filter = true;
    criteria.in_name = true;
    criteria.text = QString::fromUtf8(text);
    return criteria;
}

class DocSearchDialogTest : public ::testing::Test
{
protected:
    std::unique_ptr<CDocSearchDialog> MakeDialog(const DocSearchCriteria& criteria)
    {
        auto dialog = std::make_unique<CDocSearchDialog>(shell.engine, "alice", criteria, nullptr);
        dialog->SetWorkerServices(shell.waits, delay);
        return dialog;
    }

    ShellHarness shell;
    ScopedPopupRegistry installed{shell.frame.popups};
    ManualDelayTimer delay{shell.clock};
};

TEST_F(DocSearchDialogTest, ASearchWithinTheFirstSecondEndsWithOkUnseen)
{
    SearchDocuments documents(shell.engine, Numbered(3));
    const DocSearchCriteria criteria = NameSearch("doc");
    QTimer::singleShot(0, [this] { delay.Advance(900); });
    auto dialog = MakeDialog(criteria);
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_FALSE(dialog->was_shown());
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
    EXPECT_EQ(dialog->ItemProgress().value(), kCount - 1);
    EXPECT_EQ(dialog->MatchCountText().text().toStdString(), "300 matches.");
}

TEST_F(DocSearchDialogTest, MatchTextSaysMatchOrMatches)
{
    const struct
    {
        std::size_t matches;
        const char* text;
    } cases[] = {{0, "0 matches."}, {1, "1 match."}, {2, "2 matches."}, {11, "11 matches."}};
    for (const auto& c : cases)
        EXPECT_EQ(CDocSearchDialog::MatchText(c.matches), QString::fromUtf8(c.text));
}

TEST_F(DocSearchDialogTest, ShowsAfterTheFirstSecondAndStopWaitsForTheWorker)
{
    SearchDocuments documents(shell.engine, Numbered(10));
    std::atomic<bool> third{false};
    std::atomic<bool> worker_released{false};
    CDocSearchDialog* running = nullptr;
    documents.on_fetch = [&](std::int64_t id) {
        if (id != 8)
            return;
        third = true;
        // Held on the third document until Stop has set the flag.
        while (!running->cancel_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker_released = true;
    };
    DocSearchCriteria criteria = NameSearch("doc");
    criteria.in_content = true;
    shell.modal.Expect(kTitle)
        .Run([&](QWidget* window) {
            EXPECT_TRUE(WaitForFlag(third));
            auto* text = qobject_cast<QLabel*>(FindControl(window, kIdSearchItemText));
            auto* matches = qobject_cast<QLabel*>(FindControl(window, kIdSearchMatchText));
            auto* bar = qobject_cast<QProgressBar*>(FindControl(window, kIdSearchItemProgress));
            auto* content = qobject_cast<QProgressBar*>(FindControl(window, kIdSearchItemPartProgress));
            ASSERT_NE(text, nullptr);
            ASSERT_NE(matches, nullptr);
            ASSERT_NE(bar, nullptr);
            ASSERT_NE(content, nullptr);
            EXPECT_TRUE(QTest::qWaitFor([&] { return text->text() == "Searching document 3 of 10:"; }, 10000))
                << text->text().toStdString();
            EXPECT_TRUE(QTest::qWaitFor([&] { return matches->text() == "2 matches."; }, 10000))
                << matches->text().toStdString();
            EXPECT_EQ(bar->maximum(), 10);
            EXPECT_EQ(bar->value(), 2);
            EXPECT_TRUE(content->isVisible());
            // Enter does not end the search.
            QTest::keyClick(window, Qt::Key_Return);
            EXPECT_TRUE(window->isVisible());
        })
        .Press("Stop");
    auto dialog = MakeDialog(criteria);
    running = dialog.get();
    QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    EXPECT_EQ(dialog->DoModal(), kIdCancel);
    EXPECT_TRUE(worker_released.load());
    EXPECT_TRUE(dialog->was_shown());
    EXPECT_EQ(dialog->results().skipped_by_stop, 7u);
    EXPECT_EQ(dialog->results().found_ids, (std::vector<std::int64_t>{10, 9, 8}));
    EXPECT_EQ(shell.waits.begun, 1);
}

TEST_F(DocSearchDialogTest, KilledWhileSearchingAnswersMinusTwoAfterTheWorkerEnded)
{
    SearchDocuments documents(shell.engine, Numbered(4));
    std::atomic<bool> started{false};
    std::atomic<bool> worker_released{false};
    CDocSearchDialog* running = nullptr;
    documents.on_fetch = [&](std::int64_t) {
        started = true;
        while (!running->cancel_requested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        worker_released = true;
    };
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitForFlag(started));
        shell.frame.popups.KillAllPopups();
    });
    const DocSearchCriteria criteria = NameSearch("doc");
    auto dialog = MakeDialog(criteria);
    running = dialog.get();
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    EXPECT_TRUE(worker_released.load());
    EXPECT_FALSE(dialog->was_shown());
    EXPECT_EQ(dialog->results().skipped_by_stop, 3u);
}

TEST_F(DocSearchDialogTest, ThePortHandsOverWhatTheSearchFound)
{
    std::vector<SearchDocument> list = Numbered(3);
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
