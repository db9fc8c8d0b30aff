#include "engine/foundation/utilities/vellumcrest_adler32.h"

#include <zlib.h>

#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define VC_ADLER32_AVX2 1
#endif

namespace {

std::uint32_t zlib_adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
    return static_cast<std::uint32_t>(adler32_z(adler, data, size));
}

#ifdef VC_ADLER32_AVX2

constexpr std::uint32_t kBase = 65521;
// zlib's bound: the most bytes after which the sums, reduced before, still
// fit 32 bits. Here whole steps of 32 bytes within it.
constexpr std::size_t kBlocksPerRun = 5552 / 32;

__attribute__((target("avx2"))) std::uint64_t lane_sum(__m256i lanes)
{
    alignas(32) std::uint32_t words[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(words), lanes);
    std::uint64_t sum = 0;
    for (const std::uint32_t word : words)
        sum += word;
    return sum;
}

// Over 32 bytes b[0..31] the sums move as s1 += sum b[i] and
// s2 += 32 * s1 + sum (32 - i) * b[i]; over a run of such steps the second
// also gains 32 times the byte sums of the steps before each one.
__attribute__((target("avx2"))) std::uint32_t avx2_adler32(std::uint32_t adler, const std::uint8_t* data,
                                                           std::size_t size)
{
    std::uint64_t s1 = adler & 0xFFFF;
    std::uint64_t s2 = adler >> 16;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                             16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    while (size >= 32) {
        std::size_t blocks = size / 32;
        if (blocks > kBlocksPerRun)
            blocks = kBlocksPerRun;
        __m256i byte_sums = zero;
        __m256i earlier_sums = zero;
        __m256i weighted = zero;
        for (std::size_t i = 0; i < blocks; ++i) {
            const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
            earlier_sums = _mm256_add_epi32(earlier_sums, byte_sums);
            byte_sums = _mm256_add_epi32(byte_sums, _mm256_sad_epu8(bytes, zero));
            weighted =
                _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
            data += 32;
        }
        size -= blocks * 32;
        s2 += 32 * blocks * s1 + 32 * lane_sum(earlier_sums) + lane_sum(weighted);
        s1 += lane_sum(byte_sums);
        s1 %= kBase;
        s2 %= kBase;
    }
    for (; size > 0; --size) {
        s1 += *data++;
        s2 += s1;
    }
    s1 %= kBase;
    s2 %= kBase;
    return static_cast<std::uint32_t>(s2 << 16 | s1);
}

using adler32_function = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

adler32_function chosen()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? avx2_adler32 : zlib_adler32;
}

#endif

} // namespace

namespace vc {

std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size)
{
#ifdef VC_ADLER32_AVX2
    static const adler32_function sum = chosen();
    return sum(adler, data, size);
#else
    return zlib_adler32(adler, data, size);
#endif
}

} // namespace vc
