// The files below datastreams/ (named in vellumcrest_datastream_names.h): the
// database's read, append, rollback and state-stream operations on them.
// Object files are spread over two folder levels by bits 16-23 and 8-15 of
// the object id, so that no folder grows too large.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_datastream_file_ops.h"
#include "engine/database/datastreams/vellumcrest_datastream_names.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_last_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/memory/vellumcrest_clear_buffer.h"

#include <cerrno>

// Maps object, version and state ids to files and runs each chunk operation through the file
// helpers on fs_. Paths come in two kinds: the plain ones only build a string and serve reads and
// queries, while the make_ ones also create the folders and come before a write, cut, delete or
// replace. Version and cached-version files are changed in place; state streams collect chunks in
// a transaction file that a commit puts in place of the state file. The wrappers at the end add
// the database lock around the state-stream methods.
std::string vellumcrest_database::datastream_folder() const
{
    // With an empty folder_ the path built below would begin at the root of the file system.
    if (folder_.empty())
        VC_FATAL("vellumcrest_database::datastream_folder");
    return folder_ + "/" + kDatastreamsFolder;
}

// Builds the same path as datastream_path but creates each folder on the way down. The two must
// keep joining the parts alike, or reads would look in another place than writes. The caller's
// function name is used only for the log line.
bool vellumcrest_database::make_datastream_path(const char* function, const std::vector<std::string>& folders,
                                                const std::string& name, std::string& path)
{
    std::string folder = datastream_folder();
    // Runs once more than there are folder names, because the datastream folder itself comes
    // first: for folders "a" and "b" it creates the base, base/a and base/a/b, and leaves the loop
    // at level 2 before indexing past the end.
    for (std::size_t level = 0;; ++level) {
        const int error = fs_.create_directory(folder);
        // EEXIST is the normal case, as files share their folders and each later call meets
        // folders made earlier.
        if (error != 0 && error != EEXIST) {
            LogMessageFormat("%s: create directory failed - %s", function, GetErrorText(error).c_str());
            return false;
        }
        if (level == folders.size())
            break;
        folder += "/" + folders[level];
    }
    // Set only once all folders are there; after a failure the caller's path is unchanged, though
    // folders created before the failing level stay.
    path = folder + "/" + name;
    return true;
}

// Touches nothing on disk, so asking for a file that was never written leaves no empty folders
// behind.
std::string vellumcrest_database::datastream_path(const std::vector<std::string>& folders,
                                                  const std::string& name) const
{
    std::string path = datastream_folder();
    for (const std::string& folder : folders)
        path += "/" + folder;
    return path + "/" + name;
}

// The held handle serves the version and cached-version reads. State-stream reads go by full path
// and do not use it. A failed open is not reported to the caller, since the reads are also given
// the folder's path.
void vellumcrest_database::hold_datastream_folder()
{
    // Without it every read names its file by the full path.
    if (fs_.open_folder(datastream_folder(), datastream_folder_handle_) != 0)
        datastream_folder_handle_.close();
}

// For object id 0x123456 the two folder levels come from 0x12 and then 0x34; 0x1234FF lands in the
// same folder, and only the file name tells the two apart.
std::string vellumcrest_database::version_datastream_file_path(std::uint64_t object_id) const
{
    return datastream_path(vc::database::object_folder_names(object_id),
                           vc::database::version_datastream_file_name(object_id));
}

// The version id enters only the file name, so the cached versions of an object lie in the same
// folder as its version datastream file.
std::string vellumcrest_database::cached_reconstructed_version_file_path(std::uint64_t object_id,
                                                                         std::uint32_t version_id) const
{
    return datastream_path(vc::database::object_folder_names(object_id),
                           vc::database::cached_version_file_name(object_id, version_id));
}

// State files sit directly in the datastream folder, hence the empty folder list. The flag picks
// between the transaction file being filled and the committed state file.
std::string vellumcrest_database::persistent_state_stream_file_path(std::uint32_t state_id,
                                                                    bool transaction) const
{
    return datastream_path({}, vc::database::state_stream_file_name(state_id, transaction));
}

