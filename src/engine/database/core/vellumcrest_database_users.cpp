// The only way the object model reads a user record: public clones of the
// stored user, never its secrets.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/users/vellumcrest_user.h"

#include <cstring>

// Looks up stored users by name under the database lock and hands out a public clone or two flags,
// so the stored record itself stays inside each method. An unknown name gives null on the path the
// user source takes, goes to VC_FATAL_TEXT in get_safe_user, and sets both flags to false in
// is_user_enabled.
std::unique_ptr<vellumcrest_user> vellumcrest_database::find_safe_user(const std::string& name)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_user(name);
    if (!stored) {
        (void)vc::refuse("vellumcrest_database::find_safe_user", "user not found");
        return nullptr;
    }
    return stored->clone_public();
}

std::unique_ptr<vellumcrest_user> vellumcrest_database::get_safe_user(const std::string& name)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_user(name);
    if (!stored)
        VC_FATAL_TEXT("vellumcrest_database::get_safe_user", "user not found");
    return stored->clone_public();
}

void vellumcrest_database::is_user_enabled(const std::string& name, bool& exists, bool& enabled)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_user(name);
    exists = stored != nullptr;
    // The short circuit keeps a null record from being dereferenced.
    enabled = exists && stored->is_enabled();
}

std::unique_ptr<vellumcrest_user> vellumcrest_database_user_source::fetch_user(const std::string& name) const
{
    return database_.find_safe_user(name);
}

int CompareUsersByName(const vellumcrest_user* const* first, const vellumcrest_user* const* second)
{
    const std::string a = (*first)->get_username();
    const std::string b = (*second)->get_username();
    // Plain byte order, so case counts: "Zoe" comes before "adam", as 90 is below 97.
    return std::strcmp(a.c_str(), b.c_str());
}
