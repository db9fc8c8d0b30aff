/*
 * Decides whether five questions and five answers are acceptable and returns the first refusal
 * found, or nothing. CheckQuestionsAndAnswers normalises the pass phrase once, then passes every
 * question through CheckQuestionRow before any answer reaches CheckAnswerRow. Each row is compared
 * only with the rows above it, so of two clashing rows the lower one is refused. The caller's
 * texts are never changed, since the comparisons work on copies.
 */
#include "ui/security/first_login/question_checks.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

namespace vc::security {

namespace {

constexpr int kQuestionRows = 5;

// Normalize works in place, hence the copy.
ObfuscatedString NormalizedCopy(const ObfuscatedString& text)
{
    ObfuscatedString copy(text);
    copy.Normalize();
    return copy;
}

bool ContainsAcceptedPassphrase(const ObfuscatedString& normalized,
                                const ObfuscatedString& normalized_passphrase)
{
    // A pass phrase of punctuation alone, such as "!!!", normalises to nothing; the first test
    // keeps it from matching every text.
    return !normalized_passphrase.IsEmpty() && normalized.ContainsNoCase(normalized_passphrase);
}

std::optional<QuestionRefusal> CheckQuestionRow(int row, const std::vector<ObfuscatedString>& questions,
                                                const ObfuscatedString& normalized_passphrase)
{
    if (questions[row].IsEmpty())
        return QuestionRefusal{row, false, "Invalid Question", "All questions must be filled in."};
    const ObfuscatedString normalized = NormalizedCopy(questions[row]);
    for (int earlier = 0; earlier < row; ++earlier) {
        // "First pet?" in row 0 and "first pet" in row 2 both become "firstpet", so row 2 is
        // refused.
        if (NormalizedCopy(questions[earlier]).Compare(normalized) == 0)
            return QuestionRefusal{row, false, "Duplicate Question", "All questions must be unique."};
    }
    if (ContainsAcceptedPassphrase(normalized, normalized_passphrase))
        return QuestionRefusal{row, false, "Invalid Question", "Questions must not contain your password."};
    return std::nullopt;
}

std::optional<QuestionRefusal> CheckAnswerRow(int row, const std::vector<ObfuscatedString>& questions,
                                              const std::vector<ObfuscatedString>& answers,
                                              const ObfuscatedString& normalized_passphrase)
{
    if (answers[row].IsEmpty())
        return QuestionRefusal{row, true, "Invalid Answer", "All answers must be filled in."};
    const ObfuscatedString normalized = NormalizedCopy(answers[row]);
    // An answer such as "---" is not empty as typed but has nothing left once normalised. Since
    // rows are checked in order, this also guarantees that the earlier answers in the loop below
    // are not empty, which the containment test relies on.
    if (normalized.IsEmpty())
        return QuestionRefusal{row, true, "Invalid Answer",
                               "Answers must contain at least one letter or number."};
    // Only the question of the same row is compared; an answer may equal another row's question.
    if (normalized.Compare(NormalizedCopy(questions[row])) == 0)
        return QuestionRefusal{row, true, "Invalid Answer",
                               "The answer must not be the same as the question."};
    for (int earlier = 0; earlier < row; ++earlier) {
        const ObfuscatedString other = NormalizedCopy(answers[earlier]);
        // Stricter than the test for questions: containment either way is a duplicate. "Rex" in
        // row 0 and "T-Rex" in row 1 become "rex" and "trex", so row 1 is refused, and so it is
        // with the two swapped.
        if (normalized.Contains(other) || other.Contains(normalized))
            return QuestionRefusal{row, true, "Duplicate Answer", "All answers must be unique."};
    }
    if (ContainsAcceptedPassphrase(normalized, normalized_passphrase))
        return QuestionRefusal{row, true, "Invalid Answer", "Answers must not contain your password."};
    return std::nullopt;
}

} // namespace

std::optional<QuestionRefusal> CheckQuestionsAndAnswers(const std::vector<ObfuscatedString>& questions,
                                                        const std::vector<ObfuscatedString>& answers,
                                                        const ObfuscatedString& passphrase)
{
    // The row checks index both vectors without testing the size, so this has to come first.
    if (questions.size() != kQuestionRows || answers.size() != kQuestionRows)
        VC_FATAL("CheckQuestionsAndAnswers");
    const ObfuscatedString normalized_passphrase = NormalizedCopy(passphrase);
    for (int row = 0; row < kQuestionRows; ++row) {
        if (auto refusal = CheckQuestionRow(row, questions, normalized_passphrase))
            return refusal;
    }
    // Reached only when all questions passed; an empty question in row 4 is therefore reported
    // before an empty answer in row 0.
    for (int row = 0; row < kQuestionRows; ++row) {
        if (auto refusal = CheckAnswerRow(row, questions, answers, normalized_passphrase))
            return refusal;
    }
    return std::nullopt;
}

} // namespace vc::security
