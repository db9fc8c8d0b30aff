#pragma once
// The end of the process on a broken invariant of the program itself. Failures
// caused by outside input (files, peers, the server) never come here: they are
// logged and returned to the caller.
#include <cstdint>

// Shows the fatal text to the user; the engine client implements it while it
// exists (a modal message box captioned "Fatal Error").
class FatalErrorPresenter
{
public:
    virtual ~FatalErrorPresenter() = default;
    virtual void show_fatal_error(const char* text) = 0;
};

using FatalReportHook = void (*)(const char* text);
using CryptoShutdownHook = void (*)();

// The process-wide hooks; each may be null and is read without a lock.
void SetCurrentEngineClient(FatalErrorPresenter* client);
FatalErrorPresenter* GetCurrentEngineClient();
// Clears the pointer only while it still names this client (another client
// may have registered itself since).
void ClearCurrentEngineClientIf(FatalErrorPresenter* client);
void SetFatalReportHook(FatalReportHook hook);
void SetCryptoShutdownHook(CryptoShutdownHook hook);

// Log, show, report, shut the crypto library down and exit with code -1 (255).
[[noreturn]] void FatalError(const char* source_file, const char* function, int line);
[[noreturn]] void FatalErrorWithText(const char* source_file, const char* function, int line,
                                     const char* reason);
[[noreturn]] void FatalErrorWithCode(const char* source_file, const char* function, int line,
                                     std::int32_t reason);

#define VC_FATAL(function) FatalError(__FILE__, (function), __LINE__)
#define VC_FATAL_TEXT(function, reason) FatalErrorWithText(__FILE__, (function), __LINE__, (reason))
#define VC_FATAL_CODE(function, code) FatalErrorWithCode(__FILE__, (function), __LINE__, (code))
// Checks an invariant of the program; a false condition is fatal.
#define VC_CHECK(condition, function)                                                                        \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            VC_FATAL(function);                                                                              \
    } while (false)
