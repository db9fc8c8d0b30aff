#pragma once
// Little-endian words in byte arrays: the byte order of every stored and sent
// format of the engine, whatever the machine's own order.
#include <cstdint>

namespace vc {

// The low count bytes of value, lowest first.
inline void store_le(std::uint8_t* out, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::uint64_t load_le(const std::uint8_t* in, int count)
{
    std::uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | in[i];
    return value;
}

inline void store_le32(std::uint8_t* out, std::uint32_t value)
{
    store_le(out, value, 4);
}

inline void store_le64(std::uint8_t* out, std::uint64_t value)
{
    store_le(out, value, 8);
}

inline std::uint32_t load_le32(const std::uint8_t* in)
{
    return static_cast<std::uint32_t>(load_le(in, 4));
}

inline std::uint64_t load_le64(const std::uint8_t* in)
{
    return load_le(in, 8);
}

} // namespace vc
