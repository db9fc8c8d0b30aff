/*
 * Runs message searches over small numbered sets and checks the ids found, the count left
 * unsearched and whether the progress dialog was seen. Everything a run needs is set up before the
 * blocking call: the messages, a hook that can hold the search at a chosen message, and a timer
 * that acts once the event loop runs. Time is moved by hand through the delay object. The hook and
 * the test signal each other through atomic flags. The first tests drive the dialog itself, the
 * last two the function that wraps it.
 */
#include "../../shell/dialogs/search_progress_bench.h"
#include "msg_search_messages.h"
#include "ui/components/dialogs/control_ids.h"
#include "ui/messages/search/msg_search_dialog.h"
#include "ui/messages/search/run_msg_search.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vc::test::msg_search {
namespace {

using vc::messages::MessageSearchCriteria;
using Ids = std::vector<std::int64_t>;
const QString kTitle = QStringLiteral("Vellumcrest - Searching Messages");

// Ids run from 1 and each subject ends in its message's id, so a search text can pick out chosen
// messages.
std::vector<SearchMessage> Numbered(std::size_t count)
{
    std::vector<SearchMessage> messages(count);
    for (std::size_t i = 0; i < count; ++i) {
        messages[i].id = static_cast<std::int64_t>(i + 1);
        messages[i].subject = "Figures " + std::to_string(i + 1);
    }
    return messages;
}

// Searches the subject alone, in sent and received mail. The tests pass "figures" in small letters
// against "Figures", so they also rely on case being ignored.
MessageSearchCriteria SubjectSearch(const char* text)
{
    MessageSearchCriteria criteria;
    criteria.current_user = "alice";
    criteria.include_sent = criteria.include_received = true;
    criteria.text_filter = true;
    criteria.in_subject = true;
    criteria.text = text;
    return criteria;
}

class MsgSearchDialogTest : public SearchProgressDialogTest
{
protected:
    std::unique_ptr<CMsgSearchDialog> MakeDialog(const MessageSearchCriteria& criteria)
    {
        auto dialog = std::make_unique<CMsgSearchDialog>(shell.engine, criteria, nullptr);
        // The test's own wait indicator and delay must be in place before DoModal starts the work.
        dialog->SetWorkerServices(shell.waits, delay);
        return dialog;
    }
};

TEST_F(MsgSearchDialogTest, ASearchWithinTheFirstSecondEndsWithOkUnseen)
{
    SearchMessages messages(shell.engine, Numbered(3));
    // Runs once DoModal has its event loop going. 900 milliseconds stay short of the second after
    // which the dialog would show.
    QTimer::singleShot(0, [this] { delay.Advance(900); });
    auto dialog = MakeDialog(SubjectSearch("figures"));
    EXPECT_EQ(dialog->DoModal(), kIdOk);
    EXPECT_FALSE(dialog->was_shown());
    // The search goes from the highest id down, and the results keep that order.
    EXPECT_EQ(dialog->results().found_ids, (Ids{3, 2, 1}));
    EXPECT_EQ(dialog->results().not_searched, 0u);
    // The last message's match is shown before the dialog ends.
    EXPECT_EQ(dialog->MatchCountText().text().toStdString(), "3 matches.");
}

TEST_F(MsgSearchDialogTest, ShowsAfterTheFirstSecondAndStopHandsBackTheMatchesSoFar)
{
    SearchMessages messages(shell.engine, Numbered(10));
    std::atomic<bool> third{false};
    std::atomic<bool> released{false};
    RunningDialog running{nullptr};
    messages.on_fetch = [&](std::int64_t id) {
        // Going down from 10, message 8 is the third, which matches the "3 of 10" expected in the
        // window.
        if (id == 8)
            HoldUntilCancel(running, third, released);
    };
    shell.modal.Expect(kTitle)
        .Run([&](QWidget* window) {
            EXPECT_TRUE(WaitForFlag(third));
            ExpectShownAtTheThirdOfTen(window, QStringLiteral("Searching Message 3 of 10:"));
        })
        .Press("Stop");
    auto dialog = MakeDialog(SubjectSearch("figures"));
    // The hook watches this pointer for the cancel, so it is set before the search starts.
    running = dialog.get();
    QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    EXPECT_EQ(dialog->DoModal(), kIdCancel);
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(dialog->was_shown());
    // The message in hand when Stop is pressed is still finished: 10 less 3 leaves 7, and 8 is
    // among the matches.
    EXPECT_EQ(dialog->results().not_searched, 7u);
    EXPECT_EQ(dialog->results().found_ids, (Ids{10, 9, 8}));
    EXPECT_EQ(shell.waits.begun, 1);
}

TEST_F(MsgSearchDialogTest, AKillFromThePopupRegistryStopsTheWorker)
{
    SearchMessages messages(shell.engine, Numbered(4));
    std::atomic<bool> started{false};
    std::atomic<bool> released{false};
    RunningDialog running{nullptr};
    messages.on_fetch = [&](std::int64_t) { HoldUntilCancel(running, started, released); };
    // The delay is not moved on, so the dialog stays unseen. The kill must reach it through the
    // registry all the same.
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitForFlag(started));
        shell.frame.popups.KillAllPopups();
    });
    auto dialog = MakeDialog(SubjectSearch("figures"));
    running = dialog.get();
    EXPECT_EQ(dialog->DoModal(), kKilledResult);
    EXPECT_TRUE(released.load());
    EXPECT_FALSE(dialog->was_shown());
    // The first of the four messages was held when the kill came, so three remain.
    EXPECT_EQ(dialog->results().not_searched, 3u);
}

