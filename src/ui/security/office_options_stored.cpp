// The stored form of the policy. The order differs from the declaration in
// three places (the questions flag before its list, DisplayLoginWarning
// before AllowRememberPassword, text 17 after texts 18 and 19); the two
// version-2 fields are always written and read only from version 2 on.
// Changing this order changes every office's signed office data.
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/security/office_options.h"

void COfficeOptions::bufferize(vellumcrest_serializer& serializer)
{
    const bool with_version_two = serializer.is_writing() || version > 1;
    serializer.bufferize(PolicySet);
    serializer.bufferize(SecurityLevel);
    serializer.bufferize(KeyExpiryMonths);
    serializer.bufferize(PasswordResetMode);
    serializer.bufferize(use_custom_questions_);
    serializer.bufferize(custom_questions_);
    serializer.bufferize(AccountRecoveryMode);
    serializer.bufferize(RecoveryThreshold);
    serializer.bufferize(RecoveryTotal);
    serializer.bufferize(default_recovery_agents_);
    serializer.bufferize(SecureDeleteProcedure);
    serializer.bufferize(SecureDeleteIterations);
    serializer.bufferize(UseEFS);
    serializer.bufferize(AllowExport);
    serializer.bufferize(AllowEmail);
    serializer.bufferize(AllowArchive);
    serializer.bufferize(AllowPrint);
    serializer.bufferize(AllowEmailNotification);
    serializer.bufferize(AllowExportToOffice);
    if (with_version_two)
        serializer.bufferize(DisplayLoginWarning);
    serializer.bufferize(AllowRememberPassword);
    serializer.bufferize(AllowWarningSuppression);
    serializer.bufferize(AllowSecureDeleteSkip);
    serializer.bufferize(InactivityTimeoutMaximum);
    for (int type = 0; type < kPolicyTextLoginWarning; ++type)
        serializer.bufferize(texts_[static_cast<std::size_t>(type)]);
    for (int type = kPolicyTextLoginWarning + 1; type < kPolicyTextCount; ++type)
        serializer.bufferize(texts_[static_cast<std::size_t>(type)]);
    if (with_version_two)
        serializer.bufferize(texts_[kPolicyTextLoginWarning]);
    serializer.bufferize(PasswordExpiryDays);
    serializer.bufferize(ReuseWindowMonths);
    serializer.bufferize(MinimumPasswordLength);
    serializer.bufferize(DisallowKnownValues);
    serializer.bufferize(DisallowDictionaryWords);
    serializer.bufferize(AllowPhrases);
    serializer.bufferize(DoQualityCheck);
    serializer.bufferize(DoBidirectionalChecks);
    serializer.bufferize(ForceUpgrade);
}
