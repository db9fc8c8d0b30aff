#pragma once
// The trace log: one line per expected failure or notable event. The engine
// only formats lines; the application installs the hook that stores them.
#include <ctime>
#include <string>
#include <string_view>

// Receives one complete line (local time, " - ", message), with no newline.
using LogHook = void (*)(const char* line);

// Installs the process-wide log hook; null switches the log off.
void SetLogHook(LogHook hook);
LogHook GetLogHook();

// Writes one trace-log line through the installed hook. Empty texts, and
// everything written before a hook is installed, are dropped.
void LogMessage(std::string_view text);

// printf-style convenience over LogMessage.
void LogMessageFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The local time in the locale's "%c" representation.
std::string FormatLocalTime(std::time_t when);
