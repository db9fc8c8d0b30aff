#pragma once
// How the secure-delete queue's worker disposes of one queued file. The
// program's wiper overwrites a regular file once with the generator's bytes,
// flushes the data to the disk and unlinks it; tests wrap it to see the
// bytes before and after. A wiper runs on the queue's worker thread and
// leaves the name gone whatever the outcome.
//
// Only regular files are ever written, opened without following links: a
// link or anything else is unlinked as itself, so its target is never touched.
#include <cstdint>
#include <functional>
#include <string>

namespace vc::shell {

class WipeRandom;

enum class WipeOutcome {
    Wiped,         // overwritten, flushed and unlinked
    Removed,       // not a regular file: unlinked without writing
    NotPrivileged, // the permissions kept it from being overwritten; unlinked
    Failed,        // the overwrite or the flush failed; unlinked
};

class FileWiper
{
public:
    // Per mille of the file done, while it is not yet done.
    using Progress = std::function<void(std::uint32_t per_mille)>;

    virtual ~FileWiper() = default;
    virtual WipeOutcome Wipe(const std::string& path, WipeRandom& random, const Progress& progress) = 0;
};

class OverwritingWiper final : public FileWiper
{
public:
    WipeOutcome Wipe(const std::string& path, WipeRandom& random, const Progress& progress) override;
};

} // namespace vc::shell
