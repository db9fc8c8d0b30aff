#pragma once
// Whether a local file can be opened in a mode right now, as the shell asks
// before it moves or wipes a file. Linux has no sharing modes, so "nobody
// else has it open" is found out in two ways: an advisory lock for the
// exclusive probe, and the open files of the user's other processes, read
// from /proc/<pid>/fd and matched by device and inode. Reading /proc costs far
// more than the probe itself, so a batch of probes shares one snapshot.
//
// Paths are opened without following a final link: a link is never probed
// through. Probes never throw and never end the process: they answer false
// with the cause.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <unordered_set>

namespace vc::shell {

// The files that processes other than this one hold open, at one moment.
class OpenFilesSnapshot
{
public:
    // Walks /proc once; processes of other users are not readable and count
    // as holding nothing.
    static OpenFilesSnapshot Take();

    void Add(dev_t device, ino_t inode);
    bool IsHeld(dev_t device, ino_t inode) const;
    std::size_t size() const { return held_.size(); }

private:
    struct Key
    {
        std::uint64_t device;
        std::uint64_t inode;
        bool operator==(const Key& other) const { return device == other.device && inode == other.inode; }
    };
    struct KeyHash
    {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::uint64_t>()(key.inode * 0x9E3779B97F4A7C15ULL ^ key.device);
        }
    };

    std::unordered_set<Key, KeyHash> held_;
};

enum class ProbeMode {
    Exclusive, // read, and nobody else may have it open or locked
    Read,
    Write,
};

enum class ProbeOutcome {
    Free,
    NotFound,     // no such file or a folder on the way is missing
    AccessDenied, // the permissions refuse the mode
    InUse,        // locked or held open by another process
    Other,        // anything else (a link, a folder, an I/O error)
};

struct ProbeResult
{
    ProbeOutcome outcome;
    int error; // errno of the failing step; 0 when free or in use
};

// Opens the file in the mode and closes it again at once.
ProbeResult ProbeOpenFile(const std::string& path, ProbeMode mode, const OpenFilesSnapshot& others);

} // namespace vc::shell
