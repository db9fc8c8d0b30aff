/*
 * Gives the engine access to the user options without showing it the COptions class: it can ask
 * for a new object, the class tag and the transfer settings. The settings are read from the stored
 * items, with sizes kept in KiB or MiB turned into bytes on the way.
 */
#include "ui/shell/options/options_callbacks.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "ui/shell/options/user_options.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;

// The product is formed in 64 bits, where it cannot overflow. 4194304 KiB gives 4294967296 bytes,
// which would wrap to 0 in 32 bits; it becomes 4294967295 instead.
std::uint32_t Scaled(std::uint32_t value, std::uint64_t unit)
{
    const std::uint64_t bytes = value * unit;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace

std::unique_ptr<vellumcrest_serialized_object> CreateOptionsObject()
{
    return std::make_unique<COptions>();
}

std::uint32_t GetOptionsClassTag()
{
    return COptions::kClassTag;
}

void GetStreamingSettings(const vellumcrest_serialized_object& options, std::uint32_t& upload_chunk_size,
                          double& delta_candidate, std::uint32_t& delta_window_size,
                          std::uint32_t& delta_windows, std::uint32_t& delta_key_size,
                          std::uint32_t& upload_memory_limit, std::uint32_t& download_chunk_size,
                          std::uint32_t& reconstruction_chunk_size,
                          std::uint32_t& reconstruction_memory_limit)
{
    // The pointer form of the cast yields null for another class instead of throwing, so the
    // mismatch ends in the fatal error.
    const auto* user_options = dynamic_cast<const COptions*>(&options);
    if (user_options == nullptr)
        VC_FATAL_TEXT("GetStreamingSettings", "not the user's options");
    const COptions::StoredItems& items = user_options->Items();
    upload_chunk_size = Scaled(items.upload_chunk_kb, kKiB);
    delta_candidate = items.delta_candidate;
    delta_window_size = Scaled(items.delta_window_kb, kKiB);
    delta_windows = items.delta_windows;
    delta_key_size = items.delta_key_size;
    upload_memory_limit = Scaled(items.upload_memory_mb, kMiB);
    download_chunk_size = Scaled(items.download_chunk_kb, kKiB);
    reconstruction_chunk_size = Scaled(items.reconstruction_chunk_kb, kKiB);
    reconstruction_memory_limit = Scaled(items.reconstruction_memory_mb, kMiB);
}
