// Questions about the versions of a stored object, the locally stored bytes
// of a version (with the bytes of an own upload sent but not yet counted),
// and forgetting them. Every operation holds the database lock;
// an object or version that is not stored gives false.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"
#include "platform/vc_secure_bytes.h"

#include <cstring>

namespace {

// The stored object's version, or null when either is not stored.
const vellumcrest_object_version* stored_version(const vellumcrest_record_pointer<vellumcrest_object>& object,
                                                 std::uint32_t version_id)
{
    // A null object passes through as a null version, so callers need only one check for both. The
    // result belongs to the object, so callers keep the object's record pointer beside it for as
    // long as they use the version.
    return object ? object->fetch_version(version_id, nullptr, true) : nullptr;
}

} // namespace

bool vellumcrest_database::get_version_datastream_size(std::uint64_t object_id, std::uint32_t version_id,
                                                       std::uint64_t& size)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    const vellumcrest_object_version* version = stored_version(object, version_id);
    // A negative size is treated like a version that is not stored: the answer is false and size
    // stays untouched.
    if (version == nullptr || version->get_datastream_size() < 0)
        return false;
    size = static_cast<std::uint64_t>(version->get_datastream_size());
    return true;
}

bool vellumcrest_database::get_test_delta_parent_version_id(std::uint64_t object_id,
                                                            std::uint32_t& version_id)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    version_id = object->get_test_delta_parent_version_id();
    return true;
}

bool vellumcrest_database::get_version_upload_info(vellumcrest_crypto_manager& crypto,
                                                   std::uint64_t object_id, std::uint32_t version_id,
                                                   std::uint32_t& parent_id, symmetric_key& datastream_key,
                                                   ClearBuffer& iv, std::int64_t& datastream_size)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    // This one check also covers an object that is not stored, which is what makes the dereference
    // of object below valid.
    if (stored_version(object, version_id) == nullptr)
        return false;
    return object
        ->get_version_upload_info(crypto, fetch_current_local_user(), version_id, parent_id, datastream_key,
                                  iv, datastream_size)
        .is_ok();
}

bool vellumcrest_database::get_version_datastream_key(std::uint64_t object_id, std::uint32_t version_id,
                                                      vellumcrest_crypto_manager& crypto,
                                                      ClearBuffer& check_a, symmetric_key& datastream_key,
                                                      ClearBuffer& iv)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (stored_version(object, version_id) == nullptr)
        return false;
    // The same lookup rule as in get_version_upload_info. The key is obtained for the current
    // local user, and object_key_memo_ is passed along. The memo belongs to the database object,
    // so the lock has to be held across this call.
    return object
        ->get_version_datastream_key(crypto, fetch_current_local_user(), version_id, check_a, datastream_key,
                                     iv, &object_key_memo_)
        .is_ok();
}

bool vellumcrest_database::get_unsynchronized_size(std::uint64_t object_id, std::uint64_t& size)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    size = static_cast<std::uint64_t>(object->get_unsynchronized_size());
    return true;
}

bool vellumcrest_database::get_next_download_chunks(std::uint64_t object_id, std::int64_t budget,
                                                    std::vector<std::uint32_t>& version_ids,
                                                    std::vector<std::int64_t>& offsets,
                                                    std::vector<std::int64_t>& counts, bool& all_synchronized)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    // Only reads the stored object. The version ids, offsets and counts have the form
    // store_local_object_version_download_chunks takes, and progress is made only when that method
    // commits the raised sizes.
    object->get_next_download_chunks(budget, version_ids, offsets, counts, all_synchronized);
    return true;
}

