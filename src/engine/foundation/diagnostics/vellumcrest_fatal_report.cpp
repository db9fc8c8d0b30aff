/*
 * Turns the text of a fatal error into a report for the support desk. ReportFatalError fills the
 * body template with that text and the version texts and logs the result. It then gives a mailto
 * link to the mail hook or, when no support address is set, calls the notice hook instead. The
 * hooks are atomics, while the address is a string and therefore needs a mutex for both reading
 * and writing.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_report.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/diagnostics/vellumcrest_version.h"
#include "engine/foundation/utilities/vellumcrest_text_encoding.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace {

std::atomic<FatalReportMailHook> g_mail_hook{nullptr};
std::atomic<FatalReportNoticeHook> g_notice_hook{nullptr};

std::mutex& address_mutex()
{
    // Built on first use, so the address can be set even while other static objects are still
    // being initialized.
    static std::mutex mutex;
    return mutex;
}
std::string& support_address()
{
    static std::string address;
    return address;
}

constexpr char kBodyFormat[] =
    "Vellumcrest has encountered a fatal error and the application has terminated.  Please submit this "
    "email which contains important debugging information.  This information will be used to identify and "
    "fix the issue which you have encountered.\n\nWe welcome any additional information you can provide in "
    "this email, such as a description of what you were doing in the application at the time this issue "
    "occurred.  We also welcome any comments or questions from you.\n\nPlease enter any further "
    "information, comments, or questions here:\n\n\n\nThe information included below includes selected "
    "system version numbers and detail of the fatal error.  No private information is transmitted.\n\n%s\n\n"
    "Vellumcrest %s\n%s%s\n%s\n%s\n%s\n\n";

} // namespace

void SetFatalReportMailHook(FatalReportMailHook hook)
{
    g_mail_hook.store(hook);
}

void SetFatalReportNoticeHook(FatalReportNoticeHook hook)
{
    g_notice_hook.store(hook);
}

void SetSupportMailAddress(const std::string& address)
{
    std::lock_guard lock(address_mutex());
    support_address() = address;
}

std::string GetSupportMailAddress()
{
    // The return value is copied while the lock is held, so a later change of the address does not
    // touch the caller's string.
    std::lock_guard lock(address_mutex());
    return support_address();
}

std::string BuildFatalReportSubject()
{
    return "Vellumcrest Fatal Error";
}

std::string BuildFatalReportBody(const std::string& fatal_text)
{
    const std::string system = GetOperatingSystemVersionText();
    // One entry for each of the seven slots, in the order they appear in the template; the system
    // text fills both the third and the last. A new slot needs an entry at the same position.
    const std::string fields[] = {fatal_text,
                                  GetClientVersionText(),
                                  system,
                                  GetLibraryVersionText("libcrypto"),
                                  GetLibraryVersionText("zlib"),
                                  GetLibraryVersionText("libc"),
                                  system};
    // Fill the "%s" slots in order; the texts themselves may contain '%'.
    std::string body;
    std::size_t next_field = 0;
    for (const char* p = kBodyFormat; *p != '\0'; ++p) {
        // Reading p[1] is fine because p[0] is not the terminator. Just the template is scanned,
        // so a "%s" inside an inserted field stays as it is.
        if (p[0] == '%' && p[1] == 's' && next_field < std::size(fields)) {
            body += fields[next_field++];
            // Steps onto the 's'; the loop's own increment then moves past it.
            ++p;
        } else {
            body += *p;
        }
    }
    return body;
}

std::string BuildFatalReportMailto(const std::string& fatal_text)
{
    // Subject and body are encoded separately, before joining, so that an '&' or line break in the
    // report is not taken for part of the link's own syntax.
    return "mailto:" + GetSupportMailAddress() + "?subject=" + UrlEncode(BuildFatalReportSubject()) +
           "&body=" + UrlEncode(BuildFatalReportBody(fatal_text));
}

void ReportFatalError(const char* fatal_text)
{
    const std::string text = fatal_text ? fatal_text : "";
    // Logged before the address is looked at, so the record does not depend on which branch
    // follows or on a mail hook being installed. A null text still gives a full body with an empty
    // first slot.
    LogMessage("ReportFatalError: " + BuildFatalReportBody(text));
    if (GetSupportMailAddress().empty()) {
        if (FatalReportNoticeHook notice = g_notice_hook.load())
            notice();
        return;
    }
    if (FatalReportMailHook hook = g_mail_hook.load())
        hook(BuildFatalReportMailto(text));
}
