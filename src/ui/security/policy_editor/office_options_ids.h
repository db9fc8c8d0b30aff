#pragma once
// The control ids of the security policy editor's pages, as their layouts
// name them, and the texts the editor shows. Each control carries its id as
// its object name too, so tests and the routing find it by either. A number
// field set through a spin control is one QSpinBox carrying the field's id.
#include <climits>

namespace vc::security {

// The keys page (template 217).
inline constexpr int kOfficeOptionsKeyTemplate = 217;
inline constexpr int kIdKeyExpiry = 1475;
inline constexpr int kIdKeyExpiryMonths = 1425;
inline constexpr int kIdEnablePasswordReset = 1523;
inline constexpr int kIdQuestionsList = 1546;
inline constexpr int kIdAddQuestion = 1172;
inline constexpr int kIdEditQuestion = 1421;
inline constexpr int kIdRemoveQuestion = 1251;
inline constexpr int kIdResetQuestions = 1232;
inline constexpr int kIdEnableAccountRecovery = 1335;
inline constexpr int kIdRecoveryTotal = 1285;
inline constexpr int kIdRecoveryThreshold = 1444;
inline constexpr int kIdDefaultAgentsList = 1356;
inline constexpr int kIdChooseAgents = 1414;

// The passwords page (template 218).
inline constexpr int kOfficeOptionsPassphraseTemplate = 218;
inline constexpr int kIdPasswordExpiry = 1522;
inline constexpr int kIdPasswordExpiryDays = 1428;
inline constexpr int kIdDisallowReuse = 1347;
inline constexpr int kIdReuseWindow = 1393;
inline constexpr int kIdMinimumLength = 1286;
inline constexpr int kIdDisallowKnownValues = 1354;
inline constexpr int kIdDisallowDictionaryWords = 1337;
inline constexpr int kIdAllowPhrases = 1392;
inline constexpr int kIdDoQualityChecks = 1355;
inline constexpr int kIdDoBidirectionalChecks = 1336;
inline constexpr int kIdForceUpgrade = 1474;
inline constexpr int kIdForceUpgradeText = 1395;

// The miscellaneous page (template 219).
inline constexpr int kOfficeOptionsMiscTemplate = 219;
inline constexpr int kIdSecureDeleteProcedure = 1402;
inline constexpr int kIdSecureDeleteIterations = 1427;
inline constexpr int kIdForceInactivityTimeout = 1541;
inline constexpr int kIdInactivityMinutes = 1280;
inline constexpr int kIdUseEfs = 1473;
inline constexpr int kIdAllowSecureDeleteSkip = 1550;
inline constexpr int kIdAllowRememberPassword = 1350;
inline constexpr int kIdDisplayLoginWarning = 1059;
inline constexpr int kIdAllowWarningSuppression = 1534;
inline constexpr int kIdAllowExport = 1547;
inline constexpr int kIdAllowArchive = 1548;
inline constexpr int kIdAllowEmail = 1549;
inline constexpr int kIdAllowPrint = 1521;
inline constexpr int kIdAllowEmailNotification = 1449;
inline constexpr int kIdAllowExportToOffice = 1058;
inline constexpr int kIdTextsList = 1545;
inline constexpr int kIdImportText = 1544;
inline constexpr int kIdExportText = 1235;
inline constexpr int kIdViewText = 1543;
inline constexpr int kIdResetText = 1048;

// The security level page (template 230).
inline constexpr int kOfficeOptionsSecurityLevelTemplate = 230;
inline constexpr int kIdLevelAes128 = 1535;
inline constexpr int kIdLevelAes192 = 1156;
inline constexpr int kIdLevelAes256 = 1536;
inline constexpr int kIdLevelIntroduction = 1068;

// The policy summary (template 220).
inline constexpr int kOfficeOptionsSummaryTemplate = 220;
inline constexpr int kIdSummaryText = 1525;
inline constexpr int kIdSummaryLabel = 1358;

// The Help command every page answers.
inline constexpr int kIdHelpCommand = 57670;

inline constexpr const char* kPolicyCaption = "Vellumcrest - Security Policy";
inline constexpr const char* kPolicyWizardCaption = "Vellumcrest - Security Policy Wizard";
inline constexpr const char* kPolicyMessageCaption = "Vellumcrest";
inline constexpr const char* kKeyPolicyTab = "Key Policy";
inline constexpr const char* kPasswordPolicyTab = "Password Policy";
inline constexpr const char* kMiscellaneousTab = "Miscellaneous";
inline constexpr const char* kDiscardChangesText = "Are you sure you want to discard your changes?";
inline constexpr const char* kCancelWizardText = "If you cancel now you will not be able to connect to "
                                                 "Vellumcrest at this time.\nAre you sure you want to "
                                                 "cancel?";

// The stored value of the reuse choice "Unlimited": the whole history.
inline constexpr int kReuseUnlimited = INT_MAX;

} // namespace vc::security
