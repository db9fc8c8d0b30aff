#pragma once
// The report offered to the user after a fatal error: a mail to the support
// desk with the fatal text and the versions of the client and its system.
#include <string>

// Hands the finished "mailto:" link to the mail program. The messaging layer
// installs it. The report itself always goes to the trace log as well, so a
// mail program that is missing or never sends leaves the record readable.
using FatalReportMailHook = void (*)(const std::string& mailto_link);
void SetFatalReportMailHook(FatalReportMailHook hook);

// The support address of the link (a setting; the default is the maker's desk).
void SetSupportMailAddress(const std::string& address);
std::string GetSupportMailAddress();

// The mail's subject and body for a fatal text.
std::string BuildFatalReportSubject();
std::string BuildFatalReportBody(const std::string& fatal_text);
// "mailto:ADDRESS?subject=...&body=..." with both parts percent-encoded.
std::string BuildFatalReportMailto(const std::string& fatal_text);

// The fatal report hook: install with SetFatalReportHook(ReportFatalError).
void ReportFatalError(const char* fatal_text);
