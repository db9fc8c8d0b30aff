#pragma once
// Which viewing copies (work files of documents not checked out, written
// read-only by the program) hold work of the user's: those that no longer
// match the checksum list recorded when the program wrote them, whether
// still writable or read-only again (an editor may lift the mark to save
// and put it back). The change check runs once for all of them, so a
// command that lets many go shows one progress dialog at most; it opens
// each file without waiting on a pipe and reads regular files only.
#include <QStringList>

#include <cstdint>
#include <vector>

class CDocState;

namespace vc::documents {

// One flag per entry of ids (entries of state; their files in paths, in the
// same order): true for a copy the user changed. A copy gone holds nothing
// of the user's: false, and nothing is read. cancelled: the user
// stopped the check, which leaves every copy it would have read changed; a
// check that the session's end killed does the same. The state records
// nothing of what the check found.
std::vector<bool> FindChangedViewingCopies(const CDocState& state, const std::vector<std::int64_t>& ids,
                                           const QStringList& paths, bool& cancelled);

} // namespace vc::documents
