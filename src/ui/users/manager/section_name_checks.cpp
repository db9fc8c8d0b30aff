/*
 * Judges a section or subsection name typed in the prompt and returns the verdict with the
 * balloon's title and text. The subsection flag changes only the wording; which names count as
 * taken is up to the callback.
 */
#include "ui/users/manager/section_name_checks.h"

#include "engine/objects/users/vellumcrest_user_name_rules.h"

SectionNameCheck CheckSectionName(const QString& name, const QString& current_name, bool subsection,
                                  const SectionNameTaken& taken)
{
    const QString title =
        subsection ? QStringLiteral("Invalid Subsection Name") : QStringLiteral("Invalid Section Name");
    if (name.isEmpty())
        return {SectionNameVerdict::Refused, title,
                subsection ? QStringLiteral("Subsection name cannot be empty")
                           : QStringLiteral("Section name cannot be empty")};
    // Comes before the other rules because the current name is itself in use: "Sales" kept as
    // "Sales" is Unchanged, while "sales" goes on to the tests below.
    if (name == current_name)
        return {SectionNameVerdict::Unchanged, {}, {}};
    if (!vc::users::section_name_refusal(name.toStdString()).empty())
        return {SectionNameVerdict::Refused, title,
                subsection ? QStringLiteral("Subsection name cannot contain ; or control characters")
                           : QStringLiteral("Section name cannot contain ; or control characters")};
    if (taken && taken(name.toStdString()))
        return {SectionNameVerdict::Refused, title,
                subsection ? QStringLiteral("Subsection name is already in use")
                           : QStringLiteral("Section name is already in use")};
    // The default verdict is Accepted, with no texts.
    return {};
}
