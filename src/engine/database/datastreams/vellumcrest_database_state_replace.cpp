// Crash-safe replacement of a stored state stream. The record (in the
// database) and the stream file change in two steps; a note written durably
// before the record says which record the pending stream belongs to, so that
// after a crash between the steps the next use of the state can finish the
// replace or drop it, and the record always matches the stream file.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_datastream_file_ops.h"
#include "engine/database/datastreams/vellumcrest_datastream_names.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

bool vellumcrest_database::make_persistent_state_replace_note_path(std::uint32_t state_id, std::string& path)
{
    return make_datastream_path("vellumcrest_database::make_persistent_state_replace_note_path", {},
                                vc::database::state_replace_note_file_name(state_id), path);
}

bool vellumcrest_database::begin_persistent_state_stream_replace(std::uint32_t state_id,
                                                                 const ClearBuffer& stream_iv)
{
    // The pending stream is appended without flushing; before a record may
    // name it, its data and its name must be on the disk, and so must the
    // note's. Both lie in the same folder: the one flush of that folder after
    // the note's data carries both names. A power loss before it leaves the
    // old record, which the recovery keeps (with no note, or a note that
    // names another stream, the pending file is dropped).
    static constexpr const char* kFunction = "vellumcrest_database::begin_persistent_state_stream_replace";
    CriticalSectionLock held(&critical_section_);
    std::string pending_path;
    std::string path;
    if (!make_persistent_state_stream_file_path(state_id, true, pending_path) ||
        !make_persistent_state_replace_note_path(state_id, path))
        return false;
    if (vc::platform::parent_directory(path) != vc::platform::parent_directory(pending_path))
        VC_FATAL(kFunction);
    return vc::database::flush_file(fs_, kFunction, pending_path) &&
           vc::database::write_and_flush_with_folder(fs_, kFunction, path, stream_iv.GetData(),
                                                     stream_iv.GetSize());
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
