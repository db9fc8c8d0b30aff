/*
 * Answers with the session's loaded policy or, when that is null, with one shared built-in policy
 * made on first use.
 */
#include "ui/components/session_ports/central_interface.h"

const COfficeOptions& CCentralInterface::GetOfficeOptions() const
{
    const COfficeOptions* loaded = GetLoadedOfficeOptions();
    return loaded != nullptr ? *loaded : DefaultOfficeOptions();
}

const COfficeOptions& CCentralInterface::DefaultOfficeOptions()
{
    static const COfficeOptions built_in;
    return built_in;
}
