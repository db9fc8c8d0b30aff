// The delta side of uploads: a stored version rebuilt from its chain as the
// base of a delta, and the test whether a delta of a file is worth sending.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/database/datastreams/vellumcrest_database_streams.h"
#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/delta/vellumcrest_delta_constructor_stream.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "platform/vc_secure_bytes.h"

#include <cstring>
#include <string>

namespace {

// Reads stored versions back as streams and uses them to measure a delta. stored_version_stream
// opens one stored stream and puts decryption on top; build_version_reconstruction stacks such
// streams, oldest at the bottom, until the top one yields the wanted version. test_delta takes
// that as the parent, runs a delta constructor over a sample from the start of the file and
// compares sizes; the delta's bytes are only counted here, not sent. The work areas handed to the
// delta streams are members of the client; test_delta holds the client lock for its whole run,
// while the other two take no lock themselves.
constexpr const char* kBuild = "vellumcrest_client::build_version_reconstruction";
constexpr const char* kTestDelta = "vellumcrest_client::test_delta";

} // namespace

// Gives null when the database has no key for the version, so callers must test the result before
// stacking it. The cached flag picks both the key lookup and the stream kind; the two must stay in
// step, or the data would be read with the key of the other copy.
std::unique_ptr<InputStream> vellumcrest_client::stored_version_stream(std::uint64_t object_id,
                                                                       std::uint32_t version_id,
                                                                       std::uint32_t chunk_size, bool cached)
{
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    ClearBuffer closing;
    ClearBuffer iv;
    vellumcrest_database::symmetric_key key;
    const bool keyed =
        cached ? database().get_cached_reconstructed_version_datastream_key(object_id, version_id, crypto,
                                                                            closing, key, iv)
               : database().get_version_datastream_key(object_id, version_id, crypto, closing, key, iv);
    if (!keyed)
        return nullptr;
    auto raw = std::make_unique<DatabaseReconstructorInputStream>(
        chunk_size, 0, object_id, version_id, nullptr, closing.GetData(), closing.GetSize(), nullptr,
        database(),
        cached ? DatabaseStreamKind::cached_reconstructed_version : DatabaseStreamKind::version_datastream,
        DatabaseReconstructorInputStream::kAskDatabase);
    // The AES stream takes ownership of the raw database stream, so the caller holds a single
    // object for the whole pair.
    return std::make_unique<AesReconstructorInputStream>(chunk_size, 0, object_id, version_id, nullptr,
                                                         nullptr, 0, std::move(raw), &crypto, key, iv);
}

// On refusal, out is left as it was; it is assigned only once the whole stack stands.
vc::Status vellumcrest_client::build_version_reconstruction(std::uint64_t object_id, std::uint32_t version_id,
                                                            std::uint32_t chunk_size,
                                                            std::unique_ptr<InputStream>& out)
{
    std::vector<std::uint32_t> chain;
    bool incomplete = true;
    int start = 0;
    // The range check on start is what makes chain[first] below valid, and it rules out a negative
    // start before the cast to an unsigned type.
    if (!database().get_version_reconstruction_chain(object_id, version_id, chain, incomplete, start) ||
        chain.empty() || start < 0 || static_cast<std::size_t>(start) >= chain.size())
        return vc::refuse(kBuild, "no chain to version " + std::to_string(version_id));
    if (incomplete)
        return vc::refuse(kBuild, "a version of the chain is not stored locally");
    const auto first = static_cast<std::size_t>(start);
    // A start above 0 means the chain is entered at a cached reconstruction, so the earlier
    // entries are not read. With chain {3, 5, 8} and start 1, the cached version 5 is the base and
    // only 8 is applied; with start 0, version 3 is read from its own datastream, then 5 and 8 are
    // applied.
    std::unique_ptr<InputStream> stream =
        stored_version_stream(object_id, chain[first], chunk_size, first > 0);
    if (!stream)
        return vc::refuse(kBuild, "no key for version " + std::to_string(chain[first]));
    for (std::size_t position = first + 1; position < chain.size(); ++position) {
        std::unique_ptr<InputStream> delta =
            stored_version_stream(object_id, chain[position], chunk_size, false);
        if (!delta)
            return vc::refuse(kBuild, "no key for version " + std::to_string(chain[position]));
        // Each layer owns both its delta and the stream below it, so the order of the chain is the
        // order of application.
        stream = std::make_unique<DeltaReconstructorInputStream>(
            chunk_size, 0, object_id, chain[position], nullptr, nullptr, 0, std::move(delta),
            std::move(stream), &uploads_.reconstruction_work_area);
    }
    out = std::move(stream);
    return vc::Status::ok();
}

