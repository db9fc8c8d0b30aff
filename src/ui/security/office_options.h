#pragma once
// The office security policy: one settings object per office that a security
// officer edits and every client of the office obeys. It travels serialized
// (class tag 0x10014, written as version 2, versions 1 and 2 read) inside the
// office data that the officer signs.
//
// The object holds values and checks no ranges: the policy editor keeps them
// in range, and each consumer reads the special values (-1 "never", INT_MAX
// "unlimited") as documented per field. Its own logic is the defaults, the
// copy, the stored form, the security-level texts, the password-reset
// question list with its change tracking and the pass-phrase policy snapshot.
//
// Custom texts come from the office and are outside input: they are handed on
// as bytes and shown only through the bounded RTF reader. A malformed stream
// is the serializer's refusal (the half-read object is then discarded).
// Fatal: a warning kind outside 0 to 17, a text type outside 0 to 19, and the
// snapshot of a policy that no officer has set.
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Warning kinds 0 to 17 are the text types 0 to 17 (the login warning is 17).
inline constexpr int kWarningKindCount = 18;
// Text types 0 to 19: the warnings and read-me texts, then 18 the welcome
// document and 19 the welcome message.
inline constexpr int kPolicyTextCount = 20;
inline constexpr int kPolicyTextLoginWarning = 17;

