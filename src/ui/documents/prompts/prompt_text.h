#pragma once
// Small text helpers of the document prompts.
#include <QString>

#include <cstdint>
#include <string>

// The name part of a path: what follows its last '\' or '/' (the whole text
// when it has neither).
QString FileNamePart(const QString& path);

// Digit grouping of counts and sizes. The prompts use the user's locale
// (NumberFormat) unless given another grouping.
using PromptNumberFormat = std::string (*)(std::int64_t value);
QString GroupedNumber(std::int64_t value, PromptNumberFormat format);
