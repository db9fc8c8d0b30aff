/*
 * Turns a container into bytes and back with a disk file in between. Storing serializes into
 * memory, then opens, locks and writes; loading opens, locks, measures and reads into memory, lets
 * go of the file and only then parses. The caller learns of a failure only as false, so the
 * wording for the user is its own business.
 */
#include "ui/users/export/export_file_io.h"

#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"
#include "engine/foundation/serialization/vellumcrest_serialization.h"
#include "engine/foundation/serialization/vellumcrest_serialization_helpers.h"
#include "platform/vc_file.h"
#include "ui/shell/types/front_end_object_builder.h"

#include <cstring>

namespace {

// The length check refuses this value too, so the longest file read is 0x7FFFFFFE bytes and the
// later cast to 32 bits cannot cut a length.
constexpr std::uint64_t kExportFileSizeLimit = 0x7FFFFFFF;

void LogFileFailure(const char* routine, const char* what, int error)
{
    LogMessage(std::string(routine) + ": " + what + " failed - " + std::strerror(error));
}

} // namespace

bool StoreExportFile(vellumcrest_serialized_object& container, const std::string& path, const char* routine)
{
    // Done before the open because create_always replaces an existing file: if serializing throws,
    // the earlier export is still there.
    ClearBuffer bytes;
    serialize_object_to_array(&container, bytes);

    vc::platform::FileSystem& files = vc::platform::real_file_system();
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::read_write;
    options.disposition = vc::platform::Disposition::create_always;
    options.exclusive_lock = true;
    vc::platform::File file;
    if (const int error = files.open(path, options, file); error != 0) {
        LogFileFailure(routine, "open file", error);
        return false;
    }
    if (const int error = files.write_at(file, 0, bytes.GetData(), bytes.GetSize()); error != 0) {
        LogFileFailure(routine, "write file", error);
        return false;
    }
    return true;
}

bool LoadExportFile(const std::string& path, std::uint32_t expected_class_tag, const char* routine,
                    std::unique_ptr<vellumcrest_serialized_object>& out)
{
    // Reset first, so a failure before the parse leaves null and not an object of an earlier load.
    out.reset();
    ClearBuffer bytes;
    {
        vc::platform::FileSystem& files = vc::platform::real_file_system();
        vc::platform::OpenOptions options;
        options.exclusive_lock = true;
        vc::platform::File file;
        if (const int error = files.open(path, options, file); error != 0) {
            LogFileFailure(routine, "open file", error);
            return false;
        }
        std::uint64_t length = 0;
        if (const int error = files.size(file, length); error != 0) {
            LogFileFailure(routine, "get file length", error);
            return false;
        }
        if (length >= kExportFileSizeLimit) {
            LogFileFailure(routine, "get file length", EFBIG);
            return false;
        }
        bytes.SetSize(static_cast<std::uint32_t>(length));
        std::size_t read = 0;
        const int error = files.read_at(file, 0, bytes.GetData(), bytes.GetSize(), read);
        // Both halves are needed: a length of 100 with 60 bytes read and no error is refused as
        // well, and logged as EIO.
        if (error != 0 || read != length) {
            // A file that ends before its length ends reads short without an error.
            LogFileFailure(routine, "read file", error != 0 ? error : EIO);
            return false;
        }
    }
    // The file is closed by now; the parse works on the bytes in memory alone.
    const vc::Status read = try_serialize_object_from_array(
        bytes.GetSize(), bytes.GetData(), &VellumcrestFrontEndObjectBuilder, expected_class_tag, out);
    if (!read.is_ok()) {
        LogMessage(std::string(routine) + ": invalid file format");
        return false;
    }
    return true;
}
