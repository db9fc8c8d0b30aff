/*
 * Ends the process after a broken invariant. The three entry points save errno, format a text and
 * pass it to finish_fatal, which logs it, shows it through the presenter, gives it to the report
 * hook, runs the crypto shutdown hook and exits. The presenter and the hooks are process-wide
 * atomics that can be set from any thread, and a null one is skipped. A thread that fails again
 * during these steps goes straight to the flush and exit.
 */
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

std::atomic<FatalErrorPresenter*> g_current_client{nullptr};
std::atomic<FatalReportHook> g_report_hook{nullptr};
std::atomic<CryptoShutdownHook> g_crypto_shutdown_hook{nullptr};

// A hook that fails fatally itself must not recurse into the routine again.
thread_local bool t_in_fatal = false;

constexpr int kFatalExitCode = -1;

// The format must end in the conversion that fits the reason: %s for reason_text, %d for
// reason_code, none when both are null. If both were given, reason_text would win.
std::string format_text(const char* format, const char* source_file, const char* function, int line,
                        int error_code, const char* reason_text, const std::int32_t* reason_code)
{
    // snprintf cuts a longer text to 4095 characters plus the terminator, so a long reason loses
    // its end but cannot overrun the buffer.
    char buffer[4096];
    if (reason_text)
        std::snprintf(buffer, sizeof buffer, format, source_file, function, line, error_code, reason_text);
    else if (reason_code)
        std::snprintf(buffer, sizeof buffer, format, source_file, function, line, error_code,
                      static_cast<int>(*reason_code));
    else
        std::snprintf(buffer, sizeof buffer, format, source_file, function, line, error_code);
    return buffer;
}

[[noreturn]] void finish_fatal(const std::string& text)
{
    // The flag belongs to the thread, so a second thread that fails meanwhile still runs the whole
    // sequence itself.
    if (!t_in_fatal) {
        t_in_fatal = true;
        LogMessage(text);
        if (FatalErrorPresenter* client = g_current_client.load())
            client->show_fatal_error(text.c_str());
        if (FatalReportHook report = g_report_hook.load())
            report(text.c_str());
        // Finish quickly even when other threads keep the machine busy; raising
        // the priority needs a privilege we may not have, which is harmless.
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -1);
        if (CryptoShutdownHook shutdown = g_crypto_shutdown_hook.load())
            shutdown();
    }
    // _Exit skips atexit handlers and static destructors and need not flush stdio, so buffered
    // output is written out here first.
    std::fflush(nullptr);
    std::_Exit(kFatalExitCode);
}

const char* safe(const char* text)
{
    // Passing null for %s is undefined behavior, hence the empty string.
    return text ? text : "";
}

} // namespace

void SetCurrentEngineClient(FatalErrorPresenter* client)
{
    g_current_client.store(client);
}

void ClearCurrentEngineClientIf(FatalErrorPresenter* client)
{
    // On a mismatch the exchange leaves the global alone and writes its current value into client,
    // which is just this function's copy of the pointer.
    g_current_client.compare_exchange_strong(client, nullptr);
}

FatalErrorPresenter* GetCurrentEngineClient()
{
    return g_current_client.load();
}

void SetFatalReportHook(FatalReportHook hook)
{
    g_report_hook.store(hook);
}

void SetCryptoShutdownHook(CryptoShutdownHook hook)
{
    g_crypto_shutdown_hook.store(hook);
}

void FatalError(const char* source_file, const char* function, int line)
{
    // Saved before formatting and logging, since library calls made there may overwrite errno.
    const int error_code = errno;
    finish_fatal(format_text("A fatal application error has occurred.\nFile: %s\nFunction: %s\nLine: %d\n"
                             "Error Code: %d",
                             safe(source_file), safe(function), line, error_code, nullptr, nullptr));
}

void FatalErrorWithText(const char* source_file, const char* function, int line, const char* reason)
{
    const int error_code = errno;
    finish_fatal(format_text("A fatal application error has occurred.\nFile: %s\nFunction: %s\nLine: %d\n"
                             "Error Code: %d\nError: %s",
                             safe(source_file), safe(function), line, error_code, safe(reason), nullptr));
}

void FatalErrorWithCode(const char* source_file, const char* function, int line, std::int32_t reason)
{
    const int error_code = errno;
    finish_fatal(format_text("A fatal application error has occurred.\nFile: %s\nFunction: %s\nLine: %d\n"
                             "Error Code: %d\nError: %d",
                             safe(source_file), safe(function), line, error_code, nullptr, &reason));
}
