// A fuzz target's own folder for the databases it opens, removed when the
// process ends. It lives in memory-backed storage where the machine has it:
// every commit of a database syncs its files, and on a disk those syncs, not
// the code under test, set the pace of the run.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fuzz {

class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string& name)
    {
        std::string pattern = (parent() / (name + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        path_ = pattern;
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string string() const { return path_.string(); }

private:
    static std::filesystem::path parent()
    {
        const std::filesystem::path memory = "/dev/shm";
        std::error_code error;
        if (std::filesystem::is_directory(memory, error) && ::access(memory.c_str(), W_OK | X_OK) == 0)
            return memory;
        return std::filesystem::temp_directory_path();
    }

    std::filesystem::path path_;
};

} // namespace fuzz
