/*
 * Splits the files to check into the parallel arrays CChecksumDialog takes, runs it modally in
 * compare mode and copies its flags into the outcome, index for index.
 */
#include "ui/documents/checksum/dialog_work_file_checker.h"

#include "ui/components/dialogs/control_ids.h"
#include "ui/documents/checksum/checksum_dialog.h"

int DialogWorkFileChecker::CheckWorkFiles(const std::vector<vc::documents::WorkFileToCheck>& files,
                                          bool test_delta, vc::documents::WorkFileCheckOutcome& outcome)
{
    std::vector<std::int64_t> ids;
    std::vector<std::string> names;
    std::vector<int> descriptors;
    // The dialog reads copies: the state's lists stay as they are.
    std::vector<std::vector<std::uint32_t>> lists;
    for (const vc::documents::WorkFileToCheck& file : files) {
        ids.push_back(file.object_id);
        names.push_back(file.path);
        descriptors.push_back(file.descriptor);
        lists.push_back(file.checksums);
    }
    std::vector<std::vector<std::uint32_t>*> list_pointers;
    // Pointers are taken only after the last push_back, since growing the outer vector could move
    // its elements.
    for (auto& list : lists)
        list_pointers.push_back(&list);

    // Outlives the dialog, which stops it as it goes.
    QtDelayTimer own_delay;
    CChecksumDialog dialog(engine_, ids, names, descriptors, list_pointers, true, test_delta, parent_);
    dialog.SetWorkerServices(waits_, delay_ != nullptr ? *delay_ : own_delay);
    // The outcome is left untouched here, so callers must look at the result before reading it.
    if (dialog.DoModal() == kKilledResult)
        return kKilled;

    outcome = vc::documents::WorkFileCheckOutcome{};
    outcome.cancelled = dialog.cancel_requested();
    // A cancel wins even when the worker had already handled the last file.
    outcome.completed = dialog.completed() && !outcome.cancelled;
    outcome.changed.resize(files.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        outcome.changed[i] = dialog.GetChanged(i);
    // GetDeltaCandidate is fatal on a dialog made without the delta flag; delta_candidates then
    // stays empty.
    if (test_delta) {
        outcome.delta_candidates.resize(files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            outcome.delta_candidates[i] = dialog.GetDeltaCandidate(i);
    }
    return kRan;
}
