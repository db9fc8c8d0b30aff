// A search through the content of many versions at once. Reading a version
// needs the client's and the database's locks, and decrypting it the crypto
// manager's; inflating and matching it needs none. So the calling thread
// reads, decrypts and authenticates one version after the other while
// helper threads inflate and search the versions already authenticated, and
// joins them once everything is read. The helpers never wait on a lock the
// reading holds. The client lock stays held throughout, so the session
// cannot end under them.
#include "engine/database/core/vellumcrest_database.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/protocol/client/vellumcrest_client.h"
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "engine/storage/streams/vellumcrest_data_streams_search.h"

#include <algorithm>
#include <system_error>
#include <thread>

// A version read whole and authenticated, its content still to inflate.
struct vellumcrest_version_read
{
    std::unique_ptr<AesReconstructorInputStream> stream;
};

namespace {

constexpr const char* kFunction = "vellumcrest_client::search_versions_content";
// The most stored bytes a batch holds at once; the versions beyond are
// rebuilt alone.
constexpr std::uint64_t kBatchBytes = 8 * 1024 * 1024;
// One helper keeps up: inflating and matching a version takes less time
// than reading, decrypting and authenticating it, and a second one only
// makes the reading wait longer.
constexpr std::size_t kHelpers = 1;
// A helper that has caught up with the reading gives the processor away this
// many times before it sleeps: the next version is usually read by then, and
// waking a sleeping helper for every version costs the reading more.
constexpr int kYieldsBeforeSleep = 200;

using outcome = vellumcrest_content_search_item::outcome;

// Whether the chain is read in one pass: the version stored whole, or a
// complete cached rebuild of it.
bool is_single_pass(std::size_t length, std::size_t start)
{
    return (length == 1 && start == 0) || start + 1 == length;
}

std::unique_ptr<OutputStreamArray> search_outputs(vellumcrest_content_search_item& item,
                                                  const std::vector<std::string>& terms, bool case_sensitive)
{
    auto outputs = std::make_unique<OutputStreamArray>();
    for (std::size_t i = 0; i < terms.size(); ++i)
        outputs->push_back(std::make_unique<SearchOutputStream>(
            static_cast<std::uint32_t>(terms[i].size()),
            reinterpret_cast<const std::uint8_t*>(terms[i].data()), case_sensitive, &item.found[i]));
    return outputs;
}

void inflate_and_search(vellumcrest_content_search_item& item, AesReconstructorInputStream& stream)
{
    // A refusal is logged by the stream, as in a rebuild of its own.
    for (;;) {
        if (!stream.ProcessNextChunk()) {
            item.result = outcome::not_searched;
            return;
        }
        if (stream.IsEndOfData()) {
            item.result = outcome::searched;
            return;
        }
    }
}

} // namespace

