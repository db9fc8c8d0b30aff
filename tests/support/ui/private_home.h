#pragma once
// HOME and the XDG folders pointed into a folder of the test's for the
// object's life, so that the program reads and writes none of the user's
// settings, data or templates; the folders exist when it is made.
#include "support/ui/scoped_environment.h"

#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace vc::test {

class PrivateHome
{
public:
    explicit PrivateHome(const std::filesystem::path& home)
    {
        const std::vector<std::pair<const char*, std::filesystem::path>> folders{
            {"HOME", home},
            {"XDG_CONFIG_HOME", home / ".config"},
            {"XDG_DATA_HOME", home / ".local/share"},
            {"XDG_CACHE_HOME", home / ".cache"},
            {"XDG_STATE_HOME", home / ".local/state"}};
        for (const auto& [name, folder] : folders) {
            std::filesystem::create_directories(folder);
            variables_.push_back(std::make_unique<ScopedEnvironmentVariable>(
                name, QByteArray::fromStdString(folder.string())));
        }
    }

private:
    std::vector<std::unique_ptr<ScopedEnvironmentVariable>> variables_;
};

} // namespace vc::test
