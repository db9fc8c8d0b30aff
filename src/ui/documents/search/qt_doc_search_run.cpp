// The program's document search: CDocSearchDialog over the engine.
#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/ports/qt_document_dialogs.h"
#include "ui/documents/search/doc_search_dialog.h"

int QtDocumentDialogs::RunDocSearch(const DocSearchRequest& request, DocSearchOutcome& outcome)
{
    // Outlives the dialog, which stops it as it goes.
    QtDelayTimer delay;
    CDocSearchDialog dialog(engine_, request.user_name, request.criteria, request.parent);
    dialog.SetWorkerServices(waits_, delay);
    const int result = dialog.DoModal();
    // A killed dialog leaves the caller's outcome untouched; every other result, Cancel included,
    // replaces it whole.
    if (result == kKilledResult)
        return result;
    const vc::documents::search::DocSearchResults& results = dialog.results();
    outcome = DocSearchOutcome{};
    // The ids are copied whatever the result, so a run ended by Cancel can still hand over
    // documents found before it; completed, true for OK alone, tells the two apart.
    outcome.found_ids = results.found_ids;
    outcome.completed = result == kIdOk;
    outcome.skipped_by_stop = results.skipped_by_stop;
    outcome.skipped_not_downloaded = results.skipped_not_downloaded;
    return result;
}