bool vellumcrest_database::make_version_datastream_file_path(std::uint64_t object_id, std::string& path)
{
    return make_datastream_path("vellumcrest_database::make_version_datastream_file_path",
                                vc::database::object_folder_names(object_id),
                                vc::database::version_datastream_file_name(object_id), path);
}

bool vellumcrest_database::make_cached_reconstructed_version_file_path(std::uint64_t object_id,
                                                                       std::uint32_t version_id,
                                                                       std::string& path)
{
    return make_datastream_path("vellumcrest_database::make_cached_reconstructed_version_file_path",
                                vc::database::object_folder_names(object_id),
                                vc::database::cached_version_file_name(object_id, version_id), path);
}

bool vellumcrest_database::make_persistent_state_stream_file_path(std::uint32_t state_id, bool transaction,
                                                                  std::string& path)
{
    return make_datastream_path("vellumcrest_database::make_persistent_state_stream_file_path", {},
                                vc::database::state_stream_file_name(state_id, transaction), path);
}

// --- version datastreams ---------------------------------------------------------

bool vellumcrest_database::fetch_version_datastream_chunk(std::uint64_t object_id, std::uint64_t offset,
                                                          std::uint32_t count, std::uint8_t* out)
{
    // The file is named relative to the datastream folder, so the name fits both the held handle
    // and the folder path passed beside it. No folder is created for a read.
    return vc::database::read_file_range_in(
        fs_, "vellumcrest_database::fetch_version_datastream_chunk", datastream_folder_handle_,
        datastream_folder(),
        vc::database::object_file_relative_path(object_id,
                                                vc::database::version_datastream_file_name(object_id)),
        offset, count, out);
}

bool vellumcrest_database::append_version_datastream_chunk(std::uint64_t object_id, std::uint64_t offset,
                                                           const std::uint8_t* data, std::uint32_t count)
{
    std::string path;
    // The path is valid only if the folders could be made, so the write must stay on the right of
    // the &&. The last argument is folder_ here, where the state-stream append passes an empty
    // string because its durability waits for the commit.
    return make_version_datastream_file_path(object_id, path) &&
           vc::database::write_and_cut(fs_, "vellumcrest_database::append_version_datastream_chunk", path,
                                       offset, data, count, folder_);
}

// Keeps failure apart from absence: a missing file is a stream of length 0 and returns true, while
// false means the length could not be found out. In both cases size is 0, so callers must check
// the result before they trust it.
bool vellumcrest_database::get_version_datastream_file_size(std::uint64_t object_id, std::uint64_t& size)
{
    size = 0;
    vc::platform::EntryStatus status;
    const int error = fs_.status(version_datastream_file_path(object_id), status);
    if (error == ENOENT)
        return true;
    if (error != 0) {
        LogMessageFormat(
            "vellumcrest_database::get_version_datastream_file_size: get file length failed - %s",
            GetErrorText(error).c_str());
        return false;
    }
    // The size reported for a directory or other entry is not a stream length, so it must not
    // reach the caller.
    if (status.kind != vc::platform::EntryKind::file) {
        LogMessage("vellumcrest_database::get_version_datastream_file_size: not a file");
        return false;
    }
    size = status.size;
    return true;
}

// Brings the stream back to the given length. Length 0 removes the file instead of leaving an
// empty one, which get_version_datastream_file_size then reports as 0 through its ENOENT case; a
// length of 4096, say, goes to cut_file.
bool vellumcrest_database::rollback_version_datastream(std::uint64_t object_id, std::uint64_t length)
{
    static constexpr const char* kFunction = "vellumcrest_database::rollback_version_datastream";
    std::string path;
    if (!make_version_datastream_file_path(object_id, path))
        return false;
    // delete_file is given a whole log message, while the other helpers are given just the
    // function name.
    if (length == 0)
        return vc::database::delete_file(
            fs_, "vellumcrest_database::rollback_version_datastream: failed to delete file", path);
    return vc::database::cut_file(fs_, kFunction, path, length);
}

