#include "engine/storage/streams/vellumcrest_data_streams_search.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>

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

} // namespace

bool SearchOutputStream::Search(const std::uint8_t* text, std::size_t size) const
{
    return case_sensitive_ ? QuickSearch<true>(text, size, folded_pattern_.data(), n_, shift_)
                           : QuickSearch<false>(text, size, folded_pattern_.data(), n_, shift_);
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
