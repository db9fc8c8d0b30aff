#include "ui/documents/work_files/changed_viewing_copies.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/documents/state/doc_state.h"

#include <sys/stat.h>

namespace {

// Looked at without opening it, so a pipe in its place holds nothing up.
bool IsPresent(const QString& path)
{
    struct stat status
    {
    };
    return ::lstat(path.toStdString().c_str(), &status) == 0;
}

} // namespace

namespace vc::documents {

std::vector<bool> FindChangedViewingCopies(const CDocState& state, const std::vector<std::int64_t>& ids,
                                           const QStringList& paths, bool& cancelled)
{
    if (ids.size() != static_cast<std::size_t>(paths.size()))
        VC_FATAL("FindChangedViewingCopies");
    cancelled = false;
    std::vector<bool> changed(ids.size(), false);
    std::vector<std::int64_t> to_check;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // The write bit tells nothing: an editor may lift it to save and
        // put it back.
        if (!IsPresent(paths[static_cast<qsizetype>(i)]))
            continue;
        to_check.push_back(ids[i]);
        positions.push_back(i);
    }
    if (to_check.empty())
        return changed;
    std::vector<bool> checked;
    state.FindChangedWorkFiles(to_check, checked, cancelled);
    if (checked.size() != to_check.size())
        VC_FATAL("FindChangedViewingCopies");
    for (std::size_t k = 0; k < to_check.size(); ++k)
        changed[positions[k]] = checked[k];
    return changed;
}

} // namespace vc::documents
