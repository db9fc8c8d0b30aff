/*
 * Writes a list of package entries to one file and reads it back. Storing serializes into memory
 * first, then opens, truncates and writes the file; loading reads the whole file into memory,
 * parses it and checks each entry before the caller receives anything. Both directions share one
 * set of open options. Failures are logged and returned as false, so callers learn only that it
 * failed and the log says why.
 */
#include "ui/documents/inter_office/vellumcrest_inter_office_documents.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "ui/documents/inter_office/inter_office_file_names.h"
#include "ui/shell/types/front_end_object_builder.h"

namespace {

constexpr const char* kStore = "VellumcrestInterOfficeDocuments::StoreToFile";
constexpr const char* kLoad = "VellumcrestInterOfficeDocuments::LoadFromFile";

void LogFailure(const char* function, const char* what, int error)
{
    LogMessage(std::string(function) + ": " + what + " failed - " + GetErrorText(error));
}

// Returns false in every case, so a load step can log its reason and leave in one statement.
bool RefusePackage(const std::string& reason)
{
    LogMessage(std::string(kLoad) + ": invalid package - " + reason);
    return false;
}

vc::platform::OpenOptions PackageFileOptions(bool writing)
{
    vc::platform::OpenOptions options;
    options.access = writing ? vc::platform::Access::read_write : vc::platform::Access::read_only;
    // Storing creates a missing file, while loading treats a missing one as a failure and creates
    // nothing.
    options.disposition =
        // Truncated only once locked, so a file another opener holds stays whole.
        writing ? vc::platform::Disposition::open_always : vc::platform::Disposition::open_existing;
    // Taken for reading too, so a load does not share the file with a store that has truncated it
    // but not finished writing.
    options.exclusive_lock = true;
    options.no_follow = true;
    // A FIFO put in the package's place must not hold the window's thread.
    options.regular_file_only = true;
    options.create_mode = 0600;
    return options;
}

} // namespace

VellumcrestInterOfficeDocuments::~VellumcrestInterOfficeDocuments() = default;

void VellumcrestInterOfficeDocuments::bufferize(vellumcrest_serializer& serializer)
{
    serializer.bufferize(documents_);
}

void VellumcrestInterOfficeDocuments::Add(std::unique_ptr<VellumcrestInterOfficeDocument> document)
{
    VC_CHECK(document != nullptr, "VellumcrestInterOfficeDocuments::Add");
    documents_.push_back(std::move(document));
}

VellumcrestInterOfficeDocument& VellumcrestInterOfficeDocuments::Get(std::size_t k) const
{
    // The null test guards entries filled in by the serializer, since Add already refuses a null
    // one.
    VC_CHECK(k < documents_.size() && documents_[k] != nullptr, "VellumcrestInterOfficeDocuments::Get");
    return *documents_[k];
}

std::vector<std::string> VellumcrestInterOfficeDocuments::GetVersionRelativePaths() const
{
    std::vector<std::string> paths;
    for (std::size_t k = 0; k < documents_.size(); ++k) {
        const VellumcrestInterOfficeDocument& document = Get(k);
        for (std::size_t v = 0; v < document.GetDocumentVersionCount(); ++v) {
            const std::string& name = document.GetDocumentVersionFilename(v);
            // Our own packages and loaded ones hold only names of this shape.
            VC_CHECK(IsInterOfficeVersionFileName(name),
                     "VellumcrestInterOfficeDocuments::GetVersionRelativePaths");
            paths.push_back(JoinInterOfficePath({}, name));
        }
    }
    return paths;
}

bool VellumcrestInterOfficeDocuments::StoreToFile(const std::string& folder_path,
                                                  vc::platform::FileSystem& file_system)
{
    const std::string path = JoinInterOfficePath(folder_path, kInterOfficePackageFileName);
    ClearBuffer bytes;
    // Done before the file is opened, so an existing package is not touched until the new bytes
    // are complete.
    serialize_object_to_array(this, bytes);
    vc::platform::File file;
    if (const int error = file_system.open(path, PackageFileOptions(true), file)) {
        LogFailure(kStore, "open file", error);
        return false;
    }
    // Opening keeps the old length. Writing 100 bytes over an old file of 300 would otherwise
    // leave 200 stale bytes after the new package.
    if (const int error = file_system.truncate(file, 0)) {
        LogFailure(kStore, "open file", error);
        return false;
    }
    // The previous content is already gone at this point, so after a failure here the folder no
    // longer holds the earlier package.
    if (const int error = file_system.write_at(file, 0, bytes.GetData(), bytes.GetSize())) {
        LogFailure(kStore, "write file", error);
        return false;
    }
    return true;
}

bool VellumcrestInterOfficeDocuments::LoadFromFile(const std::string& folder_path,
                                                   std::unique_ptr<VellumcrestInterOfficeDocuments>& out,
                                                   vc::platform::FileSystem& file_system)
{
    // Emptied first, so out holds a package only when the answer is true.
    out.reset();
    const std::string path = JoinInterOfficePath(folder_path, kInterOfficePackageFileName);
    ClearBuffer bytes;
    {
        // The file lives only in this block; parsing below works on the bytes in memory.
        vc::platform::File file;
        if (const int error = file_system.open(path, PackageFileOptions(false), file)) {
            LogFailure(kLoad, "open file", error);
            return false;
        }
        std::uint64_t length = 0;
        if (const int error = file_system.size(file, length)) {
            LogFailure(kLoad, "get file length", error);
            return false;
        }
        // Tested before the buffer is sized and the length narrowed: the largest length let
        // through is 0x7FFFFFFE, which fits in 32 bits, so the cast loses nothing.
        if (length >= kMaximumFileLength)
            return RefusePackage("file too large");
        bytes.SetSize(static_cast<std::uint32_t>(length));
        std::size_t read = 0;
        const int error = file_system.read_at(file, 0, bytes.GetData(), bytes.GetSize(), read);
        // A short read counts as a failure even without an error code. If the file measured 500
        // bytes and only 480 arrive, it is logged as EIO.
        if (error != 0 || read != bytes.GetSize()) {
            LogFailure(kLoad, "read file", error != 0 ? error : EIO);
            return false;
        }
    }

    std::unique_ptr<vellumcrest_serialized_object> object;
    // The class tag tells the parser which root object is expected, and the static_cast below
    // depends on that.
    const vc::Status read = try_serialize_object_from_array(
        bytes.GetSize(), bytes.GetData(), &VellumcrestFrontEndObjectBuilder, kClassTag, object);
    if (!read.is_ok())
        return RefusePackage(read.reason());
    std::unique_ptr<VellumcrestInterOfficeDocuments> package(
        static_cast<VellumcrestInterOfficeDocuments*>(object.release()));
    // The package is still local here, so one refused entry discards all of them. The null test
    // must come first because CheckLoaded is called through the pointer.
    for (const auto& document : package->documents_) {
        if (!document)
            return RefusePackage("null entry");
        const std::string refusal = document->CheckLoaded();
        if (!refusal.empty())
            return RefusePackage(refusal);
    }
    // Handed over only after the last entry has passed.
    out = std::move(package);
    return true;
}
