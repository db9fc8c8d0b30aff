/*
 * Copies the office policy, guards access to its custom texts and packs the pass-phrase rules into
 * bytes. A warning kind doubles as the index of its text, so the warning methods use the same
 * array as GetText and SetText but with a tighter bound. Text changes go through SetText, which
 * sets the modified mark, while the snapshot reads the plain fields directly.
 */
#include "ui/security/office_options.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/components/warnings/warning_kinds.h"

#include <utility>

namespace {

std::size_t CheckedIndex(int index, int count, const char* function, const char* reason)
{
    // The range is tested on the signed value, since -1 cast to size_t first would become a huge
    // index.
    if (index < 0 || index >= count)
        VC_FATAL_TEXT(function, reason);
    return static_cast<std::size_t>(index);
}

} // namespace

COfficeOptions::COfficeOptions(const COfficeOptions& other) : vellumcrest_serialized_object()
{
    *this = other;
    // Must follow the assignment, which copies the other object's version too.
    version = 0;
}

const std::string& COfficeOptions::GetText(int type) const
{
    return texts_[CheckedIndex(type, kPolicyTextCount, "COfficeOptions::GetText", "unknown text type")];
}

void COfficeOptions::SetText(int type, std::string text)
{
    std::string& stored =
        texts_[CheckedIndex(type, kPolicyTextCount, "COfficeOptions::SetText", "unknown text type")];
    // Storing an equal text returns early and leaves modified_ as it was.
    if (stored == text)
        return;
    stored = std::move(text);
    modified_ = true;
}

const std::string& COfficeOptions::GetCustomWarningText(int kind) const
{
    return texts_[CheckedIndex(kind, kWarningKindCount, "COfficeOptions::GetCustomWarningText",
                               "unknown warning kind")];
}

void COfficeOptions::SetCustomWarningText(int kind, std::string text)
{
    // The tighter check comes first: 18 and 19 are fatal here although SetText accepts them.
    SetText(static_cast<int>(CheckedIndex(kind, kWarningKindCount, "COfficeOptions::SetCustomWarningText",
                                          "unknown warning kind")),
            std::move(text));
}

void COfficeOptions::GetWarningText(int kind, std::string& text) const
{
    const std::string& custom = texts_[CheckedIndex(kind, kWarningKindCount, "COfficeOptions::GetWarningText",
                                                    "unknown warning kind")];
    if (!custom.empty()) {
        text = custom;
        return;
    }
    LoadRTF(WarningTextResourceId(kind), nullptr, text);
}

void COfficeOptions::GetPassphrasePolicySnapshotData(ClearBuffer& out) const
{
    if (!PolicySet)
        VC_FATAL("COfficeOptions::GetPassphrasePolicySnapshotData");
    ClearBuffer snapshot;
    for (const std::int32_t value : {ReuseWindowMonths, MinimumPasswordLength}) {
        // The unsigned cast keeps the shifts well defined for -1. A value of 8 gives 08 00 00 00,
        // and INT_MAX gives FF FF FF 7F.
        const auto bits = static_cast<std::uint32_t>(value);
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                       static_cast<std::uint8_t>(bits >> 16),
                                       static_cast<std::uint8_t>(bits >> 24)};
        snapshot.Append(bytes, 4);
    }
    // The bytes carry no names, so position alone identifies a flag and reordering this list
    // changes the format.
    for (const bool rule : {DisallowKnownValues, DisallowDictionaryWords, AllowPhrases, DoQualityCheck,
                            DoBidirectionalChecks}) {
        const std::uint8_t byte = rule ? 1 : 0;
        snapshot.Append(&byte, 1);
    }
    out = snapshot;
}

std::unique_ptr<vellumcrest_serialized_object> CreateOfficeOptionsCallback()
{
    return std::make_unique<COfficeOptions>();
}

std::uint32_t GetOfficeOptionsClassTag()
{
    return COfficeOptions::kClassTag;
}
