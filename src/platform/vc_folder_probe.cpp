/*
 * Gathers the facts about a folder from stat, statfs and realpath, and tells from the file
 * system's magic number whether its owners and permission bits can be relied on. The probe fills
 * in the facts without judging them; a caller passes the file_system value it reports to the
 * separate check.
 */
#include "platform/vc_folder_probe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace vc::platform {

namespace {

// realpath allocates its result with malloc when given no buffer, so it must be released with
// free, not delete.
struct FreeDeleter
{
    void operator()(char* memory) const { std::free(memory); }
};

class RealFolderProbe final : public FolderProbe
{
public:
    int describe(const std::string& path, FolderFacts& out) override
    {
        struct stat info
        {
        };
        if (::stat(path.c_str(), &info) != 0)
            return errno;
        struct statfs volume
        {
        };
        if (::statfs(path.c_str(), &volume) != 0)
            return errno;
        // Filled in only after both calls succeeded, so an error leaves out unchanged.
        out.is_directory = S_ISDIR(info.st_mode);
        out.owner = info.st_uid;
        out.permissions = info.st_mode & 07777;
        // f_type is a signed word on some targets; the magic numbers are 32-bit.
        out.file_system = static_cast<std::uint32_t>(volume.f_type);
        out.device = info.st_dev;
        return 0;
    }
    uid_t current_user() override { return ::geteuid(); }
    int resolve(const std::string& path, std::string& out) override
    {
        const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path.c_str(), nullptr));
        if (!resolved)
            return errno;
        out = resolved.get();
        return 0;
    }
};

} // namespace

bool is_local_posix_file_system(std::uint32_t magic)
{
    namespace m = file_system_magic;
    // A list of what is accepted, so an unknown number gives false: 0xEF53 is found, 0x6969 is
    // not.
    static constexpr std::array kLocal{m::ext2_3_4, m::xfs, m::btrfs,    m::tmpfs,     m::f2fs, m::jfs,
                                       m::reiserfs, m::zfs, m::bcachefs, m::overlayfs, m::nilfs};
    return std::find(kLocal.begin(), kLocal.end(), magic) != kLocal.end();
}

FolderProbe& real_folder_probe()
{
    static RealFolderProbe probe;
    return probe;
}

} // namespace vc::platform
