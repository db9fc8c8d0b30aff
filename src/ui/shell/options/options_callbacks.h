#pragma once
// What the engine asks of the user options: a new default object, and the
// nine transfer values of a user's options converted to the engine's units.
//
// The values go over as stored. They come back from the server, so they may
// be anything; the engine's range check is the one place that replaces a
// value outside the options page's range by its default (and logs it). A
// converted size that would not fit 32 bits is handed over as the largest
// value, so that it cannot wrap into the accepted range.
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"

#include <cstdint>
#include <memory>

std::unique_ptr<vellumcrest_serialized_object> CreateOptionsObject();

// The class tag of the user's options, for the engine's readers.
std::uint32_t GetOptionsClassTag();

// options must be a COptions (the engine reads it as the options class);
// anything else is a broken invariant of the program.
void GetStreamingSettings(const vellumcrest_serialized_object& options, std::uint32_t& upload_chunk_size,
                          double& delta_candidate, std::uint32_t& delta_window_size,
                          std::uint32_t& delta_windows, std::uint32_t& delta_key_size,
                          std::uint32_t& upload_memory_limit, std::uint32_t& download_chunk_size,
                          std::uint32_t& reconstruction_chunk_size,
                          std::uint32_t& reconstruction_memory_limit);
