/*
 * Finds a warning's text by its kind: the custom text if one is set, otherwise the built-in RTF
 * resource. Each access goes through CheckedKind, which turns the kind into an array index.
 */
#include "ui/components/session_ports/office_options.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/components/warnings/warning_kinds.h"

#include <utility>

namespace {

std::size_t CheckedKind(int kind, const char* function)
{
    // Tested while still signed, since -1 cast to size_t would become a huge index.
    if (kind < 0 || kind >= kWarningKindCount)
        VC_FATAL_TEXT(function, "unknown warning kind");
    return static_cast<std::size_t>(kind);
}

} // namespace

const std::string& COfficeOptions::GetCustomWarningText(int kind) const
{
    return custom_texts_[CheckedKind(kind, "COfficeOptions::GetCustomWarningText")];
}

void COfficeOptions::SetCustomWarningText(int kind, std::string text)
{
    custom_texts_[CheckedKind(kind, "COfficeOptions::SetCustomWarningText")] = std::move(text);
}

void COfficeOptions::GetWarningText(int kind, std::string& text) const
{
    const std::string& custom = custom_texts_[CheckedKind(kind, "COfficeOptions::GetWarningText")];
    // An empty custom text counts as none, so setting an empty string brings the built-in text
    // back.
    if (!custom.empty()) {
        text = custom;
        return;
    }
    LoadRTF(WarningTextResourceId(kind), nullptr, text);
}
