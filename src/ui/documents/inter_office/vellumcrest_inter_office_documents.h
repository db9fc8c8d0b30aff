#pragma once
// An inter-office package (class tag 0x10016, version 2 only): the documents
// one client copies into another office, in the order the sender added them,
// kept in "documents.dat" (a plain serializer envelope) in the package folder
// beside one file per version.
//
// StoreToFile and LoadFromFile open the file without following a link as
// its last component, without waiting, only as a regular file (a FIFO, a
// device or a folder in its place fails the open), not inherited by child
// processes, under an exclusive advisory lock (no other opener shares it); a
// created file gets mode 0600.
// The bytes pass through a ClearBuffer. File-system failures are logged
// ("... failed - <system text>") and answered false.
//
// The file comes from another process, so LoadFromFile checks all of it: an
// envelope that does not verify, a null entry, an entry CheckLoaded refuses,
// or a file of 0x7FFFFFFF bytes or more is logged as
// "VellumcrestInterOfficeDocuments::LoadFromFile: invalid package - <reason>"
// and answered false; every version file name of a loaded package is then a
// safe path below the folder. Fatal, for our own callers: Get out of range.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "platform/vc_file.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VellumcrestInterOfficeDocuments : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10016;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;
    // Files this long or longer are refused.
    static constexpr std::uint64_t kMaximumFileLength = 0x7FFFFFFF;

    VellumcrestInterOfficeDocuments() = default;
    VellumcrestInterOfficeDocuments(const VellumcrestInterOfficeDocuments&) = delete;
    VellumcrestInterOfficeDocuments& operator=(const VellumcrestInterOfficeDocuments&) = delete;
    ~VellumcrestInterOfficeDocuments() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    void Add(std::unique_ptr<VellumcrestInterOfficeDocument> document);
    std::size_t GetCount() const { return documents_.size(); }
    VellumcrestInterOfficeDocument& Get(std::size_t k) const;

    // The version file names of every entry, in order, as paths relative to
    // the package folder with '/' separators (for the receiving side, which
    // moves the files into a folder of its own).
    std::vector<std::string> GetVersionRelativePaths() const;

    // Writes "documents.dat" into the folder, replacing an existing file.
    bool StoreToFile(const std::string& folder_path,
                     vc::platform::FileSystem& file_system = vc::platform::real_file_system());
    // Reads "documents.dat" of the folder into a new package.
    static bool LoadFromFile(const std::string& folder_path,
                             std::unique_ptr<VellumcrestInterOfficeDocuments>& out,
                             vc::platform::FileSystem& file_system = vc::platform::real_file_system());

private:
    std::vector<std::unique_ptr<VellumcrestInterOfficeDocument>> documents_;
};