TEST_F(MsgSearchDialogTest, RunMessageSearchHandsOverWhatTheSearchFound)
{
    SearchMessages messages(shell.engine, Numbered(12));
    vc::messages::MsgSearchOutcome outcome;
    // A value that the search must overwrite: without it, the 0 expected below would prove
    // nothing.
    outcome.not_searched = 5;
    EXPECT_TRUE(vc::messages::RunMessageSearch(SubjectSearch("figures 1"), shell.engine, nullptr, outcome,
                                               {&shell.waits, &delay}));
    // The text matches as part of a subject, so "figures 1" finds 10, 11 and 12 besides 1.
    EXPECT_EQ(outcome.found_ids, (Ids{12, 11, 10, 1}));
    EXPECT_EQ(outcome.not_searched, 0u);
}

TEST_F(MsgSearchDialogTest, RunMessageSearchAnswersFalseWhenStopped)
{
    SearchMessages messages(shell.engine, Numbered(5));
    std::atomic<bool> reached{false};
    std::atomic<bool> released{false};
    RunningDialog running{nullptr};
    messages.on_fetch = [&](std::int64_t id) {
        // Message 4 is the second of five, going down from 5.
        if (id == 4)
            HoldUntilCancel(running, reached, released);
    };
    shell.modal.Expect(kTitle)
        .Run([&](QWidget* window) {
            EXPECT_TRUE(WaitForFlag(reached));
            // The dialog is made inside RunMessageSearch, so the test first gets hold of it here,
            // through its window. Until then the hook holds with a null pointer.
            running = qobject_cast<const CMsgSearchDialog*>(window);
            ASSERT_NE(running.load(), nullptr);
        })
        .Press("Stop");
    QTimer::singleShot(0, [this] { delay.Advance(kWorkerDialogShowDelayMilliseconds); });
    vc::messages::MsgSearchOutcome outcome;
    EXPECT_FALSE(vc::messages::RunMessageSearch(SubjectSearch("figures"), shell.engine, nullptr, outcome,
                                                {&shell.waits, &delay}));
    // The answer is false, yet the matches up to the stop are handed over: 5 and 4, with 5 less 2
    // left unsearched.
    EXPECT_EQ(outcome.found_ids, (Ids{5, 4}));
    EXPECT_EQ(outcome.not_searched, 3u);
}

} // namespace
} // namespace vc::test::msg_search
