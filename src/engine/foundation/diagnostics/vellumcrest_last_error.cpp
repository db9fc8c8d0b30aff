#include "engine/foundation/diagnostics/vellumcrest_last_error.h"

#include <cerrno>
#include <cstring>

std::string GetErrorText(int error_code)
{
    char buffer[256];
    // The GNU form may return a static text instead of filling the buffer.
    const char* message = strerror_r(error_code, buffer, sizeof buffer);
    std::string text = message ? message : "";
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text + " (" + std::to_string(error_code) + ")";
}

std::string GetLastErrorText()
{
    return GetErrorText(errno);
}
