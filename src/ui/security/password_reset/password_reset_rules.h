#pragma once
// The rules a password-reset enrolment's questions and answers must meet,
// each answered as the balloon that reports a broken one. Texts are compared
// exactly; the answer rules and the "must not contain your password" rules
// compare normalised texts (lower case, letters and digits only), so that an
// answer cannot be guessed from a near copy of the question, of another
// answer or of the pass phrase. A pass phrase without letters or digits
// refuses nothing.
//
// Also the list the question boxes offer: the policy's questions in the
// order of a permutation of their indices (the engine's, different at each
// opening), without empty entries (the office's data; each is logged and
// skipped).
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vc::security {

struct ResetRuleFailure
{
    const char* title;
    const char* text;
};

inline constexpr int kResetQuestionCount = 5;

// One question box's text against the questions accepted before it.
std::optional<ResetRuleFailure> CheckResetQuestion(const ObfuscatedString& question,
                                                   const std::vector<ObfuscatedString>& accepted,
                                                   const ObfuscatedString& passphrase);
// One answer against its row's question and the answers accepted before it.
std::optional<ResetRuleFailure> CheckResetAnswer(const ObfuscatedString& answer,
                                                 const ObfuscatedString& question,
                                                 const std::vector<ObfuscatedString>& accepted,
                                                 const ObfuscatedString& passphrase);

// The questions in the permutation's order. False when the permutation is
// not one of the list's indices (a broken engine answer).
bool PermutedResetQuestions(const std::vector<std::string>& questions,
                            const std::vector<std::int32_t>& permutation, std::vector<std::string>& offered);

} // namespace vc::security
