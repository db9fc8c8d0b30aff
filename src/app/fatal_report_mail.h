#pragma once
// After a fatal error the report's mailto link goes to the desktop's mail
// program: `xdg-email` with the link as its one argument, started detached
// so that the ending process does not wait for it. The report is in the
// trace log already; without a mail program only that is noted.
#include <string>

namespace vc::app {

void HandFatalReportToMailProgram(const std::string& mailto_link);

} // namespace vc::app
