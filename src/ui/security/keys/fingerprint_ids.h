#pragma once
// The control ids of the fingerprint sheet's pages and the signature dialog,
// as their layouts name them. Each control carries its id as its object name
// too, so tests and the routing find it by either.
inline constexpr int kIdFingerprintUserName = 1054;
inline constexpr int kIdFingerprintFullName = 1447;
inline constexpr int kIdFingerprintOfficeName = 1003;

// The key page (template 143).
inline constexpr int kFingerprintKeyTemplate = 143;
inline constexpr int kIdKeyNumber = 1158;
inline constexpr int kIdKeyType = 1159;
inline constexpr int kIdDateCreated = 1161;
inline constexpr int kIdExpiryDate = 1162;
inline constexpr int kIdFingerprintHex = 1163;
inline constexpr int kIdFingerprintWords = 1164;

// The trust page (template 6).
inline constexpr int kFingerprintTrustTemplate = 6;
inline constexpr int kIdTrustIcon = 1209;
inline constexpr int kIdTrustLevelText = 1210;
inline constexpr int kIdTrustPathList = 1214;
inline constexpr int kIdSignatureList = 1514;
inline constexpr int kIdTrustPathFingerprint = 1499;
inline constexpr int kIdSignatureFingerprint = 1487;

// The recovery page (template 243).
inline constexpr int kFingerprintRecoveryTemplate = 243;
inline constexpr int kIdRecoveryAgentTotal = 1385;
inline constexpr int kIdRecoveryAgentsRequired = 1386;
inline constexpr int kIdRecoveryAgentList = 1400;

// The signature dialog (template 119).
inline constexpr int kSignatureTemplate = 119;
inline constexpr int kIdSignatureSignerFingerprint = 1163;
inline constexpr int kIdSigningDate = 1165;
inline constexpr int kIdSignatureVerified = 1166;
inline constexpr int kIdSignatureNote = 1171;