// --- cached reconstructed versions ------------------------------------------------

bool vellumcrest_database::fetch_cached_reconstructed_version_chunk(std::uint64_t object_id,
                                                                    std::uint32_t version_id,
                                                                    std::uint64_t offset, std::uint32_t count,
                                                                    std::uint8_t* out)
{
    // Uses the same folder handle and relative naming as the version datastream read; only the
    // file name differs, as it also carries the version id.
    return vc::database::read_file_range_in(
        fs_, "vellumcrest_database::fetch_cached_reconstructed_version_chunk", datastream_folder_handle_,
        datastream_folder(),
        vc::database::object_file_relative_path(
            object_id, vc::database::cached_version_file_name(object_id, version_id)),
        offset, count, out);
}

bool vellumcrest_database::append_cached_reconstructed_version_chunk(std::uint64_t object_id,
                                                                     std::uint32_t version_id,
                                                                     std::uint64_t offset,
                                                                     const std::uint8_t* data,
                                                                     std::uint32_t count)
{
    std::string path;
    return make_cached_reconstructed_version_file_path(object_id, version_id, path) &&
           vc::database::write_and_cut(fs_, "vellumcrest_database::append_cached_reconstructed_version_chunk",
                                       path, offset, data, count, folder_);
}

// Takes no length, unlike rollback_version_datastream: a cached version is dropped whole, never
// cut back to an earlier size.
bool vellumcrest_database::rollback_cached_reconstructed_version(std::uint64_t object_id,
                                                                 std::uint32_t version_id)
{
    std::string path;
    return make_cached_reconstructed_version_file_path(object_id, version_id, path) &&
           vc::database::delete_file(
               fs_, "vellumcrest_database::rollback_cached_reconstructed_version: delete file failed", path);
}

// --- state streams ---------------------------------------------------------------------

bool vellumcrest_database::fetch_persistent_state_stream_chunk(std::uint32_t state_id, std::uint64_t offset,
                                                               std::uint32_t count, std::uint8_t* out)
{
    // Reads the committed file, so chunks appended since the last commit do not show up here.
    return vc::database::read_file_range(fs_, "vellumcrest_database::fetch_persistent_state_stream_chunk",
                                         persistent_state_stream_file_path(state_id, false), offset, count,
                                         out);
}

bool vellumcrest_database::append_persistent_state_stream_chunk(std::uint32_t state_id, std::uint64_t offset,
                                                                const std::uint8_t* data, std::uint32_t count)
{
    // The transaction file is made durable by the commit, not chunk by chunk.
    std::string path;
    // The flag true sends the chunk to the transaction file, which leaves the committed state
    // readable and unchanged until commit_persistent_state_stream runs.
    return make_persistent_state_stream_file_path(state_id, true, path) &&
           vc::database::write_and_cut(fs_, "vellumcrest_database::append_persistent_state_stream_chunk",
                                       path, offset, data, count, std::string());
}

// Makes the appended chunks the current state, so it belongs after the last append. Nothing is
// replaced unless both paths could be made.
bool vellumcrest_database::commit_persistent_state_stream(std::uint32_t state_id)
{
    std::string transaction_path;
    std::string state_path;
    // Both calls go through the same folder; the second finds it present and passes by way of
    // EEXIST.
    return make_persistent_state_stream_file_path(state_id, true, transaction_path) &&
           make_persistent_state_stream_file_path(state_id, false, state_path) &&
           vc::database::replace_file(fs_, "vellumcrest_database::commit_persistent_state_stream",
                                      transaction_path, state_path);
}

// Drops the pending chunks only. The state file is not touched, so the last committed state can
// still be fetched.
bool vellumcrest_database::abort_persistent_state_stream(std::uint32_t state_id)
{
    std::string path;
    return make_persistent_state_stream_file_path(state_id, true, path) &&
           vc::database::delete_file(
               fs_, "vellumcrest_database::abort_persistent_state_stream: delete file failed", path);
}

