// The rules of the enrolment's questions and answers, each with the balloon
// it shows, and the order the question boxes offer.
#include "ui/security/password_reset/password_reset_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vc::security {
namespace {

// Lets the tables below hold plain literals while the checks receive their own string type; an
// empty list gives an empty vector.
std::vector<ObfuscatedString> Secure(const std::vector<const char*>& texts)
{
    std::vector<ObfuscatedString> secure;
    for (const char* text : texts)
        secure.emplace_back(text);
    return secure;
}

// Folds title and text into one string so that a table row checks both at once, for example
// "Duplicate Question: All questions must be unique." Wrapping the title in std::string makes the
// plus signs join texts.
std::string Outcome(const std::optional<ResetRuleFailure>& failure)
{
    return failure ? std::string(failure->title) + ": " + failure->text : "accepted";
}

// Questions are compared with one another exactly, but searched for the pass phrase in a folded
// form; the rows about case and punctuation pin down that difference.
TEST(PasswordResetRules, QuestionsAreRefusedEmptyExactlyRepeatedOrHoldingThePassPhrase)
{
    const struct
    {
        const char* what;
        const char* question;
        // The questions accepted before this one; a repeat is looked for only among them.
        std::vector<const char*> accepted;
        // A pass phrase that is empty, or has only punctuation such as "?!", must not trigger the
        // rule: nothing is left of it after folding, and an empty text is contained in every
        // question. For "lamp post", neither capitals nor a hyphen in place of the space hides it.
        const char* passphrase;
        const char* outcome;
    } cases[] = {
        {"empty", "", {}, "lamp post", "Invalid Question: All questions must be filled in."},
        {"same text twice",
         "Your first pet?",
         {"Your first pet?"},
         "",
         "Duplicate Question: All questions must be unique."},
        {"differs in case", "your first pet?", {"Your first pet?"}, "", "accepted"},
        {"differs in punctuation", "Your first pet", {"Your first pet?"}, "", "accepted"},
        {"holds the pass phrase, folded",
         "Where is the LAMP-POST?",
         {},
         "lamp post",
         "Invalid Question: Questions must not contain your password."},
        {"pass phrase of punctuation only", "Why ?!", {}, "?!", "accepted"},
        {"no pass phrase", "A question", {}, "", "accepted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome(CheckResetQuestion(ObfuscatedString(c.question), Secure(c.accepted),
                                             ObfuscatedString(c.passphrase))),
                  c.outcome)
            << c.what;
}

// Unlike questions, answers are compared without case, spaces and punctuation: "REX", "r e x" and
// "Rex!" all count as "rex". An answer with no letter or digit, such as "?! -", would leave
// nothing to compare and is refused with its own message.
TEST(PasswordResetRules, AnswersAreComparedInTheirNormalisedForm)
{
    const struct
    {
        const char* what;
        const char* answer;
        // The answer's own question, compared in the same form, so leaving out the question mark
        // does not make "Your first pet" a different text.
        const char* question;
        std::vector<const char*> accepted;
        const char* passphrase;
        const char* outcome;
    } cases[] = {
        {"empty", "", "Pet?", {}, "", "Invalid Answer: All answers must be filled in."},
        {"punctuation only",
         "?! -",
         "Pet?",
         {},
         "",
         "Invalid Answer: Answers must contain at least one letter or number."},
        {"the question without its mark",
         "Your first pet",
         "Your first pet?",
         {},
         "",
         "Invalid Answer: The answer must not be the same as the question."},
        {"differs in case", "REX", "Pet?", {"rex"}, "", "Duplicate Answer: All answers must be unique."},
        {"differs in spaces", "r e x", "Pet?", {"rex"}, "", "Duplicate Answer: All answers must be unique."},
        {"differs in punctuation",
         "Rex!",
         "Pet?",
         {"rex"},
         "",
         "Duplicate Answer: All answers must be unique."},
        {"holds the pass phrase",
         "my lamp-post",
         "Where?",
         {},
         "Lamp Post",
         "Invalid Answer: Answers must not contain your password."},
        {"pass phrase of punctuation only", "rex", "Pet?", {}, "...", "accepted"},
        {"a different answer", "tom", "Pet?", {"rex"}, "lamp", "accepted"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome(CheckResetAnswer(ObfuscatedString(c.answer), ObfuscatedString(c.question),
                                           Secure(c.accepted), ObfuscatedString(c.passphrase))),
                  c.outcome)
            << c.what;
}

// Each permutation entry is an index into the questions, and the offer is built in that order.
TEST(PasswordResetRules, TheOfferFollowsThePermutationWithoutEmptyQuestions)
{
    const std::vector<std::string> questions = {"a?", "", "c?", "c?"};
    std::vector<std::string> offered;
    // Traced: 3 gives "c?", 1 is empty and skipped, 0 gives "a?", 2 gives the second "c?".
    // Repeated questions are kept, only empty ones go.
    ASSERT_TRUE(PermutedResetQuestions(questions, {3, 1, 0, 2}, offered));
    EXPECT_EQ(offered, (std::vector<std::string>{"c?", "a?", "c?"}));

    // Four ways not to be a permutation of 0 to 3: one entry short, 2 twice with 3 absent, 4 past
    // the end, and a negative index. Each must be rejected, not used as an index.
    const std::vector<std::vector<std::int32_t>> broken = {
        {0, 1, 2}, {0, 1, 2, 2}, {0, 1, 2, 4}, {-1, 0, 1, 2}};
    for (const auto& permutation : broken)
        EXPECT_FALSE(PermutedResetQuestions(questions, permutation, offered));
}

} // namespace
} // namespace vc::security
