#pragma once
// Every test process keeps its temporary files and folders under one folder
// of its own (TMPDIR points there for the process and what it starts), and
// removes it when it ends: a death test's child ends without running the
// destructors of the temporary folders its fixture made, which would
// otherwise stay behind in the system's temporary folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>

namespace vc::test {

class ProcessTempRoot
{
public:
    ProcessTempRoot()
    {
        std::error_code error;
        const std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error)
            return;
        std::string pattern = (base / "vc-tests-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            return;
        root_ = pattern;
        // Open to other users as the system's temporary folder is: tests
        // that run a peer as another user reach their own folders below.
        static_cast<void>(::chmod(root_.c_str(), 0755));
        ::setenv("TMPDIR", root_.c_str(), 1);
    }
    ~ProcessTempRoot()
    {
        if (root_.empty())
            return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ProcessTempRoot(const ProcessTempRoot&) = delete;
    ProcessTempRoot& operator=(const ProcessTempRoot&) = delete;

private:
    std::string root_;
};

} // namespace vc::test
