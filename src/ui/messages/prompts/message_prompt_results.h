#pragma once
// The answers of the message prompts beyond the common ones of
// prompt_results.h (Yes 1, No and Cancel 2, -2 when killed).
inline constexpr int kIdSelectedMessages = 1399;
inline constexpr int kIdAllMessages = 1174;
