/*
 * Changes and looks up a user's options: warning switches, sound paths, hidden filters and trusted
 * file extensions. A new object gets the built-in trust list first and then loads its local
 * options. The setters raise changed_ only when a value really differs.
 */
#include "ui/shell/options/user_options.h"

#include "ui/shell/options/text_fold.h"

#include <algorithm>

const char* WarningShowFlagLabel(WarningShowFlag flag)
{
    switch (flag) {
    case WarningShowFlag::Edit:
        return "Show Edit Warning";
    case WarningShowFlag::View:
        return "Show View Warning";
    case WarningShowFlag::Import:
        return "Show Import Warning";
    case WarningShowFlag::Export:
        return "Show Export Warning";
    case WarningShowFlag::Work:
        return "Show Work Warning";
    case WarningShowFlag::SecureDelete:
        return "Show Secure Delete Warning";
    case WarningShowFlag::KeyTrustLevel:
        return "Show Key Trust Level Warning";
    case WarningShowFlag::Email:
        return "Show Email Warning";
    }
    // Reached only for a value outside the enumerators above.
    return "";
}

COptions::COptions()
{
    SetDefaultTrustList();
    LoadLocalOptions();
}

void COptions::SetShowWarning(WarningShowFlag flag, bool show)
{
    bool& stored = items_.show_warning[Index(flag)];
    if (stored == show)
        return;
    stored = show;
    changed_ = true;
}

void COptions::SetSoundPath(std::string LocalItems::*path, const std::string& value)
{
    if (local_.*path == value)
        return;
    local_.*path = value;
    changed_ = true;
}

bool COptions::IsFilterHidden(std::int32_t filter_id) const
{
    return std::find(items_.hidden_filters.begin(), items_.hidden_filters.end(), filter_id) !=
           items_.hidden_filters.end();
}

void COptions::SetDefaultTrustList()
{
    static const char* const kBuiltIn[] = {"avi", "bmp", "doc", "gif", "htm", "html", "jpg", "mp3", "mpeg",
                                           "mpg", "pdf", "ppt", "psd", "rtf", "txt",  "xls", "zip"};
    // Appends without clearing, so a second call would double the built-in entries.
    items_.trust_list.insert(items_.trust_list.end(), std::begin(kBuiltIn), std::end(kBuiltIn));
    SortWithoutCase(items_.trust_list);
}

void COptions::AddTrustedExtension(const std::string& extension)
{
    for (const std::string& entry : items_.trust_list)
        if (EqualWithoutCase(entry, extension))
            return;
    // Stored in lower case because IsTrustedFileType folds only the file's extension and then
    // looks for an exact match.
    items_.trust_list.push_back(LowerCase(extension));
    SortWithoutCase(items_.trust_list);
    changed_ = true;
}

// With the restriction on, "report.PDF" is looked up as "pdf", while "readme" and "readme." have
// no extension and are not trusted.
bool COptions::IsTrustedFileType(const std::string& name) const
{
    if (!items_.trusted_types_only)
        return true;
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos)
        return false;
    // Both separators count: names come from this system and from Windows peers.
    const std::size_t separator = name.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: in "dir.d/readme" the dot is at 3 and
    // the separator at 5, so the file has no extension.
    if (separator != std::string::npos && separator > dot)
        return false;
    const std::string extension = LowerCase(name.substr(dot + 1));
    if (extension.empty())
        return false;
    return std::find(items_.trust_list.begin(), items_.trust_list.end(), extension) !=
           items_.trust_list.end();
}
