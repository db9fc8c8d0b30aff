#pragma once
// Whether overwriting a file in place reaches the blocks that hold its
// content. Needs no Qt.
//
// It does not when the file system writes every change to new blocks: a
// compressed file, extents shared with another file (reflinks, snapshots) or
// stored encoded, and the copy-on-write and log-structured file systems
// (btrfs unless the file is marked no-copy-on-write, zfs, bcachefs, f2fs).
// When the file system cannot tell (tmpfs, no extent map) the overwrite
// counts as reaching the content: there is nothing better to do in place.
#include <cstdint>

namespace vc::shell {

enum class OverwriteReach { Reached, NotReached, CannotTell };

struct OverwriteReachFacts
{
    bool flags_known = false;
    std::uint32_t inode_flags = 0; // FS_IOC_GETFLAGS
    bool extents_known = false;
    std::uint32_t extent_flags = 0; // FS_IOC_FIEMAP: every extent's flags or-ed together
    bool file_system_known = false;
    std::int64_t file_system_type = 0; // statfs f_type
};

OverwriteReach DecideOverwriteReach(const OverwriteReachFacts& facts);

// What the file system tells of the open file.
OverwriteReachFacts GatherOverwriteReachFacts(int fd);

// True unless the facts show the overwrite cannot reach the content.
bool OverwriteReachesContent(int fd);

} // namespace vc::shell
