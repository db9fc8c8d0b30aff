/*
 * Runs the reader script through a shell pipe and rebuilds one map per mail from its output. A
 * line "name=hex" adds a field to the map in progress, and a line "end" closes that map.
 */
#include "support/maildir_reader.h"

#include <cstdio>

namespace vc::test {

std::vector<std::map<std::string, std::string>> ReadMaildir(const std::string& python,
                                                            const std::string& maildir)
{
    const std::string command =
        python + " " + std::string(VC_MAIL_TEST_SCRIPTS "/read_maildir.py") + " " + maildir;
    // The last map is the one still being filled, and it is dropped at the end: two mails make
    // three maps and return two, no output makes one and returns none.
    std::vector<std::map<std::string, std::string>> mails(1);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    char buffer[1 << 16];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        if (line == "end") {
            mails.emplace_back();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        std::string text;
        const std::string hex = line.substr(equals + 1);
        // Two digits make one byte, so "4869" becomes "Hi".
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        mails.back()[line.substr(0, equals)] = text;
    }
    ::pclose(pipe);
    mails.pop_back();
    return mails;
}

} // namespace vc::test