bool vellumcrest_database::delete_persistent_state_stream(std::uint32_t state_id)
{
    // Two texts are needed because flush_folder takes the function name and delete_file a complete
    // message.
    static constexpr const char* kFunction = "vellumcrest_database::delete_persistent_state_stream";
    static constexpr const char* kMessage =
        "vellumcrest_database::delete_persistent_state_stream: delete file failed";
    std::string transaction_path;
    std::string state_path;
    // A stream is read once and then deleted: without the flush a power loss
    // could bring it back whole, to be read a second time. Both files lie in
    // one folder, so one flush carries both deletions. It is spent even when
    // both were gone already: an earlier deletion whose flush failed is made
    // durable now.
    return make_persistent_state_stream_file_path(state_id, true, transaction_path) &&
           make_persistent_state_stream_file_path(state_id, false, state_path) &&
           vc::database::delete_file(fs_, kMessage, transaction_path) &&
           vc::database::delete_file(fs_, kMessage, state_path) &&
           vc::database::flush_folder(fs_, kFunction, vc::platform::parent_directory(state_path));
}

// The answer is in exists; the return value is true in every case. Only the committed file is
// tried, so a stream that has been appended to but never committed counts as absent.
bool vellumcrest_database::persistent_state_stream_file_exists(std::uint32_t state_id, bool& exists)
{
    exists = vc::database::file_opens(fs_, persistent_state_stream_file_path(state_id, false));
    return true;
}

// --- locked state-stream wrappers ----------------------------------------------------

bool vellumcrest_database::persistent_state_stream_exists(std::uint32_t state_id)
{
    // The methods called by these wrappers take no lock of their own, so other code that calls
    // them directly has to see to the locking itself.
    CriticalSectionLock held(&critical_section_);
    bool exists = false;
    // Folds the two results into one, so false can stand for a failed check as well as for a
    // missing stream.
    return persistent_state_stream_file_exists(state_id, exists) && exists;
}

bool vellumcrest_database::delete_persistent_state(std::uint32_t state_id)
{
    // Held over both deletions and the flush, so no append or commit made through these wrappers
    // can slip in between them.
    CriticalSectionLock held(&critical_section_);
    return delete_persistent_state_stream(state_id);
}

bool vellumcrest_database::abort_local_persistent_state_stream(std::uint32_t state_id)
{
    CriticalSectionLock held(&critical_section_);
    return abort_persistent_state_stream(state_id);
}

bool vellumcrest_database::commit_local_persistent_state_stream(std::uint32_t state_id)
{
    // Keeps a locked append from adding to the transaction file while it is replacing the state
    // file.
    CriticalSectionLock held(&critical_section_);
    return commit_persistent_state_stream(state_id);
}

bool vellumcrest_database::fetch_local_persistent_state_stream_chunk(std::uint32_t state_id,
                                                                     std::uint64_t offset,
                                                                     std::uint32_t count, std::uint8_t* out)
{
    // The lock covers one chunk, not a whole stream: between two calls another thread can commit
    // or delete the stream.
    CriticalSectionLock held(&critical_section_);
    return fetch_persistent_state_stream_chunk(state_id, offset, count, out);
}

bool vellumcrest_database::append_local_persistent_state_stream_chunk(std::uint32_t state_id,
                                                                      std::uint64_t offset,
                                                                      const std::uint8_t* data,
                                                                      std::uint32_t count)
{
    CriticalSectionLock held(&critical_section_);
    // A copy that is wiped when it is written, whatever the caller does with
    // its own bytes meanwhile.
    const ClearBuffer copy(count, data);
    // The copy is declared after the lock and so is destroyed first, which means it is wiped while
    // the lock is still held. It must outlive this call, because GetData points into it.
    return append_persistent_state_stream_chunk(state_id, offset, copy.GetData(), count);
}