class COfficeOptions : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10014;
    static constexpr std::uint32_t kMinimumClassVersion = 1;
    static constexpr std::uint32_t kClassVersion = 2;

    COfficeOptions() = default;
    // Copies every field, Modified and PolicySet included; the copy was never
    // read, so its class version is 0.
    COfficeOptions(const COfficeOptions& other);
    // Assignment copies the class version too.
    COfficeOptions& operator=(const COfficeOptions& other) = default;
    ~COfficeOptions() override = default;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    // Plain values; the editor writes them and marks the policy Modified.
    bool PolicySet = false;                 // configured by a security officer
    std::int32_t SecurityLevel = -1;        // 0, 1 or 2; -1 not chosen
    std::int32_t KeyExpiryMonths = 24;      // -1: keys never expire
    std::int32_t PasswordResetMode = 0;     // 0 disabled, 1 enabled, 2 optional
    std::int32_t AccountRecoveryMode = 0;   // as PasswordResetMode
    std::int32_t RecoveryThreshold = 2;     // agents needed
    std::int32_t RecoveryTotal = 2;         // agents chosen at enrolment
    std::int32_t SecureDeleteProcedure = 1; // 0 "DoD 5220.22-M", 1 "Pseudorandom Data"
    std::int32_t SecureDeleteIterations = 1;
    bool UseEFS = false;
    bool AllowExport = true;
    bool AllowEmail = true;
    bool AllowArchive = true;
    bool AllowPrint = true;
    bool AllowEmailNotification = true;
    bool AllowExportToOffice = true;
    bool AllowRememberPassword = true;
    bool DisplayLoginWarning = false; // from class version 2
    bool AllowWarningSuppression = true;
    bool AllowSecureDeleteSkip = true;
    std::int32_t InactivityTimeoutMaximum = 60; // minutes; 0 or less: not forced
    std::int32_t PasswordExpiryDays = -1;       // -1: never
    std::int32_t ReuseWindowMonths = INT_MAX;   // INT_MAX: whole history; -1: rule off
    std::int32_t MinimumPasswordLength = 8;
    bool DisallowKnownValues = true;
    bool DisallowDictionaryWords = true;
    bool AllowPhrases = true;
    bool DoQualityCheck = true;
    bool DoBidirectionalChecks = true;
    bool ForceUpgrade = true;

    bool IsModified() const { return modified_; }
    void SetModified(bool modified) { modified_ = modified; }

    // The names the warning dialogs read.
    bool GetAllowSuppression() const { return AllowWarningSuppression; }
    void SetAllowSuppression(bool allow) { AllowWarningSuppression = allow; }
    bool GetDisplayLoginWarning() const { return DisplayLoginWarning; }
    void SetDisplayLoginWarning(bool display) { DisplayLoginWarning = display; }
    int GetKeyExpiryMonths() const { return KeyExpiryMonths; }
    void SetKeyExpiryMonths(int months) { KeyExpiryMonths = months; }

    // The custom text of a type 0 to 19 (empty: the built-in text is used).
    // Setting a different text marks the policy Modified.
    const std::string& GetText(int type) const;
    void SetText(int type, std::string text);
    // The same for the warning kinds 0 to 17.
    const std::string& GetCustomWarningText(int kind) const;
    void SetCustomWarningText(int kind, std::string text);
    // The text a warning of the kind shows: the custom text, or the built-in
    // text when the custom one is empty.
    void GetWarningText(int kind, std::string& text) const;
    // The same for a policy or, when it is null, the built-in policy; a type
    // outside 0 to 17 is fatal (the welcome texts have their own getters).
    static void GetWarningText(const COfficeOptions* policy, int type, std::string& text);
    // The type's custom text is set; null is the built-in policy (false). A
    // type outside 0 to 17 is fatal.
    static bool IsWarningCustom(const COfficeOptions* policy, int type);

    // Each text type's text: the custom one, or the built-in text when it is
    // empty (rich text, but for the plain-text welcome message).
    std::string GetEditWarningText() const;
    std::string GetViewWarningText() const;
    std::string GetImportWarningText() const;
    std::string GetExportWarningText() const;
    std::string GetWorkWarningText() const;
    std::string GetSecureDeleteWarningText() const;
    std::string GetTrustListWarningText() const;
    std::string GetKeyGenerationWarningText() const;
    std::string GetKeyRecoveryWarningText() const;
    std::string GetAccountRecoveryWarningText() const;
    std::string GetUnsafePathWarningText() const;
    std::string GetKeyTrustLevelWarningText() const;
    std::string GetRememberPasswordWarningText() const;
    std::string GetEmailWarningText() const;
    std::string GetPasswordReadMeText() const;
    std::string GetPasswordResetReadMeText() const;
    std::string GetAccountRecoveryReadMeText() const;
    std::string GetLoginWarningText() const;
    std::string GetWelcomeDocumentText() const;
    std::string GetWelcomeMessageText() const;

    // Each text type's custom text; null counts as empty, and the empty text
    // puts the built-in one back. A different text marks the policy Modified.
    // (A text holding zero bytes goes through SetText.)
    void SetEditWarningText(const char* text);
    void SetViewWarningText(const char* text);
    void SetImportWarningText(const char* text);
    void SetExportWarningText(const char* text);
    void SetWorkWarningText(const char* text);
    void SetSecureDeleteWarningText(const char* text);
    void SetTrustListWarningText(const char* text);
    void SetKeyGenerationWarningText(const char* text);
    void SetKeyRecoveryWarningText(const char* text);
    void SetAccountRecoveryWarningText(const char* text);
    void SetUnsafePathWarningText(const char* text);
    void SetKeyTrustLevelWarningText(const char* text);
    void SetRememberPasswordWarningText(const char* text);
    void SetEmailWarningText(const char* text);
    void SetPasswordReadMeText(const char* text);
    void SetPasswordResetReadMeText(const char* text);
    void SetAccountRecoveryReadMeText(const char* text);
    void SetLoginWarningText(const char* text);
    void SetWelcomeDocumentText(const char* text);
    void SetWelcomeMessageText(const char* text);

    // One row of the policy summary.
    struct Line
    {
        std::string label;
        std::string value;
        bool indented = false;
    };
    // The policy as aligned plain text: every row's value starts at the same
    // column, for a fixed-pitch font. With the header, who changed the policy
    // last (the date as the caller formatted it); with password section only,
    // just the pass-phrase rules. A mode or procedure outside the values the
    // summary names is shown as its number, with a trace-log line.
    static void ToString(const COfficeOptions& policy, std::string& text, bool with_header,
                         const std::string& user_name, const std::string& full_name, const std::string& date,
                         bool password_section_only);

    // "AES-256, ECC-NISTK571, HMAC-SHA512" for level 2; empty for a level
    // other than 0, 1, 2.
    std::string GetSecurityLevelText() const;
    void GetSecurityLevelParts(std::string& algorithm, std::string& mac, std::string& curve) const;
    std::string GetCurveName() const;

    // The sixteen built-in questions, sorted by bytes.
    static void GetDefaultPasswordResetQuestions(std::vector<std::string>& out);
    // The custom list when it is in force, else the built-in one; sorted.
    void GetPasswordResetQuestions(std::vector<std::string>& out) const;
    // Compares the sorted new list with the list in force; a difference puts
    // the sorted new list in force as the custom one and marks Modified.
    void SetPasswordResetQuestions(const std::vector<std::string>& questions);
    // Puts the built-in list back in force (the custom one emptied); marks
    // Modified when a custom list was in force.
    void UseDefaultPasswordResetQuestions();
    bool GetUseCustomQuestions() const { return use_custom_questions_; }
    const std::vector<std::string>& GetCustomQuestions() const { return custom_questions_; }

    // Compared in the given order with the stored (sorted) list, so the same
    // names in another order mark Modified too; stored sorted without case.
    void SetDefaultRecoveryAgents(const std::vector<std::string>& agents);
    const std::vector<std::string>& GetDefaultRecoveryAgents() const { return default_recovery_agents_; }

    // 13 bytes: ReuseWindowMonths and MinimumPasswordLength (4 bytes each,
    // little-endian), then one byte each for the five rule flags. Fatal when
    // PolicySet is false.
    void GetPassphrasePolicySnapshotData(ClearBuffer& out) const;

private:
    bool modified_ = false;
    bool use_custom_questions_ = false;
    std::vector<std::string> custom_questions_;
    std::vector<std::string> default_recovery_agents_;
    std::array<std::string, kPolicyTextCount> texts_;
};

// The engine's callback for a new default policy.
std::unique_ptr<vellumcrest_serialized_object> CreateOfficeOptionsCallback();
// The class tag of the policy, for the engine's readers.
std::uint32_t GetOfficeOptionsClassTag();
