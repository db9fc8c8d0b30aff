// The twenty texts of the policy by type: the warnings and read-me texts
// (types 0 to 17, rich text), the welcome document (18) and the welcome
// message (19, plain text). An empty custom text stands for the built-in one.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/components/warnings/load_rtf.h"
#include "ui/security/office_options.h"

namespace {

// These two numbers are the same type numbers that SetWelcomeDocumentText and
// SetWelcomeMessageText pass as literals, so each must change together with its setter.
constexpr int kWelcomeDocument = 18;
constexpr int kWelcomeMessage = 19;
// The built-in welcome document is rich text, the welcome message plain text.
constexpr int kWelcomeDocumentResourceId = 208;
constexpr int kWelcomeMessageResourceId = 203;
// Names the resource type for the one built-in text here that is not rich text; the welcome
// document is loaded without a type.
constexpr const char* kPlainTextResourceType = "TXT";

// Turns the output parameter of GetWarningText into a return value, so that the getters below can
// be single expressions.
std::string WarningText(const COfficeOptions& policy, int type)
{
    std::string text;
    policy.GetWarningText(type, text);
    return text;
}

// A null text counts as empty.
void SetCustomText(COfficeOptions& policy, int type, const char* text)
{
    // Setting an empty text drops the custom one: the getters then fall back to the built-in text.
    // Passing null to a setter therefore resets that text.
    policy.SetText(type, text != nullptr ? text : "");
}

// Valid types run from 0 to kWarningKindCount - 1. The caller passes its own name so that the
// fatal error names the public method and not this helper.
void CheckWarningType(int type, const char* function)
{
    if (type < 0 || type >= kWarningKindCount)
        VC_FATAL(function);
}

} // namespace

// For callers that may have no policy yet: null gives the built-in texts.
void COfficeOptions::GetWarningText(const COfficeOptions* policy, int type, std::string& text)
{
    // Checked before the null test, so a wrong type is fatal even when there is no policy.
    CheckWarningType(type, "COfficeOptions::GetWarningText");
    if (policy == nullptr) {
        // A default policy stands in for the missing one. The call goes to the overload without a
        // policy parameter, so this does not recurse, and the result is in text before the
        // temporary policy is gone.
        const COfficeOptions built_in;
        built_in.GetWarningText(type, text);
        return;
    }
    policy->GetWarningText(type, text);
}

// Without a policy nothing can be custom, so null gives false; GetWarningText takes the same null
// as the built-in text.
bool COfficeOptions::IsWarningCustom(const COfficeOptions* policy, int type)
{
    CheckWarningType(type, "COfficeOptions::IsWarningCustom");
    return policy != nullptr && !policy->GetText(type).empty();
}

// clang-format off
std::string COfficeOptions::GetEditWarningText() const { return WarningText(*this, 0); }
// The type number must be the one the matching setter uses, here 1 as in SetViewWarningText. A
// mismatch would compile and quietly show another warning's text.
std::string COfficeOptions::GetViewWarningText() const { return WarningText(*this, 1); }
std::string COfficeOptions::GetImportWarningText() const { return WarningText(*this, 2); }
std::string COfficeOptions::GetExportWarningText() const { return WarningText(*this, 3); }
std::string COfficeOptions::GetWorkWarningText() const { return WarningText(*this, 4); }
std::string COfficeOptions::GetSecureDeleteWarningText() const { return WarningText(*this, 5); }
std::string COfficeOptions::GetTrustListWarningText() const { return WarningText(*this, 6); }
std::string COfficeOptions::GetKeyGenerationWarningText() const { return WarningText(*this, 7); }
std::string COfficeOptions::GetKeyRecoveryWarningText() const { return WarningText(*this, 8); }
std::string COfficeOptions::GetAccountRecoveryWarningText() const { return WarningText(*this, 9); }
std::string COfficeOptions::GetUnsafePathWarningText() const { return WarningText(*this, 10); }
std::string COfficeOptions::GetKeyTrustLevelWarningText() const { return WarningText(*this, 11); }
std::string COfficeOptions::GetRememberPasswordWarningText() const { return WarningText(*this, 12); }
std::string COfficeOptions::GetEmailWarningText() const { return WarningText(*this, 13); }
std::string COfficeOptions::GetPasswordReadMeText() const { return WarningText(*this, 14); }
std::string COfficeOptions::GetPasswordResetReadMeText() const { return WarningText(*this, 15); }
std::string COfficeOptions::GetAccountRecoveryReadMeText() const { return WarningText(*this, 16); }
std::string COfficeOptions::GetLoginWarningText() const { return WarningText(*this, 17); }
// clang-format on

std::string COfficeOptions::GetWelcomeDocumentText() const
{
    std::string text = GetText(kWelcomeDocument);
    // The built-in document is loaded into the local copy only. The policy's own text stays empty,
    // so the document still counts as not custom, for instance in the summary.
    if (text.empty())
        LoadRTF(kWelcomeDocumentResourceId, text);
    return text;
}

std::string COfficeOptions::GetWelcomeMessageText() const
{
    std::string text = GetText(kWelcomeMessage);
    // Same fallback as the welcome document, but the resource type must be given because this text
    // is plain.
    if (text.empty())
        LoadRTF(kWelcomeMessageResourceId, kPlainTextResourceType, text);
    return text;
}

// clang-format off
void COfficeOptions::SetEditWarningText(const char* text) { SetCustomText(*this, 0, text); }
// The numbers are positions in the policy's text table, which the stored form and the summary
// labels also follow. Renumbering one setter would put its text under another label.
void COfficeOptions::SetViewWarningText(const char* text) { SetCustomText(*this, 1, text); }
void COfficeOptions::SetImportWarningText(const char* text) { SetCustomText(*this, 2, text); }
void COfficeOptions::SetExportWarningText(const char* text) { SetCustomText(*this, 3, text); }
void COfficeOptions::SetWorkWarningText(const char* text) { SetCustomText(*this, 4, text); }
void COfficeOptions::SetSecureDeleteWarningText(const char* text) { SetCustomText(*this, 5, text); }
void COfficeOptions::SetTrustListWarningText(const char* text) { SetCustomText(*this, 6, text); }
void COfficeOptions::SetKeyGenerationWarningText(const char* text) { SetCustomText(*this, 7, text); }
void COfficeOptions::SetKeyRecoveryWarningText(const char* text) { SetCustomText(*this, 8, text); }
void COfficeOptions::SetAccountRecoveryWarningText(const char* text) { SetCustomText(*this, 9, text); }
void COfficeOptions::SetUnsafePathWarningText(const char* text) { SetCustomText(*this, 10, text); }
void COfficeOptions::SetKeyTrustLevelWarningText(const char* text) { SetCustomText(*this, 11, text); }
void COfficeOptions::SetRememberPasswordWarningText(const char* text) { SetCustomText(*this, 12, text); }
void COfficeOptions::SetEmailWarningText(const char* text) { SetCustomText(*this, 13, text); }
void COfficeOptions::SetPasswordReadMeText(const char* text) { SetCustomText(*this, 14, text); }
void COfficeOptions::SetPasswordResetReadMeText(const char* text) { SetCustomText(*this, 15, text); }
void COfficeOptions::SetAccountRecoveryReadMeText(const char* text) { SetCustomText(*this, 16, text); }
void COfficeOptions::SetLoginWarningText(const char* text) { SetCustomText(*this, 17, text); }
void COfficeOptions::SetWelcomeDocumentText(const char* text) { SetCustomText(*this, 18, text); }
void COfficeOptions::SetWelcomeMessageText(const char* text) { SetCustomText(*this, 19, text); }
// clang-format on
