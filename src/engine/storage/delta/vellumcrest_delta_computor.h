#pragma once
// The delta encoder: computes the instructions that rebuild one target buffer
// from one reference buffer and writes them as one encoded window. It is a
// long-lived helper reused for every window; each CreateDelta starts clean.
#include "engine/storage/delta/vellumcrest_delta_code_table.h"
#include "engine/storage/delta/vellumcrest_delta_hash_table.h"
#include "platform/vc_secure_bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class DeltaComputor
{
public:
    // The matching search is bounded: each probe of a position examines at
    // most this many hash-chain entries, and a position makes at most
    // kDefaultMaxProbes probes (the first, then one per improvement). Without
    // a bound, low-entropy or periodic input (two-symbol data, common words)
    // makes the matching pass quadratic. The values were picked with
    // bench/bench_delta.cpp: on ordinary files the deltas stay as small as
    // with an unbounded search.
    static constexpr std::uint32_t kDefaultMaxChainCandidates = 64;
    static constexpr std::uint32_t kDefaultMaxProbes = 9;
    static constexpr std::uint32_t kUnbounded = 0xFFFFFFFFu;

    explicit DeltaComputor(std::uint32_t max_chain_candidates = kDefaultMaxChainCandidates,
                           std::uint32_t max_probes = kDefaultMaxProbes);
    ~DeltaComputor();
    DeltaComputor(const DeltaComputor&) = delete;
    DeltaComputor& operator=(const DeltaComputor&) = delete;

    // `buffer` holds the reference (R bytes) followed by the target (T bytes).
    // When `identity_position` is given and the target equals the reference
    // bytes there, the delta is a single COPY. W below 4, or a window too large
    // for the 31-bit positions of the index, is a broken invariant.
    bool CreateDelta(const std::uint8_t* buffer, std::uint32_t reference_size,
                     std::optional<std::uint32_t> identity_position, std::uint32_t target_size,
                     std::uint8_t minimum_copy);

    // The encoded window's size; remembers the section lengths.
    std::size_t GetEncodedDeltaSize();
    // Writes GetEncodedDeltaSize() bytes.
    void GetEncodedDelta(std::uint8_t* destination);

    // Appends an ADD of `size` bytes (used by CreateDelta).
    void NewAddInstruction(std::uint32_t size, const std::uint8_t* bytes, std::uint32_t target_position);
    // Appends a COPY of `size` bytes from `address`, written at `here` (R plus
    // the target position).
    void NewCopyInstruction(std::uint32_t address, std::uint32_t size, std::uint32_t here);

    std::size_t instruction_count() const { return instructions_.size(); }

private:
    struct Instruction
    {
        std::uint8_t code = 0;
        std::uint8_t mode = 0;
        std::uint32_t copy_size = 0;
        std::uint32_t address_value = 0;
        std::uint32_t here = 0;
        std::uint32_t add_size = 0;
        std::uint32_t add_target_position = 0;
    };

    void Reset();
    void MatchRegion(std::uint32_t start, std::uint32_t end, bool emit);
    void AppendAddBytes(const std::uint8_t* bytes, std::uint32_t size);

    const std::uint32_t max_chain_candidates_;
    const std::uint32_t max_probes_;
    const std::uint8_t* buffer_ = nullptr;
    std::vector<Instruction> instructions_;
    // The bytes of all ADDs in instruction order: the data section itself.
    vc::platform::SecureBytes add_bytes_;
    std::size_t add_bytes_fill_ = 0;
    DeltaHashTable table_;
    std::uint32_t near_[kDeltaNearCacheSize] = {};
    int next_near_slot_ = 0;
    std::vector<std::uint32_t> same_;
    // Where the last COPY of the target ended: in its source, and in the buffer.
    bool has_last_copy_ = false;
    std::uint32_t last_copy_end_ = 0;
    std::uint32_t last_copy_here_end_ = 0;
    std::uint32_t reference_size_ = 0;
    std::uint32_t target_size_ = 0;
    std::uint32_t minimum_copy_ = 0;
    std::size_t encoded_size_ = 0;
    std::size_t data_length_ = 0;
    std::size_t instructions_length_ = 0;
    std::size_t addresses_length_ = 0;
};
