#pragma once
// What sysfs says about the disk that holds a file system: whether the kernel
// marks it removable (<sysfs>/block/<disk>/removable). The sysfs root is a
// parameter, so that tests can lay out a tree of their own.
#include <string>
#include <sys/types.h>

namespace vc::platform {

inline constexpr const char* kSystemSysfsRoot = "/sys";

// Finds the disk whose "dev" file (major:minor) names the device, or which
// holds a partition whose "dev" names it, and reads its removable flag.
// 0 with the flag; ENOENT when sysfs lists no such disk or the disk has no
// flag (the device is not a disk, such as a memory or network file system);
// EINVAL when the flag is neither 0 nor 1; another errno value when a file
// cannot be read.
int read_removable_flag(const std::string& sysfs_root, dev_t device, bool& removable);

} // namespace vc::platform
