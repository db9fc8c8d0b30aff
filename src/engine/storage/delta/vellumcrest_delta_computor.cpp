/*
 * Encodes a target as a delta against a reference, the two lying back to back in one buffer.
 * CreateDelta runs MatchRegion over the reference to fill the hash table, then over the target,
 * where matches become COPY instructions and the bytes between them ADD instructions, two
 * neighbours sharing a code where the table has one. GetEncodedDeltaSize adds up the sections, and
 * GetEncodedDelta writes them at the lengths found there. The instruction list, the ADD bytes and
 * the address caches are shared state that Reset clears at the start of each CreateDelta.
 */
#include "engine/storage/delta/vellumcrest_delta_computor.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/storage/streams/vellumcrest_data_streams_varint.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

bool is_add_code(std::uint8_t code)
{
    return code >= 1 && code <= 18;
}

// Covers the codes that are a COPY alone. A COPY already joined with an ADD has a code of 163 or
// more, so it cannot be joined a second time.
bool is_plain_copy_code(std::uint8_t code)
{
    return code >= 19 && code <= 162;
}

std::uint64_t load64(const std::uint8_t* p)
{
    std::uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// How many bytes at `a` and `b` agree, up to `limit`; eight at a time.
[[gnu::always_inline]] inline std::uint32_t match_length(const std::uint8_t* a, const std::uint8_t* b,
                                                         std::uint32_t limit)
{
    std::uint32_t length = 0;
    while (limit - length >= 8) {
        const std::uint64_t difference = load64(a + length) ^ load64(b + length);
        // The first differing byte holds the lowest set bit, as the load is little-endian: if that
        // is bit 17, 17 / 8 = 2 more bytes agree.
        if (difference != 0)
            return length + static_cast<std::uint32_t>(__builtin_ctzll(difference) / 8);
        length += 8;
    }
    while (length < limit && a[length] == b[length])
        ++length;
    return length;
}

} // namespace

DeltaComputor::DeltaComputor(std::uint32_t max_chain_candidates, std::uint32_t max_probes)
    : max_chain_candidates_(max_chain_candidates == 0 ? 1 : max_chain_candidates),
      max_probes_(max_probes == 0 ? 1 : max_probes), same_(kDeltaSameCacheSize, 0)
{}

// Reset comes first because it zeroes the copied target bytes while their memory is still owned.
DeltaComputor::~DeltaComputor()
{
    Reset();
    table_.Release();
}

void DeltaComputor::Reset()
{
    instructions_.clear();
    // Only the filled part can hold target bytes, so the wipe must come before the fill count is
    // set to 0.
    if (add_bytes_fill_ > 0)
        vc::platform::secure_zero(add_bytes_.data(), add_bytes_fill_);
    add_bytes_fill_ = 0;
    // Both address caches must start as zeros for each delta, since a decoder starts from the same
    // state. A leftover address would select a mode that decodes to another place.
    std::fill(std::begin(near_), std::end(near_), 0u);
    next_near_slot_ = 0;
    std::fill(same_.begin(), same_.end(), 0u);
    table_.Reset();
    buffer_ = nullptr;
    has_last_copy_ = false;
    last_copy_end_ = 0;
    last_copy_here_end_ = 0;
    reference_size_ = 0;
    target_size_ = 0;
    minimum_copy_ = 0;
    encoded_size_ = 0;
    data_length_ = 0;
    instructions_length_ = 0;
    addresses_length_ = 0;
}

