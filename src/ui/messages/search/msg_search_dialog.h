#pragma once
// The message search's modal progress dialog: its worker thread runs the
// search over every local message while the dialog shows which message it
// searches and how many matched. Hidden for its first second, so a quick
// search shows nothing.
//
// Answers: kIdOk when the worker reached its end, kIdCancel after Stop
// (the worker is stopped and waited for first; the matches found so far and
// the number of messages not searched stay readable), -2 when the session
// ended under it.
#include "ui/messages/search/msg_search_worker.h"
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include <atomic>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

inline constexpr int kMsgSearchTemplate = 198;
inline constexpr int kIdMsgSearchProgressText = 1307;
inline constexpr int kIdMsgSearchProgressBar = 1077;
inline constexpr int kIdMsgSearchMatchText = 1532;
// The worker's messages: the message it searches next (index, total), or
// its end (-1); the matches so far. While one of a kind waits unhandled the
// worker posts no other: the dialog shows the newest values when it handles
// it, so a quick run does not wake the user interface once per message.
inline constexpr std::uint32_t kMsgSearchProgressMessage = 1025;
inline constexpr std::uint32_t kMsgSearchMatchMessage = 1026;
inline constexpr const char* kMsgSearchThreadName = "msg_search";

class CMsgSearchDialog : public CWorkerProgressDialog, private vc::messages::search::MsgSearchProgress
{
    Q_OBJECT

public:
    CMsgSearchDialog(vc::shell::EnginePort& engine, const vc::messages::MessageSearchCriteria& criteria,
                     QWidget* parent);
    ~CMsgSearchDialog() override;

    // Read after the run.
    const vc::messages::search::MsgSearchResults& results() const { return results_; }

    // "%d match%s.": "es" unless exactly one.
    static QString MatchText(std::size_t matches);

    QLabel& ProgressText() const { return *progress_text_; }
    QLabel& MatchCountText() const { return *match_text_; }
    QProgressBar& ProgressBar() const { return *progress_bar_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;
    void Work() override;

private:
    void SearchingMessage(std::size_t processed, std::size_t total) override;
    void MatchesSoFar(std::size_t matches) override;
    // On the user-interface thread: the newest values the worker reported.
    void ShowProgress();
    void ShowMatches();

    vc::shell::EnginePort& engine_;
    // A copy: the worker reads it while the form may change.
    const vc::messages::MessageSearchCriteria criteria_;
    vc::messages::search::MsgSearchResults results_;

    // Written by the worker, read by the dialog; a pending flag is set by the
    // worker when it posts and cleared by the dialog before it reads.
    std::atomic<std::size_t> processed_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> progress_pending_{false};
    std::atomic<std::size_t> matches_{0};
    std::atomic<bool> matches_pending_{false};

    QLabel* progress_text_;
    QLabel* match_text_;
    QProgressBar* progress_bar_;
    QPushButton* stop_button_;
};
