#include "engine/storage/delta/vellumcrest_delta_reconstructor.h"

#include "engine/storage/streams/vellumcrest_data_streams_varint.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kReconstructTarget = "DeltaReconstructor::ReconstructTarget";

void copy_bytes(std::uint8_t* destination, const std::uint8_t* source, std::uint64_t count)
{
    if (count > 0)
        std::memcpy(destination, source, count);
}

// Slot of an address in the same cache. Window addresses fit 32 bits, which
// lets the modulo be two multiplications (the compiler may emit a division).
std::size_t same_slot(std::uint64_t address)
{
    if (address <= 0xFFFFFFFFu) {
        constexpr std::uint64_t kReciprocal = UINT64_C(0xFFFFFFFFFFFFFFFF) / kDeltaSameCacheSize + 1;
        const std::uint64_t low_bits = kReciprocal * address;
        return static_cast<std::size_t>((static_cast<unsigned __int128>(low_bits) * kDeltaSameCacheSize) >>
                                        64);
    }
    return static_cast<std::size_t>(address % kDeltaSameCacheSize);
}

static_assert((kDeltaNearCacheSize & (kDeltaNearCacheSize - 1)) == 0, "the near cache wraps with a mask");

// Instructions of at most this many bytes move this many at once.
constexpr std::uint64_t kShortMove = 32;

// A varint from [*at, end); most are one or two bytes. False when it runs
// past end.
[[gnu::always_inline]] inline bool read_varint(const std::uint8_t** at, const std::uint8_t* end,
                                               std::uint64_t* value)
{
    const std::uint8_t* p = *at;
    if (p != end && p[0] < 0x80) {
        *value = p[0];
        *at = p + 1;
        return true;
    }
    if (end - p >= 2 && p[1] < 0x80) {
        *value = std::uint64_t{p[0] & 0x7Fu} << 7 | p[1];
        *at = p + 2;
        return true;
    }
    const std::size_t used = DecodeStreamVarint(*at, static_cast<std::size_t>(end - *at), value);
    *at += used;
    return used != 0;
}

std::uint32_t read_le32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
}

// A bounded reader over one section of the window.
struct Section
{
    const std::uint8_t* data;
    std::uint64_t size;
    std::uint64_t position = 0;

    bool varint(std::uint64_t* value)
    {
        const std::size_t used = DecodeStreamVarint(data + position, size - position, value);
        position += used;
        return used != 0;
    }
    bool byte(std::uint8_t* value)
    {
        if (position >= size)
            return false;
        *value = data[position++];
        return true;
    }
    std::uint64_t left() const { return size - position; }
};

} // namespace

vc::Status DeltaReconstructor::GetDeltaWindowSize(const std::uint8_t* encoded, std::size_t available,
                                                  std::uint64_t* window_size)
{
    if (available < 4)
        return vc::refuse("DeltaReconstructor::GetDeltaWindowSize", "window length field is incomplete");
    *window_size = std::uint64_t{read_le32(encoded)} + 4;
    return vc::Status::ok();
}

vc::Status DeltaReconstructor::GetReconstructionInfo(const std::uint8_t* encoded, std::size_t size,
                                                     std::uint64_t* reference_size,
                                                     std::uint64_t* target_size)
{
    if (size < 4)
        return vc::refuse("DeltaReconstructor::GetReconstructionInfo",
                          "window is shorter than its length field");
    Section header{encoded + 4, size - 4};
    if (!header.varint(reference_size) || !header.varint(target_size))
        return vc::refuse("DeltaReconstructor::GetReconstructionInfo", "window header runs past the data");
    return vc::Status::ok();
}

