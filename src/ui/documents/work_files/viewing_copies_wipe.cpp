// Viewing copies let go (a document marked for deletion, restored, or
// deleted by someone else): the program wrote them read-only, so one the
// user made writable and changed holds the user's work. Such a copy is asked
// about as View asks about it, or kept; the others are wiped.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/controller/doc_interface.h"
#include "ui/documents/work_files/new_work_files.h"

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
    CDocState& state = GetStateObject();
    QStringList unchanged;
    std::vector<std::int64_t> writable_ids;
    QStringList writable_paths;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const QString& path = paths[static_cast<qsizetype>(i)];
        // Still read-only (or gone): as the program left it.
        if (vc::documents::IsReadOnlyWorkFile(path.toStdString())) {
            unchanged.append(path);
        } else {
            writable_ids.push_back(ids[i]);
            writable_paths.append(path);
        }
    }

    QStringList chosen;
    QStringList left;
    if (!writable_ids.empty()) {
        // A check the user stopped leaves every copy changed: each is asked
        // about or kept.
        std::vector<bool> changed;
        bool cancelled = false;
        state.CheckWorkFilesChanged(writable_ids, changed, cancelled);
        if (changed.size() != writable_ids.size())
            VC_FATAL("CDocInterface::ReleaseViewingCopies");
        if (!IsSessionUp() || (cancelled && allow_cancel))
            return false;
        const PromptButtons buttons = allow_cancel ? PromptButtons::YesNoCancel : PromptButtons::YesNo;
        for (std::size_t k = 0; k < writable_ids.size(); ++k) {
            const QString& path = writable_paths[static_cast<qsizetype>(k)];
            if (!changed[k]) {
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
    }

    // The checks and questions ran the event loop: an entry something else
    // forgot meanwhile is not forgotten twice.
    std::vector<std::int64_t> present;
    for (const std::int64_t id : ids)
        if (state.HasWork(id))
            present.push_back(id);
    state.RemoveWork(present);
    wipe = unchanged + chosen;
    if (kept != nullptr)
        *kept = left;
    return true;
}
