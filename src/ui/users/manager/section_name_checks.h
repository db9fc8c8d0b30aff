#pragma once
// The rules a section or subsection name passes in the user manager's name
// prompt. Names are compared exactly as typed: no trimming, letter case
// counts. An unchanged name is no rename at all (the prompt closes as
// Cancel), even one stored before the character rule; a new name holds no
// ";" and no control character (the office's rule for section names); a
// section name must be new among the office's sections, a subsection name
// new among its own section's subsections.
#include <QString>

#include <functional>
#include <string>

enum class SectionNameVerdict {
    Accepted,
    Unchanged,
    Refused,
};

struct SectionNameCheck
{
    SectionNameVerdict verdict = SectionNameVerdict::Accepted;
    QString title; // of the refusal balloon
    QString text;
};

// Answers whether the name is already a section name (for a section) or a
// subsection name of the parent section (for a subsection).
using SectionNameTaken = std::function<bool(const std::string& name)>;

SectionNameCheck CheckSectionName(const QString& name, const QString& current_name, bool subsection,
                                  const SectionNameTaken& taken);