vc::Status DeltaReconstructor::ReconstructTarget(const std::uint8_t* window, std::size_t size,
                                                 const std::uint8_t* reference, std::uint64_t reference_size,
                                                 std::uint8_t* destination, std::uint64_t target_size)
{
    std::fill(std::begin(same_), std::end(same_), 0u);

    if (size < 4)
        return vc::refuse(kReconstructTarget, "window is shorter than its length field");
    const std::uint64_t length = read_le32(window);
    if (length > size - 4)
        return vc::refuse(kReconstructTarget, "window length exceeds the data");

    Section header{window + 4, length};
    std::uint64_t window_reference = 0;
    std::uint64_t window_target = 0;
    std::uint8_t minimum_copy = 0;
    std::uint64_t data_length = 0;
    std::uint64_t instructions_length = 0;
    std::uint64_t addresses_length = 0;
    if (!header.varint(&window_reference) || !header.varint(&window_target) || !header.byte(&minimum_copy) ||
        !header.varint(&data_length) || !header.varint(&instructions_length) ||
        !header.varint(&addresses_length))
        return vc::refuse(kReconstructTarget, "window header runs past the window");
    if (window_reference != reference_size || window_target != target_size)
        return vc::refuse(kReconstructTarget, "window sizes do not match the reference and target");
    if (minimum_copy < kDeltaMinimumCopy)
        return vc::refuse(kReconstructTarget, "minimum copy below 4");
    const std::uint64_t sections = header.left();
    if (data_length > sections || instructions_length > sections - data_length ||
        addresses_length != sections - data_length - instructions_length)
        return vc::refuse(kReconstructTarget, "section lengths do not match the window");
    if (reference_size > std::numeric_limits<std::uint64_t>::max() / 2 ||
        target_size > std::numeric_limits<std::uint64_t>::max() / 2)
        return vc::refuse(kReconstructTarget, "window sizes out of range");

    const std::uint8_t* sections_start = header.data + header.position;
    // Small ADDs and COPYs move a fixed kShortMove bytes where the buffers
    // have room past the bytes that count: one wide move instead of a call
    // with a variable length. The bytes written past the instruction are
    // rewritten by the instructions that follow; nothing is read or written
    // outside the window, the reference or the target.
    const std::uint8_t* const window_end = sections_start + sections;
    const std::uint8_t* data = sections_start;
    const std::uint8_t* const data_end = data + data_length;
    const std::uint8_t* instructions = data_end;
    const std::uint8_t* const instructions_end = instructions + instructions_length;
    const std::uint8_t* addresses = instructions_end;
    const std::uint8_t* const addresses_end = addresses + addresses_length;
    const auto& table = DeltaCodeTable();
    std::uint64_t out = 0;
    // The near cache sits behind two unused entries, so that one table gives
    // the base of every address mode below the same modes: 0 for SELF, and
    // each near slot's address (HERE subtracts instead).
    std::uint64_t bases[kDeltaFirstSameMode] = {};
    unsigned next_near_slot = 0;

    // One half of an instruction; null when it went well, else the reason.
    const auto run = [&](const DeltaCodeHalf& half) __attribute__((always_inline))->const char*
    {
        std::uint64_t count = 0;
        if (half.explicit_size) {
            if (!read_varint(&instructions, instructions_end, &count))
                return "instruction size runs past the instructions section";
        } else {
            count = half.size + (half.op == DeltaOp::Copy ? minimum_copy : 0);
        }
        if (count > target_size - out)
            return "instruction writes beyond the target";
        const bool short_room = count <= kShortMove && target_size - out >= kShortMove;

        if (half.op == DeltaOp::Add) {
            if (count > static_cast<std::uint64_t>(data_end - data))
                return "ADD runs past the data section";
            if (short_room && window_end - data >= static_cast<std::ptrdiff_t>(kShortMove))
                std::memcpy(destination + out, data, kShortMove);
            else
                copy_bytes(destination + out, data, count);
            data += count;
            out += count;
            return nullptr;
        }
        if (half.op == DeltaOp::Run) {
            if (data == data_end)
                return "RUN runs past the data section";
            const std::uint8_t value = *data++;
            if (count > 0)
                std::memset(destination + out, value, count);
            out += count;
            return nullptr;
        }

        // COPY: decode the address against here, the next byte's address.
        const std::uint64_t here = reference_size + out;
        std::uint64_t address = 0;
        const int mode = half.mode;
        if (mode < kDeltaFirstSameMode) {
            std::uint64_t value = 0;
            if (!read_varint(&addresses, addresses_end, &value))
                return "COPY address runs past the addresses section";
            // No valid address of any of these modes is more than here away.
            if (value > here)
                return "COPY address at or beyond here";
            address = mode == kDeltaModeHere ? here - value : bases[mode] + value;
        } else {
            if (addresses == addresses_end)
                return "COPY address runs past the addresses section";
            const int slot = (mode - kDeltaFirstSameMode) * 256 + *addresses++;
            if (slot >= kDeltaSameCacheSize)
                return "same-cache index out of range";
            address = same_[slot];
        }
        // Also refuses HERE with 0, and a near base at or beyond here.
        if (address >= here)
            return "COPY address at or beyond here";
        if (count > 0) {
            bases[kDeltaFirstNearMode + next_near_slot] = address;
            next_near_slot = (next_near_slot + 1) & (kDeltaNearCacheSize - 1);
            same_[same_slot(address)] = address;
        }

        // A short COPY that lies wholly in the reference, or in the target
        // at least kShortMove behind here (so that it does not overlap what
        // it writes), is one wide move.
        const bool from_reference = address < reference_size;
        const std::uint8_t* const source =
            from_reference ? reference + address : destination + (address - reference_size);
        const std::uint64_t room = from_reference ? reference_size - address : here - address;
        if (short_room && room >= kShortMove) {
            std::memcpy(destination + out, source, kShortMove);
            out += count;
            return nullptr;
        }

        std::uint64_t left = count;
        if (from_reference) {
            const std::uint64_t from_reference_bytes = std::min(left, room);
            copy_bytes(destination + out, source, from_reference_bytes);
            out += from_reference_bytes;
            left -= from_reference_bytes;
            address += from_reference_bytes;
        }
        if (left > 0) {
            // From the target rebuilt so far; source < out always holds because
            // the address lies below here. An overlapping copy repeats the
            // bytes it has just written, so the output has the period
            // out - source and can be copied in growing, disjoint pieces.
            const std::uint64_t target_source = address - reference_size;
            const std::uint64_t period = out - target_source;
            while (left > 0) {
                const std::uint64_t span = ((out - target_source) / period) * period;
                const std::uint64_t piece = std::min(left, span);
                copy_bytes(destination + out, destination + out - span, piece);
                out += piece;
                left -= piece;
            }
        }
        return nullptr;
    };

    // Every code has a first half; the second may be empty.
    while (instructions != instructions_end) {
        const DeltaCode& code = table[*instructions++];
        if (const char* reason = run(code.first))
            return vc::refuse(kReconstructTarget, reason);
        if (code.second.op != DeltaOp::None)
            if (const char* reason = run(code.second))
                return vc::refuse(kReconstructTarget, reason);
    }
    if (out != target_size)
        return vc::refuse(kReconstructTarget, "instructions rebuild fewer bytes than the target size");
    if (data != data_end || addresses != addresses_end)
        return vc::refuse(kReconstructTarget, "data or addresses left over after the instructions");
    return vc::Status::ok();
}
