#pragma once
// The text a password reset derives its keys from: every question in order,
// then every answer in order, reduced to lower-case letters and digits, so
// that answers given again with other case, blanks or punctuation still match.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <vector>

void MakePasswordResetAnswersText(const std::vector<ObfuscatedString>& questions,
                                  const std::vector<ObfuscatedString>& answers, ObfuscatedString& out);
