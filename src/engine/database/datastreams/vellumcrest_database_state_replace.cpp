// Crash-safe replacement of a stored state stream. The record (in the
// database) and the stream file change in two steps; a note written durably
// before the record says which record the pending stream belongs to, so that
// after a crash between the steps the next use of the state can finish the
// replace or drop it, and the record always matches the stream file.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_datastream_file_ops.h"
#include "engine/database/datastreams/vellumcrest_datastream_names.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

namespace {

// The pending stream is appended without flushing; before a record may name
// it, its data and its name must be on the disk.
bool make_durable(vc::platform::FileSystem& fs, const std::string& path)
{
    vc::platform::File file;
    vc::platform::OpenOptions options;
    options.access = vc::platform::Access::read_only;
    options.disposition = vc::platform::Disposition::open_existing;
    int error = fs.open(path, options, file);
    if (error == 0)
        error = fs.sync(file);
    if (error == 0)
        error = fs.sync_directory(vc::platform::parent_directory(path));
    if (error != 0)
        LogMessageFormat(
            "vellumcrest_database::begin_persistent_state_stream_replace: flush file failed - %s",
            GetErrorText(error).c_str());
    return error == 0;
}

} // namespace

bool vellumcrest_database::make_persistent_state_replace_note_path(std::uint32_t state_id, std::string& path)
{
    return make_datastream_path("vellumcrest_database::make_persistent_state_replace_note_path", {},
                                vc::database::state_replace_note_file_name(state_id), path);
}

bool vellumcrest_database::begin_persistent_state_stream_replace(std::uint32_t state_id,
                                                                 const ClearBuffer& stream_iv)
{
    CriticalSectionLock held(&critical_section_);
    std::string pending_path;
    std::string path;
    return make_persistent_state_stream_file_path(state_id, true, pending_path) &&
           make_durable(fs_, pending_path) && make_persistent_state_replace_note_path(state_id, path) &&
           vc::database::write_and_cut(fs_, "vellumcrest_database::begin_persistent_state_stream_replace",
                                       path, 0, stream_iv.GetData(), stream_iv.GetSize(),
                                       datastream_folder());
}

bool vellumcrest_database::end_persistent_state_stream_replace(std::uint32_t state_id)
{
    CriticalSectionLock held(&critical_section_);
    std::string path;
    return make_persistent_state_replace_note_path(state_id, path) &&
           vc::database::delete_file(
               fs_, "vellumcrest_database::end_persistent_state_stream_replace: delete file failed", path);
}

bool vellumcrest_database::recover_persistent_state_stream(std::uint32_t state_id, bool drop_unnoted_pending)
{
    CriticalSectionLock held(&critical_section_);
    std::string note_path;
    if (!make_persistent_state_replace_note_path(state_id, note_path))
        return false;
    if (!vc::database::file_opens(fs_, note_path))
        return !drop_unnoted_pending || abort_persistent_state_stream(state_id);

    // The record was written after the note: it carries the noted IV only
    // when the replace got that far, and then the pending file (if still
    // there) is the record's stream.
    const auto record = fetch_persistent_state(state_id);
    bool record_is_new = false;
    if (record != nullptr && record->has_stream()) {
        // The note is exactly the IV (written whole, then cut behind it).
        const ClearBuffer& iv = record->get_stream_iv();
        ClearBuffer noted;
        noted.SetSize(iv.GetSize());
        record_is_new =
            vc::database::read_file_range(fs_, "vellumcrest_database::recover_persistent_state_stream",
                                          note_path, 0, iv.GetSize(), noted.GetData()) &&
            noted == iv;
    }
    std::string pending_path;
    if (!make_persistent_state_stream_file_path(state_id, true, pending_path))
        return false;
    const bool settled = record_is_new ? !vc::database::file_opens(fs_, pending_path) ||
                                             commit_persistent_state_stream(state_id)
                                       : abort_persistent_state_stream(state_id);
    return settled &&
           vc::database::delete_file(
               fs_, "vellumcrest_database::recover_persistent_state_stream: delete file failed", note_path);
}
