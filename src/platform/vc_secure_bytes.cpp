/*
 * Moves secret blocks between owners, copying into a fresh block on resize while the old one is
 * zeroed and freed.
 */
#include "platform/vc_secure_bytes.h"

#include "platform/vc_secure_memory.h"

#include <algorithm>
#include <cstring>

namespace vc::platform {

SecureBytes::SecureBytes(std::size_t size)
{
    if (size == 0)
        return;
    data_ = static_cast<std::uint8_t*>(secure_allocate(size));
    size_ = size;
}

SecureBytes::SecureBytes(const void* bytes, std::size_t size) : SecureBytes(size)
{
    if (size != 0)
        std::memcpy(data_, bytes, size);
}

SecureBytes SecureBytes::adopt(void* block, std::size_t size) noexcept
{
    SecureBytes adopted;
    if (block != nullptr) {
        adopted.data_ = static_cast<std::uint8_t*>(block);
        adopted.size_ = size;
    }
    return adopted;
}

void SecureBytes::clear() noexcept
{
    secure_release(data_, size_);
    data_ = nullptr;
    size_ = 0;
}

void SecureBytes::resize(std::size_t size, std::size_t keep)
{
    if (size == size_)
        return;
    // Allocating first means that a throwing allocation leaves this object as it was.
    SecureBytes resized(size);
    // Bounds both the read and the write: 16 to 32 bytes with keep 20 copies 16.
    keep = std::min({keep, size, size_});
    if (keep != 0)
        std::memcpy(resized.data_, data_, keep);
    *this = std::move(resized);
}

} // namespace vc::platform
