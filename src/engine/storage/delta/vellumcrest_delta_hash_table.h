#pragma once
// The block index of the delta encoder. Every position of the reference +
// target buffer whose W-byte block fits falls into one bucket (h mod bucket
// count, one bucket per buffer byte so that chains stay short); the matcher
// inserts positions in increasing order and walks a bucket's chain from the
// most recently inserted position back.
//
// The chains are not linked lists: before matching, the buckets of all blocks
// are computed and counted, and each bucket gets a contiguous run of slots big
// enough for every position it could receive. Inserting appends to the run, so
// a chain walk reads consecutive memory instead of chasing one link per
// candidate, and it visits exactly the positions a linked chain would, in the
// same order. The arrays are sized once to the largest window seen.
#include <cstddef>
#include <cstdint>
#include <vector>

class DeltaHashTable
{
public:
    // Prepares the table for a buffer of `total` bytes and blocks of `block_length`
    // bytes; both must be above 0. Every bucket ends up empty.
    void SetSize(std::uint32_t block_length, std::uint32_t total);
    // Computes the bucket of every block of `buffer` (`total` bytes, as given
    // to SetSize) and reserves each bucket's slots. Call after SetSize.
    void Index(const std::uint8_t* buffer, std::uint32_t total);

    // Empties every bucket.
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
    std::uint32_t Reduce(std::uint32_t hash) const
    {
        const std::uint64_t low_bits = reciprocal_ * hash;
        return static_cast<std::uint32_t>((static_cast<unsigned __int128>(low_bits) * bucket_count_) >> 64);
    }

    // The bucket of the block at an indexed position (one whose W bytes lie in
    // the buffer given to Index).
    std::uint32_t BucketAt(std::uint32_t position) const { return bucket_of_[position]; }

    // A bucket's chain: the inserted positions from `oldest` up to, not
    // including, `end`; the walk goes from end[-1] (the most recent) down.
    // Only for buckets of indexed blocks.
    struct Chain
    {
        const std::uint32_t* oldest;
        const std::uint32_t* end;
    };
    Chain ChainOf(std::uint32_t bucket) const
    {
        const Run run = runs_[bucket];
        return {slots_.data() + run.begin, slots_.data() + run.top};
    }

    void PrefetchBucket(std::uint32_t bucket) const { __builtin_prefetch(&runs_[bucket]); }
    // Once the bucket itself is cached: its most recent chain entries.
    void PrefetchChain(std::uint32_t bucket) const
    {
        const Run run = runs_[bucket];
        if (run.top != run.begin)
            __builtin_prefetch(slots_.data() + run.top - 1);
    }

    // Puts `position` at the front of its bucket's chain. Positions must come in
    // increasing order and be indexed; anything else is a broken invariant.
    void SetAt(std::uint32_t position)
    {
        if (position < next_position_ || position >= indexed_)
            Fatal();
        next_position_ = position + 1;
        slots_[runs_[bucket_of_[position]].top++] = position;
    }

private:
    // The slots of one bucket: [begin, top) hold its inserted positions.
    // Between windows every run is {kNoRun, 0}; while indexing, `top` counts
    // the bucket's blocks.
    struct Run
    {
        std::uint32_t begin;
        std::uint32_t top;
    };
    static constexpr std::uint32_t kNoRun = 0xFFFFFFFFu;

    [[noreturn]] static void Fatal();

    std::vector<Run> runs_;
    std::vector<std::uint32_t> slots_;
    std::vector<std::uint32_t> bucket_of_;
    std::uint32_t bucket_count_ = 0;
    std::uint32_t block_length_ = 0;
    std::uint64_t reciprocal_ = 0;
    // Blocks indexed for the current window; 0 when nothing is indexed.
    std::uint32_t indexed_ = 0;
    // Every insertion must be beyond the last one.
    std::uint32_t next_position_ = 0;
};
