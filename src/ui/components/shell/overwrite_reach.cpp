/*
 * Judges whether writing over a file in place would replace its stored bytes or land elsewhere on
 * the disk. GatherOverwriteReachFacts collects inode flags, file system type and extent flags from
 * an open descriptor, and DecideOverwriteReach weighs them without any system call. Each fact has
 * a "known" mark, so a failed query leaves a gap, not a wrong value.
 */
#include "ui/components/shell/overwrite_reach.h"

#include <cerrno>
#include <cstring>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/statfs.h>
#include <vector>

namespace vc::shell {

namespace {

// Not every system header names these.
constexpr std::int64_t kZfsMagic = 0x2FC12FC1;
constexpr std::int64_t kBcachefsMagic = 0xCA451A4E;
constexpr std::int64_t kF2fsMagic = 0xF2F52010;
constexpr std::int64_t kBtrfsMagic = 0x9123683E;
constexpr std::int64_t kTmpfsMagic = 0x01021994;

constexpr std::uint32_t kExtentsPerCall = 64;
// A file fragmented beyond this many extents is judged on the ones read.
constexpr int kMostCalls = 1024;

bool WritesElsewhere(const OverwriteReachFacts& facts)
{
    switch (facts.file_system_type) {
    case kBtrfsMagic:
        // Btrfs writes changed data to a new place unless the file is marked no-copy-on-write.
        // Unknown flags count as unmarked.
        return !(facts.flags_known && (facts.inode_flags & FS_NOCOW_FL) != 0);
    case kZfsMagic:
    case kBcachefsMagic:
    case kF2fsMagic:
        return true;
    default:
        return false;
    }
}

} // namespace

OverwriteReach DecideOverwriteReach(const OverwriteReachFacts& facts)
{
    // Evidence against comes first and needs only one known fact; missing facts are weighed after
    // that, so a compressed file is NotReached even when its extents are unknown.
    if (facts.flags_known && (facts.inode_flags & FS_COMPR_FL) != 0)
        return OverwriteReach::NotReached;
    if (facts.extents_known && (facts.extent_flags & (FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_ENCODED)) != 0)
        return OverwriteReach::NotReached;
    if (facts.file_system_known && WritesElsewhere(facts))
        return OverwriteReach::NotReached;
    // Reached needs both the file system and the extents to be known; inode flags may be missing.
    if (!facts.file_system_known || facts.file_system_type == kTmpfsMagic || !facts.extents_known)
        return OverwriteReach::CannotTell;
    return OverwriteReach::Reached;
}

OverwriteReachFacts GatherOverwriteReachFacts(int fd)
{
    OverwriteReachFacts facts;
    int flags = 0;
    if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        facts.flags_known = true;
        facts.inode_flags = static_cast<std::uint32_t>(flags);
    }
    struct statfs volume
    {
    };
    if (fstatfs(fd, &volume) == 0) {
        facts.file_system_known = true;
        facts.file_system_type = static_cast<std::int64_t>(volume.f_type);
    }
    std::vector<std::uint8_t> buffer(sizeof(fiemap) + kExtentsPerCall * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    std::uint64_t start = 0;
    for (int call = 0; call < kMostCalls; ++call) {
        // The kernel writes its answer into the same buffer, so it is cleared before each request
        // is filled in.
        std::memset(buffer.data(), 0, buffer.size());
        map->fm_start = start;
        // The length shrinks as the start moves, which keeps the range within the largest offset
        // allowed.
        map->fm_length = FIEMAP_MAX_OFFSET - start;
        map->fm_extent_count = kExtentsPerCall;
        if (ioctl(fd, FS_IOC_FIEMAP, map) != 0)
            return facts;
        facts.extents_known = true;
        // No extents at all, as for an empty file, still counts as known, with no flags set.
        if (map->fm_mapped_extents == 0)
            return facts;
        bool last = false;
        for (std::uint32_t i = 0; i < map->fm_mapped_extents; ++i) {
            const fiemap_extent& extent = map->fm_extents[i];
            // Flags add up over all extents read, so a single shared one marks the whole file.
            facts.extent_flags |= extent.fe_flags;
            // The next request starts behind this extent: one at 8192 with length 4096 moves the
            // start to 12288.
            start = extent.fe_logical + extent.fe_length;
            last = last || (extent.fe_flags & FIEMAP_EXTENT_LAST) != 0;
        }
        // A batch that is not full means nothing is left. With 64 extents a call and 1024 calls,
        // the loop reads at most 65536.
        if (last || map->fm_mapped_extents < kExtentsPerCall)
            return facts;
    }
    return facts;
}

bool OverwriteReachesContent(int fd)
{
    // CannotTell answers true as well, so false means there was evidence against, while true is no
    // proof.
    return DecideOverwriteReach(GatherOverwriteReachFacts(fd)) != OverwriteReach::NotReached;
}

} // namespace vc::shell
