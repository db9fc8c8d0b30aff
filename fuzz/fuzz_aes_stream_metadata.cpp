// Feeds outside metadata blocks (and damaged protected data) to the AES
// reconstructor over a fixed stored form. Whatever comes in, the stream must
// either rebuild the exact content or refuse it: no crash, no leak, no end of
// the process, and never a completed output after a refusal.
//
// Input: first byte, bit 0 clear: the rest is the metadata block as it
// stands. Bit 0 set: the rest is the plain content of the metadata's package
// (pad count, then the content metadata); it is wrapped under the key and put
// behind the stored form's true HMAC, so mutations reach the checks behind
// the package. Bit 1 set: the next 3 bytes damage the stored data first
// (a 16-bit position and an XOR mask).
#include "engine/storage/streams/vellumcrest_data_streams_aes.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "fatal_input_capture.h"
#include "support/derived_key.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using manager = vellumcrest_crypto_manager;
using symmetric_ref = manager::reference<manager::symmetric_key_data>;
using bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kChunk = 256;

class CollectingOutput : public OutputStream
{
public:
    CollectingOutput(bytes* content, int* ends, int* aborts) : content_(content), ends_(ends), aborts_(aborts)
    {}
    bool AppendData(const std::uint8_t* data, std::uint32_t size, bool) override
    {
        content_->insert(content_->end(), data, data + size);
        return true;
    }
    bool SetEndOfData() override
    {
        ++*ends_;
        return true;
    }
    void Abort() override { ++*aborts_; }

private:
    bytes* content_;
    int* ends_;
    int* aborts_;
};

struct Fixture
{
    manager crypto{0};
    symmetric_ref key;
    ClearBuffer iv{16, "a fixed test iv."};
    bytes content;
    bytes stored;
    bytes metadata;
    std::uint32_t h = 0;

    Fixture()
    {
        crypto.initialize_session();
        key = vc::test::derived_symmetric_key(crypto, 0, vc::test::bytes_of_text("fuzz stream key"),
                                              vc::test::bytes_of_text("fuzz stream salt"));
        h = crypto.get_expected_hmac_digest_size(key);
        // A content whose compressed form needs no pad: the stored bytes and
        // their HMAC are then the same in every run, so seeds stay valid.
        for (std::size_t size = 1500;; ++size) {
            content.resize(size);
            std::uint32_t state = 5;
            for (std::size_t i = 0; i < size; ++i) {
                state = state * 1664525u + 1013904223u;
                content[i] = static_cast<std::uint8_t>("stream metadata "[(state >> 12) % 16]);
            }
            protect();
            if (pad_count() == 0)
                break;
        }
    }

    void protect()
    {
        stored.clear();
        int ends = 0, aborts = 0;
        auto outputs = std::make_unique<OutputStreamArray>();
        outputs->push_back(std::make_unique<CollectingOutput>(&stored, &ends, &aborts));
        AesConstructorInputStream stream(
            kChunk, 0, 1, 1, std::move(outputs),
            std::make_unique<MemoryConstructorInputStream>(kChunk, 0, 1, 1, nullptr, content.data(),
                                                           static_cast<std::uint32_t>(content.size())),
            &crypto, key, iv);
        while (!stream.IsEndOfData())
            if (!stream.ProcessNextChunk())
                std::abort();
        metadata.assign(stream.GetMetadata(), stream.GetMetadata() + stream.GetMetadataSize());
    }

    int pad_count()
    {
        ClearBuffer plain;
        if (!crypto.unwrap_package(key, 0, metadata.data() + 2 + h,
                                   static_cast<std::uint32_t>(metadata.size() - 2 - h), plain))
            std::abort();
        return plain[0];
    }
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture;
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 1 || size > 65536)
        return 0;
    Fixture& f = fixture();
    const std::uint8_t mode = data[0];
    ++data;
    --size;
    bytes stored = f.stored;
    bool damaged = false;
    if (mode & 2) {
        if (size < 3)
            return 0;
        const std::size_t at = (data[0] | (data[1] << 8)) % stored.size();
        stored[at] ^= data[2];
        damaged = data[2] != 0;
        data += 3;
        size -= 3;
    }
    bytes metadata;
    if (mode & 1) {
        ClearBuffer package;
        f.crypto.wrap_package(f.key, true, true, 0, data, static_cast<std::uint32_t>(size), package);
        metadata.assign(f.metadata.begin(), f.metadata.begin() + 2 + f.h);
        metadata.insert(metadata.end(), package.GetData(), package.GetData() + package.GetSize());
    } else {
        metadata.assign(data, data + size);
    }

    bytes rebuilt;
    int ends = 0, aborts = 0;
    auto outputs = std::make_unique<OutputStreamArray>();
    outputs->push_back(std::make_unique<CollectingOutput>(&rebuilt, &ends, &aborts));
    AesReconstructorInputStream stream(
        kChunk, 0, 1, 1, std::move(outputs), metadata.data(), static_cast<std::uint32_t>(metadata.size()),
        std::make_unique<MemoryConstructorInputStream>(kChunk, 0, 1, 1, nullptr, stored.data(),
                                                       static_cast<std::uint32_t>(stored.size())),
        &f.crypto, f.key, f.iv);
    (void)stream.GetSlaveMetadata();
    bool ok = true;
    for (int calls = 0; ok && !stream.IsEndOfData(); ++calls) {
        if (calls > 100000)
            std::abort(); // the stream must end or refuse
        ok = stream.ProcessNextChunk();
    }
    if (ok) {
        // Only the true stored form may complete, and only with its content.
        if (damaged || rebuilt != f.content || ends != 1 || aborts != 0 || !stream.failure().is_ok())
            std::abort();
    } else if (ends != 0 || aborts != 1 || stream.failure().is_ok()) {
        std::abort(); // a refusal aborts the outputs and reaches the caller with its reason
    }
    return 0;
}
