#pragma once
// After a fatal error, when the build names no support desk to mail the
// report to, the user is told where the trace log keeps it. The failing
// process may be on any thread and ends at once, so it shows no window
// itself: it starts the program again, detached, with the option below and
// the log's path, and that process shows the notice in a message box and
// ends. Nothing else of the program runs there.
#include <QString>
#include <QStringList>

#include <optional>

namespace vc::app {

inline constexpr const char* kFatalNoticeOption = "--fatal-error-notice";

// "...The details are in the trace log:" and the path; without a log file,
// that none was kept.
QString FatalReportNoticeText(const QString& log_path);

// The notice hook (SetFatalReportNoticeHook): starts the program with the
// option and the open log file's path; the text goes to standard error too.
void TellWhereTheFatalReportIs();

// The log path when the arguments (the program's own first) ask for the
// notice, exactly the option and one path; none otherwise.
std::optional<QString> FatalNoticeRequest(const QStringList& arguments);
// Shows the notice, titled "Fatal Error", until the user closes it; answers
// the exit code.
int ShowFatalReportNotice(const QString& log_path);

} // namespace vc::app
