/*
 * Generates repeatable stream content on demand. A byte depends only on seed and position, so a
 * test can work out expected content without storing it, and chunk size does not affect it. The
 * end is signalled by a separate empty chunk.
 */
#include "support/generated_content.h"

#include <algorithm>

namespace vc::test {

std::uint8_t generated_byte(std::uint64_t seed, std::uint64_t position)
{
    // splitmix64 of the 8-byte word the position falls in.
    std::uint64_t z = seed * 0x9E3779B97F4A7C15ull + (position >> 3) + 1;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // Picks the byte within the word, low byte first: position 10 lies in word 1 as byte 2, so the
    // shift is 16.
    return static_cast<std::uint8_t>(z >> ((position & 7) * 8));
}

GeneratedContentStream::GeneratedContentStream(std::uint32_t chunk_size, std::uint64_t size,
                                               std::uint64_t seed, std::set<std::uint64_t> edits)
    : ConstructorInputStream(chunk_size, 0, 0, 0, nullptr), size_(size), seed_(seed), edits_(std::move(edits))
{}

bool GeneratedContentStream::ProcessNextChunk()
{
    chunk_valid_ = true;
    const std::uint64_t start = total_;
    if (start >= size_) {
        chunk_.clear();
        end_of_data_ = true;
        return PushChunkToOutputs();
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(chunk_size_, size_ - start));
    chunk_.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        chunk_[i] = generated_byte(seed_, start + i);
    // The set is ordered, so this visits just the edits inside the chunk. Inverting all bits
    // guarantees a changed byte.
    for (auto edit = edits_.lower_bound(start); edit != edits_.end() && *edit < start + count; ++edit)
        chunk_[static_cast<std::size_t>(*edit - start)] ^= 0xFF;
    return PushChunkToOutputs();
}

double GeneratedContentStream::GetProgress() const
{
    if (end_of_data_ || size_ == 0)
        return 1.0;
    return static_cast<double>(total_) / static_cast<double>(size_);
}

} // namespace vc::test
