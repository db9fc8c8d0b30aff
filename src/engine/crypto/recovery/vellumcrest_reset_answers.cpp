/*
 * Empties out before reading the lists, so out must not be an element of either one; normalizing
 * runs once, over the joined text.
 */
#include "engine/crypto/recovery/vellumcrest_reset_answers.h"

void MakePasswordResetAnswersText(const std::vector<ObfuscatedString>& questions,
                                  const std::vector<ObfuscatedString>& answers, ObfuscatedString& out)
{
    out.Empty();
    for (const ObfuscatedString& question : questions)
        out.Append(question);
    for (const ObfuscatedString& answer : answers)
        out.Append(answer);
    out.Normalize();
}
