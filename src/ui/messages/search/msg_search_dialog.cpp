/*
 * Runs the message search on the progress dialog's worker thread, with the dialog itself passed in
 * to follow progress.
 */
#include "ui/messages/search/msg_search_dialog.h"

CMsgSearchDialog::CMsgSearchDialog(vc::shell::EnginePort& engine,
                                   const vc::messages::MessageSearchCriteria& criteria, QWidget* parent)
    : CSearchProgressDialog({"Vellumcrest - Searching Messages", "Searching Message %1 of %2:",
                             kMsgSearchThreadName, "CMsgSearchDialog::OnInitDialog", false},
                            parent),
      engine_(engine), criteria_(criteria)
{}

// The worker uses criteria_ and results_, which are destroyed before the base class, so it must be
// stopped here.
CMsgSearchDialog::~CMsgSearchDialog()
{
    StopWorker();
}

std::size_t CMsgSearchDialog::RunSearch(const std::atomic<bool>& stop)
{
    vc::messages::search::MessageSearchThread(engine_, criteria_, stop, *this, results_);
    return results_.found_ids.size();
}
