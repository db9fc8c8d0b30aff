#pragma once
// After a fatal error the report's mailto link goes to the desktop's mail
// program: `xdg-email` with the link as its one argument, started detached
// so that the ending process does not wait for it. Without one the link
// goes to the trace log.
#include <string>

namespace vc::app {

void HandFatalReportToMailProgram(const std::string& mailto_link);

} // namespace vc::app
