#pragma once
// Small inter-office packages the package tests share: an entry of the
// filled document objects with its versions, and the envelope helpers that
// make damaged "documents.dat" files still carrying a good checksum.
#include "support/share_list_samples.h"
#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"
#include "ui/documents/model/document_fixtures.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vc::test {

struct PackageVersion
{
    std::string file_name;
    bool delta;
    std::string description;
};

// The filled header, metadata and private data, a share list of two users,
// and the given versions.
inline std::unique_ptr<VellumcrestInterOfficeDocument> MakeEntry(const std::vector<PackageVersion>& versions)
{
    DocumentWithNotesAndTasks document;
    auto entry = std::make_unique<VellumcrestInterOfficeDocument>();
    entry->SetDocument(std::make_unique<VellumcrestDocument>(document.header));
    auto metadata = std::make_unique<VellumcrestDocumentMetadata>(document.metadata);
    metadata->SetHeader(nullptr);
    entry->SetDocumentMetadata(std::move(metadata));
    entry->SetDocumentPrivateData(std::make_unique<VellumcrestDocumentPrivateData>(FilledPrivateData()));
    entry->GetShareList() = make_share_list(1'150'000'000, {{"alice", 4095}, {"bob", 499}});
    for (const PackageVersion& version : versions) {
        auto version_metadata = std::make_unique<VellumcrestDocumentVersionMetadata>(FilledVersionMetadata());
        version_metadata->Description = version.description;
        entry->AddDocumentVersion(version.file_name, version.delta, std::move(version_metadata));
    }
    return entry;
}

// One entry with two versions, the second a delta.
inline std::unique_ptr<VellumcrestInterOfficeDocuments> MakeTwoVersionPackage()
{
    auto package = std::make_unique<VellumcrestInterOfficeDocuments>();
    package->Add(MakeEntry({{InterOfficeVersionFileName(1), false, "First draft"},
                            {InterOfficeVersionFileName(2), true, "Second draft"}}));
    return package;
}

// Writes the envelope's checksum over everything after it again.
inline void FixChecksum(std::vector<std::uint8_t>& envelope)
{
    const auto sum = static_cast<std::uint32_t>(adler32_z(1, envelope.data() + 5, envelope.size() - 5));
    for (int i = 0; i < 4; ++i)
        envelope[1 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
}

// The position of the first run of `pattern` in the bytes (fails the test
// through the caller's ASSERT when missing: answers the size).
inline std::size_t FindRun(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& pattern)
{
    for (std::size_t at = 0; at + pattern.size() <= bytes.size(); ++at)
        if (std::equal(pattern.begin(), pattern.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at)))
            return at;
    return bytes.size();
}

inline std::vector<std::uint8_t> TextBytes(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace vc::test
