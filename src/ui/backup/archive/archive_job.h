#pragma once
// What the archive wizard's worker thread builds from: made by the wait page
// on the user-interface thread before the thread starts, read by the thread,
// and shared with the user-interface thread only through the cancel flag,
// which the end of the session sets before it waits for the thread. The
// phrase is wiped when the job goes.
#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"

#include <QString>
#include <QStringList>

#include <atomic>

class CDocInterface;
class QObject;

namespace vc::backup {

struct ArchiveJob
{
    // Receives the completion message.
    QObject* page = nullptr;
    CDocInterface* controller = nullptr;
    ObfuscatedString phrase;
    QString output_path;
    // The copy the writer uses.
    QString writer_output_path;
    QStringList file_paths;
    QString creator_name;
    std::atomic<bool> cancel{false};
    // Set by the worker once the archive is whole at the output path: only
    // then is the file there this build's own.
    std::atomic<bool> written{false};

    ArchiveJob() = default;
    ArchiveJob(const ArchiveJob&) = delete;
    ArchiveJob& operator=(const ArchiveJob&) = delete;
    ~ArchiveJob() { phrase.Empty(); }
};

} // namespace vc::backup
