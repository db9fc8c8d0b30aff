// An import batch is kept in the session state, which is read back at every
// session start: a batch whose path list the state could not read back would
// lock the user out of every later session, so it is refused before it is
// stored.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "ui/backup/iterator/vellumcrest_file_iterator.h"
#include "ui/documents/controller/doc_interface.h"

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
