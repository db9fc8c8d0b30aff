/*
 * Keeps bytes closed while they are stored, in one of two ways chosen at construction: platform
 * memory protection over a block padded to whole protection units, or an XOR with a drawn mask
 * byte where that is not available. Set closes the bytes, GetClearBuffer opens them into a
 * ClearBuffer, and CopyTo duplicates the closed form. In both modes length_ + padding_ is the
 * allocated size.
 */
#include "engine/foundation/memory/vellumcrest_protected_buffer.h"

#include "engine/foundation/diagnostics/vellumcrest_fatal_error.h"
#include "engine/foundation/memory/vellumcrest_secret_mask.h"
#include "platform/vc_memory_protection.h"

#include <cstring>
#include <limits>

namespace {
constexpr std::uint32_t kBlock = vc::platform::kMemoryProtectionBlockSize;
} // namespace

ProtectedBuffer::ProtectedBuffer() : use_memory_protection_(vc::platform::memory_protection_available()) {}

ProtectedBuffer::ProtectedBuffer(const ClearBuffer& clear) : ProtectedBuffer()
{
    Set(clear.GetSize(), clear.GetData());
}

ProtectedBuffer::~ProtectedBuffer()
{
    Release();
}

void ProtectedBuffer::Release()
{
    // The protection mode is not reset, so a later Set closes its bytes the same way.
    ClearBuffer::ReleaseBlock(block_, length_ + padding_);
    block_ = nullptr;
    length_ = 0;
    padding_ = 0;
    mask_ = 0;
}

void ProtectedBuffer::Set(std::uint32_t n, const void* bytes)
{
    Release();
    if (n == 0)
        return;
    if (use_memory_protection_) {
        if (n > std::numeric_limits<std::uint32_t>::max() - kBlock)
            VC_FATAL("ProtectedBuffer::Set");
        // Rounds up to whole units: if kBlock were 16, 20 bytes would take 32, with 12 of padding.
        const std::uint32_t rounded = (n + kBlock - 1) / kBlock * kBlock;
        block_ = ClearBuffer::AllocateBlock(rounded);
        std::memcpy(block_, bytes, n);
        std::memset(block_ + n, 0, rounded - n);
        length_ = n;
        padding_ = rounded - n;
        if (!vc::platform::protect_memory(block_, rounded))
            VC_FATAL("ProtectedBuffer::Set");
        return;
    }
    mask_ = DrawSecretMask();
    block_ = ClearBuffer::AllocateBlock(n);
    const auto* clear = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < n; ++i)
        block_[i] = clear[i] ^ mask_;
    length_ = n;
}

void ProtectedBuffer::GetClearBuffer(ClearBuffer& out) const
{
    out.Empty();
    if (!block_)
        return;
    out.SetSize(length_);
    std::uint8_t* target = out.GetData();
    if (use_memory_protection_) {
        // The block is opened in place and closed again after the copy, so despite const two
        // threads must not read one object at once.
        if (!vc::platform::unprotect_memory(block_, length_ + padding_))
            VC_FATAL("ProtectedBuffer::GetClearBuffer");
        std::memcpy(target, block_, length_);
        if (!vc::platform::protect_memory(block_, length_ + padding_))
            VC_FATAL("ProtectedBuffer::GetClearBuffer");
        return;
    }
    for (std::uint32_t i = 0; i < length_; ++i)
        target[i] = block_[i] ^ mask_;
}

void ProtectedBuffer::CopyTo(ProtectedBuffer& target) const
{
    // Releasing the target would otherwise free the source.
    if (&target == this)
        return;
    target.Release();
    if (block_) {
        target.block_ = ClearBuffer::AllocateBlock(length_ + padding_);
        std::memcpy(target.block_, block_, length_ + padding_);
    }
    target.length_ = length_;
    target.padding_ = padding_;
    target.mask_ = mask_;
    // The copy is opened the way it was closed.
    target.use_memory_protection_ = use_memory_protection_;
}
