// Feeds hostile delta windows and delta streams to the decoders. The first
// byte picks the target: a single window (DeltaReconstructor) or a whole delta
// stream with its metadata (DeltaReconstructorInputStream).
//
// Window input:  0x00, reference length (2 bytes LE), reference, window.
// Stream input:  0x01, metadata length (1 byte), metadata, reference length
//                (2 bytes LE), reference, delta stream.
#include "engine/storage/delta/vellumcrest_delta_reconstructor.h"
#include "engine/storage/delta/vellumcrest_delta_reconstructor_stream.h"
#include "engine/storage/streams/vellumcrest_data_streams_memory.h"
#include "fatal_input_capture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    bool take(std::size_t count, const std::uint8_t** out)
    {
        if (count > size)
            return false;
        *out = data;
        data += count;
        size -= count;
        return true;
    }
    bool length(std::size_t bytes, std::size_t* out)
    {
        const std::uint8_t* field = nullptr;
        if (!take(bytes, &field))
            return false;
        *out = 0;
        for (std::size_t i = bytes; i-- > 0;)
            *out = *out << 8 | field[i];
        return true;
    }
};

void fuzz_window(Reader input)
{
    std::size_t reference_size = 0;
    const std::uint8_t* reference = nullptr;
    if (!input.length(2, &reference_size) || !input.take(reference_size, &reference))
        return;
    std::uint64_t window_reference = 0;
    std::uint64_t window_target = 0;
    if (!DeltaReconstructor::GetReconstructionInfo(input.data, input.size, &window_reference, &window_target))
        return;
    // The header's target size decides the caller's buffer; stay small.
    const std::uint64_t target_size = window_target <= (1u << 20) ? window_target : 64;
    std::vector<std::uint8_t> target(target_size);
    DeltaReconstructor reconstructor;
    const vc::Status rebuilt = reconstructor.ReconstructTarget(input.data, input.size, reference,
                                                               reference_size, target.data(), target_size);
    if (!rebuilt && rebuilt.reason().empty())
        std::abort(); // a refusal names its reason
}

void fuzz_stream(Reader input)
{
    std::size_t metadata_size = 0;
    const std::uint8_t* metadata = nullptr;
    std::size_t reference_size = 0;
    const std::uint8_t* reference = nullptr;
    if (!input.length(1, &metadata_size) || !input.take(metadata_size, &metadata) ||
        !input.length(2, &reference_size) || !input.take(reference_size, &reference))
        return;
    auto delta = std::make_unique<MemoryConstructorInputStream>(64, 0, 0, 0, nullptr, input.data,
                                                                static_cast<std::uint32_t>(input.size));
    auto base = std::make_unique<MemoryConstructorInputStream>(64, 0, 0, 0, nullptr, reference,
                                                               static_cast<std::uint32_t>(reference_size));
    DeltaReconstructor reconstructor;
    DeltaReconstructorInputStream stream(97, 0, 0, 0, nullptr, metadata_size > 0 ? metadata : nullptr,
                                         static_cast<std::uint32_t>(metadata_size), std::move(delta),
                                         std::move(base), &reconstructor);
    // A target size may promise far more than the input holds; every window
    // still has to come from the input, so the loop ends when it runs out.
    for (int calls = 0; calls < 100000 && !stream.IsEndOfData(); ++calls) {
        if (!stream.ProcessNextChunk()) {
            if (stream.failure().is_ok())
                std::abort(); // a refusal reaches the caller with its reason
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::FatalInputCapture capture(data, size);
    if (size < 1)
        return 0;
    Reader input{data + 1, size - 1};
    if (data[0] % 2 == 0)
        fuzz_window(input);
    else
        fuzz_stream(input);
    return 0;
}
