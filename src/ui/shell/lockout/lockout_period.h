#pragma once
// How long the user may leave the program untouched before the session
// locks: the user's own minutes, capped by the office policy's maximum. The
// policy's maximum (above 0) also locks out a user who turned the lockout
// off; with the option off and no maximum the session never locks by itself.
#include <cstdint>
#include <optional>

class COfficeOptions;
class COptions;

namespace vc::shell {

// The idle period in minutes, or none when the idle lockout is off.
std::optional<std::uint32_t> IdleLockoutMinutes(const COptions& options, const COfficeOptions& policy);

} // namespace vc::shell