bool vellumcrest_database::get_version_reconstruction_chain(std::uint64_t object_id, std::uint32_t version_id,
                                                            std::vector<std::uint32_t>& chain,
                                                            bool& incomplete, int& start_index)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (stored_version(object, version_id) == nullptr)
        return false;
    // The start index set here stands when the loop below finds no complete cached version.
    object->get_version_reconstruction_chain(version_id, chain, incomplete, start_index);
    // Rebuilding starts at the newest version of the chain already rebuilt
    // once and cached whole.
    for (std::size_t position = chain.size(); position-- > 0;) {
        // The loop header tests before it decrements, so the unsigned position runs from the last
        // entry down to 0 without wrapping, and an empty chain is skipped. With four entries and
        // complete caches at positions 1 and 2, it looks at 3, then 2, and start_index becomes 2.
        const auto cached = fetch_cached_reconstructed_version(object_id, chain[position]);
        // A cache that is still being filled is passed over, because reading its chunks is a fatal
        // error.
        if (cached && cached->complete) {
            start_index = static_cast<int>(position);
            break;
        }
    }
    return true;
}

bool vellumcrest_database::get_local_object_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                          std::uint64_t offset, std::uint32_t count,
                                                          std::uint8_t* out)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    const vellumcrest_object_version* version = stored_version(object, version_id);
    // A negative offset means the version has no place in the local file, so there is nothing to
    // read.
    if (version == nullptr || version->get_datastream_offset() < 0)
        return false;
    // The caller's offset counts from the start of the version, the file's from the start of the
    // object: with the version at 4096, offset 100 is read at 4196.
    if (!fetch_version_datastream_chunk(
            object_id, static_cast<std::uint64_t>(version->get_datastream_offset()) + offset, count, out)) {
        LogMessage(
            "vellumcrest_database::get_local_object_version_chunk: fetch_version_datastream_chunk failed");
        return false;
    }
    return true;
}

// The return value says only whether the comparison could be made; its outcome is in differs.
// Callers need both, since a failed read returns false with differs also false.
bool vellumcrest_database::verify_local_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                      std::uint64_t offset, std::uint32_t count,
                                                      const std::uint8_t* expected, bool& differs)
{
    CriticalSectionLock held(&critical_section_);
    // Set before any early return, so the caller never reads a value left from an earlier call.
    differs = false;
    const auto object = fetch_object(object_id);
    const vellumcrest_object_version* version = stored_version(object, version_id);
    if (version == nullptr || version->get_datastream_offset() < 0)
        return false;
    vc::platform::SecureBytes stored(count);
    if (!fetch_version_datastream_chunk(object_id,
                                        static_cast<std::uint64_t>(version->get_datastream_offset()) + offset,
                                        count, stored.data())) {
        LogMessage("vellumcrest_database::verify_local_version_chunk: fetch_version_datastream_chunk failed");
        return false;
    }
    // For count 0 nothing is compared and differs stays false. The test also keeps memcmp from
    // being handed pointers that may be null for an empty buffer.
    differs = count > 0 && std::memcmp(stored.data(), expected, count) != 0;
    return true;
}

// Writes bytes of an own upload behind those the record counts, and leaves the record unchanged.
// Until the record is updated, such bytes can be taken back with discard_sent_version_bytes.
bool vellumcrest_database::store_sent_version_chunk(std::uint64_t object_id, std::uint32_t version_id,
                                                    std::uint64_t offset, const std::uint8_t* data,
                                                    std::uint32_t count)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    const vellumcrest_object_version* version = stored_version(object, version_id);
    // The version must be fully synchronized and the chunk must start exactly at its end: with
    // size and synchronized size both 9000, only offset 9000 is accepted. Anything else would
    // leave a gap or overwrite counted bytes.
    if (version == nullptr || version->get_datastream_offset() < 0 ||
        version->get_synchronized_datastream_size() != version->get_datastream_size() ||
        offset != static_cast<std::uint64_t>(version->get_datastream_size())) {
        LogMessage("vellumcrest_database::store_sent_version_chunk: the chunk does not continue the "
                   "version's counted bytes");
        return false;
    }
    // Only the file changes and no transaction is opened, so repeating the call before the record
    // moves on expects the same offset again.
    return append_version_datastream_chunk(
        object_id, static_cast<std::uint64_t>(version->get_datastream_offset()) + offset, data, count);
}

