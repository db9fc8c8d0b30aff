#pragma once
// Control ids and page templates of the account-recovery coordinator wizard
// (the ids are also the controls' object names).
namespace vc::security {

inline constexpr const char* kCoordinatorWizardTitle = "Vellumcrest - Account Recovery Coordinator Wizard";

// The page templates, which the wizard's navigation names.
inline constexpr int kCoordinatorUsersTemplate = 234;
inline constexpr int kCoordinatorAgentsTemplate = 235;
inline constexpr int kCoordinatorRequestTemplate = 236;
inline constexpr int kCoordinatorRecoverTemplate = 237;

inline constexpr int kIdCoordinatorAgentList = 1384;
inline constexpr int kIdCoordinatorAgentTotal = 1385;
inline constexpr int kIdCoordinatorThreshold = 1386;
inline constexpr int kIdCoordinatorDisclosed = 1387;
inline constexpr int kIdCoordinatorSendMessage = 1388;
inline constexpr int kIdCoordinatorDontSendMessage = 1121;
inline constexpr int kIdCoordinatorUserName = 1054;
inline constexpr int kIdCoordinatorPassphrase = 1437;

} // namespace vc::security