std::unique_ptr<vellumcrest_version_read>
vellumcrest_client::read_for_content_search(vellumcrest_content_search_item& item,
                                            const std::vector<std::string>& terms, bool case_sensitive,
                                            std::uint32_t chunk_size, std::uint64_t& batch_bytes)
{
    vellumcrest_database& db = database();
    vellumcrest_crypto_manager& crypto = get_crypto_manager();
    const auto id = static_cast<std::uint64_t>(item.object_id);
    item.result = outcome::not_searched;
    // As a rebuild of its own would refuse.
    if (enqueued_marks_.find(item.object_id)) {
        LogMessage(std::string(kFunction) + ": object " + std::to_string(item.object_id) +
                   " has a transfer queued, not searched");
        return nullptr;
    }
    if (!db.fetch_verified_object(crypto, id, get_office_data_parameters().key_expiry_months))
        return nullptr;
    std::vector<std::uint32_t> chain;
    bool incomplete = false;
    int start = 0;
    if (!db.get_version_reconstruction_chain(id, item.version_id, chain, incomplete, start))
        return nullptr;
    if (incomplete) {
        item.result = outcome::download_needed;
        return nullptr;
    }
    if (chain.empty() || start < 0)
        return nullptr;
    const auto start_index = static_cast<std::size_t>(start);
    item.result = outcome::rebuild_alone;
    if (!is_single_pass(chain.size(), start_index))
        return nullptr;
    const bool cached = start_index > 0;
    std::uint64_t size = 0;
    const bool sized = cached ? db.get_cached_reconstructed_version_size(id, item.version_id, size)
                              : db.get_version_datastream_size(id, item.version_id, size);
    // An unknown size is refused by a rebuild of its own, with its reason.
    if (!sized || size > chunk_size || batch_bytes + size > kBatchBytes)
        return nullptr;
    item.result = outcome::not_searched;
    ClearBuffer metadata;
    ClearBuffer iv;
    vellumcrest_database::symmetric_key key;
    const bool keyed = cached ? db.get_cached_reconstructed_version_datastream_key(id, item.version_id,
                                                                                   crypto, metadata, key, iv)
                              : db.get_version_datastream_key(id, item.version_id, crypto, metadata, key, iv);
    if (!keyed)
        return nullptr;
    vc::platform::SecureBytes bytes(static_cast<std::size_t>(size));
    const auto count = static_cast<std::uint32_t>(size);
    const bool read =
        size == 0 ||
        (cached ? db.get_cached_reconstructed_version_chunk(id, item.version_id, 0, count, bytes.data())
                : db.get_local_object_version_chunk(id, item.version_id, 0, count, bytes.data()));
    if (!read) {
        (void)vc::refuse(kFunction,
                         "the stored bytes of object " + std::to_string(item.object_id) + " do not read");
        return nullptr;
    }
    batch_bytes += size;
    auto source = std::make_unique<MemoryConstructorInputStream>(chunk_size, 0, id, item.version_id, nullptr,
                                                                 std::move(bytes));
    auto stored = std::make_unique<vellumcrest_version_read>();
    stored->stream = std::make_unique<AesReconstructorInputStream>(
        chunk_size, 0, id, item.version_id, search_outputs(item, terms, case_sensitive), metadata.GetData(),
        metadata.GetSize(), std::move(source), &crypto, key, iv);
    // A refusal is logged by the stream, as in a rebuild of its own.
    if (!stored->stream->AuthenticateAhead())
        return nullptr;
    item.result = outcome::not_reached;
    return stored;
}

bool vellumcrest_client::search_versions_content(std::vector<vellumcrest_content_search_item>& items,
                                                 const std::vector<std::string>& terms, bool case_sensitive,
                                                 const std::atomic<bool>* cancel)
{
    CriticalSectionLock guard(&client_lock());
    if (!is_session_ready())
        return false;
    const std::size_t count = items.size();
    for (vellumcrest_content_search_item& item : items) {
        item.result = outcome::not_reached;
        item.found = std::make_unique<bool[]>(terms.size());
    }
    const std::uint32_t chunk_size = get_transfer_parameters().reconstruction_chunk_size;
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };

    std::vector<std::unique_ptr<vellumcrest_version_read>> reads(count);
    // Items before this one are read (or answered without a read).
    std::atomic<std::size_t> read_up_to{0};
    std::atomic<std::size_t> next{0};
    const auto search = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            std::size_t ready = read_up_to.load(std::memory_order_acquire);
            for (int spins = 0; ready <= i; ++spins) {
                if (spins < kYieldsBeforeSleep)
                    std::this_thread::yield();
                else
                    read_up_to.wait(ready, std::memory_order_acquire);
                ready = read_up_to.load(std::memory_order_acquire);
            }
            if (!reads[i])
                continue;
            if (!cancelled())
                inflate_and_search(items[i], *reads[i]->stream);
            reads[i].reset();
        }
    };
    // Read once: the count comes from the system's files.
    static const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t helpers = std::min<std::size_t>({cores - 1, kHelpers, count > 0 ? count - 1 : 0});
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    try {
        for (std::size_t helper = 0; helper < helpers; ++helper)
            pool.emplace_back(search);
    } catch (const std::system_error&) {
        // The system has no thread to spare: fewer helpers, or none.
    }

    std::uint64_t batch_bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (cancelled())
            break;
        reads[i] = read_for_content_search(items[i], terms, case_sensitive, chunk_size, batch_bytes);
        read_up_to.store(i + 1, std::memory_order_release);
        read_up_to.notify_all();
    }
    // What was not read is not reached.
    read_up_to.store(count, std::memory_order_release);
    read_up_to.notify_all();
    search();
    for (std::thread& thread : pool)
        thread.join();

    // As after a rebuild of its own: the caches of other versions go.
    for (const vellumcrest_content_search_item& item : items)
        if (item.result == outcome::searched)
            database().discard_cached_reconstructed_versions(static_cast<std::uint64_t>(item.object_id),
                                                             item.version_id);
    return true;
}
