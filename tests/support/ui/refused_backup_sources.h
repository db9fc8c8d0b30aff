#pragma once
// While it lives, the backup's opens of the named files and folders fail as
// they do for a reader without the right (EACCES), whoever runs the test;
// every other open is the system's. A name is a path's last component: the
// walk opens a subfolder by its name within the folder above.
#include "ui/backup/iterator/backup_source_open.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace vc::test {

class RefusedBackupSources
{
public:
    explicit RefusedBackupSources(std::set<std::string> names)
        : names_(std::move(names)), open_([this](int folder, const char* path, int flags) {
              std::string_view name(path);
              if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos)
                  name.remove_prefix(slash + 1);
              if (names_.count(std::string(name)) != 0) {
                  errno = EACCES;
                  return -1;
              }
              return ::openat(folder, path, flags);
          })
    {}

private:
    const std::set<std::string> names_;
    backup::ScopedBackupSourceOpen open_;
};

} // namespace vc::test