// False means the test gave no result; true means that worthwhile holds the answer, which may be
// no. When the session is not ready, worthwhile is not even reset.
bool vellumcrest_client::test_delta(std::int64_t object_id, const vc::platform::File& file, bool& worthwhile,
                                    vc::platform::FileSystem& file_system)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    worthwhile = false;
    const auto id = static_cast<std::uint64_t>(object_id);
    {
        // The base is the newest version, once complete; one still being
        // uploaded (here or by another member) is no base yet.
        const auto object = database().fetch_object(id);
        if (!object)
            return false;
        // An object without versions passes here, as back() may not be called on an empty list;
        // the parent lookup below then decides.
        if (!object->versions().empty() && !object->versions().back()->is_complete()) {
            LogMessage(std::string(kTestDelta) + ": the newest version is incomplete");
            return false;
        }
    }
    std::uint32_t parent_id = 0;
    if (!database().get_test_delta_parent_version_id(id, parent_id))
        return false;
    // No parent version to build on: a valid answer, with worthwhile still false.
    if (parent_id == 0)
        return true;
    const vellumcrest_transfer_parameters parameters = get_transfer_parameters();
    std::unique_ptr<InputStream> parent;
    if (!build_version_reconstruction(id, parent_id, parameters.reconstruction_chunk_size, parent))
        return false;

    // Only the file's first window is sampled. A file that cannot be read
    // is the disk's failure, not the program's: the caller uploads in full.
    vc::platform::SecureBytes sample(parameters.delta_window_size);
    std::size_t sampled = 0;
    if (const int error = file_system.read_at(file, 0, sample.data(), sample.size(), sampled); error != 0) {
        LogMessage(std::string(kTestDelta) + ": read file failed (" + std::strerror(error) + ")");
        return false;
    }
    // An empty file has nothing to gain from a delta, and the division by sampled below needs a
    // value above zero.
    if (sampled == 0)
        return true;

    // Clearing the lowest bit rounds the window down to an even size: 4097 becomes 4096, and 4096
    // stays.
    const std::uint32_t block_size = parameters.delta_window_size & ~std::uint32_t{1};
    auto target = std::make_unique<MemoryConstructorInputStream>(block_size, 0, 0, 0, nullptr, sample.data(),
                                                                 static_cast<std::uint32_t>(sampled));
    // sample is declared before this stream and so is destroyed after it, which keeps the pointer
    // given to target valid while the delta is read.
    DeltaConstructorInputStream delta(parameters.upload_chunk_size, 0, id, 0, nullptr, block_size,
                                      std::move(parent), std::move(target), &uploads_.delta_work_area,
                                      static_cast<std::uint8_t>(parameters.delta_windows),
                                      static_cast<std::uint8_t>(parameters.delta_key_size));
    std::uint64_t delta_size = 0;
    while (!delta.IsEndOfData()) {
        if (!delta.ProcessNextChunk())
            return false;
        // A step may leave no valid chunk; only valid ones add to the size.
        if (delta.IsChunkValid())
            delta_size += delta.GetChunkSize();
    }
    // The options accept up to 100 %: a factor of 1 sends a delta whenever
    // it is no larger than the sample.
    const double factor = parameters.delta_factor;
    // Written as a negated range so that a NaN factor fails as well, since its comparisons are all
    // false.
    if (!(factor > 0.0 && factor <= 1.0))
        VC_FATAL_TEXT(kTestDelta, "invalid delta factor");
    // With 1000 bytes sampled and a factor of 0.5, a delta of 500 bytes is worthwhile and one of
    // 501 is not.
    worthwhile = static_cast<double>(delta_size) / static_cast<double>(sampled) <= factor;
    return true;
}
