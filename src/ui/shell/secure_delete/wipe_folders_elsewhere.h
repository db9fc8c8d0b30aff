#pragma once
// The secure-delete queue's record of the folders on other file systems
// where it queued files beside their place (a file cannot move across file
// systems into the wipe folder). What a session leaves queued in such a
// folder (a Skip at the session's end, a crash, a power cut) is found by the
// next session's start through this record, as the leftovers in the wipe
// folder are.
//
// The record is the queue's own file in the wipe folder: absolute folder
// paths, each ended by a NUL byte, replaced as a whole (a new file renamed
// over the old one) before a file moves into a folder not yet named in it.
// Only the folders the record names are looked into, never below them and
// never through a link in their place. Add may be called from any thread.
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace vc::shell {

// The name of a file the queue queued: at least 16 upper-case hexadecimal
// digits, then ".wipe".
bool IsQueueFileName(const std::string& name);

class WipeFoldersElsewhere
{
public:
    static constexpr const char* kRecordName = "elsewhere.folders";
    // A record longer than this was not written by the queue.
    static constexpr std::size_t kLongestRecord = 1024 * 1024;

    // The wipe folder, ending in '/'.
    explicit WipeFoldersElsewhere(std::string wipe_folder);

    // Names the folder (an absolute path without a trailing '/') in the
    // record before it answers; true when it was named already or the
    // record was written. False, the record unchanged, when it would grow
    // longer than kLongestRecord.
    bool Add(const std::string& folder);
    // Reads the record and answers the queue's files found in the folders it
    // names. A folder that is no folder (a link included) or holds none of
    // the queue's files is dropped from the record with a log line; one that
    // is away (not there, or not to be opened: a drive not mounted) stays
    // named, as do the others, until a later start finds them empty.
    std::vector<std::string> TakeLeftovers();

private:
    std::vector<std::string> Read() const;
    bool Write() const;

    const std::string record_path_;
    std::mutex lock_;
    // Under the lock: the folders named, once read.
    bool loaded_ = false;
    std::vector<std::string> folders_;
};

} // namespace vc::shell
