#pragma once
// A backup document whose newest version was left unfinished: its upload was
// cut off by a lost connection, by the end of the program, or by a file
// that changed while it was read. No version can follow an unfinished one,
// so the backup step finishes it from the file instead, as the resume of an
// interrupted upload does; the engine compares the bytes it already sent
// with the file's before it sends the rest. A file whose length changed
// since cannot finish it: the version is rolled back instead.
#include "platform/vc_file.h"

#include <cstdint>
#include <optional>
#include <string>

class CDocState;
class COptions;

namespace vc::shell {
class ActionPump;
class EnginePort;
} // namespace vc::shell

namespace vc::documents {

struct UnfinishedBackupVersion
{
    std::uint32_t version = 0;
    // The file's size when the version was made, as its metadata records it.
    std::uint64_t size = 0;
    // The local copy lacks bytes the office holds (an answer lost with the
    // connection): they are downloaded before the upload goes on.
    bool download_first = false;
    // No complete version precedes it: rolled back, it leaves the document
    // without a version.
    bool only_version = false;
};

// The document's unfinished newest version, when a file may finish it: no
// upload of it is going on and its metadata records a size. Nothing when
// the document has no unfinished version or it cannot be finished.
std::optional<UnfinishedBackupVersion> FindUnfinishedBackupVersion(vc::shell::EnginePort& engine,
                                                                   std::int64_t document);

// The file a backup run stores for the document.
struct BackupSource
{
    std::int64_t job = 0;
    std::string path;
    std::string name;
    vc::platform::File file;
};

// Queues the upload that finishes the version from the open file (behind
// the download it needs first), kept locked and carrying the run's job, and
// records it for a later resume. False when the queue refused it; nothing
// stays queued then.
bool QueueUnfinishedVersionUpload(vc::shell::ActionPump& pump, CDocState& state, const COptions& options,
                                  std::int64_t document, const UnfinishedBackupVersion& unfinished,
                                  BackupSource source);

// Queues the rollback of the unfinished version, which a file of another
// size than the version records can never finish: left in place it would
// stop every later version of the document. The lock is kept and the run's
// job carried; the upload record that would resume the version goes with
// it, and the versions before it are downloaded when the local copy lacks
// bytes of them, as a new version needs its parent. The next run adds a
// version from the file as for any document (the first version anew when
// the rolled-back one was the document's only version). False when the
// queue refused it; nothing stays queued then.
bool QueueUnfinishedVersionRollback(vc::shell::ActionPump& pump, CDocState& state, std::int64_t document,
                                    const UnfinishedBackupVersion& unfinished, std::int64_t job);

} // namespace vc::documents
