#include "engine/storage/streams/vellumcrest_data_streams_search.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

std::uint8_t AsciiLower(std::uint8_t c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<std::uint8_t>(c - 'A' + 'a') : c;
}

} // namespace

SearchOutputStream::SearchOutputStream(std::uint32_t pattern_size, const std::uint8_t* pattern,
                                       bool case_sensitive, bool* found)
    : n_(pattern_size), case_sensitive_(case_sensitive), found_(found)
{
    VC_CHECK(found_ != nullptr && (pattern != nullptr || pattern_size == 0),
             "SearchOutputStream::SearchOutputStream");
    *found_ = false;
    shift_.fill(n_ + 1);
    if (n_ == 0)
        return;
    folded_pattern_ = vc::platform::SecureBytes(pattern, n_);
    for (std::uint32_t j = 0; j < n_; ++j) {
        const std::uint8_t c = Fold(pattern[j]);
        folded_pattern_.data()[j] = c;
        shift_[c] = n_ - j;
    }
    tail_ = vc::platform::SecureBytes(n_ - 1);
    boundary_ = vc::platform::SecureBytes(2 * (std::size_t{n_} - 1));
}

SearchOutputStream::~SearchOutputStream()
{
    vc::platform::secure_zero(shift_.data(), sizeof shift_);
}

std::uint8_t SearchOutputStream::Fold(std::uint8_t c) const
{
    return case_sensitive_ ? c : AsciiLower(c);
}

namespace {

// The quick search itself, one instance per case rule so the inner loop has
// no branch on it. `folded` is the pattern as compared (lower-cased when the
// case does not matter).
template <bool CaseSensitive>
bool QuickSearch(const std::uint8_t* text, std::size_t size, const std::uint8_t* folded, std::uint32_t n,
                 const std::array<std::uint32_t, 256>& shift)
{
    const auto fold = [](std::uint8_t c) { return CaseSensitive ? c : AsciiLower(c); };
    const std::uint8_t first = folded[0];
    std::size_t p = 0;
    while (p + n <= size) {
        if (fold(text[p]) == first) {
            std::uint32_t i = 1;
            while (i < n && fold(text[p + i]) == folded[i])
                ++i;
            if (i == n)
                return true;
        }
        if (p + n == size)
            return false;
        p += shift[fold(text[p + n])];
    }
    return false;
}

#if defined(__SSE2__)
// A vector that compares 16 bytes with one pattern byte as the case rule
// does: bit 5 is set in the text's bytes first when the pattern byte is a
// lower-case letter and case does not matter, as only that bit tells a
// letter's two cases apart.
struct BytePattern
{
    __m128i set_bits;
    __m128i value;
};

template <bool CaseSensitive> BytePattern MakeBytePattern(std::uint8_t folded)
{
    const bool letter = !CaseSensitive && folded >= 'a' && folded <= 'z';
    return {_mm_set1_epi8(static_cast<char>(letter ? 0x20 : 0)), _mm_set1_epi8(static_cast<char>(folded))};
}

__m128i EqualAt(const std::uint8_t* text, const BytePattern& pattern)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    return _mm_cmpeq_epi8(_mm_or_si128(bytes, pattern.set_bits), pattern.value);
}
#endif

template <bool CaseSensitive>
bool MatchesAt(const std::uint8_t* text, const std::uint8_t* folded, std::uint32_t n)
{
    for (std::uint32_t i = 0; i < n; ++i)
        if ((CaseSensitive ? text[i] : AsciiLower(text[i])) != folded[i])
            return false;
    return true;
}

// Sixteen candidate positions at a time: those whose first and last bytes
// both fit the text are compared whole. The rest of the text (fewer than 16
// positions with room for the text behind them) goes to the quick search.
template <bool CaseSensitive>
bool BlockSearch(const std::uint8_t* text, std::size_t size, const std::uint8_t* folded, std::uint32_t n,
                 const std::array<std::uint32_t, 256>& shift)
{
    std::size_t p = 0;
#if defined(__SSE2__)
    constexpr std::size_t kBlock = 16;
    const BytePattern first = MakeBytePattern<CaseSensitive>(folded[0]);
    const BytePattern last = MakeBytePattern<CaseSensitive>(folded[n - 1]);
    for (; p + (n - 1) + kBlock <= size; p += kBlock) {
        auto candidates = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(EqualAt(text + p, first), EqualAt(text + p + (n - 1), last))));
        while (candidates != 0) {
            if (MatchesAt<CaseSensitive>(text + p + static_cast<unsigned>(__builtin_ctz(candidates)), folded,
                                         n))
                return true;
            candidates &= candidates - 1;
        }
    }
#endif
    return QuickSearch<CaseSensitive>(text + p, size - p, folded, n, shift);
}

} // namespace

bool SearchOutputStream::Search(const std::uint8_t* text, std::size_t size) const
{
    return case_sensitive_ ? BlockSearch<true>(text, size, folded_pattern_.data(), n_, shift_)
                           : BlockSearch<false>(text, size, folded_pattern_.data(), n_, shift_);
}

bool SearchOutputStream::AppendData(const std::uint8_t* data, std::uint32_t size, bool /*is_last_chunk*/)
{
    if (*found_ || size == 0)
        return true;
    if (n_ == 0) {
        *found_ = true;
        return true;
    }
    // Candidates that start in the carried bytes and run on into this chunk:
    // search the carried bytes followed by the first n - 1 bytes of the chunk.
    const std::uint32_t head = std::min(size, n_ - 1);
    if (tail_size_ > 0) {
        std::memcpy(boundary_.data(), tail_.data(), tail_size_);
        std::memcpy(boundary_.data() + tail_size_, data, head);
        if (Search(boundary_.data(), std::size_t{tail_size_} + head)) {
            *found_ = true;
            return true;
        }
    }
    if (Search(data, size)) {
        *found_ = true;
        return true;
    }
    if (n_ == 1)
        return true; // a one-byte text never spans chunks
    // Carry the last n - 1 bytes of the carried bytes and this chunk together,
    // so a match spread over several short chunks is still seen whole.
    if (size >= n_ - 1) {
        std::memcpy(tail_.data(), data + size - (n_ - 1), n_ - 1);
        tail_size_ = n_ - 1;
    } else {
        const std::uint32_t keep = std::min(tail_size_, n_ - 1 - size);
        std::memmove(tail_.data(), tail_.data() + tail_size_ - keep, keep);
        std::memcpy(tail_.data() + keep, data, size);
        tail_size_ = keep + size;
    }
    return true;
}
