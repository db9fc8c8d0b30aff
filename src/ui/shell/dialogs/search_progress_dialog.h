#pragma once
// The base of the areas' search progress dialogs (documents, messages): its
// worker thread runs the area's search over every local object while the
// dialog shows which one it examines (a line and a bar, and for an area
// that asks, a second bar for the item's own part, as a rebuild's progress)
// and how many matched, above a Stop button. Hidden for its first second,
// so a quick search shows nothing.
//
// The worker only stores what it reached (SearchProgress): the dialog shows
// it every kSearchShowMilliseconds and once more at the end, so a search
// does not wake the user interface once per item; the worker's one message
// is its end (kSearchEndMessage, wparam -1).
//
// Answers: kIdOk when the worker reached its end, kIdCancel after Stop
// (the worker is stopped and waited for first; what it found so far stays
// readable), -2 when the session ended under it.
#include "ui/shell/dialogs/search_progress.h"
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

inline constexpr int kIdSearchItemText = 1307;
inline constexpr int kIdSearchItemProgress = 1077;
inline constexpr int kIdSearchItemPartProgress = 1454;
inline constexpr int kIdSearchMatchText = 1532;
inline constexpr std::uint32_t kSearchEndMessage = 0x401;
inline constexpr int kSearchShowMilliseconds = 50;

class CSearchProgressDialog : public CWorkerProgressDialog, protected vc::shell::SearchProgress
{
    Q_OBJECT

public:
    // "%d match%s.": "es" unless exactly one.
    static QString MatchText(std::size_t matches);

    QLabel& ItemText() const { return *item_text_; }
    QLabel& MatchCountText() const { return *match_text_; }
    QProgressBar& ItemProgress() const { return *item_progress_; }
    // Null unless the area asked for it.
    QProgressBar* ItemPartProgress() const { return item_part_progress_; }

protected:
    struct SearchTexts
    {
        const char* title;
        // "Searching document %1 of %2:": the item's number from 1, and the count.
        const char* item_line;
        // The worker thread's name (the system keeps 15 characters).
        const char* thread_name;
        // Names a failure to start the worker.
        const char* start_function;
        // A second bar, per mille of the item's own part, under the first.
        bool item_part_bar;
    };

    CSearchProgressDialog(const SearchTexts& texts, QWidget* parent);
    // Derived destructors call StopWorker first, since the search uses
    // their members.
    ~CSearchProgressDialog() override;

    // Runs the area's search on the worker thread, reporting to this
    // dialog and polling the stop flag; answers the matches at its end.
    virtual std::size_t RunSearch(const std::atomic<bool>& stop) = 0;
    // The item's own part, per mille (on the worker's thread).
    void ItemPartReached(std::int32_t per_mille) { item_part_per_mille_.store(per_mille); }

    void OnInitDialog() override;
    void customEvent(QEvent* event) override;
    void Work() override;

    // --- SearchProgress ---
    void ItemReached(std::size_t examined, std::size_t count) override;
    void MatchesSoFar(std::size_t matches) override;

private:
    // On the user-interface thread: the newest values the worker stored.
    void ShowProgress();

    const SearchTexts texts_;

    // Written by the worker, read by the dialog.
    std::atomic<bool> examining_{false};
    std::atomic<std::size_t> examined_{0};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> matches_{0};
    std::atomic<std::int32_t> item_part_per_mille_{0};

    QLabel* item_text_;
    QLabel* match_text_;
    QProgressBar* item_progress_;
    QProgressBar* item_part_progress_;
    QPushButton* stop_button_;
    QTimer* show_timer_;
};
