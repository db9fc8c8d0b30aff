// The unique-id key of a document, from its name and folders or from a path text.
#include "ui/documents/model/vellumcrest_document.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/options/text_fold.h"

// The name comes first and the folders follow in their given order, all in lower case: name "Plan"
// in {"Office", "Work"} gives {"plan", "office", "work"}. An empty name adds no entry, which
// leaves a key of folders alone.
void VellumcrestDocument::BuildUniqueIDFolders(std::string_view name, const std::vector<std::string>& folders,
                                               std::vector<std::string>& out)
{
    out.clear();
    out.reserve(folders.size() + 1);
    if (!name.empty())
        out.push_back(LowerCase(std::string(name)));
    for (const std::string& folder : folders)
        out.push_back(LowerCase(folder));
}

// Splits at backslashes after dropping one leading one: "\Office\Work\Plan" gives the folders
// Office and Work and the name Plan.
void VellumcrestDocument::MakeUniqueID(std::string_view path_text, std::vector<std::string>& out)
{
    if (!path_text.empty() && path_text.front() == '\\')
        path_text.remove_prefix(1);
    std::vector<std::string> pieces;
    for (;;) {
        const std::size_t separator = path_text.find('\\');
        // At the last piece separator is npos and substr takes the rest. A trailing backslash thus
        // yields an empty last piece, meaning an empty name.
        pieces.emplace_back(path_text.substr(0, separator));
        if (separator == std::string_view::npos)
            break;
        path_text.remove_prefix(separator + 1);
    }
    // At least one folder and a name piece are required; a text without an inner separator is
    // fatal.
    if (pieces.size() < 2)
        VC_FATAL("VellumcrestDocument::MakeUniqueID");
    const std::string name = std::move(pieces.back());
    pieces.pop_back();
    BuildUniqueIDFolders(name, pieces, out);
}

VellumcrestDocument::PathMatch VellumcrestDocument::MatchPath(const std::vector<std::string>& folders,
                                                              std::string_view name,
                                                              std::size_t folders_without_case) const
{
    const std::vector<std::string> held = GetPathFolders();
    if (held.size() != folders.size())
        return PathMatch::kOtherPath;
    const std::string held_name = GetDocumentName();
    bool same = held_name == name;
    if (!same && !EqualWithoutCase(held_name, std::string(name)))
        return PathMatch::kOtherPath;
    // A case difference does not end the loop, because a later folder may still make it another
    // path.
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i] == folders[i])
            continue;
        if (!EqualWithoutCase(held[i], folders[i]))
            return PathMatch::kOtherPath;
        // The first folders_without_case folders may differ in case and still match. With 1, held
        // {"Office", "Work"} against {"office", "Work"} is kSame, against {"office", "work"}
        // kCaseOnly.
        if (i >= folders_without_case)
            same = false;
    }
    return same ? PathMatch::kSame : PathMatch::kCaseOnly;
}
