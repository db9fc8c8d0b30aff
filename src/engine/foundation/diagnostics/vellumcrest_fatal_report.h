#pragma once
// The report offered to the user after a fatal error: a mail to the support
// desk with the fatal text and the versions of the client and its system.
// The report always goes to the trace log; with no support desk named, the
// user is told where the log keeps it instead of being offered a mail to
// nobody.
#include <string>

// Hands the finished "mailto:" link to the mail program. The messaging layer
// installs it. The report itself always goes to the trace log as well, so a
// mail program that is missing or never sends leaves the record readable.
using FatalReportMailHook = void (*)(const std::string& mailto_link);
void SetFatalReportMailHook(FatalReportMailHook hook);

// Tells the user where the trace log is, when there is no address to mail
// the report to. The program installs it.
using FatalReportNoticeHook = void (*)();
void SetFatalReportNoticeHook(FatalReportNoticeHook hook);

// The support address of the link, a plain mailbox the program checked (a
// build setting); empty, the default, names no desk.
void SetSupportMailAddress(const std::string& address);
std::string GetSupportMailAddress();

// The mail's subject and body for a fatal text.
std::string BuildFatalReportSubject();
std::string BuildFatalReportBody(const std::string& fatal_text);
// "mailto:ADDRESS?subject=...&body=..." with both parts percent-encoded.
std::string BuildFatalReportMailto(const std::string& fatal_text);

// The fatal report hook: install with SetFatalReportHook(ReportFatalError).
// Logs the report, then hands the link to the mail hook, or without a
// support address calls the notice hook.
void ReportFatalError(const char* fatal_text);
