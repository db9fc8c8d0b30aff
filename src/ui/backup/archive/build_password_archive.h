#pragma once
// Builds a password archive of local files: the extractor program, then the
// files encrypted under the secret phrase (file_archive). Runs on the archive
// wizard's worker thread, one archive at a time: the random bytes come from the
// session's engine through ArchiveRandomBytes, set for the build and cleared
// after. A failure returns false with its text in failure_text ("Failed to
// load archive resource" when the extractor image is not exactly the reserved
// size or a picture is not a ".bmp" image), for the user-interface thread to
// show; no output file is left behind.
#include "ui/backup/archive/archive_layout.h"
#include "ui/backup/archive/file_archive.h"

#include <atomic>
#include <string>
#include <vector>

class ObfuscatedString;

namespace vc::shell {
class EnginePort;
}

namespace vc::backup {

struct PasswordArchiveServices
{
    ArchiveClock clock = SteadyArchiveClock();
    ArchiveResourceLoader resources = &LoadBuiltInArchiveResource;
};

bool BuildPasswordArchive(vc::shell::EnginePort& engine, const std::string& output_path,
                          const std::string& creator_name, const std::vector<std::string>& source_paths,
                          const ObfuscatedString& phrase, const std::atomic<bool>* cancel,
                          std::string& failure_text, const PasswordArchiveServices& services = {});

// The three info strings: "Created %x - %X" (local date and time), "by %s",
// "%d %s" with "file" or "files".
std::vector<std::string> ArchiveInfoStrings(const std::string& creator_name, std::size_t file_count);

} // namespace vc::backup