bool DeltaComputor::CreateDelta(const std::uint8_t* buffer, std::uint32_t reference_size,
                                std::optional<std::uint32_t> identity_position, std::uint32_t target_size,
                                std::uint8_t minimum_copy)
{
    VC_CHECK(minimum_copy >= kDeltaMinimumCopy, "DeltaComputor::CreateDelta");
    // The sum is taken in 64 bits so that it cannot wrap before the check. Below the 32-bit signed
    // limit, the later position arithmetic in 32 bits holds too.
    const std::uint64_t total = std::uint64_t{reference_size} + target_size;
    VC_CHECK(total <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()),
             "DeltaComputor::CreateDelta");
    Reset();
    buffer_ = buffer;
    minimum_copy_ = minimum_copy;
    reference_size_ = reference_size;
    target_size_ = target_size;

    // If the whole target already stands in the reference at the suggested position, one COPY
    // describes it and no table is built. The range is tested by subtraction before memcmp reads
    // anything. This COPY may be shorter than W.
    if (identity_position && target_size > 0 && *identity_position <= reference_size &&
        reference_size - *identity_position >= target_size &&
        std::memcmp(buffer + *identity_position, buffer + reference_size, target_size) == 0) {
        NewCopyInstruction(*identity_position, target_size, reference_size);
        return true;
    }
    if (total == 0)
        return true;

    table_.SetSize(minimum_copy_, static_cast<std::uint32_t>(total));
    table_.Index(buffer_, static_cast<std::uint32_t>(total));
    // The reference pass emits nothing; it only enters positions in the table, which the target
    // pass then searches along with its own earlier positions. The order of the two calls
    // therefore matters.
    MatchRegion(0, reference_size, false);
    MatchRegion(reference_size, static_cast<std::uint32_t>(total), true);
    return true;
}

// Walks one region greedily: at each position it takes the longest match it finds and jumps past
// it, or adds the byte to a pending ADD. Bytes wait in that ADD until a COPY or the end of the
// region closes it, so two ADDs never follow each other.
void DeltaComputor::MatchRegion(std::uint32_t start, std::uint32_t end, bool emit)
{
    const std::uint32_t w = minimum_copy_;
    std::uint32_t p = start;
    bool add_pending = false;
    std::uint32_t add_start = start;

    // Positions ahead of p whose bucket (far) and chain start (near) are
    // fetched early, so that the walk finds them in the cache.
    constexpr std::uint32_t kBucketAhead = 8;
    constexpr std::uint32_t kChainAhead = 4;

    if (end - start >= w) {
        while (end - p >= w) {
            // The farthest position looked at, p + 8, must still have W bytes before the end of
            // the region.
            if (end - p >= w + kBucketAhead) {
                table_.PrefetchBucket(table_.BucketAt(p + kBucketAhead));
                table_.PrefetchChain(table_.BucketAt(p + kChainAhead));
            }
            std::uint32_t best_length = 0;
            std::uint32_t best_candidate = 0;
            std::uint32_t probe = p;
            std::uint32_t probes = 0;
            const std::uint32_t rest = end - p;
            for (;;) {
                bool improved = false;
                // A probe may sit ahead of p, so a chain entry is moved back by the same distance
                // to give the place where a match for p would begin. An entry smaller than the
                // shift would begin before the buffer.
                const std::uint32_t shift = probe - p;
                const DeltaHashTable::Chain chain = table_.ChainOf(table_.BucketAt(probe));
                // An empty bucket ends the search.
                if (chain.end == chain.oldest)
                    break;
                // The chain is read from its end backwards, and no more than max_chain_candidates_
                // entries of it, which bounds the work on very repetitive data.
                const std::uint32_t* entry = chain.end;
                const std::uint32_t* const last =
                    chain.end - std::min<std::size_t>(static_cast<std::size_t>(chain.end - chain.oldest),
                                                      max_chain_candidates_);
                while (entry != last) {
                    const std::uint32_t i = *--entry;
                    if (i < shift)
                        continue;
                    const std::uint32_t candidate = i - shift;
                    // A candidate inside the region is limited only by the rest of it, so source
                    // and destination may overlap: a candidate at p - 1 describes a run of one
                    // repeated byte.
                    std::uint32_t limit = rest;
                    // A reference match stops where the reference ends.
                    if (candidate < start && limit > start - candidate)
                        limit = start - candidate;
                    // Only a longer match can win, and a longer match agrees at
                    // the byte just past the best so far: test that one first.
                    if (limit <= best_length ||
                        (best_length > 0 && buffer_[candidate + best_length] != buffer_[p + best_length]))
                        continue;
                    const std::uint32_t length = match_length(buffer_ + candidate, buffer_ + p, limit);
                    // Positions in one bucket need not hold equal bytes, so the length is measured
                    // on the bytes themselves and anything shorter than W is dropped.
                    if (length >= w && length > best_length) {
                        best_length = length;
                        best_candidate = candidate;
                        improved = true;
                        // Nothing can be longer than the rest of the region.
                        if (best_length == rest)
                            break;
                    }
                }
                if (best_length == rest)
                    break;
                if (!improved || ++probes >= max_probes_)
                    break;
                // A longer match must also agree on the W bytes that end just past the best one,
                // so the search goes on in their bucket. With W = 4 and a best length of 10, the
                // probe moves to p + 7 and covers bytes 7 to 10.
                probe = p + best_length - w + 1;
                if (end - probe < w)
                    break;
            }

            // In the target, also the two places where the last COPY's source
            // goes on: the same diagonal (bytes replaced since) and right where
            // it stopped (bytes inserted since). After an edit the match is
            // usually there, and it may be older than every chain entry the
            // bounded walk examines. At equal length they win: their addresses
            // are near the last one, which the near cache codes in few bytes.
            if (emit && has_last_copy_) {
                // If the last COPY read up to 150 and wrote up to 1150, and p is now 1153, the two
                // candidates are 153 (three bytes replaced) and 150 (three bytes inserted).
                const std::uint32_t diagonal = last_copy_end_ + (p - last_copy_here_end_);
                for (const std::uint32_t candidate : {diagonal, last_copy_end_}) {
                    if (candidate >= p)
                        continue;
                    std::uint32_t limit = rest;
                    if (candidate < start && limit > start - candidate)
                        limit = start - candidate;
                    if (limit < best_length)
                        continue;
                    const std::uint32_t length = match_length(buffer_ + candidate, buffer_ + p, limit);
                    if (length >= w && length >= best_length) {
                        best_length = length;
                        best_candidate = candidate;
                    }
                }
            }
            // No usable match starts here: the byte joins the pending ADD, and its position goes
            // into the table for later searches.
            if (best_length < w) {
                table_.SetAt(p);
                if (!add_pending) {
                    add_pending = true;
                    add_start = p;
                }
                ++p;
                continue;
            }
            if (emit) {
                // The pending ADD must go out before the COPY, because instructions produce the
                // target strictly in order.
                if (add_pending)
                    NewAddInstruction(p - add_start, buffer_ + add_start, add_start - reference_size_);
                NewCopyInstruction(best_candidate, best_length, p);
                has_last_copy_ = true;
                last_copy_end_ = best_candidate + best_length;
                last_copy_here_end_ = p + best_length;
            }
            add_pending = false;
            p += best_length;
            // Of the positions a match covers, only the last W - 1 are entered, which keeps long
            // matches cheap: with W = 4 and p now 100, these are 97, 98 and 99. With fewer than W
            // bytes left the loop ends, so nothing is entered.
            if (end - p >= w)
                for (std::uint32_t q = p - w + 1; q < p; ++q)
                    table_.SetAt(q);
        }
    }
    // What remains is either the open ADD or the bytes after the last COPY. A target shorter than
    // W never enters the loop and becomes a single ADD here.
    const std::uint32_t tail = add_pending ? add_start : p;
    if (emit && tail < end)
        NewAddInstruction(end - tail, buffer_ + tail, tail - reference_size_);
}

