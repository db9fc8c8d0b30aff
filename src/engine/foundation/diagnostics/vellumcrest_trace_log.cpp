/*
 * Puts the local time before a message and hands the line to one process-wide hook; without a
 * hook, or with an empty text, the message is dropped.
 */
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {
std::atomic<LogHook> g_log_hook{nullptr};
}

void SetLogHook(LogHook hook)
{
    g_log_hook.store(hook);
}

LogHook GetLogHook()
{
    return g_log_hook.load();
}

std::string FormatLocalTime(std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char text[128];
    const std::size_t length = std::strftime(text, sizeof text, "%c", &local);
    return std::string(text, length);
}

void LogMessage(std::string_view text)
{
    // One load serves both the test and the call, so a hook cleared in between cannot turn into a
    // null call.
    const LogHook hook = g_log_hook.load();
    if (hook == nullptr || text.empty())
        return;
    std::string line = FormatLocalTime(std::time(nullptr));
    line += " - ";
    line += text;
    hook(line.c_str());
}

void LogMessageFormat(const char* format, ...)
{
    if (g_log_hook.load() == nullptr)
        return;
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf uses up the list it is given, so measuring works on a copy and args stays fresh
    // for the second pass.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        // The measured length leaves out the terminator: "abc" gives 3, needs 4 bytes, and 3 are
        // logged.
        std::vector<char> text(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        LogMessage(std::string_view(text.data(), static_cast<std::size_t>(length)));
    }
    va_end(args);
}
