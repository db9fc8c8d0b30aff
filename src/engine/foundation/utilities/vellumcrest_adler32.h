#pragma once
// Adler-32 as zlib's adler32_z computes it, for the passes that checksum many
// stored records in a row (every record of a list of thousands is checked
// before it is trusted). On processors with AVX2 it sums 32 bytes a step;
// elsewhere it is zlib's own. The value is the same either way.
#include <cstddef>
#include <cstdint>

namespace vc {

// The running checksum continued over data; start with 1.
std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

} // namespace vc
