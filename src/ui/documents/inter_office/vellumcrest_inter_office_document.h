#pragma once
// One document of an inter-office package (class tag 0x10015, version 2
// only): the document's header, its share list in the sending office, its
// notes and tasks, the sending user's private data, and per version (oldest
// first) the relative name of its file in the package, whether that file
// holds a binary delta against the version before it, and the version's
// metadata. Nothing here is encrypted: the package lives on the local disk
// between two clients of the same desktop.
//
// Stored fields, in order: header (owned VellumcrestDocument), share list
// (embedded), metadata (owned VellumcrestDocumentMetadata), private data
// (owned VellumcrestDocumentPrivateData), version file names (string array),
// delta flags (bool array), version metadata (array of owned
// VellumcrestDocumentVersionMetadata).
//
// The three version arrays always have the same length. Fatal, for our own
// callers: setting a field that is set, getting or taking one that is empty,
// a version index outside the arrays, taking a version's metadata twice, and
// arrays of different lengths. A loaded entry is checked with CheckLoaded
// before anyone uses it (the package refuses one that is not).
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "engine/objects/sharing/vellumcrest_object_share_list.h"
#include "ui/documents/model/document_metadata.h"
#include "ui/documents/model/document_private_data.h"
#include "ui/documents/model/document_version_metadata.h"
#include "ui/documents/model/vellumcrest_document.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VellumcrestInterOfficeDocument : public vellumcrest_serialized_object
{
public:
    static constexpr std::uint32_t kClassTag = 0x10015;
    static constexpr std::uint32_t kMinimumClassVersion = 2;
    static constexpr std::uint32_t kClassVersion = 2;

    VellumcrestInterOfficeDocument() = default;
    VellumcrestInterOfficeDocument(const VellumcrestInterOfficeDocument&) = delete;
    VellumcrestInterOfficeDocument& operator=(const VellumcrestInterOfficeDocument&) = delete;
    ~VellumcrestInterOfficeDocument() override;

    std::uint32_t get_class_tag() const override { return kClassTag; }
    std::uint32_t get_minimum_class_version() const override { return kMinimumClassVersion; }
    std::uint32_t get_class_version() const override { return kClassVersion; }
    void bufferize(vellumcrest_serializer& serializer) override;

    void SetDocument(std::unique_ptr<VellumcrestDocument> header);
    void SetDocumentMetadata(std::unique_ptr<VellumcrestDocumentMetadata> metadata);
    void SetDocumentPrivateData(std::unique_ptr<VellumcrestDocumentPrivateData> private_data);

    VellumcrestDocument& GetDocument() const;
    VellumcrestDocumentPrivateData& GetDocumentPrivateData() const;
    vellumcrest_object_share_list& GetShareList() { return share_list_; }
    const vellumcrest_object_share_list& GetShareList() const { return share_list_; }

    std::unique_ptr<VellumcrestDocument> TakeDocument();
    std::unique_ptr<VellumcrestDocumentMetadata> TakeDocumentMetadata();
    std::unique_ptr<VellumcrestDocumentPrivateData> TakeDocumentPrivateData();

    void AddDocumentVersion(const std::string& file_name, bool delta,
                            std::unique_ptr<VellumcrestDocumentVersionMetadata> metadata);
    std::size_t GetDocumentVersionCount() const;
    const std::string& GetDocumentVersionFilename(std::size_t k) const;
    bool GetDocumentVersionDelta(std::size_t k) const;
    std::unique_ptr<VellumcrestDocumentVersionMetadata> TakeDocumentVersion(std::size_t k);

    // Why a loaded entry cannot be used (an empty text when it can): an
    // empty header, metadata or private data, version arrays of different
    // lengths, a null version metadata, a version file name of another shape.
    // An entry without versions passes: the copy job skips it with a reason
    // and copies the rest of the package.
    std::string CheckLoaded() const;

private:
    void CheckVersionArrays(const char* function) const;

    std::unique_ptr<VellumcrestDocument> header_;
    vellumcrest_object_share_list share_list_;
    std::unique_ptr<VellumcrestDocumentMetadata> metadata_;
    std::unique_ptr<VellumcrestDocumentPrivateData> private_data_;
    std::vector<std::string> version_file_names_;
    std::vector<bool> delta_flags_;
    std::vector<std::unique_ptr<VellumcrestDocumentVersionMetadata>> version_metadata_;
};
