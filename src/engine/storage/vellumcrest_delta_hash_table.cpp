#include "engine/storage/vellumcrest_delta_hash_table.h"

#include "engine/foundation/vellumcrest_fatal_error.h"

void DeltaHashTable::SetSize(std::uint32_t block_length, std::uint32_t total)
{
    VC_CHECK(block_length != 0 && total != 0, "DeltaHashTable::SetSize");
    if (total > bucket_count_) {
        bucket_count_ = total | 1u;
        heads_.assign(bucket_count_, -1);
        // One link per bucket: covers every position of any later, smaller window.
        chain_.assign(bucket_count_, -1);
        used_buckets_.clear();
        used_buckets_.reserve(total);
        reciprocal_ = UINT64_C(0xFFFFFFFFFFFFFFFF) / bucket_count_ + 1;
    } else {
        Reset();
    }
    block_length_ = block_length;
}

void DeltaHashTable::Reset()
{
    // Links are always written before they are read (a position is linked when
    // it is inserted), so emptying the used buckets empties the whole table.
    for (const std::uint32_t bucket : used_buckets_)
        heads_[bucket] = -1;
    used_buckets_.clear();
}

void DeltaHashTable::Release()
{
    std::vector<std::int32_t>().swap(heads_);
    std::vector<std::int32_t>().swap(chain_);
    std::vector<std::uint32_t>().swap(used_buckets_);
    bucket_count_ = 0;
    block_length_ = 0;
    reciprocal_ = 0;
}

void DeltaHashTable::SetAt(std::uint32_t bucket, std::int32_t position)
{
    if (position < 0 || static_cast<std::size_t>(position) >= chain_.size() || bucket >= bucket_count_)
        VC_FATAL("DeltaHashTable::SetAt");
    const std::int32_t head = heads_[bucket];
    if (head < 0)
        used_buckets_.push_back(bucket);
    chain_[position] = head;
    heads_[bucket] = position;
}
