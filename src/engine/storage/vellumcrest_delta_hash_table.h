#pragma once
// The block index of the delta encoder: for every indexed position of the
// reference + target buffer, a chain link to the previous position whose
// W-byte block fell into the same bucket. One bucket per buffer byte keeps the
// chains short; the arrays are sized once to the largest window seen.
#include <cstdint>
#include <vector>

class DeltaHashTable
{
public:
    // Prepares the table for a buffer of `total` bytes and blocks of `block_length`
    // bytes; both must be above 0. Every bucket and link ends up empty.
    void SetSize(std::uint32_t block_length, std::uint32_t total);

    // Empties every bucket (only the buckets used since the last reset are
    // touched, so a small window after a large one stays cheap).
    void Reset();
    // Frees the arrays.
    void Release();

    std::uint32_t block_length() const { return block_length_; }
    std::uint32_t bucket_count() const { return bucket_count_; }

    // h = h x 33 + b over the W bytes of the block, wrapping at 32 bits.
    std::uint32_t Hash(const std::uint8_t* block) const
    {
        std::uint32_t h = 0;
        for (std::uint32_t i = 0; i < block_length_; ++i)
            h = h * 33 + block[i];
        return h;
    }
    // h mod bucket count, without a division.
    std::uint32_t BucketOf(const std::uint8_t* block) const { return Reduce(Hash(block)); }
    std::uint32_t Reduce(std::uint32_t hash) const
    {
        const std::uint64_t low_bits = reciprocal_ * hash;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low_bits) * bucket_count_) >> 64);
    }

    void PrefetchBucket(std::uint32_t bucket) const { __builtin_prefetch(&heads_[bucket]); }

    // Most recently inserted position of the bucket, or -1.
    std::int32_t Head(std::uint32_t bucket) const { return heads_[bucket]; }
    // The position inserted into the same bucket before this one, or -1.
    std::int32_t Next(std::int32_t position) const { return chain_[position]; }

    // Links `position` in front of its bucket's chain.
    void SetAt(std::uint32_t bucket, std::int32_t position);

private:
    std::vector<std::int32_t> heads_;
    std::vector<std::int32_t> chain_;
    std::vector<std::uint32_t> used_buckets_;
    std::uint32_t bucket_count_ = 0;
    std::uint32_t block_length_ = 0;
    std::uint64_t reciprocal_ = 0;
};
