/*
 * Keeps one contiguous block with two cursors: used_ marks where appended bytes land,
 * read_position_ where the next read starts. An append that does not fit moves everything to a
 * larger block, so pointers taken earlier go stale while returned offsets stay valid. Reads are
 * bounded by used_, not by the capacity. A short read throws for the caller to handle, whereas
 * misuse or overflow on the writing side is fatal.
 */
#include "engine/foundation/serialization/vellumcrest_serialization_buffer.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/diagnostics/vellumcrest_trace_log.h"
#include "engine/foundation/serialization/vellumcrest_serialized_object.h"
#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {
// Every growth leaves at least this much room beyond the request.
constexpr std::uint64_t kGrowthSlack = 16384;
} // namespace

vellumcrest_serialization_buffer::~vellumcrest_serialization_buffer()
{
    vc::platform::secure_release(data_, used_);
}

void vellumcrest_serialization_buffer::grow(std::uint32_t needed)
{
    // At least the request plus the slack, and at least double the old block,
    // so that an object written field by field costs few copies overall.
    const std::uint64_t wanted =
        std::max<std::uint64_t>(std::uint64_t{used_} + needed + kGrowthSlack, std::uint64_t{capacity_} * 2);
    // A first append of 100 bytes gets 16484; when that block is full, one more byte gets 32968,
    // because doubling then beats 16485 plus the slack.
    const auto new_capacity = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(wanted, std::numeric_limits<std::uint32_t>::max()));
    auto* block = static_cast<std::uint8_t*>(vc::platform::secure_allocate(new_capacity));
    if (used_)
        std::memcpy(block, data_, used_);
    // Must follow the copy, since releasing zeroes the old bytes.
    vc::platform::secure_release(data_, used_);
    data_ = block;
    capacity_ = new_capacity;
}

std::uint32_t vellumcrest_serialization_buffer::append(const void* bytes, std::uint32_t n)
{
    const std::uint32_t offset = used_;
    if (n == 0)
        return offset;
    // Summed in 64 bits because a 32-bit sum could wrap and pass. It also ensures that a capacity
    // clamped in grow still holds the request.
    if (std::uint64_t{used_} + n > std::numeric_limits<std::uint32_t>::max())
        VC_FATAL("vellumcrest_serialization_buffer::append");
    if (capacity_ - used_ < n)
        grow(n);
    std::memcpy(data_ + used_, bytes, n);
    used_ += n;
    return offset;
}

void vellumcrest_serialization_buffer::assign(const void* bytes, std::uint32_t n)
{
    if (used_ != 0 || read_position_ != 0)
        VC_FATAL("vellumcrest_serialization_buffer::assign");
    if (n == 0)
        return;
    if (capacity_ < n) {
        vc::platform::secure_release(data_, used_);
        data_ = static_cast<std::uint8_t*>(vc::platform::secure_allocate(n));
        capacity_ = n;
    }
    std::memcpy(data_, bytes, n);
    used_ = n;
}

void vellumcrest_serialization_buffer::underflow()
{
    static constexpr const char* kUnderflow =
        "vellumcrest_serialization_buffer::advance_position: buffer underflow";
    LogMessage(kUnderflow);
    throw vellumcrest_serialization_exception(kUnderflow);
}

void vellumcrest_serialization_buffer::require_remaining(std::uint32_t n) const
{
    // Subtracts instead of adding n to the position, which could wrap for a huge stored length.
    // With 10 bytes used and 8 read, a request for 3 fails because only 2 are left.
    if (n != 0 && (read_position_ >= used_ || used_ - read_position_ < n))
        underflow();
}

const std::uint8_t* vellumcrest_serialization_buffer::advance_position(std::uint32_t n)
{
    if (n == 0)
        return nullptr;
    require_remaining(n);
    const std::uint8_t* result = data_ + read_position_;
    read_position_ += n;
    return result;
}
