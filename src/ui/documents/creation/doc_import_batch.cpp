// An import batch is kept in the session state, which is read back at every
// session start: a batch whose path list the state could not read back would
// lock the user out of every later session, so it is refused before it is
// stored. Before it starts, the files its listing left out are named.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/creation/import_left_out.h"
#include "ui/shell/actions/action_pump.h"
#include "ui/shell/central/central_interface.h"

namespace {

const char* const kTooManyFilesBox =
    "There are too many files to import in one batch.\nPlease import fewer files at a time.";

} // namespace

std::int64_t CDocInterface::StoreImportBatch(std::unique_ptr<VellumcrestFileIterator> iterator,
                                             std::unique_ptr<DocumentCreateSettings> settings,
                                             const char* operation)
{
    if (!iterator->CanBeStored()) {
        LogMessageFormat("%s - a batch of %d files is too large to store", operation,
                         iterator->GetPathCount());
        Ask(QString::fromLatin1(kTooManyFilesBox), PromptIcon::None, PromptButtons::Ok);
        return 0;
    }
    return GetStateObject().AddFileIterator(std::move(iterator), std::move(settings));
}

bool CDocInterface::StartImportBatch(std::unique_ptr<VellumcrestFileIterator> iterator, CreateWizRun& run,
                                     std::uint32_t owner, const char* nothing_to_import_box,
                                     const char* operation)
{
    const std::vector<VellumcrestFileIterator::UnlistedFile>& left_out = iterator->GetUnlistedFiles();
    if (!left_out.empty()) {
        const std::string root = iterator->GetKind() == VellumcrestFileIterator::kDirectory
                                     ? iterator->GetRootDirectory()
                                     : std::string();
        Ask(vc::documents::ImportLeftOutNotice(left_out, root), PromptIcon::Warning, PromptButtons::Ok);
        if (!IsCreateSessionUsable()) {
            ports_.central.Pump().OwnerFailed(owner);
            return false;
        }
    }
    if (nothing_to_import_box != nullptr && iterator->GetPathCount() == 0) {
        Ask(QString::fromLatin1(nothing_to_import_box), PromptIcon::None, PromptButtons::Ok);
        EndCreateAfterBox(run);
        return false;
    }
    const std::int64_t batch = StoreImportBatch(
        std::move(iterator), std::make_unique<DocumentCreateSettings>(std::move(run.settings)), operation);
    if (batch == 0) {
        EndCreateAfterBox(run);
        return false;
    }
    if (!ImportNextFile(batch, owner, false)) {
        ports_.central.Pump().OwnerFailed(owner);
        return false;
    }
    ports_.central.Pump().PostPumpActions();
    return true;
}
