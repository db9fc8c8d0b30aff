/*
 * Holds one package entry as owned parts that are set once, serialized together, checked after
 * loading and then moved out one by one. The versions live in three parallel arrays where index k
 * means the same version in each, so the methods that use them first compare the lengths. Misuse
 * by calling code is fatal, while bad loaded data is reported as text by CheckLoaded, which has to
 * run before the getters and before anything is taken.
 */
#include "ui/documents/inter_office/vellumcrest_inter_office_document.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "ui/documents/inter_office/inter_office_file_names.h"

VellumcrestInterOfficeDocument::~VellumcrestInterOfficeDocument() = default;

void VellumcrestInterOfficeDocument::bufferize(vellumcrest_serializer& serializer)
{
    // The order of these calls is the stored layout. Moving, adding or dropping one changes the
    // format, so packages written by another build would no longer be read correctly.
    serializer.bufferize(header_);
    serializer.bufferize(share_list_);
    serializer.bufferize(metadata_);
    serializer.bufferize(private_data_);
    serializer.bufferize(version_file_names_);
    serializer.bufferize(delta_flags_);
    serializer.bufferize(version_metadata_);
}

void VellumcrestInterOfficeDocument::SetDocument(std::unique_ptr<VellumcrestDocument> header)
{
    // Two mistakes share this check: replacing a header that is already there, and passing a null
    // one. After TakeDocument the field is empty again, so setting it is allowed once more.
    VC_CHECK(!header_ && header, "VellumcrestInterOfficeDocument::SetDocument");
    header_ = std::move(header);
}

void VellumcrestInterOfficeDocument::SetDocumentMetadata(
    std::unique_ptr<VellumcrestDocumentMetadata> metadata)
{
    VC_CHECK(!metadata_ && metadata, "VellumcrestInterOfficeDocument::SetDocumentMetadata");
    metadata_ = std::move(metadata);
}

void VellumcrestInterOfficeDocument::SetDocumentPrivateData(
    std::unique_ptr<VellumcrestDocumentPrivateData> private_data)
{
    VC_CHECK(!private_data_ && private_data, "VellumcrestInterOfficeDocument::SetDocumentPrivateData");
    private_data_ = std::move(private_data);
}

// The reference points into the object this entry owns, so it must not be used after the entry is
// destroyed.
VellumcrestDocument& VellumcrestInterOfficeDocument::GetDocument() const
{
    VC_CHECK(header_ != nullptr, "VellumcrestInterOfficeDocument::GetDocument");
    return *header_;
}

VellumcrestDocumentPrivateData& VellumcrestInterOfficeDocument::GetDocumentPrivateData() const
{
    VC_CHECK(private_data_ != nullptr, "VellumcrestInterOfficeDocument::GetDocumentPrivateData");
    return *private_data_;
}

// The move leaves header_ null, so a later GetDocument or second TakeDocument is fatal, and
// CheckLoaded would report the header as missing.
std::unique_ptr<VellumcrestDocument> VellumcrestInterOfficeDocument::TakeDocument()
{
    VC_CHECK(header_ != nullptr, "VellumcrestInterOfficeDocument::TakeDocument");
    return std::move(header_);
}

std::unique_ptr<VellumcrestDocumentMetadata> VellumcrestInterOfficeDocument::TakeDocumentMetadata()
{
    VC_CHECK(metadata_ != nullptr, "VellumcrestInterOfficeDocument::TakeDocumentMetadata");
    return std::move(metadata_);
}

std::unique_ptr<VellumcrestDocumentPrivateData> VellumcrestInterOfficeDocument::TakeDocumentPrivateData()
{
    VC_CHECK(private_data_ != nullptr, "VellumcrestInterOfficeDocument::TakeDocumentPrivateData");
    return std::move(private_data_);
}

void VellumcrestInterOfficeDocument::AddDocumentVersion(
    const std::string& file_name, bool delta, std::unique_ptr<VellumcrestDocumentVersionMetadata> metadata)
{
    // Checked before the first push, so a mismatch is caught here and not carried on by three more
    // elements.
    CheckVersionArrays("VellumcrestInterOfficeDocument::AddDocumentVersion");
    VC_CHECK(metadata != nullptr, "VellumcrestInterOfficeDocument::AddDocumentVersion");
    // The three pushes belong together: with two versions stored, the new one becomes index 2 in
    // every array.
    version_file_names_.push_back(file_name);
    delta_flags_.push_back(delta);
    version_metadata_.push_back(std::move(metadata));
}

std::size_t VellumcrestInterOfficeDocument::GetDocumentVersionCount() const
{
    // Once the lengths are known to agree, the size of any one array is the version count.
    CheckVersionArrays("VellumcrestInterOfficeDocument::GetDocumentVersionCount");
    return version_file_names_.size();
}

const std::string& VellumcrestInterOfficeDocument::GetDocumentVersionFilename(std::size_t k) const
{
    CheckVersionArrays("VellumcrestInterOfficeDocument::GetDocumentVersionFilename");
    VC_CHECK(k < version_file_names_.size(), "VellumcrestInterOfficeDocument::GetDocumentVersionFilename");
    return version_file_names_[k];
}

bool VellumcrestInterOfficeDocument::GetDocumentVersionDelta(std::size_t k) const
{
    CheckVersionArrays("VellumcrestInterOfficeDocument::GetDocumentVersionDelta");
    VC_CHECK(k < delta_flags_.size(), "VellumcrestInterOfficeDocument::GetDocumentVersionDelta");
    return delta_flags_[k];
}

std::unique_ptr<VellumcrestDocumentVersionMetadata>
VellumcrestInterOfficeDocument::TakeDocumentVersion(std::size_t k)
{
    CheckVersionArrays("VellumcrestInterOfficeDocument::TakeDocumentVersion");
    VC_CHECK(k < version_metadata_.size() && version_metadata_[k] != nullptr,
             "VellumcrestInterOfficeDocument::TakeDocumentVersion");
    // The slot stays behind as null and is not erased, so the count and the indexes of the other
    // versions do not change. With three versions, taking number 0 still leaves a count of 3,
    // number 1 is still number 1, and asking for number 0 again is fatal.
    return std::move(version_metadata_[k]);
}

std::string VellumcrestInterOfficeDocument::CheckLoaded() const
{
    if (!header_)
        return "missing document header";
    if (!metadata_)
        return "missing document metadata";
    if (!private_data_)
        return "missing document private data";
    // Compared here and not through CheckVersionArrays, which is fatal: a loaded entry with three
    // names and two flags must be refused, not end the program.
    if (version_file_names_.size() != delta_flags_.size() ||
        version_file_names_.size() != version_metadata_.size())
        return "version arrays of different lengths";
    for (const auto& metadata : version_metadata_)
        if (!metadata)
            return "missing version metadata";
    // The names are later used to build paths, so one bad name refuses the whole entry.
    for (const std::string& name : version_file_names_)
        if (!IsInterOfficeVersionFileName(name))
            return "invalid version file name";
    return {};
}

// The caller passes its own name, so the fatal message points at the method that was called and
// not at this helper.
void VellumcrestInterOfficeDocument::CheckVersionArrays(const char* function) const
{
    if (version_file_names_.size() != delta_flags_.size() ||
        version_file_names_.size() != version_metadata_.size())
        VC_FATAL_TEXT(function, "version arrays of different lengths");
}
