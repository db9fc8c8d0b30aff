#pragma once
// Collects trace-log lines for the duration of a test.
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"

#include <mutex>
#include <string>
#include <vector>

namespace vc::test {

class LogCapture
{
public:
    LogCapture()
    {
        SetLogHook(&LogCapture::hook);
        lines().clear();
    }
    ~LogCapture() { SetLogHook(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The message part of every line (after "time - ").
    std::vector<std::string> messages() const
    {
        std::lock_guard lock(mutex());
        std::vector<std::string> result;
        for (const auto& line : lines()) {
            const auto separator = line.find(" - ");
            result.push_back(separator == std::string::npos ? line : line.substr(separator + 3));
        }
        return result;
    }
    std::vector<std::string> raw_lines() const
    {
        std::lock_guard lock(mutex());
        return lines();
    }
    bool contains(const std::string& message) const
    {
        for (const auto& m : messages())
            if (m == message)
                return true;
        return false;
    }
    // Some message starts with the text (a message that ends with a system
    // error text, which differs between systems).
    bool contains_prefix(const std::string& prefix) const
    {
        for (const auto& m : messages())
            if (m.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

private:
    static void hook(const char* line)
    {
        std::lock_guard lock(mutex());
        lines().emplace_back(line);
    }
    static std::vector<std::string>& lines()
    {
        static std::vector<std::string> stored;
        return stored;
    }
    static std::mutex& mutex()
    {
        static std::mutex m;
        return m;
    }
};

} // namespace vc::test