void DeltaComputor::AppendAddBytes(const std::uint8_t* bytes, std::uint32_t size)
{
    // Growing to at least twice the size plus 256 keeps reallocations few when many small ADDs
    // arrive. The fill count, not the buffer's size, marks where the valid bytes end.
    if (add_bytes_fill_ + size > add_bytes_.size())
        add_bytes_.resize(std::max<std::size_t>(add_bytes_fill_ + size, 2 * add_bytes_.size() + 256),
                          add_bytes_fill_);
    std::memcpy(add_bytes_.data() + add_bytes_fill_, bytes, size);
    add_bytes_fill_ += size;
}

// Copies the bytes, so encoding no longer reads the caller's buffer. An empty ADD or one directly
// after a plain ADD is fatal, as MatchRegion gathers such bytes into one.
void DeltaComputor::NewAddInstruction(std::uint32_t size, const std::uint8_t* bytes,
                                      std::uint32_t target_position)
{
    if (size == 0 || bytes == nullptr || (!instructions_.empty() && is_add_code(instructions_.back().code)))
        VC_FATAL("DeltaComputor::NewAddInstruction");
    AppendAddBytes(bytes, size);
    // A single byte after a plain COPY of exactly W joins it under one code: a COPY in mode 2
    // becomes 247 + 2 = 249.
    if (size == 1 && !instructions_.empty()) {
        Instruction& last = instructions_.back();
        if (is_plain_copy_code(last.code) && last.copy_size == minimum_copy_) {
            last.code = static_cast<std::uint8_t>(kDeltaCodeCopyAdd + last.mode);
            last.add_size = 1;
            last.add_target_position = target_position;
            return;
        }
    }
    Instruction add;
    // Sizes 1 to 17 fit in the code itself, so 5 bytes give code 6; from 18 on, code 1 is used and
    // the size follows it.
    add.code = size <= 17 ? static_cast<std::uint8_t>(size + 1) : kDeltaCodeAddExplicit;
    add.add_size = size;
    add.add_target_position = target_position;
    instructions_.push_back(add);
}

