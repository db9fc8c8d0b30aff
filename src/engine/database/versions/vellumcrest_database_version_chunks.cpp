// Storing the bytes of versions: chunks downloaded from the server, and the
// server's answer to a chunk this client uploaded. The file is written and
// flushed before the record that counts its bytes commits, so after a crash
// the file may hold bytes the record does not count yet (the next append at
// the recorded position replaces them), never the other way round.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/versions/vellumcrest_upload_answer_merge.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/stored/vellumcrest_object.h"

#include <string>

namespace {

constexpr const char* kDownload = "vellumcrest_database::store_local_object_version_download_chunks";
constexpr const char* kUpload = "vellumcrest_database::store_local_object_version_upload_chunk";

// Logs why the server's answer is refused; false for the caller to return.
bool refuse_answer(const char* reason)
{
    static_cast<void>(vc::refuse(kUpload, reason));
    return false;
}

// One append that has passed the checks. file_offset counts from the start of the object's
// datastream file, not of the version. bytes points into the caller's data and owns nothing, so
// that data must outlive the plan.
struct PlannedChunk
{
    std::uint64_t file_offset;
    const std::uint8_t* bytes;
    std::uint32_t count;
};

// Checks the server's chunks against the clone and raises its synchronized
// sizes; nothing is written. Each chunk must continue its version where the
// stored bytes end and stay within the version's datastream.
vc::Status plan_download(vellumcrest_object& clone, const std::vector<std::uint32_t>& version_ids,
                         const std::vector<std::int64_t>& offsets, const std::vector<std::int64_t>& counts,
                         const std::uint8_t* data, std::size_t size, std::vector<PlannedChunk>& plan)
{
    // The three arrays are parallel: entry i of each describes chunk i.
    if (version_ids.size() != offsets.size() || version_ids.size() != counts.size())
        return vc::refuse(kDownload, "arrays of unequal length");
    // Bytes of data already given to chunks. It never exceeds size, so the subtraction size - used
    // below cannot wrap.
    std::size_t used = 0;
    for (std::size_t i = 0; i < version_ids.size(); ++i) {
        const std::string chunk = "chunk " + std::to_string(i) + ": ";
        // Looked up in the clone, so a second chunk for the same version sees the size already
        // raised by the first.
        vellumcrest_object_version* version = clone.fetch_version(version_ids[i], nullptr, true);
        if (version == nullptr)
            return vc::refuse(kDownload, chunk + "unknown version");
        const std::int64_t count = counts[i];
        // The negative test guards the cast after it, and the 0xFFFFFFFF limit keeps the later
        // narrowing to 32 bits lossless.
        if (count < 0 || count > 0xFFFFFFFF || static_cast<std::uint64_t>(count) > size - used)
            return vc::refuse(kDownload, chunk + "count beyond the data");
        const std::int64_t synchronized = version->get_synchronized_datastream_size();
        if (offsets[i] != synchronized)
            return vc::refuse(kDownload, chunk + "offset other than the stored size");
        // A negative datastream offset gives the bytes no place in the file. Comparing with the
        // remaining room avoids adding up two sizes that could overflow: with size 5000 and 4000
        // synchronized, a count of 1000 passes and 1001 is refused.
        if (version->get_datastream_offset() < 0 || count > version->get_datastream_size() - synchronized)
            return vc::refuse(kDownload, chunk + "bytes beyond the datastream size");
        // With 1000 bytes synchronized and a count of 500 the clone now says 1500, so the next
        // chunk of this version in the same call must have offset 1500.
        version->set_synchronized_datastream_size(synchronized + count);
        // Uses the synchronized size from before the raise: a version starting at 20000 with 1000
        // bytes stored gets its chunk at 21000.
        plan.push_back({static_cast<std::uint64_t>(version->get_datastream_offset()) +
                            static_cast<std::uint64_t>(synchronized),
                        data + used, static_cast<std::uint32_t>(count)});
        used += static_cast<std::size_t>(count);
    }
    // Bytes that belong to no chunk make the whole delivery invalid.
    if (used != size)
        return vc::refuse(kDownload, "counts do not add up to the data");
    return vc::Status::ok();
}

} // namespace

bool vellumcrest_database::store_local_object_version_download_chunks(
    std::uint64_t object_id, const std::vector<std::uint32_t>& version_ids,
    const std::vector<std::int64_t>& offsets, const std::vector<std::int64_t>& counts,
    const std::uint8_t* data, std::size_t size, double& transfer_fraction)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    auto clone = object->clone();
    std::vector<PlannedChunk> plan;
    // The whole delivery is checked before the first append, so a bad last chunk is refused
    // without any byte of the earlier ones being written.
    if (!plan_download(*clone, version_ids, offsets, counts, data, size, plan))
        return false;
    for (const PlannedChunk& chunk : plan) {
        // A failure part way returns before the transaction, so the stored record keeps its old
        // sizes even if earlier chunks of the plan are already in the file.
        if (!append_version_datastream_chunk(object_id, chunk.file_offset, chunk.bytes, chunk.count)) {
            LogMessage("vellumcrest_database::store_local_object_version_download_chunk: "
                       "append_version_datastream_chunk failed");
            return false;
        }
    }
    // Taken from the clone, so the fraction already includes the chunks just appended.
    transfer_fraction = clone->get_transfer_fraction();
    begin_transaction();
    write_object(*clone);
    commit_transaction();
    return true;
}

bool vellumcrest_database::store_local_object_version_upload_chunk(
    const vellumcrest_object& change, vellumcrest_crypto_manager& crypto, const std::uint8_t* data,
    std::uint32_t count, std::uint32_t& version_id, double& create_time, bool& complete)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(change.get_object_id());
    if (!object)
        return false;
    // Without this check the call to back() below would be undefined for an empty list.
    if (change.versions().empty())
        return refuse_answer("the answer holds no version");
    auto clone = object->clone();
    bool versions_removed = false;
    // The merge changes only the clone. Any refusal from here on leaves the stored object as it
    // was.
    if (!vc::database::merge_upload_answer(*this, crypto, *clone, change, versions_removed))
        return false;
    if (versions_removed)
        return refuse_answer("the answer removes versions");
    std::int64_t position = 0;
    // position receives the place of the chunk in the object's datastream file. The other outputs
    // are the caller's own, so they may be set even when the chunk is refused further down.
    change.get_last_version_info(version_id, static_cast<std::int32_t>(count), create_time, complete,
                                 position);
    const vellumcrest_object_version& newest = *change.versions().back();
    // Keeps the append from overwriting bytes of earlier versions: if the newest version starts at
    // 8000, a position of 7900 is refused. A chunk larger than the whole version is refused too.
    if (position < newest.get_datastream_offset() ||
        newest.get_datastream_size() < static_cast<std::int64_t>(count))
        return refuse_answer("the chunk lies outside the newest version");
    if (!append_version_datastream_chunk(change.get_object_id(), static_cast<std::uint64_t>(position), data,
                                         count)) {
        LogMessage("vellumcrest_database::store_local_object_version_upload_chunk: "
                   "append_version_datastream_chunk failed");
        return false;
    }
    begin_transaction();
    write_object(*clone);
    // The last known timestamp only moves forward, so a late answer with an older one leaves it
    // alone. It shares the transaction with the object, so the two are committed together.
    if (change.get_timestamp() > fetch_last_known_object_timestamp())
        write_last_known_object_timestamp(change.get_timestamp());
    commit_transaction();
    return true;
}
