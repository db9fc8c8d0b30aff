// Viewing copies let go (a document marked for deletion, restored, deleted
// or rolled back): the program wrote them read-only, so one that no longer
// holds what it wrote holds the user's work, even when the editor that saved
// it made it read-only again. Such a copy is asked about as View asks about
// it, or kept; the others are wiped.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/work_files/changed_viewing_copies.h"

namespace {

const char* const kViewingCopyChanged =
    "The viewing copy of the following document has changed on disk:\n\n%1\n\nDo you wish to abort the "
    "changes?\n\nIf you answer No, the file stays where it is, as a file of your own.";

} // namespace

bool CDocInterface::ReleaseViewingCopies(const std::vector<std::int64_t>& ids, const QStringList& paths,
                                         ChangedViewingCopy changed_copy, QStringList& wipe,
                                         QStringList* kept)
{
    if (ids.size() != static_cast<std::size_t>(paths.size()))
        VC_FATAL("CDocInterface::ReleaseViewingCopies");
    wipe.clear();
    if (kept != nullptr)
        kept->clear();
    const bool allow_cancel = changed_copy == ChangedViewingCopy::AskOrCancel;
    bool cancelled = false;
    const std::vector<bool> changed =
        vc::documents::FindChangedViewingCopies(GetStateObject(), ids, paths, cancelled);
    if (!IsSessionUp() || (cancelled && allow_cancel))
        return false;

    // A check the user stopped leaves every copy it would have read changed:
    // each is asked about or kept.
    QStringList chosen;
    QStringList left;
    const PromptButtons buttons = allow_cancel ? PromptButtons::YesNoCancel : PromptButtons::YesNo;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QString& path = paths[static_cast<qsizetype>(i)];
        if (!changed[i]) {
            chosen.append(path);
            continue;
        }
        if (changed_copy == ChangedViewingCopy::Keep) {
            left.append(path);
            continue;
        }
        const PromptAnswer answer =
            Ask(QString::fromLatin1(kViewingCopyChanged).arg(path), PromptIcon::Warning, buttons);
        if (!IsSessionUp() || (allow_cancel && answer != PromptAnswer::Yes && answer != PromptAnswer::No))
            return false;
        if (answer == PromptAnswer::Yes)
            chosen.append(path);
        else
            left.append(path);
    }

    // The checks and questions ran the event loop: an entry something else
    // forgot meanwhile is not forgotten twice.
    CDocState& state = GetStateObject();
    std::vector<std::int64_t> present;
    for (const std::int64_t id : ids)
        if (state.HasWork(id))
            present.push_back(id);
    state.RemoveWork(present);
    wipe = chosen;
    if (kept != nullptr)
        *kept = left;
    return true;
}