// Picks the address mode that gives the smallest value, then tries to join the COPY to an ADD
// before it. For address 1000 at position 5000, the plain address costs 1000 and the distance back
// 4000, but a near slot holding 990 costs only 10.
void DeltaComputor::NewCopyInstruction(std::uint32_t address, std::uint32_t size, std::uint32_t here)
{
    VC_CHECK(size != 0, "DeltaComputor::NewCopyInstruction");
    int mode = kDeltaModeSelf;
    std::uint32_t value = address;
    if (here - address < value) {
        mode = kDeltaModeHere;
        value = here - address;
    }
    for (int slot = 0; slot < kDeltaNearCacheSize; ++slot) {
        if (address >= near_[slot] && address - near_[slot] < value) {
            mode = kDeltaFirstNearMode + slot;
            value = address - near_[slot];
        }
    }
    const std::uint32_t same_slot = address % kDeltaSameCacheSize;
    // A hit here wins over any other mode because its address takes exactly one byte. The 763
    // slots spread over three modes: address 600 has slot 600, hence mode 6 + 2 = 8 and byte 600 -
    // 512 = 88.
    if (same_[same_slot] == address) {
        mode = kDeltaFirstSameMode + static_cast<int>(same_slot / 256);
        value = same_slot % 256;
    }
    // The caches take in the address after the mode is chosen, and for each COPY whatever its
    // mode. A decoder updates them in the same order, so a change here would break the addresses
    // that follow.
    near_[next_near_slot_] = address;
    next_near_slot_ = (next_near_slot_ + 1) % kDeltaNearCacheSize;
    same_[same_slot] = address;

    const std::uint32_t w = minimum_copy_;
    if (!instructions_.empty()) {
        Instruction& last = instructions_.back();
        if (is_add_code(last.code) && last.add_size >= 1 && last.add_size <= 4 && size >= w &&
            size <= w + 2) {
            // 0 means that no joined code fits. An ADD of 2 and a COPY of W + 1 in mode 3 give 163
            // + 36 + 3 + 1 = 203; the cache modes from 6 up have joined codes only for a COPY of
            // exactly W.
            std::uint8_t merged = 0;
            if (mode < kDeltaFirstSameMode)
                merged = static_cast<std::uint8_t>(kDeltaCodeAddCopyNearModes + 12 * mode +
                                                   3 * (last.add_size - 1) + (size - w));
            else if (size == w)
                merged = static_cast<std::uint8_t>(kDeltaCodeAddCopySameModes +
                                                   4 * (mode - kDeltaFirstSameMode) + (last.add_size - 1));
            if (merged != 0) {
                last.code = merged;
                last.mode = static_cast<std::uint8_t>(mode);
                last.copy_size = size;
                last.address_value = value;
                last.here = here;
                return;
            }
        }
    }
    Instruction copy;
    // Sizes W to W + 14 lie in the code: mode 2 with W + 5 gives 20 + 32 + 5 = 57. Other sizes,
    // also those below W from the identity shortcut, follow the code in full, not as an offset
    // from W.
    copy.code = static_cast<std::uint8_t>(size >= w && size - w <= 14 ? 20 + 16 * mode + (size - w)
                                                                      : kDeltaCodeCopyExplicit + 16 * mode);
    copy.mode = static_cast<std::uint8_t>(mode);
    copy.copy_size = size;
    copy.address_value = value;
    copy.here = here;
    instructions_.push_back(copy);
}

