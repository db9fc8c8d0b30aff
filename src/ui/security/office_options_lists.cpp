// The security-level texts and the two lists of the policy: the
// password-reset questions and the default recovery agents.
#include "ui/security/office_options.h"

#include "ui/shell/options/text_fold.h"

#include <algorithm>

namespace {

struct LevelTexts
{
    const char* algorithm;
    const char* curve;
    const char* mac;
};

// The position in the table is the security level, so the rows must keep their order; adding one
// widens the range LevelOf accepts.
constexpr LevelTexts kLevels[] = {
    {"AES-128", "ECC-NISTK283", "HMAC-SHA256"},
    {"AES-192", "ECC-NISTK409", "HMAC-SHA384"},
    {"AES-256", "ECC-NISTK571", "HMAC-SHA512"},
};

// Gives null for a level outside the table, including the default -1, so callers must test the
// result before reading it.
const LevelTexts* LevelOf(std::int32_t level)
{
    if (level < 0 || level >= static_cast<std::int32_t>(std::size(kLevels)))
        return nullptr;
    return &kLevels[level];
}

// Questions are ordered by their bytes, case-sensitively.
void SortQuestions(std::vector<std::string>& questions)
{
    std::sort(questions.begin(), questions.end());
}

} // namespace

std::string COfficeOptions::GetSecurityLevelText() const
{
    const LevelTexts* texts = LevelOf(SecurityLevel);
    if (texts == nullptr)
        return {};
    // The first part is wrapped in std::string because + cannot join two char pointers.
    return std::string(texts->algorithm) + ", " + texts->curve + ", " + texts->mac;
}

// The out parameters run algorithm, mac, curve, while the text above puts the curve before the
// MAC. An unknown level empties all three, so no earlier value survives.
void COfficeOptions::GetSecurityLevelParts(std::string& algorithm, std::string& mac, std::string& curve) const
{
    const LevelTexts* texts = LevelOf(SecurityLevel);
    algorithm = texts ? texts->algorithm : "";
    mac = texts ? texts->mac : "";
    curve = texts ? texts->curve : "";
}

std::string COfficeOptions::GetCurveName() const
{
    const LevelTexts* texts = LevelOf(SecurityLevel);
    return texts ? texts->curve : "";
}

void COfficeOptions::GetDefaultPasswordResetQuestions(std::vector<std::string>& out)
{
    out = {
        "What are the first few words from the chorus of my favorite song?",
        "What happens to the main character in my favorite movie?",
        "What is my best childhood memory?",
        "What is my favorite book?",
        "What is my favorite hobby?",
        "What is my pet peeve?",
        "What is the item I most like to collect?",
        "What is the name of my favorite musical group?",
        "What is the name of my favorite pet?",
        "What is the name of my favorite piece of music?",
        "What is the name of the my favorite teacher?",
        "What is the name of the person who influenced me the most?",
        "What job would I most want to do?",
        "What place would I most like to visit?",
        "What was my favorite childhood toy?",
        "Who is my favorite author?",
    };
    // SetPasswordResetQuestions compares this list element by element with a sorted one, so it
    // must come out in the same order.
    SortQuestions(out);
}

void COfficeOptions::GetPasswordResetQuestions(std::vector<std::string>& out) const
{
    if (!use_custom_questions_) {
        GetDefaultPasswordResetQuestions(out);
        return;
    }
    out = custom_questions_;
    // Sorting the copy again makes the result independent of the order in which the custom list is
    // held.
    SortQuestions(out);
}

void COfficeOptions::SetPasswordResetQuestions(const std::vector<std::string>& questions)
{
    std::vector<std::string> in_force;
    GetPasswordResetQuestions(in_force);
    // Sorting a copy first means the same questions in another order count as no change.
    // Duplicates are kept and do count. An empty list given while the built-in one is in force
    // differs from it and becomes a custom list with no questions.
    std::vector<std::string> sorted = questions;
    SortQuestions(sorted);
    if (sorted == in_force)
        return;
    // Once a custom list is in force it stays, even if it equals the built-in one.
    modified_ = true;
    use_custom_questions_ = true;
    custom_questions_ = std::move(sorted);
}

void COfficeOptions::UseDefaultPasswordResetQuestions()
{
    // The flag must be tested before it is cleared; a second call finds it false and marks
    // nothing.
    if (use_custom_questions_)
        modified_ = true;
    use_custom_questions_ = false;
    custom_questions_.clear();
}

void COfficeOptions::SetDefaultRecoveryAgents(const std::vector<std::string>& agents)
{
    // With "Adam", "Zoe" stored, passing "Zoe", "Adam" sets the mark although the sort below
    // leaves the same list.
    if (agents != default_recovery_agents_)
        modified_ = true;
    default_recovery_agents_ = agents;
    SortWithoutCase(default_recovery_agents_);
}
