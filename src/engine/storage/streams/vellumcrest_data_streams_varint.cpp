/*
 * Sizes, writes and reads the big-endian 7-bit varint of the streams.
 */
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

std::size_t StreamVarintSize(std::uint64_t value)
{
    // The limits are 2^7, 2^14, 2^21 and 2^28, one more group each. Lengths 5 to 9 are never
    // written, though the decoder accepts them.
    if (value < 0x80)
        return 1;
    if (value < 0x4000)
        return 2;
    if (value < 0x200000)
        return 3;
    if (value < 0x10000000)
        return 4;
    return kMaxStreamVarintSize;
}

std::size_t EncodeStreamVarint(std::uint64_t value, std::uint8_t* buffer)
{
    const std::size_t size = StreamVarintSize(value);
    // Ten groups hold 70 bits; the top groups of a 64-bit value are zero.
    for (std::size_t i = 0; i < size; ++i) {
        // 300 takes two bytes: 300 >> 7 is 2, written as 0x82, then the low group 0x2C without the
        // top bit.
        const std::size_t shift = 7 * (size - 1 - i);
        const std::uint8_t group = shift >= 64 ? 0 : static_cast<std::uint8_t>((value >> shift) & 0x7F);
        buffer[i] = static_cast<std::uint8_t>(group | (i + 1 < size ? 0x80 : 0x00));
    }
    return size;
}

std::size_t DecodeStreamVarint(const std::uint8_t* buffer, std::size_t available, std::uint64_t* value)
{
    std::uint64_t result = 0;
    // Leading zero groups are accepted, as the 10-byte form needs them. On failure *value keeps
    // its old content.
    for (std::size_t i = 0; i < available && i < kMaxStreamVarintSize; ++i) {
        result = (result << 7) | (buffer[i] & 0x7F);
        if ((buffer[i] & 0x80) == 0) {
            *value = result;
            return i + 1;
        }
    }
    return 0;
}

std::size_t DecodeStreamVarint(const std::uint8_t* buffer, std::size_t available, std::uint32_t* value)
{
    std::uint64_t wide = 0;
    // The type of &wide selects the 64-bit overload, so this does not call itself.
    const std::size_t consumed = DecodeStreamVarint(buffer, available, &wide);
    if (consumed > 0)
        *value = static_cast<std::uint32_t>(wide);
    return consumed;
}
