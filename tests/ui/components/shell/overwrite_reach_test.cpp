// Whether an overwrite in place reaches a file's content, decided from what
// the file system tells of it.
#include "ui/components/shell/overwrite_reach.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <unistd.h>

namespace vc::test {
namespace overwrite_reach_test {
namespace {

using vc::shell::OverwriteReach;
using vc::shell::OverwriteReachFacts;

constexpr std::int64_t kExt4 = 0xEF53;
constexpr std::int64_t kXfs = 0x58465342;
constexpr std::int64_t kBtrfs = 0x9123683E;
constexpr std::int64_t kZfs = 0x2FC12FC1;
constexpr std::int64_t kBcachefs = 0xCA451A4E;
constexpr std::int64_t kF2fs = 0xF2F52010;
constexpr std::int64_t kTmpfs = 0x01021994;

// Builds facts in which every probe has answered, so a row differs from plain ext4 only by what it
// passes in. The known markers count as much as the values: zero flags with the markers set give
// Reached on ext4, while default-constructed facts give CannotTell.
OverwriteReachFacts Facts(std::int64_t type, std::uint32_t inode_flags = 0, std::uint32_t extent_flags = 0)
{
    OverwriteReachFacts facts;
    facts.file_system_known = true;
    facts.file_system_type = type;
    facts.flags_known = true;
    facts.inode_flags = inode_flags;
    facts.extents_known = true;
    facts.extent_flags = extent_flags;
    return facts;
}

TEST(OverwriteReach, DecidedByFlagsExtentsAndFileSystem)
{
    // The type and the inode flags stay known here; the absent extent map alone leaves the answer
    // open.
    OverwriteReachFacts no_extent_map = Facts(kTmpfs);
    no_extent_map.extents_known = false;
    OverwriteReachFacts nothing_known;
    // Together the rows fix which evidence wins. A compressed, shared or encoded mark gives
    // NotReached even on ext4 or xfs. btrfs is NotReached by itself, FS_NOCOW_FL turns it to
    // Reached, and a shared extent turns it back. FIEMAP_EXTENT_LAST merely marks the final
    // extent, so it changes nothing.
    const struct
    {
        const char* what;
        OverwriteReachFacts facts;
        OverwriteReach expected;
    } cases[] = {
        {"ext4", Facts(kExt4), OverwriteReach::Reached},
        {"xfs with its last extent", Facts(kXfs, 0, FIEMAP_EXTENT_LAST), OverwriteReach::Reached},
        {"compressed", Facts(kExt4, FS_COMPR_FL), OverwriteReach::NotReached},
        {"a shared extent", Facts(kXfs, 0, FIEMAP_EXTENT_SHARED | FIEMAP_EXTENT_LAST),
         OverwriteReach::NotReached},
        {"an encoded extent", Facts(kExt4, 0, FIEMAP_EXTENT_ENCODED), OverwriteReach::NotReached},
        {"btrfs", Facts(kBtrfs), OverwriteReach::NotReached},
        {"btrfs, no copy-on-write", Facts(kBtrfs, FS_NOCOW_FL), OverwriteReach::Reached},
        {"btrfs, no copy-on-write but shared", Facts(kBtrfs, FS_NOCOW_FL, FIEMAP_EXTENT_SHARED),
         OverwriteReach::NotReached},
        {"zfs", Facts(kZfs), OverwriteReach::NotReached},
        {"bcachefs", Facts(kBcachefs), OverwriteReach::NotReached},
        {"f2fs", Facts(kF2fs), OverwriteReach::NotReached},
        {"tmpfs without an extent map", no_extent_map, OverwriteReach::CannotTell},
        {"nothing known", nothing_known, OverwriteReach::CannotTell},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vc::shell::DecideOverwriteReach(c.facts), c.expected) << c.what;
}

TEST(OverwriteReach, TheRealProbeAnswersForAFileHere)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/probe.bin";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "content", 7), 7);
    const OverwriteReachFacts facts = vc::shell::GatherOverwriteReachFacts(fd);
    EXPECT_TRUE(facts.file_system_known);
    // The answer depends on the file system holding the temporary folder, so the two ways of
    // asking are compared with each other and no fixed result is expected. The yes-or-no form
    // counts CannotTell as reached; only NotReached gives false.
    EXPECT_EQ(vc::shell::OverwriteReachesContent(fd),
              vc::shell::DecideOverwriteReach(facts) != OverwriteReach::NotReached);
    close(fd);
}

} // namespace
} // namespace overwrite_reach_test
} // namespace vc::test
