#include "engine/storage/delta/vellumcrest_delta_hash_table.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"

#include <algorithm>

void DeltaHashTable::SetSize(std::uint32_t block_length, std::uint32_t total)
{
    VC_CHECK(block_length != 0 && total != 0, "DeltaHashTable::SetSize");
    if (total > bucket_count_) {
        bucket_count_ = total | 1u;
        runs_.assign(bucket_count_, Run{kNoRun, 0});
        // A slot and a bucket number per bucket: room for every position of
        // any later, smaller window.
        slots_.assign(bucket_count_, 0);
        bucket_of_.assign(bucket_count_, 0);
        reciprocal_ = UINT64_C(0xFFFFFFFFFFFFFFFF) / bucket_count_ + 1;
        indexed_ = 0;
        next_position_ = 0;
    } else {
        Reset();
    }
    block_length_ = block_length;
}

void DeltaHashTable::Index(const std::uint8_t* buffer, std::uint32_t total)
{
    VC_CHECK(block_length_ != 0 && total <= bucket_count_ && indexed_ == 0, "DeltaHashTable::Index");
    next_position_ = 0;
    if (total < block_length_)
        return;
    const std::uint32_t count = total - block_length_ + 1;
    const std::uint32_t w = block_length_;
    std::uint32_t* const bucket_of = bucket_of_.data();
    Run* const runs = runs_.data();

    // The hash rolls from one position to the next: dropping the oldest byte
    // takes away its weight 33^(W - 1); the wrapping arithmetic gives exactly
    // the block's own hash. Four stretches roll side by side, so that the
    // multiplications of one do not wait for another's.
    std::uint32_t oldest_weight = 1;
    for (std::uint32_t i = 1; i < w; ++i)
        oldest_weight *= 33;
    const auto roll = [buffer, w, oldest_weight](std::uint32_t h, std::uint32_t i) {
        return (h - buffer[i] * oldest_weight) * 33 + buffer[i + w];
    };
    constexpr std::uint32_t kLanes = 4;
    const std::uint32_t stretch = count / kLanes;
    if (stretch > 0) {
        std::uint32_t h[kLanes];
        for (std::uint32_t lane = 0; lane < kLanes; ++lane)
            h[lane] = Hash(buffer + lane * stretch);
        for (std::uint32_t i = 0;; ++i) {
            for (std::uint32_t lane = 0; lane < kLanes; ++lane)
                bucket_of[lane * stretch + i] = Reduce(h[lane]);
            if (i + 1 == stretch)
                break;
            for (std::uint32_t lane = 0; lane < kLanes; ++lane)
                h[lane] = roll(h[lane], lane * stretch + i);
        }
    }
    for (std::uint32_t i = kLanes * stretch; i < count; ++i)
        bucket_of[i] = Reduce(Hash(buffer + i));

    // The counts land all over the table: fetch each bucket a little ahead.
    constexpr std::uint32_t kAhead = 16;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            __builtin_prefetch(&runs[bucket_of[i + kAhead]], 1);
        ++runs[bucket_of[i]].top;
    }

    // Each bucket's run starts where the previous one's room ends. A window
    // that fills a good part of the table walks all buckets in order; a small
    // one after a large one only the buckets it uses.
    std::uint32_t next = 0;
    const auto place = [&next](Run& run) {
        const std::uint32_t blocks = run.top;
        run.begin = next;
        run.top = next;
        next += blocks;
    };
    if (count >= bucket_count_ / 4) {
        for (std::uint32_t b = 0; b < bucket_count_; ++b)
            place(runs[b]);
    } else {
        for (std::uint32_t i = 0; i < count; ++i)
            if (runs[bucket_of[i]].begin == kNoRun)
                place(runs[bucket_of[i]]);
    }
    indexed_ = count;
}

void DeltaHashTable::Reset()
{
    if (indexed_ >= bucket_count_ / 4) {
        if (indexed_ > 0)
            std::fill(runs_.begin(), runs_.end(), Run{kNoRun, 0});
    } else {
        for (std::uint32_t i = 0; i < indexed_; ++i)
            runs_[bucket_of_[i]] = Run{kNoRun, 0};
    }
    indexed_ = 0;
    next_position_ = 0;
}

void DeltaHashTable::Release()
{
    std::vector<Run>().swap(runs_);
    std::vector<std::uint32_t>().swap(slots_);
    std::vector<std::uint32_t>().swap(bucket_of_);
    bucket_count_ = 0;
    block_length_ = 0;
    reciprocal_ = 0;
    indexed_ = 0;
    next_position_ = 0;
}

void DeltaHashTable::Fatal()
{
    VC_FATAL("DeltaHashTable::SetAt");
}
