#include "ui/users/manager/section_name_checks.h"

SectionNameCheck CheckSectionName(const QString& name, const QString& current_name, bool subsection,
                                  const SectionNameTaken& taken)
{
    const QString title =
        subsection ? QStringLiteral("Invalid Subsection Name") : QStringLiteral("Invalid Section Name");
    if (name.isEmpty())
        return {SectionNameVerdict::Refused, title,
                subsection ? QStringLiteral("Subsection name cannot be empty")
                           : QStringLiteral("Section name cannot be empty")};
    if (name == current_name)
        return {SectionNameVerdict::Unchanged, {}, {}};
    if (taken && taken(name.toStdString()))
        return {SectionNameVerdict::Refused, title,
                subsection ? QStringLiteral("Subsection name is already in use")
                           : QStringLiteral("Section name is already in use")};
    return {};
}
