/*
 * Logs a refusal and returns it as a Status in one call, so both hold the same text; the two-part
 * overload joins its line and passes it to the other.
 */
#include "engine/foundation/diagnostics/vellumcrest_status.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

namespace vc {

Status refuse(std::string_view function, std::string_view detail)
{
    std::string line;
    line.reserve(function.size() + 2 + detail.size());
    if (!function.empty()) {
        line.append(function);
        line.append(": ");
    }
    line.append(detail);
    return refuse(line);
}

Status refuse(std::string_view line)
{
    LogMessage(line);
    return Status::refused(std::string(line));
}

} // namespace vc
