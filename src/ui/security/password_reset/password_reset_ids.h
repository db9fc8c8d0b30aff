#pragma once
// The control ids of the password-reset enrolment dialog.
inline constexpr int kIdResetCapsLock = 1112;
inline constexpr int kIdResetMask = 1113;
inline constexpr int kIdResetReadMe = 1389;
inline constexpr int kIdResetAttention = 1497;
inline constexpr int kIdResetQuestions[] = {1401, 1405, 1406, 1407, 1033};
inline constexpr int kIdResetAnswers[] = {1284, 1339, 1348, 1357, 1378};
// The image of the general strip beside a text that must be read first.
inline constexpr int kResetAttentionImage = 56;
