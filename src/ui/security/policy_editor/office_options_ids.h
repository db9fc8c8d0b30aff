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
