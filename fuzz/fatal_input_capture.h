#pragma once
// A fatal error ends the process without the fuzzer seeing a crash, so it
// would leave no reproducer. Each target marks the input it is running; a
// fatal error then prints its text and saves that input to "fatal-input"
// in the working folder before the process exits.
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/vellumcrest_engine.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

inline const std::uint8_t*& current_data()
{
    static const std::uint8_t* data = nullptr;
    return data;
}
inline std::size_t& current_size()
{
    static std::size_t size = 0;
    return size;
}

inline void save_fatal_input(const char* text)
{
    std::fprintf(stderr, "FATAL ERROR REACHED BY INPUT:\n%s\n", text);
    if (std::FILE* file = std::fopen("fatal-input", "wb")) {
        if (current_data() != nullptr)
            std::fwrite(current_data(), 1, current_size(), file);
        std::fclose(file);
        std::fprintf(stderr, "input saved to ./fatal-input (%zu bytes)\n", current_size());
    }
}

inline void print_log_line(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
}

// Marks the input for the duration of one run of the target; the first one
// also starts the engine.
class FatalInputCapture
{
public:
    FatalInputCapture(const std::uint8_t* data, std::size_t size)
    {
        static const bool installed = [] {
            vellumcrest_engine_init();
            SetFatalReportHook(save_fatal_input);
            // FUZZ_SHOW_LOG=1 shows the trace log, to see why inputs are refused.
            if (std::getenv("FUZZ_SHOW_LOG") != nullptr)
                SetLogHook(print_log_line);
            return true;
        }();
        (void)installed;
        current_data() = data;
        current_size() = size;
    }
    ~FatalInputCapture() { current_data() = nullptr; }
    FatalInputCapture(const FatalInputCapture&) = delete;
    FatalInputCapture& operator=(const FatalInputCapture&) = delete;
};

} // namespace fuzz
