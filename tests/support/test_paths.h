#pragma once
// Where tests find the project's files: the build passes the source folder in
// the environment (see cmake/VcTargets.cmake).
#include <cstdlib>
#include <filesystem>

namespace vc::test {

inline std::filesystem::path source_dir()
{
    const char* dir = std::getenv("VC_SOURCE_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

// Reference data shared by the project's teams lives beside the repository.
inline std::filesystem::path shared_testdata_dir()
{
    return source_dir().parent_path() / "shared" / "testdata";
}

} // namespace vc::test