// Sums the section lengths by the same rules GetEncodedDelta writes with. The two must change
// together, since the section starts are computed from these lengths.
std::size_t DeltaComputor::GetEncodedDeltaSize()
{
    const auto& table = DeltaCodeTable();
    data_length_ = 0;
    instructions_length_ = 0;
    addresses_length_ = 0;
    for (const Instruction& instruction : instructions_) {
        if (instruction.code == 0 || instruction.mode >= kDeltaModeCount)
            VC_FATAL("DeltaComputor::GetEncodedDeltaSize");
        const DeltaCode& code = table[instruction.code];
        data_length_ += instruction.add_size;
        instructions_length_ += 1;
        for (const DeltaCodeHalf* half : {&code.first, &code.second}) {
            if (half->op == DeltaOp::Add && half->explicit_size)
                instructions_length_ += StreamVarintSize(instruction.add_size);
            if (half->op == DeltaOp::Copy) {
                if (half->explicit_size)
                    instructions_length_ += StreamVarintSize(instruction.copy_size);
                // Same-cache addresses are one raw byte, the others varints.
                addresses_length_ +=
                    instruction.mode < kDeltaFirstSameMode ? StreamVarintSize(instruction.address_value) : 1;
            }
        }
    }
    // The fixed part is the 4-byte length and the byte for W, so the result is never 0, even for
    // an empty delta.
    encoded_size_ = 4 + 1 + StreamVarintSize(reference_size_) + StreamVarintSize(target_size_) +
                    StreamVarintSize(data_length_) + StreamVarintSize(instructions_length_) +
                    StreamVarintSize(addresses_length_) + data_length_ + instructions_length_ +
                    addresses_length_;
    return encoded_size_;
}

// The destination must have room for the full size that GetEncodedDeltaSize returns; nothing is
// checked here.
void DeltaComputor::GetEncodedDelta(std::uint8_t* destination)
{
    // 0 means the lengths have not been computed since the last Reset.
    if (encoded_size_ == 0)
        GetEncodedDeltaSize();
    const auto& table = DeltaCodeTable();
    // The length field does not count itself: a delta of 300 bytes stores 296, written low byte
    // first as 0x28, 0x01, 0, 0.
    const std::uint32_t length = static_cast<std::uint32_t>(encoded_size_ - 4);
    destination[0] = static_cast<std::uint8_t>(length);
    destination[1] = static_cast<std::uint8_t>(length >> 8);
    destination[2] = static_cast<std::uint8_t>(length >> 16);
    destination[3] = static_cast<std::uint8_t>(length >> 24);
    std::uint8_t* out = destination + 4;
    out += EncodeStreamVarint(reference_size_, out);
    out += EncodeStreamVarint(target_size_, out);
    *out++ = static_cast<std::uint8_t>(minimum_copy_);
    out += EncodeStreamVarint(data_length_, out);
    out += EncodeStreamVarint(instructions_length_, out);
    out += EncodeStreamVarint(addresses_length_, out);

    if (data_length_ > 0)
        std::memcpy(out, add_bytes_.data(), data_length_);
    // Codes and addresses are written side by side through two cursors, the second starting where
    // the first will end.
    std::uint8_t* instructions = out + data_length_;
    std::uint8_t* addresses = instructions + instructions_length_;
    for (const Instruction& instruction : instructions_) {
        const DeltaCode& code = table[instruction.code];
        *instructions++ = instruction.code;
        // The halves go in table order, so a joined code's operands come out in the order in which
        // its halves are carried out.
        for (const DeltaCodeHalf* half : {&code.first, &code.second}) {
            if (half->op == DeltaOp::Add && half->explicit_size)
                instructions += EncodeStreamVarint(instruction.add_size, instructions);
            if (half->op == DeltaOp::Copy) {
                if (half->explicit_size)
                    instructions += EncodeStreamVarint(instruction.copy_size, instructions);
                if (instruction.mode < kDeltaFirstSameMode)
                    addresses += EncodeStreamVarint(instruction.address_value, addresses);
                else
                    *addresses++ = static_cast<std::uint8_t>(instruction.address_value);
            }
        }
    }
}
