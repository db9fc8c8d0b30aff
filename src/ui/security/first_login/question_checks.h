#pragma once
// The checks Next makes on the five personal questions and secret answers
// before they may protect the pass phrase: questions 1 to 5 in row order,
// then answers 1 to 5; the first failure decides. Comparisons work on
// normalised copies (lower case, letters and digits only) that are wiped when
// they go; an empty normalised pass phrase is contained in nothing.
#include <optional>
#include <vector>

class ObfuscatedString;

namespace vc::security {

struct QuestionRefusal
{
    int row = 0;         // 0 to 4
    bool answer = false; // at the answer field, else at the question box
    const char* title = nullptr;
    const char* text = nullptr;
};

// Nothing when all ten pass. Fatal unless five questions and five answers.
std::optional<QuestionRefusal> CheckQuestionsAndAnswers(const std::vector<ObfuscatedString>& questions,
                                                        const std::vector<ObfuscatedString>& answers,
                                                        const ObfuscatedString& passphrase);

} // namespace vc::security
