/*
 * Turns plain facts about a document and its selected rows into the set of enabled commands,
 * keeping nothing between calls. Everything starts disabled and is only switched on: first the
 * commands that need a selection, then, past an early return for read-only documents and Readers,
 * the two that change the document.
 */
#include "ui/documents/versions/version_button_states.h"

VersionButtonStates VersionButtonStatesFor(const VersionDocumentFacts& document,
                                           const VersionSelectionFacts& selection)
{
    VersionButtonStates states;
    if (selection.count >= 1) {
        states.details = selection.count == 1;
        if (selection.first_ready && !document.busy) {
            const bool one = selection.count == 1;
            states.view = one;
            states.export_version = one;
            states.archive = one;
            // The second row alone is tested here because the enclosing condition already requires
            // the first to be ready.
            states.compare = selection.count == 2 && selection.second_ready && document.comparable;
        }
    }
    if (document.read_only || document.access == VersionsAccess::Reader)
        return states;
    // The selection plays no part, so Import can be on with no row selected.
    const bool import = !document.unsynchronized && !document.has_incomplete && !document.open_for_editing;
    states.import = import;
    if (document.access == VersionsAccess::Manager)
        states.rollback = selection.count == 1 && !selection.first_is_newest && !document.open_for_editing &&
                          !document.busy;
    return states;
}

bool IsComparableVersionName(const QString& document_name)
{
    static const char* const kExtensions[] = {"doc", "txt",  "rtf",  "htm",    "html",   "wps",
                                              "cpp", "c",    "h",    "rc",     "vcproj", "cs",
                                              "asp", "aspx", "asax", "config", "sql"};
    const QString name = document_name.toLower();
    // Only the last dot counts: "a.TXT" gives "txt" and matches, "a.txt.bak" gives "bak" and does
    // not.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString extension = name.mid(dot + 1);
    for (const char* known : kExtensions)
        if (extension == QLatin1String(known))
            return true;
    return false;
}
