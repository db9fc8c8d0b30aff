// Reads arbitrary bytes as the "documents.dat" of an inter-office package,
// which another process on the desktop hands over: the file is written to a
// private folder and loaded as the receiving client loads it. Nothing may
// crash, hang or end the process. A package that loads must name only
// version files below its folder, must give every entry's fields to the
// take operations, and must store back to bytes that load again to the same
// bytes.
#include "fatal_input_capture.h"
#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

const std::string& Folder()
{
    static const std::string folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "vc-fuzz-package-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            Fail("no temporary folder");
        return pattern;
    }();
    return folder;
}

std::vector<std::uint8_t> PackageBytes()
{
    std::ifstream in(JoinInterOfficePath(Folder(), kInterOfficePackageFileName), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void CheckPaths(const VellumcrestInterOfficeDocuments& package)
{
    for (const std::string& path : package.GetVersionRelativePaths())
        if (path.size() != 14 || path.find("..") != std::string::npos || path[0] == '/' ||
            path.find('\\') != std::string::npos)
            Fail("a loaded package names a file outside its folder");
}

void TakeEverything(VellumcrestInterOfficeDocuments& package)
{
    for (std::size_t k = 0; k < package.GetCount(); ++k) {
        VellumcrestInterOfficeDocument& entry = package.Get(k);
        for (std::size_t v = 0; v < entry.GetDocumentVersionCount(); ++v) {
            (void)entry.GetDocumentVersionDelta(v);
            (void)entry.TakeDocumentVersion(v);
        }
        (void)entry.TakeDocument();
        (void)entry.TakeDocumentMetadata();
        (void)entry.TakeDocumentPrivateData();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    {
        std::ofstream out(JoinInterOfficePath(Folder(), kInterOfficePackageFileName),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::unique_ptr<VellumcrestInterOfficeDocuments> package;
    if (!VellumcrestInterOfficeDocuments::LoadFromFile(Folder(), package))
        return 0;
    if (!package)
        Fail("a package loaded as nothing");
    CheckPaths(*package);

    if (!package->StoreToFile(Folder()))
        Fail("a loaded package cannot be stored");
    const std::vector<std::uint8_t> written = PackageBytes();
    std::unique_ptr<VellumcrestInterOfficeDocuments> again;
    if (!VellumcrestInterOfficeDocuments::LoadFromFile(Folder(), again))
        Fail("a stored package does not load again");
    if (!again->StoreToFile(Folder()) || PackageBytes() != written)
        Fail("a package loaded back stores different bytes");
    TakeEverything(*again);
    return 0;
}
