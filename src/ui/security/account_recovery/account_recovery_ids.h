#pragma once
// Control ids, images and settings of the account-recovery dialogs (the ids
// are also the controls' object names).
namespace vc::security {

inline constexpr int kIdRecoveryTree = 1042;
inline constexpr int kIdRecoveryFlatList = 1394;
inline constexpr int kIdRecoverySharesOnly = 1391;
inline constexpr int kIdRecoveryReadMe = 1389;
inline constexpr int kIdEnrollmentTotal = 1385;
inline constexpr int kIdEnrollmentThreshold = 1386;
inline constexpr int kIdRecoveryCountText = 1377;
inline constexpr int kIdRecoveryCountIcon = 1496;
inline constexpr int kIdRecoveryAttention = 1497;
inline constexpr int kIdRecoveryTrustIcon = 1209;
inline constexpr int kIdRecoveryTrustText = 1210;
inline constexpr int kIdRecoveryDetails = 32806;
inline constexpr int kIdRecoveryFingerprint = 32814;

// Images of the program's image list.
inline constexpr int kRecoveryTickImage = 54;
inline constexpr int kRecoveryCrossImage = 55;
inline constexpr int kRecoveryAttentionImage = 56;
// The trust strip's picture shown while no agent is chosen.
inline constexpr int kRecoveryNoAgentTrustImage = 4;

// The weakest trust level that sends a choice through key signing first.
inline constexpr int kRecoveryUntrustedLevel = 1;

// The policy text the Read Me button shows.
inline constexpr int kRecoveryReadMeWarning = 16;

inline constexpr const char* kRecoveryCaption = "Vellumcrest";
inline constexpr const char* kRecoverySettingsSection = "Dialog Settings";
inline constexpr const char* kRecoveryEnrollmentPlacementEntry = "Account Recovery Enrollment Dialog";

} // namespace vc::security
