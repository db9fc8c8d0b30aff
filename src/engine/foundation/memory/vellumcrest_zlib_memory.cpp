/*
 * Allocator pair for zlib: each block records its own byte count in a hidden header, so the free
 * function, which gets only an address, knows how much to zero.
 */
#include "engine/foundation/memory/vellumcrest_zlib_memory.h"

#include "platform/vc_secure_memory.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {
// Each block starts with its size, so that it can be wiped whole on release.
constexpr std::size_t kHeader = alignof(std::max_align_t);
} // namespace

voidpf WipingZlibAlloc(voidpf, uInt items, uInt size)
{
    const std::size_t bytes = static_cast<std::size_t>(items) * size;
    // Dividing the product back catches a wrapped multiplication; a zero size skips the division.
    if (size != 0 && bytes / size != items)
        return Z_NULL;
    auto* block = static_cast<std::uint8_t*>(::operator new(kHeader + bytes, std::nothrow));
    if (block == nullptr)
        return Z_NULL;
    std::memcpy(block, &bytes, sizeof bytes);
    // zlib sees only the address past the header; WipingZlibFree steps back by the same kHeader.
    return block + kHeader;
}

void WipingZlibFree(voidpf, voidpf address)
{
    if (address == Z_NULL)
        return;
    auto* block = static_cast<std::uint8_t*>(address) - kHeader;
    std::size_t bytes = 0;
    std::memcpy(&bytes, block, sizeof bytes);
    vc::platform::secure_zero(block, kHeader + bytes);
    ::operator delete(block);
}
