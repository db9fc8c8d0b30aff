#include "engine/foundation/utilities/vellumcrest_adler32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>
#include <zlib.h>

namespace adler32_test {

std::uint32_t Zlib(std::uint32_t adler, const std::vector<std::uint8_t>& bytes, std::size_t offset,
                   std::size_t size)
{
    return static_cast<std::uint32_t>(adler32_z(adler, bytes.data() + offset, size));
}

// Every length around the 32-byte steps and zlib's 5552-byte bound, from
// every alignment, over bytes that push the sums hardest (all 0xFF) and over
// random ones, continued from fresh and from worn checksums.
TEST(Adler32Test, AgreesWithZlib)
{
    std::mt19937 random(157);
    std::vector<std::uint8_t> random_bytes(3 * 5552 + 200);
    for (std::uint8_t& byte : random_bytes)
        byte = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t>& noise = random_bytes;
    const std::vector<std::uint8_t> full(noise.size(), 0xFF);
    const std::vector<std::size_t> sizes = {0,   1,    15,   16,   31,   32,   33,    63,    64,   65,
                                            100, 1000, 5551, 5552, 5553, 5568, 11104, 11105, 16656};
    const std::vector<std::uint32_t> starts = {1, 0, 0xFFF0FFF0u, 65520u << 16 | 65520u,
                                               0x12345678u % 65521u};
    for (const std::vector<std::uint8_t>* bytes : {&noise, &full})
        for (const std::size_t size : sizes)
            for (std::size_t offset = 0; offset < 33; offset += 7)
                for (const std::uint32_t start : starts) {
                    if ((start & 0xFFFF) >= 65521 || (start >> 16) >= 65521)
                        continue;
                    EXPECT_EQ(vc::adler32(start, bytes->data() + offset, size),
                              Zlib(start, *bytes, offset, size))
                        << "size " << size << ", offset " << offset << ", start " << start << ", "
                        << (bytes == &full ? "0xFF" : "random") << " bytes";
                }
}

// A checksum continued piece by piece is the checksum of the whole.
TEST(Adler32Test, PiecesContinueTheWhole)
{
    std::mt19937 random(7);
    std::vector<std::uint8_t> bytes(20000);
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    std::uint32_t running = 1;
    std::size_t done = 0;
    for (const std::size_t piece : {1u, 31u, 32u, 4000u, 5552u, 7u, 9000u}) {
        running = vc::adler32(running, bytes.data() + done, piece);
        done += piece;
    }
    EXPECT_EQ(running, Zlib(1, bytes, 0, done));
}

} // namespace adler32_test
