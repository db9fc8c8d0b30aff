#pragma once
// The control ids of the key management dialog.
inline constexpr int kIdManageKeysGenerate = 1025;
inline constexpr int kIdManageKeysFingerprint = 1163;
inline constexpr int kIdManageKeysList = 1244;
inline constexpr int kIdManageKeysLevel = 1426;
