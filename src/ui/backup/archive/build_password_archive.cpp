/*
 * Gathers what a password archive needs and hands it to file_archive: info strings, source paths,
 * the extractor image and the picture layout. The resources are checked before Write is called, so
 * a bad one fails before an output file is created.
 */
#include "ui/backup/archive/build_password_archive.h"

#include "engine/foundation/memory/vellumcrest_obfuscated_string.h"
#include "extractor/archive_format.h"
#include "ui/backup/archive/archive_random.h"

#include <ctime>

namespace vc::backup {

std::vector<std::string> ArchiveInfoStrings(const std::string& creator_name, std::size_t file_count)
{
    const std::time_t now = std::time(nullptr);
    std::tm local = {};
    localtime_r(&now, &local);
    char created[256];
    // strftime returns 0 when the text does not fit and leaves the array's content undefined, so
    // it is made an empty string.
    if (std::strftime(created, sizeof created, "Created %x - %X", &local) == 0)
        created[0] = '\0';
    return {created, "by " + creator_name,
            std::to_string(file_count) + (file_count == 1 ? " file" : " files")};
}

bool BuildPasswordArchive(vc::shell::EnginePort& engine, const std::string& output_path,
                          const std::string& creator_name, const std::vector<std::string>& source_paths,
                          const ObfuscatedString& phrase, const std::atomic<bool>* cancel,
                          std::string& failure_text, const PasswordArchiveServices& services)
{
    failure_text.clear();
    // Declared ahead of the archive so that it outlives it: the archive draws its random bytes
    // through ArchiveRandomBytes, which relies on the engine set here.
    const ScopedArchiveEngine scoped_engine(engine);
    file_archive archive(&ArchiveRandomBytes, services.clock);
    for (const std::string& text : ArchiveInfoStrings(creator_name, source_paths.size()))
        archive.AddInfoString(text);
    for (const std::string& path : source_paths)
        archive.AddFile(path);

    std::vector<std::uint8_t> image;
    std::vector<std::uint8_t> layout;
    if (!services.resources || !services.resources("EXE", kArchiveExtractorImage, image) ||
        image.size() != vc::archive_format::kExtractorImageSize ||
        !LoadArchiveLayout(kArchiveLayoutRectangles, kArchiveMainPicture, kArchivePhrasePicture,
                           services.resources, layout)) {
        failure_text = "Failed to load archive resource";
        return false;
    }
    const bool written =
        archive.Write(image.data(), image.size(), layout.data(), static_cast<std::uint32_t>(layout.size()),
                      cancel, phrase.IsEmpty(), true, phrase, output_path);
    // A build stopped through cancel also returns false, but with an empty text, since
    // file_archive records no message for it.
    if (!written)
        failure_text = archive.GetFailureText();
    return written;
}

} // namespace vc::backup
