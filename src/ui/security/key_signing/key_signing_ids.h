#pragma once
// The control ids, texts and placement entries of the key signing dialogs,
// as their layouts name them. Each control carries its id as its object name
// too, so tests and the routing find it by either.
namespace vc::security {

// The confirmation of one signature (template 177); its key fields are the
// fingerprint key page's (fingerprint_ids.h).
inline constexpr int kKeySigningFingerprintTemplate = 177;
inline constexpr int kIdMyFingerprint = 1017;
inline constexpr int kIdAllowTransitiveTrust = 1478;

// The Key Signing dialog (template 147) and the on-demand dialog (template 175).
inline constexpr int kKeySigningTemplate = 147;
inline constexpr int kKeySigningOnDemandTemplate = 175;
inline constexpr int kIdKeySigningTree = 1042;
inline constexpr int kIdKeySigningFlatList = 1394;
inline constexpr int kIdKeySigningDetails = 32806;
inline constexpr int kIdKeySigningFingerprint = 32814;
inline constexpr int kIdSignKey = 32784;
inline constexpr int kIdIgnoreUntrusted = 1181;
inline constexpr int kIdRemoveUntrusted = 1063;
inline constexpr int kIdRemoveAllUntrusted = 1240;

// The window icon of both users dialogs (resource 136).
inline constexpr int kKeySigningIconResource = 136;

// The warning that explains key signing and indirect trust.
inline constexpr int kKeySigningWarning = 11;

// The placements, under "Dialog Settings".
inline constexpr const char* kKeySigningSettingsSection = "Dialog Settings";
inline constexpr const char* kKeySigningPlacementEntry = "Key Signing Dialog";
inline constexpr const char* kKeySigningOnDemandPlacementEntry = "Key Signing On Demand Dialog";

// The caption of every message these dialogs show.
inline constexpr const char* kKeySigningMessageCaption = "Vellumcrest";
inline constexpr const char* kOwnKeySelfSignedText = "Your own keys are automatically self-signed.";
inline constexpr const char* kUserNotEnabledText = "This user is not enabled.";

} // namespace vc::security
