#pragma once
// What the archive wizard uses of the program: the session's engine (the
// archive's random bytes), the prompter and wait cursor, the office policy in
// force (the secret phrase's read-me text) and the secure deletion of an
// archive a session's end cut short. The writer and the start of its thread
// are seams: the program builds with BuildPasswordArchive on a std::thread.
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

class COfficeOptions;
class ObfuscatedString;
class Prompter;
class WaitIndicator;

namespace vc::shell {
class EnginePort;
}

namespace vc::backup {

// Builds the archive; false with the text to show on failure.
using ArchiveWriter = std::function<bool(
    vc::shell::EnginePort& engine, const std::string& output_path, const std::string& creator_name,
    const std::vector<std::string>& source_paths, const ObfuscatedString& phrase,
    const std::atomic<bool>* cancel, std::string& failure_text)>;

// Starts work on a thread of its own into thread; false when none can start.
using ArchiveThreadStarter = std::function<bool(std::thread& thread, std::function<void()> work)>;

ArchiveWriter DefaultArchiveWriter();
ArchiveThreadStarter DefaultArchiveThreadStarter();

struct ArchiveWizardServices
{
    vc::shell::EnginePort& engine;
    Prompter& prompter;
    WaitIndicator& waits;
    std::function<const COfficeOptions&()> policy;
    std::function<bool(const QString& path)> secure_delete_file;
    ArchiveWriter writer = DefaultArchiveWriter();
    ArchiveThreadStarter start_thread = DefaultArchiveThreadStarter();
};

} // namespace vc::backup
