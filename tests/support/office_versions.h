#pragma once
// Versions with real content on an office object, as their author made and
// uploaded them: for the download and rebuild tests and benchmarks. Each
// content is protected as a client uploads it (a delta against the content
// before when asked, compressed and encrypted with the version's key), and
// the version is recorded as complete with its checks. Needs no GoogleTest.
#include "engine/crypto/manager/vellumcrest_crypto_manager.h"
#include "engine/objects/stored/vellumcrest_object.h"
#include "engine/objects/users/vellumcrest_user.h"
#include "engine/objects/users/vellumcrest_user_source.h"
#include "engine/storage/streams/vellumcrest_data_streams.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vc::test {

using ByteVector = std::vector<std::uint8_t>;

struct office_version_format
{
    std::uint32_t chunk_size = 16 * 1024;
    // Delta parameters: the block (window) size, the reference window
    // factor and the shortest copy.
    std::uint32_t block_size = 16 * 1024;
    std::uint8_t window_factor = 2;
    std::uint8_t minimum_copy = 4;
};

// The object (as make_office_object made it) with one version per content
// added after its versions: the first of them stored in full unless a
// version precedes it, every later one a delta against the content before
// when deltas is set. protected_bytes receives each new version's stored
// bytes, in order. Throws when the author cannot act on the object.
std::unique_ptr<vellumcrest_object>
with_office_versions(vellumcrest_crypto_manager& crypto, vellumcrest_user& author,
                     const vellumcrest_user_source& users, const vellumcrest_object& object,
                     const std::vector<ByteVector>& contents, bool deltas,
                     std::vector<ByteVector>& protected_bytes, const office_version_format& format = {});

// The object with full versions of the given datastream sizes added, their
// content left unspecified: for download tests, which move bytes only.
std::unique_ptr<vellumcrest_object> with_sized_office_versions(vellumcrest_crypto_manager& crypto,
                                                               vellumcrest_user& author,
                                                               const vellumcrest_user_source& users,
                                                               const vellumcrest_object& object,
                                                               const std::vector<std::int32_t>& sizes);

// The stored bytes of the pieces a download asks for, concatenated, taken
// from the versions' protected bytes (indexed by version id - first_id).
ByteVector download_pieces(const std::vector<ByteVector>& protected_bytes, std::uint32_t first_id,
                           const std::vector<std::uint32_t>& version_ids,
                           const std::vector<std::uint64_t>& offsets,
                           const std::vector<std::uint32_t>& lengths);

// An output that collects what it is given; counts its ends and aborts.
class CollectingOutputStream : public OutputStream
{
public:
    struct record
    {
        ByteVector bytes;
        int ends = 0;
        int aborts = 0;
    };
    explicit CollectingOutputStream(record* target) : target_(target) {}
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        target_->bytes.insert(target_->bytes.end(), data, data + size);
        return true;
    }
    bool SetEndOfData() override
    {
        ++target_->ends;
        return true;
    }
    void Abort() override { ++target_->aborts; }

private:
    record* target_;
};

inline std::unique_ptr<OutputStreamArray> collecting_outputs(CollectingOutputStream::record* target)
{
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<CollectingOutputStream>(target));
    return outputs;
}

} // namespace vc::test
