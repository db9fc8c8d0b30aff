/*
 * Builds copies of an office object that carry extra versions, and cuts download pieces out of the
 * bytes stored for them. Both builders clone the object, let the author create and complete the
 * versions on the clone, then put the source's key records back and drop the local key before
 * returning it. One runs real content through the delta and encryption streams and hands the
 * result back in protected_bytes, the list the piece cutter reads; the other records sizes only.
 */
#include "support/office_versions.h"

#include "engine/objects/versions/vellumcrest_object_version.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "support/test_front_end.h"

#include <stdexcept>
#include <string>

namespace vc::test {

namespace {

constexpr std::uint32_t kVersionMetadataType = 2;

// The size is narrowed to 32 bits, so one content must stay below 4 GiB. The callers pass elements
// of contents, which outlive the streams built on them.
std::unique_ptr<MemoryConstructorInputStream> memory_stream(std::uint32_t chunk_size, const ByteVector& bytes)
{
    return std::make_unique<MemoryConstructorInputStream>(chunk_size, 0, 0, 0, nullptr, bytes.data(),
                                                          static_cast<std::uint32_t>(bytes.size()));
}

// Turns a failed status into an exception, so the builders stop at the first failed step and the
// half-built clone is freed instead of returned.
void require(const vc::Status& status, const char* what)
{
    if (!status)
        throw std::runtime_error(std::string("with_office_versions: ") + what + ": " + status.reason());
}

} // namespace

std::unique_ptr<vellumcrest_object>
with_office_versions(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                     const vellumcrest_user_source& users, const vellumcrest_object& object,
                     const std::vector<ByteVector>& contents, bool deltas,
                     std::vector<ByteVector>& protected_bytes, const office_version_format& format)
{
    // The author acts on a copy holding the object key locally, as its own
    // client does; the object as the server keeps it gets the key records.
    auto working = object.clone();
    require(working->fetch_key(crypto, author, users, object), "the object key");
    vellumcrest_object::symmetric_key object_key;
    // Unwrapped once, after fetch_key and before the local key is emptied at the end; the loop
    // needs it to get at each version's datastream key.
    require(working->unwrap_local_object_key(crypto, author, object_key), "the local object key");
    DeltaComputor computor;
    std::uint32_t previous_id = 0;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        front::VersionMetadata metadata("version " + std::to_string(i));
        // Parent 0 stands for a full version. Three contents with deltas set get the parents 0,
        // the first new id and the second new id; without deltas all three get 0.
        const std::uint32_t parent = deltas && i > 0 ? previous_id : 0;
        std::uint32_t version_id = 0;
        require(working->action_create_version(crypto, author, kVersionMetadataType, parent, &metadata,
                                               version_id),
                "a new version");
        const vellumcrest_object_version* version = working->fetch_version(version_id, nullptr, false);
        vellumcrest_object::symmetric_key key;
        require(version->get_datastream_key(crypto, object_key, key), "the datastream key");
        const ClearBuffer iv = version->get_datastream_iv();

        std::unique_ptr<ConstructorInputStream> content = memory_stream(format.chunk_size, contents[i]);
        // A non-zero parent implies i > 0, so contents[i - 1] exists. The delta stream takes over
        // the plain stream of the new content and reads the previous content, unencrypted, as its
        // reference.
        if (parent != 0)
            content = std::make_unique<DeltaConstructorInputStream>(
                format.chunk_size, 0, 0, 0, nullptr, format.block_size,
                memory_stream(format.chunk_size, contents[i - 1]), std::move(content), &computor,
                format.window_factor, format.minimum_copy);
        // Declared before the stream because the collecting output keeps a bare pointer to it: the
        // record must be destroyed after the stream.
        CollectingOutputStream::record stored;
        AesConstructorInputStream stream(format.chunk_size, 0, object.get_object_id(), version_id,
                                         collecting_outputs(&stored), std::move(content), &crypto, key, iv);
        while (!stream.IsEndOfData())
            if (!stream.ProcessNextChunk())
                throw std::runtime_error("with_office_versions: the content stream failed");
        // Read only once the loop has drained the stream, since an HMAC covers the data only when
        // all of it has been fed in.
        const ClearBuffer check_a(stream.GetMetadataSize(), stream.GetMetadata());
        const ClearBuffer check_b(stream.GetHmacSize(), stream.GetHmac());
        // The recorded size is that of the stored bytes, not of the content, and as a signed
        // 32-bit value it has to stay below 2 GiB.
        working->action_upload_version_chunk(crypto, author, version_id, check_a, check_b,
                                             static_cast<std::int32_t>(stored.bytes.size()), true,
                                             static_cast<double>(object.get_timestamp()));
        // Moved out only after the size was taken above. Entries are appended and the caller's
        // list is not cleared, so leftovers of an earlier call would shift the indexes
        // download_pieces works with.
        protected_bytes.push_back(std::move(stored.bytes));
        previous_id = version_id;
    }
    // Comes after the last version because the author's actions work with the local key. From here
    // the clone holds the source's key records and no local key.
    working->copy_object_keys(object);
    working->local_object_key().Empty();
    working->set_local_key_index(-1);
    return working;
}

std::unique_ptr<vellumcrest_object> with_sized_office_versions(vellumcrest_crypto_manager& crypto,
                                                               vellumcrest_user& author,
                                                               const vellumcrest_user_source& users,
                                                               const vellumcrest_object& object,
                                                               const std::vector<std::int32_t>& sizes)
{
    auto working = object.clone();
    require(working->fetch_key(crypto, author, users, object), "the object key");
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        front::VersionMetadata metadata("sized version " + std::to_string(i));
        std::uint32_t version_id = 0;
        require(
            working->action_create_version(crypto, author, kVersionMetadataType, 0, &metadata, version_id),
            "a new version");
        // Filler checks: the text is exactly 16 characters, so the terminating null stays out. No
        // stream runs here, and sizes[i] is recorded as given.
        const ClearBuffer check_a(16, reinterpret_cast<const std::uint8_t*>("check a of test."));
        const ClearBuffer check_b(16, reinterpret_cast<const std::uint8_t*>("check b of test."));
        working->action_upload_version_chunk(crypto, author, version_id, check_a, check_b, sizes[i], true,
                                             static_cast<double>(object.get_timestamp()));
    }
    working->copy_object_keys(object);
    working->local_object_key().Empty();
    working->set_local_key_index(-1);
    return working;
}

// The three lists run in parallel, so offsets and lengths need at least as many entries as
// version_ids. With first_id 5, ids {6, 5}, offsets {10, 0} and lengths {4, 3}, the result is
// bytes 10 to 13 of protected_bytes[1] followed by bytes 0 to 2 of protected_bytes[0].
ByteVector download_pieces(const std::vector<ByteVector>& protected_bytes, std::uint32_t first_id,
                           const std::vector<std::uint32_t>& version_ids,
                           const std::vector<std::uint64_t>& offsets,
                           const std::vector<std::uint32_t>& lengths)
{
    ByteVector out;
    for (std::size_t i = 0; i < version_ids.size(); ++i) {
        // An id below first_id wraps round to a huge unsigned index, which at() answers with an
        // exception. Offset plus length must stay within that version's bytes.
        const ByteVector& bytes = protected_bytes.at(version_ids[i] - first_id);
        const auto from = static_cast<std::ptrdiff_t>(offsets[i]);
        out.insert(out.end(), bytes.begin() + from, bytes.begin() + from + lengths[i]);
    }
    return out;
}

} // namespace vc::test
