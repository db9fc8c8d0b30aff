#pragma once
// The document search's modal progress dialog: its worker thread
// ("doc_search_thread") runs the search over every local document while the
// dialog shows which document it examines and how many matched, with the
// content bar only when the content is searched. Hidden for its first
// second, so a quick search shows nothing.
//
// Answers: kIdOk when the worker reached its end, kIdCancel after Stop
// (the worker is stopped and waited for first; the results found so far and
// the documents left unexamined stay readable), -2 when the session ended
// under it.
#include "ui/documents/search/doc_search_worker.h"
#include "ui/shell/dialogs/worker_progress_dialog.h"

#include <atomic>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

inline constexpr int kDocSearchTemplate = 199;
inline constexpr int kIdDocSearchDocumentProgress = 1077;
inline constexpr int kIdDocSearchContentProgress = 1454;
inline constexpr int kIdDocSearchDocumentText = 1307;
inline constexpr int kIdDocSearchMatchText = 1532;
// The worker's end message (wparam -1). What the worker examines, the
// matches so far and the rebuild's progress it only stores: the dialog shows
// them every kDocSearchShowMilliseconds and once more at the end, so a
// search does not wake the user interface once per document.
inline constexpr std::uint32_t kDocSearchDocumentMessage = 0x401;
inline constexpr int kDocSearchShowMilliseconds = 50;
inline constexpr const char* kDocSearchThreadName = "doc_search_thread";

class CDocSearchDialog : public CWorkerProgressDialog, private vc::documents::search::DocSearchProgress
{
    Q_OBJECT

public:
    // The criteria outlive the dialog.
    CDocSearchDialog(vc::shell::EnginePort& engine, const std::string& user_name,
                     const vc::documents::DocSearchCriteria& criteria, QWidget* parent);
    ~CDocSearchDialog() override;

    // Read after the run.
    const vc::documents::search::DocSearchResults& results() const { return results_; }

    // "%d match%s.": "es" unless exactly one.
    static QString MatchText(std::size_t matches);

    QLabel& DocumentText() const { return *document_text_; }
    QLabel& MatchCountText() const { return *match_text_; }
    QProgressBar& DocumentProgress() const { return *document_progress_; }
    QProgressBar& ContentProgress() const { return *content_progress_; }

protected:
    void OnInitDialog() override;
    void OnCancel() override;
    void customEvent(QEvent* event) override;
    void Work() override;

private:
    void ExaminingDocument(std::size_t examined, std::size_t count) override;
    void MatchesSoFar(std::size_t matches) override;
    // The engine's rebuild progress (code 0x20), on the worker's thread.
    static void ContentProgress(std::int32_t code, std::uintptr_t dialog, std::int32_t step,
                                std::int32_t per_mille);
    // On the user-interface thread: the newest values the worker stored.
    void ShowProgress();

    vc::documents::search::DocSearchWorker worker_;
    const bool content_searched_;
    vc::documents::search::DocSearchResults results_;

    // Written by the worker, read by the dialog.
    std::atomic<bool> examining_{false};
    std::atomic<std::size_t> examined_{0};
    std::atomic<std::size_t> count_{0};
    std::atomic<std::size_t> matches_{0};
    std::atomic<std::int32_t> content_per_mille_{0};

    QLabel* document_text_;
    QLabel* match_text_;
    QProgressBar* document_progress_;
    QProgressBar* content_progress_;
    QPushButton* stop_button_;
    QTimer* show_timer_;
};
