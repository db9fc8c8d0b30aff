/*
 * Supplies the wizard's default writer and thread starter as plain function objects, so that a
 * caller can put others in their place.
 */
#include "ui/backup/archive/archive_wizard_services.h"

#include "ui/backup/archive/build_password_archive.h"

#include <system_error>

namespace vc::backup {

ArchiveWriter DefaultArchiveWriter()
{
    return [](vc::shell::EnginePort& engine, const std::string& output_path, const std::string& creator_name,
              const std::vector<std::string>& source_paths, const ObfuscatedString& phrase,
              const std::atomic<bool>* cancel, std::string& failure_text) {
        return BuildPasswordArchive(engine, output_path, creator_name, source_paths, phrase, cancel,
                                    failure_text);
    };
}

ArchiveThreadStarter DefaultArchiveThreadStarter()
{
    return [](std::thread& thread, std::function<void()> work) {
        try {
            // std::thread throws system_error when no thread can start, which becomes false here.
            // The thread passed in must not be joinable, or the assignment ends the program.
            thread = std::thread(std::move(work));
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    };
}

} // namespace vc::backup
