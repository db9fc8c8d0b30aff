#include "ui/documents/search/doc_search_dialog.h"

#include <QProgressBar>

CDocSearchDialog::CDocSearchDialog(vc::shell::EnginePort& engine, const std::string& user_name,
                                   const vc::documents::DocSearchCriteria& criteria, QWidget* parent)
    : CSearchProgressDialog({"Vellumcrest - Searching Documents", "Searching document %1 of %2:",
                             kDocSearchThreadName, "CDocSearchDialog::OnInitDialog", true},
                            parent),
      worker_(engine, criteria, user_name)
{
    ItemPartProgress()->setVisible(criteria.text_filter && criteria.in_content);
    worker_.SetContentProgress(&CDocSearchDialog::ContentProgress, reinterpret_cast<std::uintptr_t>(this));
}

CDocSearchDialog::~CDocSearchDialog()
{
    StopWorker();
}

std::size_t CDocSearchDialog::RunSearch(const std::atomic<bool>& stop)
{
    worker_.Run(stop, *this, results_);
    return results_.found_ids.size();
}

void CDocSearchDialog::ContentProgress(std::int32_t, std::uintptr_t dialog, std::int32_t step,
                                       std::int32_t per_mille)
{
    // -1 is the engine's end of one rebuild.
    if (step != -1)
        reinterpret_cast<CDocSearchDialog*>(dialog)->ItemPartReached(per_mille);
}
