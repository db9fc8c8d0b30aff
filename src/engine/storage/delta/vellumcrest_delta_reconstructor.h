#pragma once
// The delta decoder: rebuilds one target buffer from one reference buffer and
// one encoded window. Windows come from other users' clients through the
// server, so every length, size, address and cache index is checked against
// the window and the buffers: a malformed window is refused with a trace-log
// line (returned as the refusal's reason) and nothing outside the given
// buffers is read or written.
#include "engine/foundation/diagnostics/vellumcrest_status.h"
#include "engine/storage/delta/vellumcrest_delta_code_table.h"

#include <cstddef>
#include <cstdint>

class DeltaReconstructor
{
public:
    // The size of the whole window that starts at `encoded` (its length field
    // + 4). Refused (logged) when fewer than 4 bytes are available.
    static vc::Status GetDeltaWindowSize(const std::uint8_t* encoded, std::size_t available,
                                         std::uint64_t* window_size);

    // Reads R and T from the window header. Refused (logged) when the header
    // does not fit in `size` bytes.
    static vc::Status GetReconstructionInfo(const std::uint8_t* encoded, std::size_t size,
                                            std::uint64_t* reference_size, std::uint64_t* target_size);

    // Rebuilds `target_size` bytes into `destination` from the window and the
    // reference. Refused (logged) when the window is malformed or does not
    // describe exactly this reference and target size; the destination may
    // then hold partial output.
    vc::Status ReconstructTarget(const std::uint8_t* window, std::size_t size, const std::uint8_t* reference,
                                 std::uint64_t reference_size, std::uint8_t* destination,
                                 std::uint64_t target_size);

private:
    std::uint64_t same_[kDeltaSameCacheSize] = {};
};
