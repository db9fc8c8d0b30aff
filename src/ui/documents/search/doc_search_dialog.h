#pragma once
// The document search's modal progress dialog (a search progress dialog):
// its worker thread ("doc_search_thread") runs the search over every local
// document while the dialog shows which document it examines and how many
// matched, with the content bar (the rebuild's progress) only when the
// content is searched.
//
// Answers: kIdOk when the worker reached its end, kIdCancel after Stop
// (the results found so far and the documents left unexamined stay
// readable), -2 when the session ended under it.
#include "ui/documents/search/doc_search_worker.h"
#include "ui/shell/dialogs/search_progress_dialog.h"

#include <cstdint>
#include <string>

inline constexpr const char* kDocSearchThreadName = "doc_search_thread";

class CDocSearchDialog : public CSearchProgressDialog
{
    Q_OBJECT

public:
    // The criteria outlive the dialog.
    CDocSearchDialog(vc::shell::EnginePort& engine, const std::string& user_name,
                     const vc::documents::DocSearchCriteria& criteria, QWidget* parent);
    ~CDocSearchDialog() override;

    // Read after the run.
    const vc::documents::search::DocSearchResults& results() const { return results_; }

protected:
    std::size_t RunSearch(const std::atomic<bool>& stop) override;

private:
    // The engine's rebuild progress (code 0x20), on the worker's thread.
    static void ContentProgress(std::int32_t code, std::uintptr_t dialog, std::int32_t step,
                                std::int32_t per_mille);

    vc::documents::search::DocSearchWorker worker_;
    vc::documents::search::DocSearchResults results_;
};
