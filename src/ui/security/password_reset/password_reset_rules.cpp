/*
 * Judges the texts of an enrolment one at a time and prepares the questions on offer. Both checks
 * return the first broken rule, or nullopt when the text passes. They keep nothing between calls,
 * so the caller collects the accepted texts and hands them in again. Emptiness is tested first,
 * then likeness to other texts, and the pass phrase last.
 */
#include "ui/security/password_reset/password_reset_rules.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <algorithm>

namespace vc::security {

namespace {

ObfuscatedString Normalized(const ObfuscatedString& text)
{
    ObfuscatedString normalized(text);
    normalized.Normalize();
    return normalized;
}

bool ContainsPassphrase(const ObfuscatedString& normalized_text, const ObfuscatedString& passphrase)
{
    const ObfuscatedString normalized_passphrase = Normalized(passphrase);
    // A pass phrase such as "!?!" normalises to nothing, and the first test then settles the
    // result without a search for an empty text.
    return !normalized_passphrase.IsEmpty() && normalized_text.ContainsNoCase(normalized_passphrase);
}

} // namespace

std::optional<ResetRuleFailure> CheckResetQuestion(const ObfuscatedString& question,
                                                   const std::vector<ObfuscatedString>& accepted,
                                                   const ObfuscatedString& passphrase)
{
    if (question.IsEmpty())
        return ResetRuleFailure{"Invalid Question", "All questions must be filled in."};
    for (const ObfuscatedString& earlier : accepted)
        if (question.Compare(earlier) == 0)
            return ResetRuleFailure{"Duplicate Question", "All questions must be unique."};
    if (ContainsPassphrase(Normalized(question), passphrase))
        return ResetRuleFailure{"Invalid Question", "Questions must not contain your password."};
    return std::nullopt;
}

std::optional<ResetRuleFailure> CheckResetAnswer(const ObfuscatedString& answer,
                                                 const ObfuscatedString& question,
                                                 const std::vector<ObfuscatedString>& accepted,
                                                 const ObfuscatedString& passphrase)
{
    if (answer.IsEmpty())
        return ResetRuleFailure{"Invalid Answer", "All answers must be filled in."};
    const ObfuscatedString normalized = Normalized(answer);
    // An answer such as "--" passes the test above but has nothing left to compare, so it is
    // refused here.
    if (normalized.IsEmpty())
        return ResetRuleFailure{"Invalid Answer", "Answers must contain at least one letter or number."};
    // "Pet's name?" and "pets NAME" both become "petsname", so that answer is refused for that
    // question.
    if (normalized.Compare(Normalized(question)) == 0)
        return ResetRuleFailure{"Invalid Answer", "The answer must not be the same as the question."};
    for (const ObfuscatedString& earlier : accepted)
        if (normalized.Compare(Normalized(earlier)) == 0)
            return ResetRuleFailure{"Duplicate Answer", "All answers must be unique."};
    if (ContainsPassphrase(normalized, passphrase))
        return ResetRuleFailure{"Invalid Answer", "Answers must not contain your password."};
    return std::nullopt;
}

bool PermutedResetQuestions(const std::vector<std::string>& questions,
                            const std::vector<std::int32_t>& permutation, std::vector<std::string>& offered)
{
    if (permutation.size() != questions.size())
        return false;
    // With equal sizes, indices in range and no repeats, each question is named exactly once. For
    // three questions, {0, 2, 2} fails at the second 2.
    std::vector<bool> seen(questions.size(), false);
    for (const std::int32_t index : permutation) {
        if (index < 0 || static_cast<std::size_t>(index) >= questions.size() || seen[index])
            return false;
        seen[index] = true;
    }
    // Cleared only after the whole permutation has passed, so a refused call leaves the caller's
    // list as it was.
    offered.clear();
    for (const std::int32_t index : permutation) {
        if (questions[index].empty()) {
            LogMessage(
                "PasswordResetEnrollmentDialog: an empty question of the security policy is not offered");
            continue;
        }
        offered.push_back(questions[index]);
    }
    return true;
}

} // namespace vc::security
