// The checks of the five personal questions and answers: normalised copies
// (case and punctuation do not count), questions before answers, the first
// failure decides.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "ui/security/first_login/question_checks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace vc::security::question_checks_test {
namespace {

using Texts = std::array<const char*, 5>;

// A table of question and answer sets is run through CheckQuestionsAndAnswers, one parameterised
// test per entry. Entries start from two valid sets of five and usually replace a single row, so
// the expected refusal can be traced to that change. The test first compares whether there was a
// refusal, and then its row, its side (question or answer), its title and its text.
constexpr Texts kQuestions = {"What is my favorite book?", "Who is my favorite author?",
                              "What is my pet peeve?", "What is my favorite hobby?",
                              "What job would I most want to do?"};
constexpr Texts kAnswers = {"Ultramarine", "Kettering", "Saxophone", "Quokka", "Pemberton"};

// Keeps the order of the texts, so index n here is the row n that a refusal reports.
std::vector<ObfuscatedString> Masked(const Texts& texts)
{
    std::vector<ObfuscatedString> masked;
    for (const char* text : texts)
        masked.emplace_back(text);
    return masked;
}

// One input set with its expected outcome. The row, at_answer, title and text fields count only
// when refused is true; accepted entries fill them with 0, false and empty strings.
struct CheckCase
{
    const char* name;
    const char* passphrase;
    Texts questions;
    Texts answers;
    bool refused;
    int row;
    bool at_answer;
    const char* title;
    const char* text;
};

// Takes the array by value and changes the copy, so the shared valid sets stay intact. The row is
// zero-based and must be 0 to 4.
Texts With(Texts texts, int row, const char* text)
{
    texts[static_cast<std::size_t>(row)] = text;
    return texts;
}

// Spaces count as little as punctuation: "pet-peeve" equals "pet peeve", and "ultra-MARINE!"
// equals "Ultramarine". A duplicate is reported at the later row, so question 3 repeating question
// 2 gives row 3. Questions clash only when equal, but answers also when one contains the other, in
// either direction: "tering" in row 4 lies inside "Kettering" in row 1. A pass phrase with no
// letter or digit is left out of the search, as it would otherwise match everything.
const CheckCase kCases[] = {
    {"AllDifferentPass", "Blue-Sky 42", kQuestions, kAnswers, false, 0, false, "", ""},
    {"AnEmptyQuestion", "Blue-Sky 42", With(kQuestions, 2, ""), kAnswers, true, 2, false, "Invalid Question",
     "All questions must be filled in."},
    {"QuestionsEqualAfterNormalising", "Blue-Sky 42", With(kQuestions, 3, "what is MY pet-peeve"), kAnswers,
     true, 3, false, "Duplicate Question", "All questions must be unique."},
    {"AQuestionContainingAnotherIsNoDuplicate", "Blue-Sky 42",
     With(kQuestions, 1, "What is my favorite book? Why?"), kAnswers, false, 0, false, "", ""},
    {"AQuestionHoldingThePassPhraseInAnotherCase", "Blue-Sky 42",
     With(kQuestions, 4, "Is it BLUE SKY 42 today?"), kAnswers, true, 4, false, "Invalid Question",
     "Questions must not contain your password."},
    {"QuestionsAreCheckedBeforeAnswers", "Blue-Sky 42", With(kQuestions, 4, ""), With(kAnswers, 0, ""), true,
     4, false, "Invalid Question", "All questions must be filled in."},
    {"AnEmptyAnswer", "Blue-Sky 42", kQuestions, With(kAnswers, 1, ""), true, 1, true, "Invalid Answer",
     "All answers must be filled in."},
    {"AnAnswerOfPunctuationOnly", "Blue-Sky 42", kQuestions, With(kAnswers, 1, "?!- "), true, 1, true,
     "Invalid Answer", "Answers must contain at least one letter or number."},
    {"AnAnswerThatRepeatsItsQuestion", "Blue-Sky 42", kQuestions, With(kAnswers, 2, "what is my PET PEEVE"),
     true, 2, true, "Invalid Answer", "The answer must not be the same as the question."},
    {"AnswersDifferingInCaseAndPunctuation", "Blue-Sky 42", kQuestions, With(kAnswers, 3, "ultra-MARINE!"),
     true, 3, true, "Duplicate Answer", "All answers must be unique."},
    {"AnAnswerContainingAnEarlierOne", "Blue-Sky 42", kQuestions, With(kAnswers, 4, "Ultramarine blue"), true,
     4, true, "Duplicate Answer", "All answers must be unique."},
    {"AnAnswerContainedInAnEarlierOne", "Blue-Sky 42", kQuestions, With(kAnswers, 4, "tering"), true, 4, true,
     "Duplicate Answer", "All answers must be unique."},
    {"AnAnswerHoldingThePassPhraseWithOtherPunctuation", "Blue-Sky 42", kQuestions,
     With(kAnswers, 0, "my blue sky, 42!"), true, 0, true, "Invalid Answer",
     "Answers must not contain your password."},
    {"APunctuationOnlyPassPhraseRefusesNothing", "!?-- ..", With(kQuestions, 0, "!?-- .. ?"),
     With(kAnswers, 1, "Kettering !?-- .."), false, 0, false, "", ""},
};

class QuestionChecks : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(QuestionChecks, RefuseTheFirstFailureInRowOrder)
{
    const CheckCase& c = GetParam();
    const auto refusal =
        CheckQuestionsAndAnswers(Masked(c.questions), Masked(c.answers), ObfuscatedString(c.passphrase));
    ASSERT_EQ(refusal.has_value(), c.refused);
    // An accepted set has no refusal to look into, and reading through the empty optional would be
    // undefined.
    if (!refusal)
        return;
    EXPECT_EQ(refusal->row, c.row);
    EXPECT_EQ(refusal->answer, c.at_answer);
    EXPECT_STREQ(refusal->title, c.title);
    EXPECT_STREQ(refusal->text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuestionChecks, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             // The name becomes part of the test's name, so GoogleTest needs it to
                             // be unique and made of letters, digits or underscores.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vc::security::question_checks_test