void vellumcrest_database::discard_sent_version_bytes(std::uint64_t object_id)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    // An object without versions has no last entry, and back() on an empty list would be
    // undefined.
    if (!object || object->versions().empty())
        return;
    // The end of the last version is where the counted bytes of the file end. With offset 12000
    // and size 3000 the file is rolled back to 15000, which drops only what was sent beyond that.
    const vellumcrest_object_version& newest = *object->versions().back();
    // With either value negative the end is unknown, so the file is left alone instead of being
    // rolled back to a meaningless position.
    if (newest.get_datastream_offset() < 0 || newest.get_datastream_size() < 0)
        return;
    // A failure is logged and leaves the bytes where they are.
    static_cast<void>(rollback_version_datastream(
        object_id,
        static_cast<std::uint64_t>(newest.get_datastream_offset() + newest.get_datastream_size())));
}

bool vellumcrest_database::get_version_bytes_on_disk(std::uint64_t object_id, std::uint32_t version_id,
                                                     std::uint64_t& size)
{
    CriticalSectionLock held(&critical_section_);
    // Zeroed first, so a false answer comes with size 0.
    size = 0;
    const auto object = fetch_object(object_id);
    const vellumcrest_object_version* version = stored_version(object, version_id);
    std::uint64_t file_size = 0;
    if (version == nullptr || version->get_datastream_offset() < 0 ||
        !get_version_datastream_file_size(object_id, file_size))
        return false;
    const auto start = static_cast<std::uint64_t>(version->get_datastream_offset());
    // Measures from the start of the version to the end of the file, so for an older version the
    // bytes of versions placed after it are included. With a file of 15000 bytes, a start of 12000
    // gives 3000. A start of 16000 gives 0, where a plain unsigned subtraction would wrap.
    size = file_size > start ? file_size - start : 0;
    return true;
}

// Raises the synchronized size of a version to up_to without touching or reading the file. The
// bytes must therefore be in the file already, which get_version_bytes_on_disk can tell; otherwise
// the record would count bytes the disk lacks.
bool vellumcrest_database::count_sent_version_bytes(std::uint64_t object_id, std::uint32_t version_id,
                                                    std::uint64_t up_to)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    const vellumcrest_object_version* version = stored_version(object, version_id);
    if (version == nullptr)
        return false;
    const auto synchronized = static_cast<std::uint64_t>(version->get_synchronized_datastream_size());
    // Nothing would change, so the cost of a transaction is saved.
    if (up_to == synchronized)
        return true;
    // The count is never lowered here and never passes the datastream size. With 1000 synchronized
    // out of 4000, an up_to of 3000 is accepted, while 500 and 4500 are refused.
    if (up_to < synchronized || version->get_datastream_size() < 0 ||
        up_to > static_cast<std::uint64_t>(version->get_datastream_size())) {
        LogMessage("vellumcrest_database::count_sent_version_bytes: beyond the version's datastream size");
        return false;
    }
    auto clone = object->clone();
    // The version is looked up again because the clone has its own copy to change. The result is
    // used unchecked, since the same version was found above in the object just cloned, under the
    // same lock.
    clone->fetch_version(version_id, nullptr, false)
        ->set_synchronized_datastream_size(static_cast<std::int64_t>(up_to));
    begin_transaction();
    write_object(*clone);
    commit_transaction();
    return true;
}

bool vellumcrest_database::rollback_local_version_datastream(std::uint64_t object_id)
{
    CriticalSectionLock held(&critical_section_);
    const auto object = fetch_object(object_id);
    if (!object)
        return false;
    auto clone = object->clone();
    // Covers the versions of the whole object, matching the rollback of the shared file to
    // position 0 below.
    clone->reset_synchronized_sizes();
    begin_transaction();
    write_object(*clone);
    commit_transaction();
    // The record no longer counts any byte, so cutting the file afterwards
    // leaves nothing counted that the disk lacks, whenever a crash comes.
    return rollback_version_datastream(object_id, 0);
}
