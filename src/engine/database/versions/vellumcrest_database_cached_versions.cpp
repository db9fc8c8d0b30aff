// Cached rebuilt versions: a full version rebuilt once from its delta chain,
// kept encrypted under the current user's own key with a record of its own.
// It is created empty, filled strictly in order, closed by its last chunk
// (which carries the closing value), read only when complete, and discarded
// with its file.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/index/vellumcrest_database_index.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/versions/vellumcrest_cached_reconstructed_version.h"

// Opens an empty cache entry: size zero, not complete, with a fresh key and iv. The caller
// receives both, while the record keeps what is needed to hand them out again later. The bytes
// follow through store_cached_reconstructed_version_chunk, starting at offset 0.
bool vellumcrest_database::store_cached_reconstructed_version(std::uint64_t object_id,
                                                              std::uint32_t version_id,
                                                              vellumcrest_crypto_manager& crypto,
                                                              symmetric_key& datastream_key, ClearBuffer& iv)
{
    CriticalSectionLock held(&critical_section_);
    vellumcrest_cached_reconstructed_version record;
    record.object_id = object_id;
    record.version_id = version_id;
    record.stored_size = 0;
    record.complete = false;
    // Has to run before the record is written. get_cached_reconstructed_version_datastream_key
    // later gets the key back from this record with the current local user, so the record must
    // already carry its key data.
    record.generate_datastream_key(crypto, fetch_current_local_user(), datastream_key);
    crypto.make_iv(record.iv);
    // The caller must work with the very iv that is recorded, since readers are given the recorded
    // one.
    iv = record.iv;
    begin_transaction();
    write_cached_reconstructed_version(record);
    commit_transaction();
    return true;
}

bool vellumcrest_database::store_cached_reconstructed_version_chunk(
    std::uint64_t object_id, std::uint32_t version_id, std::uint64_t offset, const std::uint8_t* data,
    std::uint32_t count, bool is_last, const std::uint8_t* closing, std::uint32_t closing_size)
{
    static constexpr const char* kFunction = "vellumcrest_database::store_cached_reconstructed_version_chunk";
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_cached_reconstructed_version(object_id, version_id);
    if (!stored)
        return false;
    // All changes go to a clone, so the early return after a failed append leaves the stored
    // record as it was.
    auto clone = stored->clone();
    // The closing value comes with the last chunk and with no other. A last chunk with
    // closing_size 0, or an earlier chunk with a closing value, is a fatal error.
    if (is_last != (closing_size != 0))
        VC_FATAL_TEXT(kFunction, "invalid datastream metadata");
    // Chunks must arrive without gaps or repeats: after two chunks of 4096 bytes, stored_size is
    // 8192 and only offset 8192 is accepted. The negative test comes first because the cast would
    // turn a negative size into a huge offset.
    if (clone->stored_size < 0 || offset != static_cast<std::uint64_t>(clone->stored_size))
        VC_FATAL_TEXT(kFunction, "invalid offset");
    clone->stored_size += count;
    clone->complete = is_last;
    if (is_last)
        clone->set_buffer(ClearBuffer(closing_size, closing));
    // The bytes go to the file before the record that counts them is committed. If the append
    // fails, the record still shows the old size and the same offset is expected again.
    if (!append_cached_reconstructed_version_chunk(object_id, version_id, offset, data, count))
        return false;
    begin_transaction();
    write_cached_reconstructed_version(*clone);
    commit_transaction();
    return true;
}

bool vellumcrest_database::get_cached_reconstructed_version_size(std::uint64_t object_id,
                                                                 std::uint32_t version_id,
                                                                 std::uint64_t& size)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_cached_reconstructed_version(object_id, version_id);
    // Completeness is not asked for, so a cache still being filled reports the bytes counted so
    // far. On false, size is left untouched.
    if (!stored || stored->stored_size < 0)
        return false;
    size = static_cast<std::uint64_t>(stored->stored_size);
    return true;
}

bool vellumcrest_database::get_cached_reconstructed_version_datastream_key(
    std::uint64_t object_id, std::uint32_t version_id, vellumcrest_crypto_manager& crypto,
    ClearBuffer& closing_value, symmetric_key& datastream_key, ClearBuffer& iv)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_cached_reconstructed_version(object_id, version_id);
    if (!stored)
        return false;
    // The key is fetched before the other outputs are set, so a failure here leaves closing_value
    // and iv as the caller passed them.
    if (!stored->get_datastream_key(crypto, fetch_current_local_user(), datastream_key))
        return false;
    closing_value = stored->get_closing_value();
    iv = stored->iv;
    return true;
}

bool vellumcrest_database::get_cached_reconstructed_version_chunk(std::uint64_t object_id,
                                                                  std::uint32_t version_id,
                                                                  std::uint64_t offset, std::uint32_t count,
                                                                  std::uint8_t* out)
{
    CriticalSectionLock held(&critical_section_);
    const auto stored = fetch_cached_reconstructed_version(object_id, version_id);
    if (!stored)
        return false;
    // A missing record is an ordinary false, but reading a cache that is not complete is fatal.
    // Callers must therefore check completeness beforehand, as get_version_reconstruction_chain
    // does before it picks a cached version to start from.
    if (!stored->complete)
        VC_FATAL_TEXT("vellumcrest_database::get_cached_reconstructed_version_chunk",
                      "invalid cached version");
    return fetch_cached_reconstructed_version_chunk(object_id, version_id, offset, count, out);
}

bool vellumcrest_database::discard_cached_reconstructed_version(std::uint64_t object_id,
                                                                std::uint32_t version_id)
{
    CriticalSectionLock held(&critical_section_);
    begin_transaction();
    remove_cached_reconstructed_version(object_id, version_id);
    commit_transaction();
    // The file goes only after the removal of the record has committed. A crash in between leaves
    // a file without a record, and the readers above look up the record first, so they treat that
    // version as not cached.
    return rollback_cached_reconstructed_version(object_id, version_id);
}

bool vellumcrest_database::discard_cached_reconstructed_versions(std::uint64_t object_id,
                                                                 std::uint32_t kept_version_id)
{
    CriticalSectionLock held(&critical_section_);
    // Needed before index_ is used directly below.
    require_open("vellumcrest_database::discard_cached_reconstructed_versions");
    std::vector<std::uint32_t> removed;
    std::vector<std::uint32_t> numbers;
    // Most rebuilds (every one of a version stored in full) leave no other
    // cached version behind; a transaction of nothing would still cost its
    // flushes, once per rebuilt document of a content search.
    index_->lookup_cached_reconstructed_version_records(object_id, kept_version_id, removed, numbers);
    if (removed.empty())
        return true;
    // The lookup has filled this list only to show whether there is work. It is emptied so that
    // the removal's list starts fresh.
    removed.clear();
    begin_transaction();
    remove_cached_reconstructed_versions(object_id, kept_version_id, removed);
    commit_transaction();
    // Files follow the committed records, as in discard_cached_reconstructed_version. The results
    // are not looked at, so one failed rollback neither stops the others nor changes the return
    // value.
    for (const std::uint32_t version_id : removed)
        rollback_cached_reconstructed_version(object_id, version_id);
    return true;
}
