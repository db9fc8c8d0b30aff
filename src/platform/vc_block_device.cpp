/*
 * Answers whether the disk behind a device number is marked removable, by searching a sysfs tree.
 * It walks the disks under "block", compares the "dev" file of each disk and its subfolders with
 * the number wanted, and reads the flag of the first disk that matches. The flag belongs to the
 * disk, so a partition is answered through the disk that holds it.
 */
#include "platform/vc_block_device.h"

#include "platform/vc_unique_fd.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <string_view>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace vc::platform {
namespace {

// The first line of a small sysfs attribute file, without its line end.
int read_attribute(const std::string& path, std::string& out)
{
    // At most 63 bytes are read, in one successful read; the text is not terminated, so its length
    // comes from got.
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return errno;
    char text[64];
    ssize_t got = 0;
    do
        got = ::read(fd.get(), text, sizeof text - 1);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return errno;
    out.assign(text, static_cast<std::size_t>(got));
    if (const auto end = out.find('\n'); end != std::string::npos)
        out.resize(end);
    return 0;
}

// The names in a folder, without "." and "..".
std::vector<std::string> folder_names(const std::string& path)
{
    std::vector<std::string> names;
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(path.c_str()), ::closedir);
    // A folder that cannot be opened counts as empty, which read_removable_flag turns into ENOENT.
    if (!folder)
        return names;
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    return names;
}

// A missing or unreadable "dev" is no match rather than an error, since a disk's folder also has
// entries that are not partitions.
bool names_device(const std::string& folder, const std::string& wanted)
{
    std::string dev;
    return read_attribute(folder + "/dev", dev) == 0 && dev == wanted;
}

// The disk itself, or one of its partitions (each a folder of the disk).
bool disk_holds(const std::string& disk_folder, const std::string& wanted)
{
    if (names_device(disk_folder, wanted))
        return true;
    for (const std::string& name : folder_names(disk_folder))
        if (names_device(disk_folder + "/" + name, wanted))
            return true;
    return false;
}

} // namespace

int read_removable_flag(const std::string& sysfs_root, dev_t device, bool& removable)
{
    char wanted[32];
    // For partition 8:1, the disk's own "8:0" fails and its subfolder with "8:1" matches.
    std::snprintf(wanted, sizeof wanted, "%u:%u", ::major(device), ::minor(device));
    const std::string block = sysfs_root + "/block";
    for (const std::string& disk : folder_names(block)) {
        const std::string disk_folder = block + "/" + disk;
        if (!disk_holds(disk_folder, wanted))
            continue;
        std::string flag;
        if (const int error = read_attribute(disk_folder + "/removable", flag))
            return error;
        if (flag != "0" && flag != "1")
            return EINVAL;
        // Set only on success; every error return leaves the caller's value as it was.
        removable = flag == "1";
        return 0;
    }
    return ENOENT;
}

} // namespace vc::platform
