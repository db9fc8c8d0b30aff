#pragma once
// A fresh folder below the system's temporary folder, removed with its content
// when the test ends.
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace vc::test {

class TempDir
{
public:
    TempDir()
    {
        std::random_device device;
        const auto base = std::filesystem::temp_directory_path();
        for (;;) {
            path_ = base / ("vc-test-" + std::to_string(device()) + std::to_string(device()));
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace vc::test
