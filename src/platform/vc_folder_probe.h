#pragma once
// What the system says about a folder that decides whether private files may
// live in it: who owns it, who may write to it, and what kind of file system
// holds it. A seam, so that tests can describe network shares, FUSE mounts or
// foreign owners that a test machine cannot produce.
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace vc::platform {

// The f_type values statfs() reports, for the file systems the folder checks
// name. Not every one has a constant in the system headers.
namespace file_system_magic {
inline constexpr std::uint32_t ext2_3_4 = 0xEF53;
inline constexpr std::uint32_t xfs = 0x58465342;
inline constexpr std::uint32_t btrfs = 0x9123683E;
inline constexpr std::uint32_t tmpfs = 0x01021994;
inline constexpr std::uint32_t f2fs = 0xF2F52010;
inline constexpr std::uint32_t jfs = 0x3153464A;
inline constexpr std::uint32_t reiserfs = 0x52654973;
inline constexpr std::uint32_t zfs = 0x2FC12FC1;
inline constexpr std::uint32_t bcachefs = 0xCA451A4E;
inline constexpr std::uint32_t overlayfs = 0x794C7630;
inline constexpr std::uint32_t nilfs = 0x3434;
inline constexpr std::uint32_t nfs = 0x6969;
inline constexpr std::uint32_t smb = 0x517B;
inline constexpr std::uint32_t cifs = 0xFF534D42;
inline constexpr std::uint32_t smb2 = 0xFE534D42;
inline constexpr std::uint32_t fuse = 0x65735546;
inline constexpr std::uint32_t v9fs = 0x01021997;
inline constexpr std::uint32_t vfat = 0x4D44;
inline constexpr std::uint32_t exfat = 0x2011BAB0;
inline constexpr std::uint32_t ntfs = 0x5346544E;
inline constexpr std::uint32_t ceph = 0x00C36400;
inline constexpr std::uint32_t afs = 0x5346414F;
inline constexpr std::uint32_t kafs = 0x6B414653;
} // namespace file_system_magic

// True for a file system on a local disk (or in memory) that enforces POSIX
// owners and permission bits. Anything not known to be such counts as not
// local: network shares (NFS, SMB/CIFS, 9p, Ceph, AFS), FUSE mounts, whose
// permissions are whatever the daemon says, and FAT-family or NTFS volumes,
// whose permission bits are a mount option rather than stored per file.
bool is_local_posix_file_system(std::uint32_t magic);

struct FolderFacts
{
    bool is_directory = false;
    uid_t owner = 0;
    // Permission bits only (07777).
    mode_t permissions = 0;
    // statfs() f_type of the file system holding the folder.
    std::uint32_t file_system = 0;
    // The device of that file system (st_dev), which names its disk in sysfs.
    dev_t device = 0;
};

class FolderProbe
{
public:
    virtual ~FolderProbe() = default;
    // Describes what the path resolves to (symbolic links are followed, as
    // files created in the folder will be). 0 or an errno value.
    virtual int describe(const std::string& path, FolderFacts& out) = 0;
    // The user whose files are at stake (the effective user of the process).
    virtual uid_t current_user() = 0;
    // The absolute path without symbolic links, "." or ".." that the path
    // resolves to (realpath). 0 or an errno value.
    virtual int resolve(const std::string& path, std::string& out) = 0;
};

// The process-wide real implementation (stat and statfs).
FolderProbe& real_folder_probe();

} // namespace vc::platform
